#include "parameters/protocol_services.h"

#include "kivUtilities/result.h"
#include "protocol/special_telegrams.h"

// Stand-in until the protocol catalogue lands.
namespace kivUtilities {
namespace parameters {

std::string describeHeader(uint16_t id, uint16_t index) {
    return std::to_string(static_cast<int16_t>(id)) + "." + std::to_string(static_cast<int16_t>(index));
}

std::string describeMessage(const CKivMessageInstance& message) {
    if (message.id == 0xFFFF) return "<Unknown>";
    return describeHeader(message.id, message.index);
}

std::string describeReceivedHeader(const CKivMessageInstance& message) {
    if (message.id == 0xFFFF) return "<Unknown>";
    return describeHeader(message.id, message.index);
}

uint32_t ackResult(int32_t code) {
    switch (code) {
        case 0: return 0;
        case -1: return 0x8300000C;
        case -2: return 0x80000023;
        case -3: return 0x80000028;
        case -4: return 0x81000008;
        case -5: return 0x80000029;
        case -6: return 0x80000024;
        case -7: return 0x83000008;
        case -8: return 0x8000002A;
        case -9: return 0x80000025;
        case -10: return 0x8300000D;
        case -11: return 0x80000026;
        case -12: return 0x8000000A;
        case -13: return 0x80000027;
        default: return 0x81000004;
    }
}

CKivMessageInstance fieldbusTelegram(uint8_t command, uint32_t protocolVersion) {
    return nKIV::createFieldbusTelegram(command, protocolVersion);
}

struct CResponseMatcher::Impl {};

CResponseMatcher::CResponseMatcher(uint8_t, uint32_t) : impl_(std::make_unique<Impl>()) {}
CResponseMatcher::~CResponseMatcher() = default;

bool CResponseMatcher::answerId(uint16_t requestId, uint16_t& id) const {
    static const uint16_t kRequests[] = {3,  5,  7,  9,  11, 13, 15, 17, 19, 23, 25, 27, 29, 31, 33, 35, 37,
                                         39, 41, 43, 45, 57, 60, 62, 66, 71, 74, 77, 81, 85};
    for (uint16_t q : kRequests) {
        if (q == requestId) {
            id = static_cast<uint16_t>(q - 1);
            return true;
        }
    }
    return false;
}

bool CResponseMatcher::isAnswer(const CKivMessageInstance& request, const CKivMessageInstance& response) const {
    if (response.id == 0xFFFF) return false;
    if (response.id == 0) {
        if (response.payload.size() < 4) return false;
        const uint16_t id = static_cast<uint16_t>(response.payload[0] | (response.payload[1] << 8));
        const uint16_t index = static_cast<uint16_t>(response.payload[2] | (response.payload[3] << 8));
        return id == request.id && index == request.index;
    }
    uint16_t id = 0;
    return answerId(request.id, id) && id != request.id && response.id == id && response.index == request.index;
}

}  // namespace parameters
}  // namespace kivUtilities
