// Cursor<T>: a position and the last valid position, shared by a track and its reader.
// Plain value; used by one thread at a time with its track.
#pragma once

#include <cstdint>
#include <limits>

namespace ruk {
namespace zarn {

template <class T>
struct Cursor {
    T position = 0;
    T last = std::numeric_limits<T>::max() - 1;

    void reset() { position = 0; }

    // Refuses a position beyond last + 1 and the current position.
    bool setPosition(T value)
    {
        if (value > static_cast<T>(last + 1) || value == position) {
            return false;
        }
        position = value;
        return true;
    }
};

}  // namespace zarn
}  // namespace ruk
