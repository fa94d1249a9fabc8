// A firmware file as a host names it, from the path to the transfer images: the firmware
// command reads a .ldr or .fw file for a device of a chosen kind, revision and protocol,
// and builds the device's loader image and, for a .fw file, the Industrial-Ethernet image
// of the module part. A refusal leaves both lists as they were and carries one of the
// command's codes; an accepted file gives the device blocks of the loader image padded to
// whole blocks, and module blocks whose bytes follow the image's table: big-endian header
// with the module's protocol version, zero reserved bytes, the length, the part's size,
// the part, zeros to the end, and the header's checksum over bytes 12 to the end.
//
// Input:
//   byte 0, the device: bits 0-2 its board revision (kRevisions); bit 3 the other kind of
//     program (a Standard device for a .fw file, a Fieldbus one for a .ldr file); bit 4
//     protocol version 0x0B00 (else 0x0AFF); bits 5-6 the module's protocol version
//     (kIeVersions); bit 7 nothing stands at the path.
//   byte 1, the file: bit 0 a .fw file (else .ldr); bit 1 (.fw) the file is assembled from
//     parts below (else the rest is the file itself); bits 2-4 from 1 to 5: the loader image
//     (the first .ldr part) is filled with 0xFF up to 2 bytes below to 2 above the loader
//     size limit. (A module part near its own limit, 14 MB, would take seconds per input.)
//   then the file's name up to the first newline;
//   then the .ldr image or the .fw file; an assembled .fw file is a flags byte (bit 0: parts
//     compressed), then up to four parts, each its name up to a newline, a u16 length and
//     that many bytes; the digests are computed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_input.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "parameters/firmware/firmware_file_builder.h"
#include "session/commands/kiv_cmd_write_firmware_for_zj.h"
#include "support/ie_block_bytes.h"
#include "zarn/fuzz_scratch.h"

namespace {

using namespace kivUtilities;
namespace ResultCode = kivUtilities::ResultCode;
using Bytes = std::vector<uint8_t>;
using MessageList = CKivCmdWriteFirmware_ForZJ::MessageList;

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr uint8_t kRevisions[] = {8, 8, 8, 7, 6, 5, 4, 0};
constexpr uint32_t kIeVersions[] = {0x100, 0x200, 0x300, 0};
constexpr uint8_t kFieldbus = 6;
constexpr size_t kLoaderLimit = 0x20000;
constexpr size_t kBlock = 256;

std::string takeLine(FuzzInput& in) {
    std::string line;
    while (!in.empty()) {
        const char c = static_cast<char>(in.byte());
        if (c == '\n') break;
        line.push_back(c);
    }
    return line;
}

void stretch(ByteArray& bytes, size_t size) {
    if (bytes.size() < size) bytes.resize(size, 0xFF);
}

// The parts of an assembled file as the command should find them.
struct Assembled {
    ByteArray file;
    const ByteArray* loader = nullptr;
    const ByteArray* module = nullptr;
    testing::FwFile parts;
};

void assemble(FuzzInput& in, unsigned stretchCode, Assembled& out) {
    out.parts.flags = in.byte() & 1;
    while (!in.empty() && out.parts.parts.size() < 4) {
        std::string name = takeLine(in);
        const uint16_t length = in.u16();
        out.parts.parts.emplace_back(std::move(name), in.bytes(length));
    }
    auto endsWith = [](const std::string& name, const char* end) {
        return name.size() >= 4 && name.compare(name.size() - 4, 4, end) == 0;
    };
    for (testing::FwPart& part : out.parts.parts) {
        if (endsWith(part.name, ".ldr") && !out.loader) {
            if (stretchCode >= 1 && stretchCode <= 5) stretch(part.content, kLoaderLimit - 3 + stretchCode);
            out.loader = &part.content;
        }
        if (endsWith(part.name, ".bin") && !out.module) out.module = &part.content;
    }
    out.file = testing::buildFirmwareFile(out.parts);
}

void writeFile(const std::string& path, const ByteArray& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr);
    require(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    require(std::fclose(file) == 0);
}

Bytes joined(const MessageList& list) {
    Bytes bytes;
    for (const RawMessage& m : list) bytes.insert(bytes.end(), m.payload.begin(), m.payload.end());
    return bytes;
}

uint32_t bigEndian(const Bytes& b, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | b[at + i];
    return value;
}

void checkDeviceBlocks(const MessageList& list, uint32_t protocol, const ByteArray* expected) {
    require(!list.empty() && list.size() <= kLoaderLimit / kBlock);
    for (size_t i = 0; i < list.size(); ++i) {
        require(list[i].id == (protocol < 0x0B00 ? 1 : 72) && list[i].index == i);
        require(list[i].payload.size() == kBlock);
    }
    if (!expected) return;
    Bytes padded(expected->begin(), expected->end());
    padded.resize((padded.size() + kBlock - 1) / kBlock * kBlock, 0);
    require(joined(list) == padded);
}

void checkModuleBlocks(const MessageList& list, uint32_t ieVersion, const ByteArray* part) {
    require(!list.empty() && 8000 + list.size() - 1 <= 65535);
    for (size_t i = 0; i < list.size(); ++i) {
        require(list[i].id == 73 && list[i].index == 8000 + i);
        require(list[i].payload.size() == kBlock);
    }
    const Bytes image = joined(list);
    require(image.size() >= 16);
    const size_t partSize = bigEndian(image, 12, 4);
    const size_t length = 16 + partSize + (partSize % 2);
    require(image.size() == length + kBlock - length % kBlock);
    require(bigEndian(image, 0, 4) == ieVersion && bigEndian(image, 6, 2) == 0);
    require(bigEndian(image, 8, 4) == length - 12);
    if (part) require(partSize == part->size() && std::equal(part->begin(), part->end(), image.begin() + 16));
    require(std::all_of(image.begin() + static_cast<long>(16 + partSize), image.end(), [](uint8_t b) { return b == 0; }));
    require(bigEndian(image, 4, 2) == kivtest::ie::wordSum(image, 12, image.size()));
}

// A loader image with the 48-byte header carries its version; the command takes it only
// when it is supported and the board's range holds it.
void checkHeaderVersion(const ByteArray* loader, uint8_t revision) {
    if (!loader || loader->size() < 48 || (*loader)[0] != 0x51 || (*loader)[1] != 0xAC || (*loader)[2] != 0x01 ||
        (*loader)[3] != 0xFE)
        return;
    const uint32_t v = uint32_t((*loader)[4]) << 16 | uint32_t((*loader)[5]) << 8 | (*loader)[6];
    require(v >= 0x701 && v <= 0x20008);
    const bool inRange = (revision == 5 && v <= 0x718) || (revision == 6 && v >= 0x905 && v <= 0xFFFF) ||
                         (revision == 7 && v >= 0x922 && v <= 0xFFFF) || (revision == 8 && v >= 0xD00);
    require(inRange);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CKivCommStack stack;
    if (size < 2) return 0;
    FuzzInput in(data, size);
    const uint8_t device = in.byte();
    const uint8_t file = in.byte();
    const uint8_t revision = kRevisions[device & 7];
    const bool otherProgram = device & 8;
    const uint32_t protocol = (device & 16) ? 0x0B00 : 0x0AFF;
    const uint32_t ieVersion = kIeVersions[(device >> 5) & 3];
    const bool missing = device & 128;
    const bool compound = file & 1;
    const bool assembled = compound && (file & 2);
    const unsigned stretchCode = (file >> 2) & 7;

    std::string name = takeLine(in).substr(0, 100);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name.empty() || name == "." || name == "..") name = "f";

