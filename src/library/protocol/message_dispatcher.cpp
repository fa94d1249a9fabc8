#include "protocol/message_dispatcher.h"

namespace kivUtilities {

CKivMessageDispatcher::~CKivMessageDispatcher() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.clear();
}

void CKivMessageDispatcher::addListener(AbstractListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.add(listener);
}

void CKivMessageDispatcher::removeListener(AbstractListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.remove(listener);
}

void CKivMessageDispatcher::dispatch(const CKivMessageInstance& message) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    listeners.forEach([&message](AbstractListener& listener) {
        // An exception must not end the receive thread nor keep the message from the
        // listeners after this one.
        try {
            if (listener.accepts(message)) listener.handle(message);
        } catch (...) {
            KIV_TRACE(trace::kError, "CKivMessageDispatcher::dispatch", "Caught exception while listener->handle()");
        }
    });
}

}  // namespace kivUtilities
