// Arbitrary bytes as a compound firmware file, then every entry extracted: no access
// outside the file, and no part larger than its bound.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "parameters/firmware/compound_firmware_for_zj.h"

using kivUtilities::ByteArray;
using kivUtilities::CCompoundFirmware_ForZJ;

namespace {

bool endsWithLdr(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".ldr") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CCompoundFirmware_ForZJ firmware(ByteArray(data, data + size));

    if (firmware.versionMajor() > 255 || firmware.versionMinor() > 255 || firmware.versionPatch() > 255)
        __builtin_trap();
    if (firmware.hasExpectedParts() && firmware.ldrEntries().size() != 1) __builtin_trap();
    firmware.binEntries();

    // extractPart takes the first entry of a name, so each name is tried once. Every
    // extraction is bounded on its own; the cap on their number keeps a table of many
    // names for one well-compressed part from adding up to a time-out.
    std::set<std::string> tried;
    for (const CCompoundFirmware_ForZJ::Entry& entry : firmware.entries()) {
        if (tried.size() == 16) break;
        if (!tried.insert(entry.name).second) continue;
        const ByteArray part = firmware.extractPart(entry.name);
        const size_t limit =
            endsWithLdr(entry.name) ? CCompoundFirmware_ForZJ::kMaxLdrPartSize : CCompoundFirmware_ForZJ::kMaxOtherPartSize;
        if (part.size() > limit) __builtin_trap();
        if (!part.empty() && entry.digest.size() != 32) __builtin_trap();
    }
    return 0;
}
