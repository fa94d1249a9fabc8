#include "acquisition/device_parameters.h"

#include "core/trace.h"
#include "link/kiv_comm_stack.h"
#include "session/commands/kiv_cmd_generic_tx.h"
#include "session/kiv.h"

namespace kivUtilities {

namespace {

constexpr const char* kFunction = "kivUtilities::getDeviceParameters";
constexpr uint16_t kGetCommunication = 13;
constexpr uint16_t kSetCommunication = 12;
constexpr size_t kCommunicationSize = 52;

// Zarn device type by model code 0 to 7; every other code has none.
constexpr int32_t kZarnTypeOfModel[] = {
    0,   // KIVA
    1,   // KIVB
    -1,  // KIVBE
    2,   // KIVC
    3,   // KIVD
    4,   // KIVF
    5,   // KIVG
    6,   // KIVH
};

Result failure(uint32_t code) {
    KIV_TRACE_ERROR_CODE(kFunction, code);
    return Result(code);
}

// The address word holds the first octet in its most significant byte.
std::string dottedAddress(const ByteArray& payload) {
    uint32_t offset = 0;
    const uint32_t word = ByteArray::readUInt32(payload, offset);
    return std::to_string(word >> 24) + "." + std::to_string((word >> 16) & 0xFF) + "." +
           std::to_string((word >> 8) & 0xFF) + "." + std::to_string(word & 0xFF);
}

}  // namespace

int32_t zarnDeviceType(uint8_t modelCode) {
    return modelCode < sizeof kZarnTypeOfModel / sizeof kZarnTypeOfModel[0] ? kZarnTypeOfModel[modelCode] : -1;
}

Result getDeviceParameters(IKiv* kiv, DeviceParameters& parameters) {
    CKiv* session = dynamic_cast<CKiv*>(kiv);
    if (!session) return failure(ResultCode::ERR_INVALID_ARGUMENT);
    if (!session->isConnected()) return failure(ResultCode::ERR_NOT_CONNECTED);
    CKivCommStack* stack = &session->commStack();

    // Known from the connection alone, so it is set even when the request fails.
    const int32_t type = zarnDeviceType(stack->boardType());
    if (type != -1) parameters.type = type;

    std::shared_ptr<CKivCmdGenericTx> request = session->createCmdGenericTx();
    request->addMessage(stack->registry().createRequest(kGetCommunication, 0));
    std::shared_ptr<CAbstractKivCmd> command = request;
    const uint32_t code = session->runCommandSynchronous(command, WaitFunction());
    if (code != 0) return failure(code);
    if (request->messagePairs.size() != 1) return failure(ResultCode::ERR_READ_DATA);

    const MessagePair& pair = request->messagePairs.front();
    // Any other answer carries no address; succeeding with an empty one would only make
    // the Zarn export fail later for a reason nobody could see.
    if (pair.request.id != kGetCommunication || pair.response.id != kSetCommunication ||
        pair.response.payload.size() != kCommunicationSize)
        return failure(ResultCode::ERR_INVALID_DATA);
    parameters.address = dottedAddress(pair.response.payload);
    return Result(0);
}

}  // namespace kivUtilities
