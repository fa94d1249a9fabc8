// Trace: the base of the replaceable sink that receives every trace line of ruk::zarn,
// and InvalidTrace, the null sink. A sink is owned by the process-wide holder
// (Trace::instance) and its write runs under the holder's recursive mutex.
#pragma once

#include <string>

#include "zarn/location.h"
#include "zarn/object.h"
#include "zarn/traceinstance.h"
#include "zarn/tracestream.h"

namespace ruk {
namespace zarn {

constexpr int kTraceError = 0;
constexpr int kTraceWarning = 1;
constexpr int kTraceInformation = 2;
constexpr int kTraceDetail = 3;

class Trace : public Object {
public:
    // A line passes when its level is at most `threshold`.
    explicit Trace(int threshold = kTraceWarning);
    ~Trace() override;

    // Handles one finished line; called with the holder's mutex held.
    virtual void write(int level, const Location& location, const std::string& text) = 0;

    int threshold() const { return levelThreshold; }
    void setThreshold(int threshold) { levelThreshold = threshold; }
    // A text of the sink's own that a sink may put before its lines; empty by default.
    const std::string& text() const { return ownText; }
    void setText(const std::string& text) { ownText = text; }

    // The process-wide holder: created on first use and kept until the process ends.
    static TraceInstance& instance();

private:
    int levelThreshold;
    std::string ownText;
};

// Installed in the holder, it silences the library.
class InvalidTrace : public Trace {
public:
    InvalidTrace() = default;

    bool isValid() const override { return false; }
    void write(int level, const Location& location, const std::string& text) override;
};

}  // namespace zarn
}  // namespace ruk
