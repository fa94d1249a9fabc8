// Feeds arbitrary byte streams, in arbitrary pieces, to the frame decoder over the
// registry of every program type and of protocol versions at each registry threshold.
// Input: byte 0 selects the program type (7: the basic set only), byte 1 the protocol
// version, byte 2 the size of the pieces; the rest is the received stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "protocol/frame_decoder.h"
#include "protocol/message_registry.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CFrameDecoder;
using kivUtilities::CKivMessageInstance;
using kivUtilities::CMessageRegistry;

constexpr uint32_t kVersions[] = {0, 0x0600, 0x06FF, 0x0700, 0x0AFF, 0x0B00, 0xFFFF, 0x10000, 0x1FFFF, 0x20000};
constexpr size_t kVersionCount = sizeof(kVersions) / sizeof(kVersions[0]);
constexpr size_t kProgramCount = 8;

std::vector<std::shared_ptr<const CMessageRegistry::Snapshot>> makeRegistries() {
    std::vector<std::shared_ptr<const CMessageRegistry::Snapshot>> all;
    for (size_t program = 0; program < kProgramCount; ++program) {
        for (uint32_t version : kVersions) {
            CMessageRegistry registry;
            if (program == 7)
                registry.registerBasicMessages();
            else
                registry.registerMessages(static_cast<uint8_t>(program), version);
            all.push_back(registry.snapshot());
        }
    }
    return all;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto registries = makeRegistries();
    if (size < 3) return 0;
    const auto& registry = registries[(data[0] % kProgramCount) * kVersionCount + data[1] % kVersionCount];
    const size_t piece = data[2] == 0 ? size : data[2];
    data += 3;
    size -= 3;

    ByteArray buffer;
    size_t appended = 0;
    size_t framed = 0;
    size_t calls = 0;
    while (appended < size) {
        const size_t count = size - appended < piece ? size - appended : piece;
        buffer.insert(buffer.end(), data + appended, data + appended + count);
        appended += count;
        const size_t before = buffer.size();
        {
            CFrameDecoder decoder(registry, buffer);
            for (CKivMessageInstance m = decoder.decodeNext(); !m.isNone(); m = decoder.decodeNext()) {
                check(++calls <= size);
                const nKIV::Message* prototype = registry->find(m.id);
                check(prototype != nullptr);
                check(m.payload.size() <= prototype->rule().capacity);
                // The payload is exactly one record that the prototype accepts.
                const nKIV::FrameMeasure again = prototype->measure(m.payload.data(), m.payload.size(), m.index);
                check(again.kind == nKIV::FrameMeasure::Kind::Complete && again.size == m.payload.size());
                framed += 4 + m.payload.size();
            }
        }
        check(buffer.size() <= before);
        check(framed <= appended);
    }
    return 0;
}
