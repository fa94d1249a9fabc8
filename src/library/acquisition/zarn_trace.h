// ZarnTrace: the sink through which the data-file library's trace lines reach the
// library's own trace, as "[ZARN] [<file> (<line>) <function>]: <text>" at the level of
// the line (levels beyond 0 to 2 become 3). installZarnTrace puts a fresh one into the
// data-file library's trace holder; the holder owns it and calls write under its mutex.
#pragma once

#include <string>

#include "zarn/trace.h"

namespace kivUtilities {

class ZarnTrace : public ruk::zarn::Trace {
public:
    // Every line of levels 0 to 3 passes the data-file library's threshold.
    ZarnTrace() : ruk::zarn::Trace(ruk::zarn::kTraceDetail) {}

    bool isValid() const override { return true; }
    void write(int level, const ruk::zarn::Location& location, const std::string& text) override;
};

// Replaces the data-file library's sink with a new ZarnTrace; the old sink is destroyed.
void installZarnTrace();

}  // namespace kivUtilities
