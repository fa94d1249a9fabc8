#include "parameters/firmware/compound_firmware_for_zj.h"

#include <gtest/gtest.h>

#include <cctype>

#include "firmware_file_builder.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using testing::buildFirmwareFile;
using testing::FwFile;
using testing::FwPart;
using testing::ldrImageWithHeader;
using testing::patternBytes;
using testing::TraceCapture;
using testing::zlibCompress;

struct Version {
    uint32_t major, minor, patch;
};

Version versionOf(const CCompoundFirmware_ForZJ& firmware) {
    return {firmware.versionMajor(), firmware.versionMinor(), firmware.versionPatch()};
}

#define EXPECT_VERSION(firmware, a, b, c)                     \
    do {                                                      \
        const Version v = versionOf(firmware);                \
        EXPECT_EQ(v.major, (a));                              \
        EXPECT_EQ(v.minor, (b));                              \
        EXPECT_EQ(v.patch, (c));                              \
    } while (0)

bool hasLine(const TraceCapture& capture, uint8_t level, const std::string& message) {
    for (const TraceCapture::Line& line : capture.lines) {
        if (line.level == level && line.text.rfind("CCompoundFirmware_ForZJ::fwVersion (line ", 0) == 0 &&
            line.text.size() >= message.size() + 4 &&
            line.text.compare(line.text.size() - message.size() - 4, std::string::npos, ") - " + message) == 0)
            return true;
    }
    return false;
}

const ByteArray kModule = patternBytes(5000, 77);

TEST(CompoundFirmware, ExtractsTheLdrAndBinPartsOfABuiltFile) {
    const ByteArray device = patternBytes(3000, 1);
    const ByteArray file = buildFirmwareFile({{{"zozEz_7.18.0.ldr", device}, {"module.bin", kModule}}});
    CCompoundFirmware_ForZJ firmware(file);
    EXPECT_TRUE(firmware.hasExpectedParts());
    EXPECT_EQ(firmware.ldrEntries(), std::vector<std::string>{"zozEz_7.18.0.ldr"});
    EXPECT_EQ(firmware.binEntries(), std::vector<std::string>{"module.bin"});
    EXPECT_EQ(firmware.extractPart("zozEz_7.18.0.ldr"), device);
    EXPECT_EQ(firmware.extractPart("module.bin"), kModule);
    EXPECT_VERSION(firmware, 7u, 18u, 0u);
    ASSERT_EQ(firmware.entries().size(), 2u);
    EXPECT_EQ(firmware.entries()[0].size, 3000u);
}

TEST(CompoundFirmware, UncompressedPartsAreReturnedAsStored) {
    const ByteArray device = patternBytes(700, 2);
    FwFile file{{{"zozEz_1.2.3.ldr", device}}};
    file.flags = 0x0002;  // bits other than bit 0 mean nothing here
    CCompoundFirmware_ForZJ firmware(buildFirmwareFile(file));
    EXPECT_EQ(firmware.extractPart("zozEz_1.2.3.ldr"), device);
    EXPECT_VERSION(firmware, 1u, 2u, 3u);
}

TEST(CompoundFirmware, VersionFromTheLdrPartsHeaderElseFromItsName) {
    const ByteArray headed = ldrImageWithHeader(7, 18, 0);
    {
        CCompoundFirmware_ForZJ firmware(buildFirmwareFile({{{"device.ldr", headed}}}));
        EXPECT_VERSION(firmware, 7u, 18u, 0u);
    }
    {
        // The part fails its digest, so its header is never seen: the name tells.
        FwPart part{"zozEz_7.18.0.ldr", ldrImageWithHeader(9, 9, 9)};
        part.digest = std::string(32, '0');
        CCompoundFirmware_ForZJ firmware(buildFirmwareFile({{part}}));
        EXPECT_VERSION(firmware, 7u, 18u, 0u);
    }
    {
        TraceCapture capture;
        FwPart part{"device.ldr", headed};
        part.digest = std::string(32, '0');
        CCompoundFirmware_ForZJ firmware(buildFirmwareFile({{part}}));
        EXPECT_VERSION(firmware, 0u, 0u, 0u);
        EXPECT_TRUE(hasLine(capture, 2, "The firmware version could not be recognised. "));
    }
}

