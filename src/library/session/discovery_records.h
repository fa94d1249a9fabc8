// The discovery protocol's two datagrams: the 8-byte request a scan broadcasts and the
// 56-byte reply record with which a device describes itself (also its answer to a
// connect-by-MAC telegram). Each received datagram is judged on its own, so that one bad
// datagram costs only itself. Stateless functions; callable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_array.h"
#include "kivUtilities/idevice_scanner.h"

namespace kivUtilities {
namespace discovery {

constexpr uint32_t kMagic = 0x1020EFCF;
constexpr size_t kRequestSize = 8;
constexpr size_t kRecordSize = 56;
constexpr size_t kMacOffset = 32;

using Record = std::array<uint8_t, kRecordSize>;
using MacAddress = std::array<uint8_t, 6>;

// Magic, the reply port, 0; little-endian.
ByteArray encodeRequest(uint16_t replyPort);

// The reply records at the start of one datagram, in order, appended to `records`:
// 56-byte blocks that begin with the magic, as long as 56 bytes remain. Fewer than 56
// bytes after the last record are ignored. Returns false, with the records found so far
// appended, when the datagram holds no record or a further block does not begin with
// the magic: the caller reports such a datagram as unknown.
bool splitDatagram(const ByteArray& datagram, std::vector<Record>& records);

// True when the datagram holds a reply record of the device with this MAC address.
bool holdsRecordOf(const ByteArray& datagram, const MacAddress& macAddress);

IDeviceScanner::KivInfo decodeRecord(const Record& record);

}  // namespace discovery
}  // namespace kivUtilities
