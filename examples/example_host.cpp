// A host in a few lines: obtain the root interface, receive the library's trace lines and
// print its versions.
#include <kivUtilities/kivUtilities.h>

#include <cstdio>
#include <string>

int main() {
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    if (!core) {
        std::fprintf(stderr, "GetKIVUtilitiesAPI refused API version 0x%08X\n",
                     kivUtilities::KIV_UTILITIES_API_VERSION);
        return 1;
    }

    int lines = 0;
    // Trace lines arrive on this thread, the one that registered the function.
    core->setTraceFunction([&lines](uint8_t level, const std::string& text) {
        ++lines;
        std::printf("trace [%u] %s\n", static_cast<unsigned>(level), text.c_str());
    });

    std::printf("library version: %s\n", core->libraryVersionAsString().c_str());
    std::printf("API version:     %s\n", core->apiVersionAsString().c_str());
    std::printf("timeOut is:      %s\n",
                core->notificationCodeToString(kivUtilities::ResultCode::ERR_TIME_OUT).c_str());

    core->setTraceFunction(nullptr);
    if (lines == 0) {
        std::fprintf(stderr, "no trace line arrived\n");
        return 1;
    }
    return 0;
}
