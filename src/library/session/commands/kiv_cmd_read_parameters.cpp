#include "session/commands/kiv_cmd_read_parameters.h"

#include <filesystem>

#include "core/text_utilities.h"
#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/kiv_parameters.h"
#include "session/kiv_comm_stack_view.h"

namespace kivUtilities {

uint32_t CKivCmdReadParameters::isDestinationFileValid(const std::string& path) {
    static const char* const kFunction = "CKivCmdReadParameters::isDestinationFileValid";
    auto refuse = [](const std::string& text, uint32_t code) {
        KIV_TRACE(trace::kError, kFunction, text);
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (path.empty()) return refuse("The given file path is empty.", ResultCode::ERR_INVALID_FILE);
    if (upperCaseFileExtension(path) != "MIRL")
        return refuse("The given file path has not the required extension (.mirl).", ResultCode::ERR_INVALID_FILE);
    // Anything under that name, a dangling link included, is kept; the file is written as
    // a new one only.
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return refuse("File already exists. Name: " + path, ResultCode::ERR_FILE_EXISTS);
    return 0;
}

uint32_t CKivCmdReadParameters::execute() {
    static const char* const kFunction = "CKivCmdReadParameters::execute";
    auto fail = [](uint32_t code) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (!commStack) return fail(ResultCode::ERR_NOT_SUPPORTED);
    const CKivCommStackView device(*commStack);
    std::unique_ptr<CKivParameters> set = CKivParameters::create(&device);
    if (!set) return fail(ResultCode::ERR_NOT_SUPPORTED);
    if (toFile) {
        if (uint32_t r = isDestinationFileValid(fileName)) return fail(r);
    }
    const ParameterCompatibility compatibility = set->deviceCompatibilityForReadingFromDevice(&device);
    if (compatibility != ParameterCompatibility::compatible) {
        std::string reason;
        if (compatibility == ParameterCompatibility::unsupportedDeviceType) reason = " : unsupported device type";
        if (compatibility == ParameterCompatibility::unsupportedFirmwareVersion)
            reason = " : unsupported firmware version";
        KIV_TRACE(trace::kError, kFunction, "The given device is not compatible for parameter reading" + reason);
        return ResultCode::ERR_NOT_SUPPORTED;
    }

    const MessageList requests = set->requestMessagesForReadingFromDevice(&device);
    const int32_t total = static_cast<int32_t>(requests.size()) + 2;
    int32_t done = 0;
    for (const CKivMessageInstance& request : requests) {
        const uint32_t r = set->addResponseWhenReadingFromDevice(request, sendAndWaitForMatchingResponse(request));
        if (r != 0) return fail(r);
        reportProgress(++done, total);
    }
    if (uint32_t r = set->finishReadingFromDevice(&device)) return fail(r);
    reportProgress(++done, total);

    if (toFile) {
        if (uint32_t r = set->writeToNewFile(fileName)) return fail(r);
        KIV_TRACE(trace::kInformation, kFunction, "Parameter set written to file " + fileName);
        reportProgress(total, total);
        return 0;
    }
    std::pair<uint32_t, ByteArray> image = set->toBinaryData();
    if (image.first != 0) return image.first;
    messagePairs = set->messagePairs();
    parameterSetBytes = std::move(image.second);
    reportProgress(total, total);
    return 0;
}

}  // namespace kivUtilities
