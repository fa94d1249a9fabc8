// CListenerList: the ordered, non-owning listener list behind the message dispatcher and
// the traffic listeners. A listener may add or remove listeners of the same list while the
// list is being walked: an entry added then is first called for the next message, and an
// entry removed then is not called again, not even later in the same walk.
// No lock of its own: its owner guards every call with one (recursive) mutex.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kivUtilities {

template <class L>
class CListenerList {
public:
    void add(L* listener) { entries.push_back(listener); }

    // Removes the first entry equal to `listener`; false when it is not on the list.
    bool remove(L* listener) {
        const auto found = std::find(entries.begin(), entries.end(), listener);
        if (listener == nullptr || found == entries.end()) return false;
        if (walks > 0) {
            // Erasing would shift the positions that the running walk still visits.
            *found = nullptr;
            hasGaps = true;
        } else {
            entries.erase(found);
        }
        return true;
    }

    void clear() {
        if (walks > 0) {
            std::fill(entries.begin(), entries.end(), nullptr);
            hasGaps = true;
        } else {
            entries.clear();
        }
    }

    size_t size() const { return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](L* l) { return l != nullptr; })); }

    // Calls `visit(listener)` for every entry on the list when the walk began, in order.
    template <class Visit>
    void forEach(Visit&& visit) {
        WalkGuard guard(*this);
        const size_t count = entries.size();
        for (size_t position = 0; position < count; ++position)
            if (L* listener = entries[position]) visit(*listener);
    }

private:
    class WalkGuard {
    public:
        explicit WalkGuard(CListenerList& list) : list(list) { ++list.walks; }
        ~WalkGuard() {
            if (--list.walks == 0 && list.hasGaps) {
                list.entries.erase(std::remove(list.entries.begin(), list.entries.end(), nullptr), list.entries.end());
                list.hasGaps = false;
            }
        }
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;

    private:
        CListenerList& list;
    };

    std::vector<L*> entries;
    unsigned walks = 0;
    bool hasGaps = false;
};

}  // namespace kivUtilities
