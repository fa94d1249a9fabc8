// TraceStream: one trace line under construction. Items are appended with <<, each
// followed by one blank; the line goes to its holder when the last copy of the stream is
// destroyed. A stream belongs to the thread that built it.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

#include "zarn/location.h"

namespace ruk {
namespace zarn {

class TraceInstance;

class TraceStream {
public:
    TraceStream(TraceInstance& holder, int level);
    TraceStream(const TraceStream& other);
    TraceStream& operator=(const TraceStream&) = delete;
    ~TraceStream();

    TraceStream& setLocation(const Location& location);

    TraceStream& operator<<(const std::string& item);
    TraceStream& operator<<(const char* item);
    template <class T, std::enable_if_t<std::is_arithmetic<T>::value, int> = 0>
    TraceStream& operator<<(T item) {
        // One-byte integers (uint8_t, int8_t) print as numbers, not as characters.
        if constexpr (std::is_integral<T>::value && sizeof(T) == 1 &&
                      !std::is_same<T, bool>::value && !std::is_same<T, char>::value) {
            buffer->text << static_cast<int>(item) << ' ';
        } else {
            buffer->text << item << ' ';
        }
        return *this;
    }

    int level() const { return lineLevel; }

private:
    struct Buffer {
        std::ostringstream text;
        int useCount = 1;
    };

    Buffer* buffer;
    TraceInstance* holder;
    int lineLevel;
    Location location;
};

}  // namespace zarn
}  // namespace ruk

// A line at `level` from the named function, sent at the end of the full expression:
//   ZARN_TRACE(kTraceDetail, "ruk::zarn::CorePrivate::releaseFile") << "Not releasing file:" << path;
#define ZARN_TRACE(level, function)                                            \
    ::ruk::zarn::TraceStream(::ruk::zarn::Trace::instance(), (level))          \
        .setLocation(ZARN_LOCATION(function))
#define ZARN_TRACE_ERROR(function) ZARN_TRACE(::ruk::zarn::kTraceError, function)
#define ZARN_TRACE_WARNING(function) ZARN_TRACE(::ruk::zarn::kTraceWarning, function)
#define ZARN_TRACE_DETAIL(function) ZARN_TRACE(::ruk::zarn::kTraceDetail, function)
