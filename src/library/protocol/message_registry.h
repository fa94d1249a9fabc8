// CMessageRegistry: the message types that one connected device speaks, chosen by its
// firmware program and protocol version: the prototypes that measure received frames,
// the request that asks for each message, and whether a message answers a request.
// Thread-safe: the contents are an immutable Snapshot published by one pointer swap, so
// the TCP worker, the UDP listener and request builders may read while the initialisation
// task clears and refills it; a reader sees the old set or the new one, never a mix.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/frame_header.h"
#include "protocol/kiv_message_instance.h"
#include "protocol/message.h"

namespace kivUtilities {

class CMessageRegistry {
public:
    struct Entry {
        std::string name;            // the prototype's name text; empty: nothing registered
        uint16_t requestId = 0xFFFF;  // the id that asks the device for it; 0xFFFF: none
        uint16_t id = 0xFFFF;         // the message's own id, the id of a get request's answer
    };

    // One published state of the registry. Never changed once published.
    class Snapshot {
    public:
        // The prototype registered under `id`, or null; the fast path of the decoder.
        const nKIV::Message* find(uint16_t id) const {
            if (id < fast_.size()) return fast_[id];
            if (!hasHighKeys_) return nullptr;
            const auto it = slots_.find(id);
            return it == slots_.end() ? nullptr : it->second.prototype.get();
        }
        std::shared_ptr<const nKIV::Message> prototype(uint16_t id) const;
        // The entry under `id`, or a shared empty entry.
        const Entry& entry(uint16_t id) const;
        // Every registered key, ascending.
        std::vector<uint16_t> ids() const;
        bool empty() const { return slots_.empty(); }

        // Used while a snapshot is built, before it is published as const.
        // The first registration of a key wins; 0xFFFF is never a key.
        void enter(const std::shared_ptr<const nKIV::Message>& prototype, uint16_t key);

    private:
        struct Slot {
            std::shared_ptr<const nKIV::Message> prototype;
            Entry entry;
        };

        std::map<uint16_t, Slot> slots_;
        std::array<const nKIV::Message*, 256> fast_{};  // every key below 256
        bool hasHighKeys_ = false;
    };

    // Empty.
    CMessageRegistry();
    CMessageRegistry(const CMessageRegistry&) = delete;
    CMessageRegistry& operator=(const CMessageRegistry&) = delete;

    // The current contents; hold it for as long as consistent answers are needed.
    std::shared_ptr<const Snapshot> snapshot() const;

    // Adds Acknowledge (0), FWVersion (2, 3) and the fieldbus pages (73, 74): what the
    // initialisation exchange needs before the program type is known.
    void registerBasicMessages();
    // Replaces the contents with the message set of the program type (FWVersion byte 7)
    // and protocol version (major << 16 | minor << 8 | patch).
    void registerMessages(uint8_t programType, uint32_t protocolVersion);
    // Enters a prototype under one key; nothing happens for key 0xFFFF or a key in use.
    void registerMessage(std::shared_ptr<const nKIV::Message> prototype, uint16_t key);
    void clear();

    std::shared_ptr<const nKIV::Message> prototype(uint16_t id) const;
    Entry entry(uint16_t id) const;

    // The request (a bare header) asking for the message registered under `id`, which
    // may be either key of a record; "none" when nothing is registered or it cannot be
    // requested.
    CKivMessageInstance createRequest(uint16_t id, uint16_t index) const;
    // Whether `received` answers `request`: an acknowledgement echoing its id and index,
    // or, for a get request, the message it asks for with the same index.
    bool isMatchingResponse(nKIV::FrameHeader request, const CKivMessageInstance& received) const;

private:
    void publish(std::shared_ptr<const Snapshot> next);

    std::mutex writeMutex_;            // serialises writers; taken before pointerMutex_
    mutable std::mutex pointerMutex_;  // guards current_ only, held just to copy or swap it
    std::shared_ptr<const Snapshot> current_;
};

}  // namespace kivUtilities
