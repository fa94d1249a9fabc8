/*
 * Reads history, counters, parameters and identity of one device into the fields that the exports
 * use. The read forms lead to readSteps, which runs its commands one after another on the caller's
 * thread, later steps building on what earlier ones stored; a read by address first connects a
 * session of its own and hands it to the session form. Until the device query at the end, a
 * failure drops the history through clear, so the exports find no data. cancel reaches a running
 * read through the published session pointer, and readSteps looks for the request around its
 * commands.
 */
#include "acquisition/history_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/callback_handler.h"
#include "core/trace.h"
#include "kivUtilities/icore.h"
#include "parameters/kiv_parameters_decoder_standard_fieldbus.h"
#include "session/commands/kiv_cmd_read_parameters.h"
#include "session/kiv.h"

namespace kivUtilities {

namespace {

constexpr const char* kRead = "kivUtilities::CHistoryReader::read";
constexpr uint16_t kGetUnit = 62;

// The readout's only outcomes besides 0 that still give a history.
bool historyUsable(uint32_t code) { return code == 0 || code == ResultCode::WARN_DEVICE_CLOCK_NOT_SET; }

// A null waiter becomes an empty function. The pointer is captured as it is, so the waiter must
// live until the read returns.
WaitFunction waitOf(IWaiter* waiter) {
    if (!waiter) return WaitFunction();
    return [waiter] { waiter->wait(); };
}

void traceFailure(const Result& result) {
    KIV_TRACE(trace::kError, kRead, trace::describeFailure(result.code(), result.text()));
}

// Counter_01 for counter 0, at least two digits.
std::string counterName(uint8_t counter) {
    // Adding 1 as unsigned keeps counter 255 from wrapping: it gives "Counter_256", which still
    // fits the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "Counter_%02u", static_cast<unsigned>(counter) + 1u);
    return text;
}

// The parameter set in bytes mode; its request/answer pairs are what the decoder reads.
uint32_t readParameterSet(CKiv& kiv, WaitFunction wait, MessagePairs& pairs) {
    std::shared_ptr<CKivCmdReadParameters> read(kiv.createCmdReadParameters());
    std::shared_ptr<CAbstractKivCmd> command = read;
    const uint32_t code = kiv.runCommandSynchronous(command, std::move(wait));
    if (code == 0) pairs = read->messagePairs;
    return code;
}

// The answer that the collected pairs hold for a request: the first pair with the same
// id, index and payload; ERR_INVALID_DATA and no answer when none has them.
CKivParametersDecoderStandardFieldbus::RequestResult lookupResponse(const MessagePairs& pairs, uint16_t id,
                                                                    uint16_t index, const std::string& payload) {
    for (const MessagePair& pair : pairs) {
        const CKivMessageInstance& request = pair.request;
        // The sizes must be compared first, because std::equal gets no end for payload and would
        // read past it. The cast matters for bytes from 0x80 on: a signed char would be negative
        // and never equal the uint8_t.
        if (request.id == id && request.index == index && request.payload.size() == payload.size() &&
            std::equal(request.payload.begin(), request.payload.end(), payload.begin(),
                       [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
            return {0, pair.response};
    }
    return {ResultCode::ERR_INVALID_DATA, CKivMessageInstance()};
}

}  // namespace

// Lends the session another progress function for one scope and puts the former one back on every
// way out. Guards may nest: in a read by address the inner guard saves and restores the function
// set by the outer one. The session must outlive the guard.
class CHistoryReader::ReadGuard {
public:
    ReadGuard(CKiv* kiv, ProgressFunction function) : kiv_(kiv) {
        if (!kiv_) return;
        saved_ = kiv_->progressFunction();
        kiv_->setProgressFunction(std::move(function));
    }
    ~ReadGuard() {
        if (kiv_) kiv_->setProgressFunction(saved_);
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    CKiv* kiv_;
    ProgressFunction saved_;
};

IHistoryReader* IHistoryReader::create() {
    ICore* core = ICore::instance();
    return core ? core->createKivHistoryReader() : nullptr;
}

IHistoryReader* createHistoryReader() { return new CHistoryReader(); }

// Both steps are replaceable functions. An empty parameterSetRead makes the read fail with
// ERR_NOT_SUPPORTED, an empty sessionFactory makes a read by address fail with ERR_INTERNAL_ERROR.
CHistoryReader::CHistoryReader()
    : parameterSetRead(&readParameterSet), sessionFactory([] { return std::make_unique<CKiv>(); }) {}

CHistoryReader::~CHistoryReader() {
    // A queued progress call may still lead into this reader.
    CCallBackHandler::instance().processQueue();
}

void CHistoryReader::setProgressFunction(ProgressFunction function) { progressFunction = std::move(function); }

// Replaces a function set by setProgressFunction. The listener is looked up at each call, so
// passing null silences the progress.
void CHistoryReader::setProgressListener(IProgressListener* listener) {
    progressListener = listener;
    progressFunction = [this](int8_t percent) {
        if (progressListener) progressListener->progress(percent);
    };
}

// Scales the percentage of one command into the range of the current step, so the caller sees one
// progress for the whole read. In the range 77 to 95, 50 percent gives 77 + 18 * 50 / 100 = 86.
void CHistoryReader::mapProgress(int8_t percent) {
    if (!progressFunction) return;
    const int32_t low = progressLow.load();
    const int32_t high = progressHigh.load();
    if (low == 0 && high == 100) {
        progressFunction(percent);
        return;
    }
    progressFunction(static_cast<int8_t>(low + (high - low) * static_cast<int32_t>(percent) / 100));
}

void CHistoryReader::setRange(int32_t low, int32_t high) {
    progressLow.store(low);
    progressHigh.store(high);
}

void CHistoryReader::publish(CKiv* kiv) {
    std::lock_guard<std::mutex> lock(currentMutex_);
    currentKiv_ = kiv;
}

// The lock is held during requestCancel, so a read cannot withdraw and destroy its session
// meanwhile. Without a published session the call has no effect, and no request is left behind for
// a later read.
void CHistoryReader::cancel() {
    std::lock_guard<std::mutex> lock(currentMutex_);
    if (!currentKiv_) return;
    cancelRequested_.store(true);
    currentKiv_->requestCancel();
}

// Resetting historyCommand is what makes both exports answer ERR_NO_DATA. Counters and limits stay
// until a later read replaces them, but no export gets as far as using them.
void CHistoryReader::clear() {
    objectUnits.clear();
    objectNames.clear();
    historyCommand.reset();
}

// The step message is an extra trace line ahead of the code; without one only the code is traced.
Result CHistoryReader::fail(uint32_t code, const char* stepMessage) {
    if (stepMessage) KIV_TRACE(trace::kError, kRead, stepMessage);
    traceFailure(Result(code));
    clear();
    return Result(code);
}

Result CHistoryReader::read(IKiv* kiv, IWaiter* waiter) { return read(kiv, waitOf(waiter)); }

Result CHistoryReader::read(const std::string& address, uint16_t port, IWaiter* waiter) {
    return read(address, port, waitOf(waiter));
}

Result CHistoryReader::read(IKiv* kiv, WaitFunction wait) {
    // A read by address keeps a cancel made while it connected.
    if (!nested_) cancelRequested_.store(false);
    clear();
    if (!kiv) return fail(ResultCode::ERR_INVALID_ARGUMENT);
    CKiv* session = dynamic_cast<CKiv*>(kiv);
    if (!session) return fail(ResultCode::ERR_INTERNAL_ERROR);
    publish(session);
    Result result;
    {
        ReadGuard guard(session, [this](int8_t percent) { mapProgress(percent); });
        result = readSteps(*session, wait);
    }
    publish(nullptr);
    return result;
}

Result CHistoryReader::read(const std::string& address, uint16_t port, WaitFunction wait) {
    cancelRequested_.store(false);
    std::unique_ptr<CKiv> session = sessionFactory ? sessionFactory() : nullptr;
    if (!session) {
        const Result refused(static_cast<int32_t>(ResultCode::ERR_INTERNAL_ERROR));
        traceFailure(refused);
        return refused;
    }
    publish(session.get());
    Result result;
    {
        // The block ends the guard before session.reset, since its destructor still calls the
        // session.
        ReadGuard guard(session.get(), [this](int8_t percent) { mapProgress(percent); });
        result = session->connect(address, port, false, wait);
        if (result.code() != 0) {
            traceFailure(result);
        } else {
            // Tells the inner read to keep the cancel flag. That read publishes the same session
            // again and withdraws it at its end.
            nested_ = true;
            result = read(session.get(), wait);
            nested_ = false;
            if (result.code() != 0) traceFailure(result);
        }
    }
    // After a failed connect this is the call that withdraws the pointer; it must come before the
    // session is destroyed, or cancel could use a dead one.
    publish(nullptr);
    session.reset();
    return result;
}

// Each step sets its progress range, checks for a cancel, runs its command and checks again,
// because a command can succeed although a cancel came in. Only the readout may end with a warning
// and still go on.
Result CHistoryReader::readSteps(CKiv& kiv, const WaitFunction& wait) {
    // History readout.
    setRange(0, 74);
    if (cancelled()) return fail(ResultCode::CANCEL, "History readout failed");
    auto history = std::make_shared<CKivCmdReadHistory>(&kiv.commStack());
    kiv.setupCommand(history.get());
    history->timeSource = timeSource;
    historyCommand = history;
    std::shared_ptr<CAbstractKivCmd> command = history;
    uint32_t code = kiv.runCommandSynchronous(command, wait);
    // The run clears the session's cancel request when it starts; one made just before
    // must still end the read.
    if (historyUsable(code) && cancelled()) code = ResultCode::CANCEL;
    if (!historyUsable(code)) return fail(code, "History readout failed");
    // Kept apart because code is overwritten by the later steps; a clock warning must still reach
    // the caller at the end.
    const uint32_t outcome = code;

    // Counter values.
    setRange(75, 76);
    if (cancelled()) return fail(ResultCode::CANCEL);
    std::pair<Result, std::map<uint8_t, uint32_t>> counted = kiv.counterValues(wait);
    if (counted.first.code() == 0 && cancelled()) counted.first = Result(ResultCode::CANCEL);
    // Does not go through fail, which would build a new Result from the code alone and lose the
    // text of this one.
    if (counted.first.code() != 0) {
        traceFailure(counted.first);
        clear();
        return counted.first;
    }
    counters = counted.second;

    // Parameter set.
    setRange(77, 95);
    if (cancelled()) return fail(ResultCode::CANCEL, "Reading parameter failed");
    MessagePairs pairs;
    code = parameterSetRead ? parameterSetRead(kiv, wait, pairs) : ResultCode::ERR_NOT_SUPPORTED;
    if (code == 0 && cancelled()) code = ResultCode::CANCEL;
    if (code != 0) return fail(code, "Reading parameter failed");

    // Unit texts: one command carries the request of every object of the history.
    setRange(96, 100);
    if (cancelled()) return fail(ResultCode::CANCEL, "Reading parameter units failed");
    const std::vector<uint8_t> objects = history->decoder.objectNumbers();
    std::shared_ptr<CKivCmdGenericTx> units = kiv.createCmdGenericTx();
    for (uint8_t object : objects) units->addMessage(RawMessage(kGetUnit, 0, ByteArray{0x00, 0x02, object, 0x00}));
    command = units;
    code = kiv.runCommandSynchronous(command, wait);
    if (code == 0 && cancelled()) code = ResultCode::CANCEL;
    if (code != 0) return fail(code, "Reading parameter units failed");
    // The order matters for lookupResponse, which takes the first match: for equal requests the
    // answer from the parameter set wins.
    pairs.insert(pairs.end(), units->messagePairs.begin(), units->messagePairs.end());

    const auto now = timeSource ? timeSource() : std::chrono::system_clock::now();
    // Cut to the whole second before it becomes milliseconds, so the last three digits are 000.
    readoutTime = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() * 1000;

    // From here on nothing goes to the device: every answer is in the pairs.
    const CKivParametersDecoderStandardFieldbus parameters(
        [&pairs](uint16_t id, uint16_t index, std::string payload) { return lookupResponse(pairs, id, index, payload); });

    counterNames.clear();
    for (const auto& counter : counters) counterNames[counter.first] = counterName(counter.first);

    setRange(95, 100);
    // clear does not touch the limits, so those of an earlier read would otherwise remain for
    // objects that this device lacks.
    warningLimits.clear();
    damageLimits.clear();
    for (uint8_t object : objects) {
        const std::pair<uint32_t, std::string> name = parameters.objectName(object);
        // An object the device does not know is skipped and gets no name, which the CSV export
        // later uses to leave out its entries. Any other error ends the read.
        if (name.first == ResultCode::ERR_DOES_NOT_EXIST) continue;
        if (name.first != 0) return fail(name.first);
        objectNames[object] = name.second;
        const std::pair<uint32_t, std::string> unit = parameters.objectUnit(object);
        if (unit.first != 0) return fail(unit.first);
        objectUnits[object] = unit.second;
        const std::pair<uint32_t, float> warning = parameters.objectWarningOrDamage(object, true);
        if (warning.first != 0) return fail(warning.first);
        warningLimits[object] = warning.second;
        const std::pair<uint32_t, float> damage = parameters.objectWarningOrDamage(object, false);
        if (damage.first != 0) return fail(damage.first);
        damageLimits[object] = damage.second;
    }

    for (const auto& stored : history->decoder.entries) {
        if (stored->entryType() != CKivAbstractHistoryEntry::kObjectEntry) continue;
        auto& entry = static_cast<CKivHistoryEntryObject&>(*stored);
        if (objectNames.count(entry.storeKey()) == 0) continue;
        // Converts the decoded values in place, so this loop may run only once per readout. A
        // status entry has no measured value to convert, and a failed conversion keeps the decoded
        // number.
        if (!entry.isStatus) {
            const std::pair<uint32_t, float> converted = parameters.objectValueWithSetPoint(entry.objectNumber, entry.value);
            if (converted.first == 0) entry.value = converted.second;
        }
        if (entry.hasAverage) {
            const std::pair<uint32_t, float> converted =
                parameters.objectValueWithSetPoint(entry.objectNumber, entry.average);
            if (converted.first == 0) entry.average = converted.second;
        }
    }

    // Device identity: from here on a failure keeps what was read.
    deviceParameters = DeviceParameters();
    deviceParametersResult = getDeviceParameters(&kiv, deviceParameters);
    if (deviceParametersResult.isError()) {
        traceFailure(deviceParametersResult);
        return deviceParametersResult;
    }
    return Result(outcome);
}

}  // namespace kivUtilities
