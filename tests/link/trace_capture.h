// TraceCapture: collects the library's trace lines for one test. Lines made on other
// threads are queued by the callback handler and delivered here by lines(), on the thread
// that made the capture.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/callback_handler.h"
#include "core/trace.h"

namespace kivtest {

class TraceCapture {
public:
    struct Line {
        uint8_t level;
        std::string text;
    };

    TraceCapture() {
        kivUtilities::CCallBackHandler::instance().setTraceFunction([this](uint8_t level, const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex);
            captured.push_back({level, text});
        });
    }
    ~TraceCapture() { kivUtilities::CCallBackHandler::instance().setTraceFunction(nullptr); }

    std::vector<Line> lines() {
        kivUtilities::CCallBackHandler::instance().processQueue();
        std::lock_guard<std::mutex> lock(mutex);
        return captured;
    }
    size_t count(uint8_t level, const std::string& ending) {
        size_t n = 0;
        for (const Line& line : lines())
            n += line.level == level && line.text.size() >= ending.size() &&
                 line.text.compare(line.text.size() - ending.size(), ending.size(), ending) == 0;
        return n;
    }

private:
    std::mutex mutex;
    std::vector<Line> captured;
};

}  // namespace kivtest
