// Collects the trace lines delivered while it lives. Registers itself as the trace
// function on the constructing thread, so lines made there are delivered at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/callback_handler.h"

namespace kivUtilities {
namespace testing {

class TraceCapture {
public:
    struct Line {
        uint8_t level;
        std::string text;
    };

    TraceCapture() {
        CCallBackHandler::instance().setTraceFunction(
            [this](uint8_t level, const std::string& text) { lines.push_back({level, text}); });
        lines.clear();
    }
    ~TraceCapture() { CCallBackHandler::instance().setTraceFunction(nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<Line> lines;
};

}  // namespace testing
}  // namespace kivUtilities
