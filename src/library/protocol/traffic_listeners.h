// CTrafficListeners: observers to which the message sockets offer every decoded message
// before anything else happens to it; one process-wide list and one per message socket.
// Thread-safe: a recursive mutex guards the list. Listeners are not owned; a listener may
// add or remove listeners from inside onRx.
#pragma once

#include <mutex>

#include "protocol/kiv_message_instance.h"
#include "protocol/listener_list.h"

namespace kivUtilities {

class ITrafficListener {
public:
    virtual ~ITrafficListener() = default;
    virtual void onRx(const CKivMessageInstance& message) = 0;
};

class CTrafficListeners {
public:
    CTrafficListeners() = default;
    CTrafficListeners(const CTrafficListeners&) = delete;
    CTrafficListeners& operator=(const CTrafficListeners&) = delete;

    // The list that every message socket offers its messages to first.
    static CTrafficListeners& processWide();

    // The listener must stay alive until it has been removed.
    void addListener(ITrafficListener* listener);
    // Removes the first entry equal to `listener`; nothing happens when it is not listed.
    void removeListener(ITrafficListener* listener);

    // Calls every listener in order; one that throws is traced and the rest still run.
    void onRx(const CKivMessageInstance& message);

private:
    std::recursive_mutex mutex;
    CListenerList<ITrafficListener> listeners;
};

}  // namespace kivUtilities
