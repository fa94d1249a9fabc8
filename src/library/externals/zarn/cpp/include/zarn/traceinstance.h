// TraceInstance: the process-wide holder of the installed trace sink (Trace::instance).
// Any thread may trace; log and setTrace take the holder's recursive mutex, so one line
// is written at a time and a sink is never replaced while another thread writes to it.
// In the library's lock order this mutex comes last (after the core's and a file's).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zarn/location.h"

namespace ruk {
namespace zarn {

class Trace;
class TraceStream;

class TraceInstance {
public:
    TraceInstance(const TraceInstance&) = delete;
    TraceInstance& operator=(const TraceInstance&) = delete;

    // Installs `trace` and takes ownership of it; the previous sink is destroyed. Null
    // uninstalls. Callers that must replace the sink atomically with other work may hold
    // mutex() around the call.
    void setTrace(Trace* trace);
    // Hands the line to the sink when one is installed and `level` passes its threshold.
    void log(int level, const Location& location, const std::string& text);

    // A stream at level 0 or 1 on this holder.
    TraceStream error();
    TraceStream warning();

    std::recursive_mutex& mutex() { return holderMutex; }

private:
    friend class Trace;
    TraceInstance();
    ~TraceInstance();

    std::unique_ptr<Trace> sink;
    std::recursive_mutex holderMutex;
    // Nesting depth of sink writes on the thread that holds the mutex. A sink that
    // replaces itself from inside its own write is destroyed only after that write has
    // returned.
    int writeDepth = 0;
    std::vector<std::unique_ptr<Trace>> retired;
};

}  // namespace zarn
}  // namespace ruk
