#include "session/commands/kiv_cmd_write_parameters.h"

#include <cstdio>

#include "core/text_utilities.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "parameters/kiv_parameters.h"
#include "session/commands/setup_mode.h"
#include "session/kiv_comm_stack_view.h"

namespace kivUtilities {
namespace {

// From this protocol version on the device keeps LOM flags, which a written set clears.
constexpr uint32_t kClearLomFlagsVersion = 0x20000;
constexpr uint16_t kClearLomFlagsId = 79;

}  // namespace

uint32_t CKivCmdWriteParameters::isSourceFileValid(const std::string& path) {
    static const char* const kFunction = "CKivCmdWriteParameters::isSourceFileValid";
    auto refuse = [](const std::string& text, uint32_t code) {
        KIV_TRACE(trace::kError, kFunction, text);
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (path.empty()) return refuse("Missing file name", ResultCode::ERR_INVALID_ARGUMENT);
    if (upperCaseFileExtension(path) != "MIRL")
        return refuse("The given file path has not the required extension (.mirl).", ResultCode::ERR_INVALID_FILE);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return refuse("File not found. Name: " + path, ResultCode::ERR_FILE_NOT_FOUND);
    std::fclose(file);
    return 0;
}

uint32_t CKivCmdWriteParameters::execute() {
    static const char* const kFunction = "CKivCmdWriteParameters::execute";
    auto fail = [](uint32_t code) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (!commStack) return fail(ResultCode::ERR_NOT_SUPPORTED);
    const CKivCommStackView device(*commStack);
    std::unique_ptr<CKivParameters> set = CKivParameters::create(&device);
    if (!set) return fail(ResultCode::ERR_NOT_SUPPORTED);

    if (fromBytes) {
        if (parameterSetBytes.empty()) return fail(ResultCode::ERR_INVALID_DATA);
        if (uint32_t r = set->setFromFileContents(parameterSetBytes)) return fail(r);
        KIV_TRACE(trace::kInformation, kFunction, "Parameter set read from binary data");
    } else {
        if (uint32_t r = isSourceFileValid(fileName)) return fail(r);
        if (uint32_t r = set->readFromFile(fileName)) return fail(r);
        KIV_TRACE(trace::kInformation, kFunction, "Parameter set read from file " + fileName);
    }
    if (set->deviceTypeCompatibility(&device) != ParameterCompatibility::compatible) {
        KIV_TRACE(trace::kError, kFunction,
                  "The parameter set cannot be written to the device : not suitable device type");
        return fail(ResultCode::ERR_INCOMPATIBLE_DEVICE);
    }
    if (!set->isParameterCompatibleForWritingToDevice(&device)) {
        KIV_TRACE(trace::kError, kFunction,
                  "The given device and the existing parameter set are not compatible for parameter writing");
        return fail(ResultCode::ERR_INCOMPATIBLE_DEVICE);
    }

    if (uint32_t r = setSystemMode(kModeSetup)) return fail(r);
    KIV_TRACE(trace::kVerbose, kFunction, "MSG_SET_MODE::Setup");
    // From here on a failure first tries to bring the device back to Supervise.
    auto failInSetup = [this, &fail](uint32_t code) { return leaveSetupAfterFailure(*this, fail(code)); };

    std::pair<uint32_t, MessageList> messages = set->messagesForWritingToDevice(&device);
    if (messages.first != 0) return failInSetup(messages.first);
    const int32_t total = static_cast<int32_t>(messages.second.size()) + 1;
    int32_t done = 0;
    for (const CKivMessageInstance& message : messages.second) {
        if (uint32_t r = set->evaluateResponse(message, sendAndWaitForMatchingResponse(message)))
            return failInSetup(r);
        reportProgress(++done, total);
    }
    if (commStack->protocolVersion() >= kClearLomFlagsVersion) {
        // A bare header, unlike the set's own message 79 with its record's byte.
        const CKivMessageInstance clear(kClearLomFlagsId, 0, ByteArray());
        if (uint32_t r = set->evaluateResponse(clear, sendAndWaitForMatchingResponse(clear))) return failInSetup(r);
    }

    if (uint32_t r = setSystemMode(kModeSupervise)) return fail(r);
    KIV_TRACE(trace::kVerbose, kFunction, "MSG_SET_MODE::Supervise");
    reportProgress(total, total);
    KIV_TRACE(trace::kInformation, kFunction, "Parameter set written to device");
    return 0;
}

}  // namespace kivUtilities
