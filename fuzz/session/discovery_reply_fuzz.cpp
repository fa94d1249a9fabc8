// Feeds the discovery reply parser arbitrary datagrams and checks each answer against the
// record rules written plainly: only 56-byte blocks that begin with the magic, taken from
// the datagram's start in order, are listed, each decoded field comes from its own bytes,
// and a datagram is called unknown exactly when it yields no record or a further block
// lacks the magic.
//
// Input: datagrams, each opened by a u16 length (modulo 9000), then that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "session/discovery_records.h"

namespace {

using kivUtilities::ByteArray;
namespace discovery = kivUtilities::discovery;

void require(bool condition) {
    if (!condition) std::abort();
}

uint32_t u32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void check(const ByteArray& datagram) {
    size_t expected = 0;
    bool known = true;
    while (datagram.size() - expected * 56 >= 56) {
        if (u32At(datagram.data() + expected * 56) != 0x1020EFCF) {
            known = false;
            break;
        }
        ++expected;
    }
    if (expected == 0) known = false;

    std::vector<discovery::Record> records;
    require(discovery::splitDatagram(datagram, records) == known);
    require(records.size() == expected);
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* source = datagram.data() + i * 56;
        require(std::memcmp(records[i].data(), source, 56) == 0);
        const auto info = discovery::decodeRecord(records[i]);
        require(info.hostname.size() <= 16);
        require(std::memcmp(info.hostname.data(), source + 40, info.hostname.size()) == 0);
        require(info.macAddress.size() == 17);
        require(info.port == (source[16] | (source[17] << 8)));
        require(info.firmwareType == ((source[39] & 0x80) ? source[23] : 0xFF));
        require(info.productionCode.size() <= 2);
        discovery::MacAddress mac;
        std::copy_n(source + 32, mac.size(), mac.begin());
        require(discovery::holdsRecordOf(datagram, mac));
    }
    if (expected == 0) {
        discovery::MacAddress mac{};
        if (datagram.size() >= 38) std::copy_n(datagram.data() + 32, mac.size(), mac.begin());
        require(!discovery::holdsRecordOf(datagram, mac));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t position = 0;
    while (position + 2 <= size) {
        const size_t length = static_cast<size_t>(data[position] | (data[position + 1] << 8)) % 9000;
        position += 2;
        const size_t available = std::min(length, size - position);
        check(ByteArray(data + position, data + position + available));
        position += available;
    }
    return 0;
}