TEST(CompoundFirmware, PartsThatFailTheirChecksGiveNothing) {
    const ByteArray device = patternBytes(3000, 4);
    const ByteArray compressed = zlibCompress(device);

    FwPart upperCase{"zozEz_1.2.3.ldr", device};
    std::string digest = testing::md5Text(device);
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upperCase.digest = digest;

    FwPart cutStream{"zozEz_1.2.3.ldr", device};
    cutStream.stored = ByteArray(compressed.begin(), compressed.begin() + compressed.size() / 2);

    FwPart wrongContent{"zozEz_1.2.3.ldr", device};
    wrongContent.digest = testing::md5Text(patternBytes(3000, 5));

    FwFile compressedButFlagClear{{{"zozEz_1.2.3.ldr", device}}};
    compressedButFlagClear.flags = 0;
    compressedButFlagClear.parts[0].stored = compressed;

    FwFile plainButFlagSet{{{"zozEz_1.2.3.ldr", device}}};
    plainButFlagSet.parts[0].stored = device;

    ByteArray cutFile = buildFirmwareFile({{{"zozEz_1.2.3.ldr", device}}});
    cutFile.pop_back();

    struct Case {
        const char* what;
        ByteArray file;
        std::string name;
    };
    const Case cases[] = {
        {"upper-case digest", buildFirmwareFile({{upperCase}}), "zozEz_1.2.3.ldr"},
        {"digest of other content", buildFirmwareFile({{wrongContent}}), "zozEz_1.2.3.ldr"},
        {"compressed part, flag clear", buildFirmwareFile(compressedButFlagClear), "zozEz_1.2.3.ldr"},
        {"plain part, flag set", buildFirmwareFile(plainButFlagSet), "zozEz_1.2.3.ldr"},
        {"stream cut short", buildFirmwareFile({{cutStream}}), "zozEz_1.2.3.ldr"},
        {"file ends inside the part", cutFile, "zozEz_1.2.3.ldr"},
        {"missing name", buildFirmwareFile({{{"zozEz_1.2.3.ldr", device}}}), "zozEz_1.2.4.ldr"},
        {"name differs in case", buildFirmwareFile({{{"zozEz_1.2.3.ldr", device}}}), "ZOZEZ_1.2.3.LDR"},
    };
    for (const Case& c : cases) {
        CCompoundFirmware_ForZJ firmware(c.file);
        EXPECT_EQ(firmware.entries().size(), 1u) << c.what;
        EXPECT_TRUE(firmware.extractPart(c.name).empty()) << c.what;
        // The name still carries the version when the part itself is unusable.
        EXPECT_VERSION(firmware, 1u, 2u, 3u);
    }
}

