#include "zarn/tracestream.h"

#include "zarn/traceinstance.h"

namespace ruk {
namespace zarn {

TraceStream::TraceStream(TraceInstance& holder, int level)
    : buffer(new Buffer()), holder(&holder), lineLevel(level) {}

TraceStream::TraceStream(const TraceStream& other)
    : buffer(other.buffer), holder(other.holder), lineLevel(other.lineLevel),
      location(other.location) {
    ++buffer->useCount;
}

TraceStream::~TraceStream() {
    if (--buffer->useCount > 0) {
        return;
    }
    try {
        holder->log(lineLevel, location, buffer->text.str());
    } catch (...) {
        // Out of memory while taking the text: the line is lost, nothing else.
    }
    delete buffer;
}

TraceStream& TraceStream::setLocation(const Location& newLocation) {
    location = newLocation;
    return *this;
}

TraceStream& TraceStream::operator<<(const std::string& item) {
    buffer->text << item << ' ';
    return *this;
}

TraceStream& TraceStream::operator<<(const char* item) {
    buffer->text << (item != nullptr ? item : "(null)") << ' ';
    return *this;
}

}  // namespace zarn
}  // namespace ruk
