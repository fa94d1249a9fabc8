/*
 * Carries trace lines of the data-file library into this library's own trace. Once
 * installZarnTrace has put a sink in the holder, write maps the level, drops lines that are not
 * enabled and builds one prefixed text for the rest.
 */
#include "acquisition/zarn_trace.h"

#include <mutex>

#include "core/trace.h"

namespace kivUtilities {

void ZarnTrace::write(int level, const ruk::zarn::Location& location, const std::string& text) {
    const uint8_t mapped = level >= 0 && level <= 2 ? static_cast<uint8_t>(level) : trace::kVerbose;
    // Tested before any text is built, so a disabled line costs no string work.
    if (!trace::isEnabled(mapped)) return;
    std::string message;
    // The parameter `text` hides the inherited member of that name, hence `this->`.
    if (!this->text().empty()) message = this->text() + "==> ";
    // A location without texts (a default one) must not reach std::string as null.
    message += "[";
    message += location.file ? location.file : "";
    message += " (" + std::to_string(location.line) + ") ";
    message += location.function ? location.function : "";
    message += "]: ";
    message += text;
    trace::emit(mapped, "[ZARN]", message);
}

void installZarnTrace() {
    ruk::zarn::TraceInstance& holder = ruk::zarn::Trace::instance();
    std::lock_guard<std::recursive_mutex> lock(holder.mutex());
    holder.setTrace(new ZarnTrace());
}

}  // namespace kivUtilities
