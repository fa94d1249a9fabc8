/*
 * Formats trace lines and passes them to the callback handler. The helpers build a first and a
 * second text and meet in emit, which does not look at the level switches; the macros of the
 * header do that before calling.
 */
#include "core/trace.h"

#include <atomic>

#include "core/callback_handler.h"
#include "kivUtilities/result.h"

namespace kivUtilities {
namespace trace {
namespace {

// On, on, on, off at load time.
std::atomic<bool> gSwitches[4] = {{true}, {true}, {true}, {false}};

const char* const kErrorMarker = "[E R R O R]";

}  // namespace

bool isEnabled(uint8_t level) {
    // The range test comes first, so a level of 4 or more never indexes the array. Relaxed order
    // is enough because the switch guards no other data.
    return level < 4 && gSwitches[level].load(std::memory_order_relaxed);
}

void setEnabled(uint8_t level, bool on) {
    if (level < 4) gSwitches[level].store(on, std::memory_order_relaxed);
}

void emit(uint8_t level, const std::string& first, const std::string& second) {
    // Without a handler the line is dropped.
    if (CCallBackHandler* handler = CCallBackHandler::existingInstance())
        handler->trace(level, first, second);
}

std::string body(const char* function, int line, const std::string& message) {
    std::string text(function);
    text += " (line ";
    text += std::to_string(line);
    text += ") - ";
    text += message;
    return text;
}

void located(uint8_t level, const char* function, int line, const std::string& message) {
    emit(level, body(function, line, message), std::string());
}

void error(const char* function, int line, const std::string& message) {
    emit(kError, kErrorMarker, body(function, line, message));
}

void errorCode(const char* function, int line, uint32_t code) {
    // A code without a name appears as hex, as resultCodeName gives it.
    error(function, line, resultCodeName(code));
}

void host(uint8_t level, const std::string& remoteHost, const char* function, int line,
          const std::string& message) {
    emit(level, "[" + remoteHost + "]", body(function, line, message));
}

void resultCode(uint8_t level, const char* function, int line, const std::string& message) {
    std::string text(function);
    text += "-";
    text += std::to_string(line);
    text += ": ";
    text += message;
    emit(level, std::string(), text);
}

std::string describeFailure(uint32_t code, const std::string& text) {
    return "Error code: " + resultCodeName(code) + " Error text: '" + text + "'";
}

}  // namespace trace
}  // namespace kivUtilities
