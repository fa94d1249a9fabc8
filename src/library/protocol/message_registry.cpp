#include "protocol/message_registry.h"

#include <utility>

#include "protocol/message_catalogue.h"
#include "protocol/program_type.h"

namespace kivUtilities {
namespace {

using Snapshot = CMessageRegistry::Snapshot;

const CMessageRegistry::Entry& emptyEntry() {
    static const CMessageRegistry::Entry entry;
    return entry;
}

// Builds one snapshot: each record under its own id and, when it has one, its request id.
class Builder {
public:
    explicit Builder(Snapshot& target) : target_(target) {}

    template <class T>
    void add(const char* name = T::kName) {
        add(std::make_shared<const nKIV::Msg<T>>(name));
    }
    template <class... T>
    void addAll() {
        (add<T>(), ...);
    }
    void add(const std::shared_ptr<const nKIV::Message>& prototype);

private:
    Snapshot& target_;
};

void Builder::add(const std::shared_ptr<const nKIV::Message>& prototype) {
    target_.enter(prototype, prototype->id());
    if (prototype->requestId() >= 0) target_.enter(prototype, static_cast<uint16_t>(prototype->requestId()));
}

void addBasicSet(Builder& b) { b.addAll<Acknowledge, FWVersion, nKIV::Fieldbus::MSG_XET_FIELDBUS>(); }

void addCommonSet(Builder& b, uint32_t protocolVersion) {
    using namespace nKIV;
    b.addAll<Acknowledge, FWVersion>();
    if (protocolVersion >= 0x0B00u)
        b.add<MSG_SET_FIRMWARE_11>();
    else
        b.add<MSG_SET_FIRMWARE>();
    b.addAll<MSG_XET_MODE, MSG_XET_VARIANT, MSG_RESET, MSG_XET_INFO_ORIGINATOR, MSG_XET_INFO_LOCATION,
             MSG_XET_SENSORNAME, MSG_XET_AUX, MSG_XET_OBJECT, MSG_XET_TEACH, MSG_DO_TEACH, MSG_XET_EVENT,
             MSG_XET_EMPHASIS, MSG_XET_RPM, MSG_XET_RPM_VALUE, MSG_XET_COEFF, MSG_XET_SIGNALLING, MSG_XET_SENSOR,
             MSG_XET_SYSTEM, MSG_XET_HISTORY, MSG_XET_COMMUNICATION, MSG_LOGIN, MSG_CHANGE_PASSWORD,
             MSG_XET_CLIENT, MSG_XET_ACCESS_RIGHTS, MSG_SELECT_PROTOCOL, MSG_SWITCH_EVENT, MSG_XET_COUNTER,
             MSG_RESET_COUNTER>();
    if (protocolVersion >= 0x20000u)
        b.addAll<MSG_SET_PACKET_VERSION, MSG_XET_GATE, MSG_XET_INFO_LOM, MSG_CLEAR_LOM_FLAGS, MSG_XET_LOM_FLAGS>();
    if (protocolVersion < 0x0700u)
        b.addAll<RequestMonitoring6, Monitoring6, MonSignalling6, MonTeach6, MonRPM6, MonSystemMode6, MonNote6,
                 MonSet6, MonEvent6, MonAux6, MonHistory6, MonClient6, MonAuxRaw6, MonCounter6>();
    else
        b.addAll<MSG_XET_SENSOROFFSET, MSG_REQUEST_MONITORING, MSG_XET_MONITORING, MSG_SIGNALLING, MSG_TEACH,
                 MSG_RPM, MSG_SYSTEM_MODE, MSG_NOTE, MSG_SET, MSG_EVENT, MSG_AUX, MSG_HISTORY, MSG_CLIENT,
                 MSG_AUX_RAW, MSG_COUNTER, MSG_SENSOR_DC>();
    b.addAll<MSG_OBJECT_RESULT, MSG_OBJECT_LEVEL>();
}

void addProgramSet(Builder& b, uint8_t programType, uint32_t protocolVersion) {
    using namespace nKIV;
    switch (static_cast<ProgramType>(programType)) {
    case ProgramType::Standard:
    case ProgramType::Fieldbus:
        b.addAll<Standard::Unit, Standard::MSG_SPECTRUM, Standard::MSG_XET_SUBOBJECT, Standard::MSG_MEASURE_STREAM,
                 Standard::MSG_DO_MEASURE, Standard::MSG_SET_MEASURE_FIR, Standard::MSG_SET_OUTPUT,
                 Standard::MSG_MEASURE_TIME, Standard::MSG_SUBOBJECT_RESULT>();
        if (static_cast<ProgramType>(programType) == ProgramType::Fieldbus) {
            b.add<Fieldbus::MSG_XET_FIELDBUS>();
            if (protocolVersion >= 0x10000u) b.add<Fieldbus::MSG_OBJECT_UPDATE>();
        }
        break;
    case ProgramType::ExtSub:
        b.addAll<Standard::MSG_SPECTRUM, ExtSub::Subobject, ExtSub::Stream, ExtSub::Measure,
                 Standard::MSG_SET_MEASURE_FIR>();
        b.add<Standard::MSG_SET_OUTPUT>("MeasureOutput");
        b.add<ExtSub::MonSubobjectResult>();
        break;
    case ProgramType::Stream:
        b.addAll<Stream::Stream, Stream::Subobject>();
        break;
    case ProgramType::Tesmar:
        b.addAll<Standard::MSG_XET_SUBOBJECT, Tesmar::MSG_TESMAR_RAW>();
        break;
    default:
        break;
    }
}

}  // namespace

void Snapshot::enter(const std::shared_ptr<const nKIV::Message>& prototype, uint16_t key) {
    if (!prototype || key == CKivMessageInstance::kNoneId) return;
    const int32_t requestId = prototype->requestId();
    const char* name = prototype->name();
    Slot slot{prototype,
              Entry{name ? name : "", requestId < 0 ? uint16_t{0xFFFF} : static_cast<uint16_t>(requestId),
                    prototype->id()}};
    if (!slots_.emplace(key, std::move(slot)).second) return;
    if (key < fast_.size())
        fast_[key] = prototype.get();
    else
        hasHighKeys_ = true;
}

std::shared_ptr<const nKIV::Message> Snapshot::prototype(uint16_t id) const {
    const auto it = slots_.find(id);
    return it == slots_.end() ? nullptr : it->second.prototype;
}

const CMessageRegistry::Entry& Snapshot::entry(uint16_t id) const {
    const auto it = slots_.find(id);
    return it == slots_.end() ? emptyEntry() : it->second.entry;
}

std::vector<uint16_t> Snapshot::ids() const {
    std::vector<uint16_t> keys;
    keys.reserve(slots_.size());
    for (const auto& slot : slots_) keys.push_back(slot.first);
    return keys;
}

CMessageRegistry::CMessageRegistry() : current_(std::make_shared<const Snapshot>()) {}

std::shared_ptr<const CMessageRegistry::Snapshot> CMessageRegistry::snapshot() const {
    std::lock_guard<std::mutex> lock(pointerMutex_);
    return current_;
}

void CMessageRegistry::publish(std::shared_ptr<const Snapshot> next) {
    std::shared_ptr<const Snapshot> previous;
    {
        std::lock_guard<std::mutex> lock(pointerMutex_);
        previous = std::move(current_);
        current_ = std::move(next);
    }
    // `previous` (and with it, maybe, the old prototypes) goes away outside the lock.
}

void CMessageRegistry::registerBasicMessages() {
    std::lock_guard<std::mutex> lock(writeMutex_);
    auto next = std::make_shared<Snapshot>(*snapshot());
    Builder builder(*next);
    addBasicSet(builder);
    publish(std::move(next));
}

void CMessageRegistry::registerMessages(uint8_t programType, uint32_t protocolVersion) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    auto next = std::make_shared<Snapshot>();
    Builder builder(*next);
    addCommonSet(builder, protocolVersion);
    addProgramSet(builder, programType, protocolVersion);
    publish(std::move(next));
}

