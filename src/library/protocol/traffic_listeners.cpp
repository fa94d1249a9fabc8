#include "protocol/traffic_listeners.h"

#include "core/trace.h"

namespace kivUtilities {

CTrafficListeners& CTrafficListeners::processWide() {
    static CTrafficListeners list;
    return list;
}

void CTrafficListeners::addListener(ITrafficListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.add(listener);
}

void CTrafficListeners::removeListener(ITrafficListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.remove(listener);
}

void CTrafficListeners::onRx(const CKivMessageInstance& message) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.forEach([&message](ITrafficListener& listener) {
        try {
            listener.onRx(message);
        } catch (...) {
            KIV_TRACE(trace::kError, "CTrafficListeners::onRx", "Caught exception while trafficListener->onRx()");
        }
    });
}

}  // namespace kivUtilities