    CKivCommStack::VersionRecord record{};
    record[4] = static_cast<uint8_t>(protocol);
    record[5] = static_cast<uint8_t>(protocol >> 8);
    record[7] = (compound != otherProgram) ? kFieldbus : 0;
    record[22] = revision;
    stack.setVersionRecord(record);
    stack.setIeProtocolVersion(ieVersion);

    Assembled parts;
    ByteArray contents;
    const ByteArray* loader = nullptr;
    if (assembled) {
        assemble(in, stretchCode, parts);
        contents = std::move(parts.file);
        loader = parts.loader;
    } else {
        contents = in.bytes(size);
        if (!compound && stretchCode >= 1 && stretchCode <= 5) stretch(contents, kLoaderLimit - 3 + stretchCode);
        if (!compound) loader = &contents;
    }

    const std::string path = zarn_fuzz::scratchDirectory() + "/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    if (!missing) writeFile(path, contents);

    CKivCmdWriteFirmware_ForZJ command(&stack, path);
    const RawMessage sentinel(0x7777, 1, ByteArray(3, 0x55));
    MessageList ieList{sentinel};
    MessageList deviceList{sentinel};
    const uint32_t r = compound ? command.readCompoundFirmwareFromFile(ieList, deviceList)
                                : command.readLdrFirmwareFromFile(deviceList);
    std::filesystem::remove_all(path, ignored);

    if (otherProgram) require(r == ResultCode::ERR_INCOMPATIBLE_DEVICE);
    else if (missing) require(r == ResultCode::ERR_FILE_OPEN);
    else if (!compound && contents.size() > kLoaderLimit) require(r == ResultCode::ERR_DATA_TOO_BIG);

    if (r != 0) {
        require(r == ResultCode::ERR_INCOMPATIBLE_DEVICE || r == ResultCode::ERR_FILE_OPEN ||
                r == ResultCode::ERR_DATA_TOO_BIG || r == ResultCode::ERR_INVALID_DATA ||
                r == ResultCode::ERR_UNSUPPORTED_FIRMWARE_VERSION || r == ResultCode::ERR_INVALID_FILE);
        require(ieList.size() == 1 && ieList[0] == sentinel);
        require(deviceList.size() == 1 && deviceList[0] == sentinel);
        return 0;
    }
    require(revision >= 5 && revision <= 8);
    checkHeaderVersion(loader, revision);
    checkDeviceBlocks(deviceList, protocol, loader);
    if (compound)
        checkModuleBlocks(ieList, ieVersion, assembled ? parts.module : nullptr);
    else
        require(ieList.size() == 1 && ieList[0] == sentinel);
    return 0;
}
