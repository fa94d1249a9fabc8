#include "zarn/trace.h"

namespace ruk {
namespace zarn {

Trace::Trace(int threshold) : levelThreshold(threshold) {}

Trace::~Trace() = default;

TraceInstance& Trace::instance() {
    // Never destroyed: objects destroyed late in the process (the core among them) still
    // trace, and the last sink stays installed until the process ends.
    static TraceInstance* const holder = new TraceInstance();
    return *holder;
}

void InvalidTrace::write(int, const Location&, const std::string&) {}

}  // namespace zarn
}  // namespace ruk
