// TraceCapture: collects the library's trace lines on the test's thread while it lives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/callback_handler.h"
#include "core/trace.h"

namespace kivUtilities {
namespace testing {

class TraceCapture {
public:
    TraceCapture() {
        CCallBackHandler::instance().setTraceFunction(
            [this](uint8_t level, const std::string& text) { lines.emplace_back(level, text); });
        lines.clear();
    }
    ~TraceCapture() { CCallBackHandler::instance().setTraceFunction(nullptr); }

    // True when a line of `level` contains `text`.
    bool has(uint8_t level, const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::pair<uint8_t, std::string>& line) {
            return line.first == level && line.second.find(text) != std::string::npos;
        });
    }
    size_t count(uint8_t level) const {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
            [&](const std::pair<uint8_t, std::string>& line) { return line.first == level; }));
    }

    std::vector<std::pair<uint8_t, std::string>> lines;
};

}  // namespace testing
}  // namespace kivUtilities
