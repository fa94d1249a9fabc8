#include "zarn/traceinstance.h"

#include <utility>
#include <vector>

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

TraceInstance::TraceInstance() = default;

TraceInstance::~TraceInstance() = default;

void TraceInstance::setTrace(Trace* trace) {
    std::lock_guard<std::recursive_mutex> lock(holderMutex);
    if (trace == sink.get()) {
        return;
    }
    std::unique_ptr<Trace> previous = std::move(sink);
    sink.reset(trace);
    if (previous && writeDepth > 0) {
        retired.push_back(std::move(previous));
    }
}

void TraceInstance::log(int level, const Location& location, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(holderMutex);
    Trace* current = sink.get();
    if (current == nullptr || level > current->threshold()) {
        return;
    }
    ++writeDepth;
    try {
        current->write(level, location, text);
    } catch (...) {
        // A sink is the user's code; what it throws must not leave the library.
    }
    if (--writeDepth == 0 && !retired.empty()) {
        // Taken out first: a retired sink's destructor may trace, which comes back here.
        std::vector<std::unique_ptr<Trace>> done;
        done.swap(retired);
    }
}

TraceStream TraceInstance::error() { return TraceStream(*this, kTraceError); }

TraceStream TraceInstance::warning() { return TraceStream(*this, kTraceWarning); }

}  // namespace zarn
}  // namespace ruk
