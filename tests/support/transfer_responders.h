// Responders of the simulated device for the transfer tests, written from the protocol's
// byte tables: a parameter store that answers every read request of a parameter set and
// acknowledges every written record, the device's firmware loader and the fieldbus
// module's flash (both reassembling the 256-byte blocks they receive), and the fieldbus
// module's settings pages. Each answers on the device thread; the getters may be called
// from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "support/ie_block_bytes.h"
#include "support/simulated_device.h"

namespace kivtest {

// Scripted answers to one frame, shared by the responders.
class FrameScript {
public:
    void busyOnce(uint16_t id, uint16_t index);
    void refuse(uint16_t id, uint16_t index, int16_t code);
    void silence(uint16_t id, uint16_t index);
    void close(uint16_t id, uint16_t index);
    // The scripted answer, or nothing when the frame is not scripted.
    std::optional<Action> answer(const LoggedFrame& frame);

private:
    std::mutex mutex_;
    std::set<std::pair<uint16_t, uint16_t>> busy_;
    std::map<std::pair<uint16_t, uint16_t>, Action> fixed_;
};

// Answers each read request (id n with an empty payload) with the record n - 1 of the
// catalogue size, filled with a pattern of id and index; acknowledges each received
// record with ACK 0. Version and system requests are left to the device's rules.
class ParameterStore {
public:
    static Bytes recordPayload(uint16_t recordId, uint16_t index);
    std::optional<Action> answer(const LoggedFrame& frame);
    FrameScript script;
};

// The firmware loader (ids 1 and 72, index = block) and the fieldbus module's flash (id 73,
// index 8000 + block), each acknowledging every block; the tunnel telegrams (id 73, index
// 7000) are acknowledged as well, and the probe (telegram 3) after `silentProbes` silent
// attempts with `probeAck`.
class FirmwareSink {
public:
    std::optional<Action> answer(const LoggedFrame& frame);
    Bytes deviceImage() const;
    Bytes moduleImage() const;
    std::vector<uint8_t> telegrams() const;
    size_t deviceBlocks() const;

    FrameScript script;
    int silentProbes = 0;
    int busyProbes = 0;
    int16_t probeAck = 0;
    bool probeNeverAnswers = false;

private:
    mutable std::mutex mutex_;
    std::map<uint16_t, Bytes> device_;
    std::map<uint16_t, Bytes> module_;
    std::vector<uint8_t> telegrams_;
    int probes_ = 0;
};

// The fieldbus module's settings pages: id 74 at index 2000 + p is answered with page p
// of `block` (zero-filled), id 73 at those indexes is stored and acknowledged, and becomes
// page p of `block`, so that a written block reads back. The tunnel telegrams are the
// FirmwareSink's.
class FieldbusSettingsModule {
public:
    void setBlock(const Bytes& block);
    std::optional<Action> answer(const LoggedFrame& frame);
    // The pages received, concatenated in index order.
    Bytes written() const;
    FrameScript script;

private:
    mutable std::mutex mutex_;
    Bytes block_;
    std::map<uint16_t, Bytes> written_;
};

}  // namespace kivtest