TEST(CompoundFirmware, ExpectedPartsAreOneLdrAndAtMostOneBin) {
    const ByteArray content{1, 2, 3};
    struct Case {
        std::vector<const char*> names;
        bool expected;
        size_t ldrCount;
        size_t binCount;
    };
    const Case cases[] = {
        {{"zozEz_1.2.3.ldr"}, true, 1, 0},
        {{"zozEz_1.2.3.ldr", "m.bin"}, true, 1, 1},
        {{"m.bin", "zozEz_1.2.3.ldr", "readme.txt"}, true, 1, 1},
        {{"zozEz_1.2.3.ldr", "m.bin", "n.bin"}, false, 1, 2},
        {{"zozEz_1.2.3.ldr", "zozEz_1.2.4.ldr"}, false, 2, 0},
        {{"m.bin"}, false, 0, 1},
        {{}, false, 0, 0},
        {{"zozEz_1.2.3.LDR", "m.BIN"}, false, 0, 0},
        {{".ldr", "bin"}, true, 1, 0},
        {{"ldr"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        FwFile file;
        for (const char* name : c.names) file.parts.push_back({name, content});
        CCompoundFirmware_ForZJ firmware(buildFirmwareFile(file));
        EXPECT_EQ(firmware.hasExpectedParts(), c.expected) << c.names.size() << " parts";
        EXPECT_EQ(firmware.ldrEntries().size(), c.ldrCount);
        EXPECT_EQ(firmware.binEntries().size(), c.binCount);
    }
}

TEST(CompoundFirmware, TwoLdrEntriesLeaveTheVersionUndecoded) {
    TraceCapture capture;
    CCompoundFirmware_ForZJ firmware(
        buildFirmwareFile({{{"zozEz_1.2.3.ldr", ByteArray{1}}, {"zozEz_1.2.4.ldr", ByteArray{2}}}}));
    EXPECT_FALSE(firmware.hasExpectedParts());
    EXPECT_EQ(firmware.ldrEntries(), (std::vector<std::string>{"zozEz_1.2.3.ldr", "zozEz_1.2.4.ldr"}));
    EXPECT_VERSION(firmware, 0u, 0u, 0u);
    EXPECT_TRUE(hasLine(capture, 1, "Firmware version could not be decoded "));
}

TEST(CompoundFirmware, InflationStopsAtThePartsLimit) {
    const ByteArray largest = patternBytes(CCompoundFirmware_ForZJ::kMaxLdrPartSize);
    const ByteArray tooLarge = patternBytes(CCompoundFirmware_ForZJ::kMaxLdrPartSize + 1);
    const ByteArray zeros(CCompoundFirmware_ForZJ::kMaxOtherPartSize + 1, 0);
    const ByteArray file = buildFirmwareFile({{{"a.ldr", largest},
                                               {"b.ldr", tooLarge},
                                               {"module.bin", tooLarge},
                                               {"huge.bin", zeros},
                                               {"exact.bin", ByteArray(CCompoundFirmware_ForZJ::kMaxOtherPartSize, 0)}}});
    ASSERT_LT(file.size(), 1u << 20) << "the zero parts should compress well";
    CCompoundFirmware_ForZJ firmware(file);
    EXPECT_EQ(firmware.extractPart("a.ldr"), largest);
    EXPECT_TRUE(firmware.extractPart("b.ldr").empty()) << "a loader part above 131072 bytes";
    EXPECT_EQ(firmware.extractPart("module.bin"), tooLarge) << "other parts have the module's bound";
    EXPECT_TRUE(firmware.extractPart("huge.bin").empty());
    EXPECT_EQ(firmware.extractPart("exact.bin").size(), CCompoundFirmware_ForZJ::kMaxOtherPartSize);
}

TEST(CompoundFirmware, OtherPartsBoundIsWhatTheModuleTransferCanCarry) {
    // Indexes 8000 to 65535, 256 bytes each, behind a 16-byte header, filled to an even
    // length and then by at least one byte.
    const size_t part = CCompoundFirmware_ForZJ::kMaxOtherPartSize;
    const size_t length = 16 + part + (part % 2);
    const size_t extended = length + 256 - length % 256;
    EXPECT_LE(extended, size_t(65536 - 8000) * 256);
    const size_t next = 16 + part + 1 + ((part + 1) % 2);
    EXPECT_GT(next + 256 - next % 256, size_t(65536 - 8000) * 256);
}

ByteArray validHeader(uint32_t tableOffset) {
    ByteArray data(CCompoundFirmware_ForZJ::kSignature.begin(), CCompoundFirmware_ForZJ::kSignature.end());
    data.appendUInt32(tableOffset);
    data.appendUInt16(0);
    data.appendUInt16(1);
    return data;
}

TEST(CompoundFirmware, UnusableHeadersGiveNoEntries) {
    const ByteArray good = buildFirmwareFile({{{"zozEz_1.2.3.ldr", ByteArray{1, 2}}}});
    ByteArray otherSignature = good;
    otherSignature[15] ^= 1;
    FwFile versionOne{{{"zozEz_1.2.3.ldr", ByteArray{1, 2}}}};
    versionOne.formatVersion = 1;

    struct Case {
        const char* what;
        ByteArray file;
    };
    const Case cases[] = {
        {"empty", ByteArray()},
        {"23 bytes", ByteArray(good.begin(), good.begin() + 23)},
        {"other signature", otherSignature},
        {"format version 1", buildFirmwareFile(versionOne)},
    };
    for (const Case& c : cases) {
        TraceCapture capture;
        CCompoundFirmware_ForZJ firmware(c.file);
        EXPECT_TRUE(firmware.entries().empty()) << c.what;
        EXPECT_FALSE(firmware.hasExpectedParts()) << c.what;
        EXPECT_TRUE(firmware.extractPart("zozEz_1.2.3.ldr").empty()) << c.what;
        EXPECT_VERSION(firmware, 0u, 0u, 0u);
        EXPECT_TRUE(hasLine(capture, 1, "Firmware version could not be decoded ")) << c.what;
    }
}

TEST(CompoundFirmware, TablesThatDoNotFitTheFileAreDiscarded) {
    struct Table {
        ByteArray data = validHeader(24);
        Table(uint32_t tableOffset) : data(validHeader(tableOffset)) {}
        Table& word(uint32_t value) {
            data.appendUInt32(value);
            return *this;
        }
        Table& text(const std::string& value) {
            data.appendBytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
            return *this;
        }
        Table& zeros(size_t count) {
            data.resize(data.size() + count, 0);
            return *this;
        }
    };
    const std::string digest(32, 'a');
    struct Case {
        const char* what;
        ByteArray file;
    };
    const Case cases[] = {
        {"table offset beyond the file", Table(1000).word(1).data},
        {"table offset near 2^32", Table(0xFFFFFFFE).word(1).data},
        {"count without entries", Table(24).word(1).data},
        {"count of 2^32 - 1", Table(24).word(0xFFFFFFFF).word(5).text("a.ldr").zeros(64).data},
        {"name length of 2^32 - 1", Table(24).word(1).word(0xFFFFFFFF).text("a.ldr").zeros(64).data},
        {"name longer than the rest", Table(24).word(1).word(40).text("a.ldr").zeros(20).data},
        {"digest length of 2^32 - 1", Table(24).word(1).word(5).text("a.ldr").word(0).word(0).word(0xFFFFFFFF).data},
        {"digest cut", Table(24).word(1).word(5).text("a.ldr").word(0).word(0).word(32).text("abc").data},
        {"second entry cut",
         Table(24).word(2).word(5).text("a.ldr").word(0).word(0).word(32).text(digest).word(5).text("b.l").data},
    };
    for (const Case& c : cases) {
        CCompoundFirmware_ForZJ firmware(c.file);
        EXPECT_TRUE(firmware.entries().empty()) << c.what;
        EXPECT_FALSE(firmware.hasExpectedParts()) << c.what;
    }
    CCompoundFirmware_ForZJ empty(Table(24).word(0).data);
    EXPECT_TRUE(empty.entries().empty());
    CCompoundFirmware_ForZJ one(Table(24).word(1).word(5).text("a.ldr").word(0).word(0).word(32).text(digest).data);
    ASSERT_EQ(one.entries().size(), 1u) << "the same table, complete, is read";
    EXPECT_EQ(one.entries()[0].digest, digest);
}

TEST(CompoundFirmware, PartOffsetsAndLengthsOutsideTheFileGiveNothing) {
    auto withPart = [](uint32_t partOffset, uint32_t storedLength) {
        ByteArray data = validHeader(24);
        const std::string name = "zozEz_1.2.3.ldr";
        data.appendUInt32(1);
        data.appendUInt32(static_cast<uint32_t>(name.size()));
        data.appendBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        data.appendUInt32(partOffset);
        data.appendUInt32(0);
        data.appendUInt32(0);
        data.appendUInt32(storedLength);
        data.appendBytes(reinterpret_cast<const uint8_t*>("xyz"), 3);
        return data;
    };
    const ByteArray probe = withPart(0, 0);
    const uint32_t record = static_cast<uint32_t>(probe.size() - 7);
    struct Case {
        uint32_t partOffset;
        uint32_t storedLength;
    };
    for (const Case& c : {Case{0xFFFFFFFF, 3}, Case{0xFFFFFFFC, 3}, Case{record, 0xFFFFFFFF}, Case{record, 4},
                          Case{record + 4, 0}, Case{static_cast<uint32_t>(probe.size()), 0}}) {
        CCompoundFirmware_ForZJ firmware(withPart(c.partOffset, c.storedLength));
        ASSERT_EQ(firmware.entries().size(), 1u);
        EXPECT_TRUE(firmware.extractPart("zozEz_1.2.3.ldr").empty()) << c.partOffset << "/" << c.storedLength;
        EXPECT_VERSION(firmware, 1u, 2u, 3u);
    }
}

TEST(CompoundFirmware, FirstEntryOfADuplicatedNameIsTaken) {
    FwPart broken{"m.bin", kModule};
    broken.digest = std::string(32, 'a');
    CCompoundFirmware_ForZJ firmware(buildFirmwareFile({{broken, {"m.bin", kModule}, {"zozEz_1.2.3.ldr", {1}}}}));
    EXPECT_TRUE(firmware.extractPart("m.bin").empty());
}

}  // namespace
}  // namespace kivUtilities
