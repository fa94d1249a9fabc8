// Collects the trace lines made on the test's thread while an object of it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/callback_handler.h"
#include "core/trace.h"

namespace kivUtilities {
namespace testing {

class CapturedTrace {
public:
    struct Line {
        uint8_t level;
        std::string text;
    };

    CapturedTrace() {
        for (uint8_t level = 0; level < 4; ++level) {
            wasEnabled[level] = trace::isEnabled(level);
            trace::setEnabled(level, true);
        }
        CCallBackHandler::instance().setTraceFunction(
            [this](uint8_t level, const std::string& text) { lines.push_back({level, text}); });
        lines.clear();
    }
    ~CapturedTrace() {
        CCallBackHandler::instance().setTraceFunction(nullptr);
        for (uint8_t level = 0; level < 4; ++level) trace::setEnabled(level, wasEnabled[level]);
    }
    CapturedTrace(const CapturedTrace&) = delete;
    CapturedTrace& operator=(const CapturedTrace&) = delete;

    // Lines at `level` whose text contains `part`.
    std::vector<Line> matching(uint8_t level, const std::string& part = std::string()) const {
        std::vector<Line> found;
        for (const Line& line : lines)
            if (line.level == level && line.text.find(part) != std::string::npos) found.push_back(line);
        return found;
    }

    std::vector<Line> lines;

private:
    bool wasEnabled[4] = {};
};

}  // namespace testing
}  // namespace kivUtilities
