// A trace sink for the data-file library's tests: it records every line it receives and
// tells through a flag when it is destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zarn/trace.h"

namespace ruk {
namespace zarn {
namespace testing {

struct TraceLine {
    int level;
    std::string file;
    std::string function;
    int line;
    std::string text;
};

struct TraceLog {
    std::vector<TraceLine> lines;
    bool sinkDestroyed = false;
};

class RecordingTrace : public Trace {
public:
    RecordingTrace(std::shared_ptr<TraceLog> log, int threshold)
        : Trace(threshold), log(std::move(log)) {}
    ~RecordingTrace() override { log->sinkDestroyed = true; }

    bool isValid() const override { return true; }
    void write(int level, const Location& location, const std::string& text) override {
        log->lines.push_back({level, location.file ? location.file : "",
                              location.function ? location.function : "", location.line, text});
    }

private:
    std::shared_ptr<TraceLog> log;
};

// Installs a recording sink for the scope of a test and uninstalls it afterwards.
class ScopedRecordingTrace {
public:
    explicit ScopedRecordingTrace(int threshold = kTraceDetail)
        : log(std::make_shared<TraceLog>()) {
        Trace::instance().setTrace(new RecordingTrace(log, threshold));
    }
    ~ScopedRecordingTrace() { Trace::instance().setTrace(nullptr); }

    const std::vector<TraceLine>& lines() const { return log->lines; }
    std::shared_ptr<TraceLog> shared() const { return log; }

private:
    std::shared_ptr<TraceLog> log;
};

}  // namespace testing
}  // namespace zarn
}  // namespace ruk
