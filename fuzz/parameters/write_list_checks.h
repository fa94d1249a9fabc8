// Checks shared by the parameter fuzz targets: what a write list of a parameter set may
// hold, whichever way the set was filled (a .mirl file, answers of a device).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <set>

#include "kivUtilities/result.h"
#include "parameters/kiv_connection_view.h"
#include "parameters/kiv_parameters.h"
#include "parameters/record_sizes.h"
#include "protocol/special_telegrams.h"

namespace kivUtilities {
namespace fuzzing {

// Names the failed check's line, so that a finding reads without a debugger.
inline void require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at %s:%d\n", file, line);
    std::abort();
}

inline bool oneOf(uint32_t code, std::initializer_list<uint32_t> allowed) {
    for (uint32_t a : allowed)
        if (a == code) return true;
    return false;
}

inline const std::initializer_list<uint32_t> kWriteCodes = {
    0,
    ResultCode::ERR_INVALID_ACTION,
    ResultCode::ERR_FILE_READ,
    ResultCode::ERR_PROJECT_OLDER,
    ResultCode::ERR_PROJECT_NEWER,
    ResultCode::ERR_INVALID_DATA,
    ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION,
    ResultCode::ERR_NO_DATA,
    ResultCode::ERR_PARAMETERSET_HAS_ERRORS,
    ResultCode::ERR_PARAMETERSET_HAS_WARNINGS,
    ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION,
};

inline uint32_t bigEndian32(const ByteArray& p, size_t at) {
    return (static_cast<uint32_t>(p[at]) << 24) | (static_cast<uint32_t>(p[at + 1]) << 16) |
           (static_cast<uint32_t>(p[at + 2]) << 8) | p[at + 3];
}

// Whatever goes to the fieldbus tunnel (id 73) is one parameter block or nothing: the start
// telegram of the block's protocol version, pages 1000 on in order that hold the whole
// block with its checksum, then the end telegram.
inline void checkFieldbusFrame(const MessageList& list) {
    MessageList tunnel;
    for (const CKivMessageInstance& message : list)
        if (message.id == 73) tunnel.push_back(message);
    if (tunnel.empty()) return;
    require(tunnel.size() >= 3);
    const CKivMessageInstance& header = tunnel[1];
    require(header.index == 1000 && header.payload.size() == 256);
    const uint32_t version = bigEndian32(header.payload, 0);
    const uint64_t length = bigEndian32(header.payload, 4);
    require(version == 0x100 || version == 0x200);
    const uint64_t pages = (length + 12 + 255) / 256;
    require(length > 0 && pages <= 101 && tunnel.size() == pages + 2);
    require(tunnel.front() == nKIV::createFieldbusTelegram(1, version));
    require(tunnel.back() == nKIV::createFieldbusTelegram(3, version));
    ByteArray block;
    for (size_t i = 1; i <= pages; ++i) {
        require(tunnel[i].index == 1000 + i - 1);
        block.insert(block.end(), tunnel[i].payload.begin(), tunnel[i].payload.end());
    }
    uint32_t sum = 0;
    for (uint64_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<uint32_t>(block[12 + i] | (block[12 + i + 1] << 8));
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    require(static_cast<uint16_t>(sum) == ((header.payload[8] << 8) | header.payload[9]));
}

inline void checkWriteList(CKivParameters& set, const CKivConnectionFacts& device) {
    const auto written = set.messagesForWritingToDevice(&device);
    require(oneOf(written.first, kWriteCodes));
    if (written.first != 0) {
        require(written.second.empty());
        return;
    }
    // The records the device answers its read requests with, and what the set adds.
    std::set<uint16_t> allowed{79};
    for (const CKivMessageInstance& request : set.requestMessagesForReadingFromDevice(&device))
        allowed.insert(static_cast<uint16_t>(request.id - 1));
    const bool fromRead = set.mirlFile().countBlocksOfType(CMirlFile::kBlockReadFromDevice) == 1;
    for (const CKivMessageInstance& message : written.second) {
        require(allowed.count(message.id) == 1);
        uint32_t size = 0;
        if (fixedPayloadSize(message.id, size)) require(message.payload.size() == size);
        if (fromRead) require(message.id != 2 && message.id != 59 && message.id != 80);
    }
    checkFieldbusFrame(written.second);
}

}  // namespace fuzzing
}  // namespace kivUtilities