void CMessageRegistry::registerMessage(std::shared_ptr<const nKIV::Message> prototype, uint16_t key) {
    if (!prototype || key == CKivMessageInstance::kNoneId) return;
    std::lock_guard<std::mutex> lock(writeMutex_);
    const auto current = snapshot();
    if (current->find(key) != nullptr) return;
    auto next = std::make_shared<Snapshot>(*current);
    next->enter(prototype, key);
    publish(std::move(next));
}

void CMessageRegistry::clear() {
    std::lock_guard<std::mutex> lock(writeMutex_);
    publish(std::make_shared<const Snapshot>());
}

std::shared_ptr<const nKIV::Message> CMessageRegistry::prototype(uint16_t id) const {
    return snapshot()->prototype(id);
}

CMessageRegistry::Entry CMessageRegistry::entry(uint16_t id) const { return snapshot()->entry(id); }

CKivMessageInstance CMessageRegistry::createRequest(uint16_t id, uint16_t index) const {
    const auto current = snapshot();
    const Entry& found = current->entry(id);
    if (found.name.empty() || found.requestId == CKivMessageInstance::kNoneId) return CKivMessageInstance();
    return CKivMessageInstance(found.requestId, index, ByteArray());
}

bool CMessageRegistry::isMatchingResponse(nKIV::FrameHeader request, const CKivMessageInstance& received) const {
    if (received.id == CKivMessageInstance::kNoneId) return false;
    if (received.id == 0) {
        const ByteArray& p = received.payload;
        if (p.size() < 4) return false;
        const uint16_t acknowledgedId = static_cast<uint16_t>(p[0] | (p[1] << 8));
        const uint16_t acknowledgedIndex = static_cast<uint16_t>(p[2] | (p[3] << 8));
        return acknowledgedId == request.id && acknowledgedIndex == request.index;
    }
    const auto current = snapshot();
    const Entry& found = current->entry(request.id);
    return !found.name.empty() && found.id != request.id && received.id == found.id &&
           received.index == request.index;
}

}  // namespace kivUtilities
