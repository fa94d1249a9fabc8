// CKivMessageDispatcher: the per-connection list of message listeners; every message the
// communication stack accepts (spectra already assembled) is offered to each of them.
// Thread-safe: a recursive mutex guards the list and is held while listeners run, so
// after removeListener returns the removed listener is not called again. Lock order:
// [socket queue mutex,] stack receive mutex, dispatcher mutex. A listener may add or
// remove listeners of the same dispatcher from inside its call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "core/trace.h"
#include "protocol/kiv_message_instance.h"
#include "protocol/listener_list.h"

namespace kivUtilities {

class CKivMessageDispatcher {
public:
    class AbstractListener {
    public:
        virtual ~AbstractListener() = default;
        virtual bool accepts(const CKivMessageInstance& message) = 0;
        virtual void handle(const CKivMessageInstance& message) = 0;
    };

    // Hands the index and the payload of every message of one id, as T's record, to a
    // function. The record is a zero-filled copy, so a payload shorter than the record
    // never exposes bytes the message did not carry. A record of fixed size (the
    // assembled spectrum) takes only a payload of exactly its size.
    template <class T, class F = std::function<void(int16_t, const typename T::Data&)>>
    class Listener : public AbstractListener {
    public:
        using Data = typename T::Data;
        static_assert(std::is_trivially_copyable<Data>::value, "records are plain bytes");

        Listener(uint16_t messageId, F function) : messageId(messageId), function(std::move(function)) {}

        bool accepts(const CKivMessageInstance& message) override { return message.id == messageId; }

        void handle(const CKivMessageInstance& message) override {
            if (!T::kRule.isVariable() && message.payload.size() != sizeof(Data)) {
                KIV_TRACE(trace::kWarning, "CKivMessageDispatcher::Listener::handle",
                          "Unexpected payload size (msgID = " + std::to_string(static_cast<int16_t>(message.id)) +
                              "; payload size = " + std::to_string(message.payload.size()) +
                              "; expected size: " + std::to_string(sizeof(Data)) + ")");
                return;
            }
            Data record;
            std::memset(&record, 0, sizeof(record));
            if (!message.payload.empty())
                std::memcpy(&record, message.payload.data(), std::min(message.payload.size(), sizeof(record)));
            function(static_cast<int16_t>(message.index), record);
        }

    private:
        uint16_t messageId;
        F function;
    };

    CKivMessageDispatcher() = default;
    ~CKivMessageDispatcher();
    CKivMessageDispatcher(const CKivMessageDispatcher&) = delete;
    CKivMessageDispatcher& operator=(const CKivMessageDispatcher&) = delete;

    // Appends the listener (not owned; it must stay alive until removed). A listener added
    // twice is called twice.
    void addListener(AbstractListener* listener);
    // Removes the first entry equal to `listener`; nothing happens when it is not listed.
    void removeListener(AbstractListener* listener);

    // Offers the message to every listener, in the order they were added. A listener that
    // throws is traced and the others still run.
    void dispatch(const CKivMessageInstance& message);

private:
    std::recursive_mutex mutex;
    CListenerList<AbstractListener> listeners;
};

}  // namespace kivUtilities
