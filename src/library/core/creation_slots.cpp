/*
 * Holds one table of factory pointers that is replaced whole and read by copy, both under the same
 * mutex.
 */
#include "core/creation_slots.h"

#include <mutex>

namespace kivUtilities {
namespace {

std::mutex& slotsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out an unguarded reference, so slotsMutex must be held.
CreationSlots& installed() {
    static CreationSlots slots;
    return slots;
}

}  // namespace

CreationSlots installCreationSlots(const CreationSlots& slots) {
    std::lock_guard<std::mutex> lock(slotsMutex());
    CreationSlots previous = installed();
    installed() = slots;
    return previous;
}

CreationSlots creationSlots() {
    std::lock_guard<std::mutex> lock(slotsMutex());
    return installed();
}

}  // namespace kivUtilities
