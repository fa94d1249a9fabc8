/*
 * Checks how CLDRFirmware_ForZJ finds the version of a loader image, judges the image by it and
 * cuts the image into messages for the device. The version comes from a header inside the image
 * or, without one, from the file name. Calling fwVersion() puts that version into effect, and
 * isValidImage() then uses it to choose which signature bytes to look for and where.
 * messagesForWritingToDevice() works on 256-byte blocks and changes the stored image when the last
 * block needs padding.
 */
#include "parameters/firmware/ldr_firmware_for_zj.h"

#include <gtest/gtest.h>

#include "firmware_file_builder.h"
#include "kivUtilities/result.h"
#include "trace_capture.h"

namespace kivUtilities {
namespace {

using testing::ldrImageWithHeader;
using testing::patternBytes;
using testing::TraceCapture;

TEST(LdrFirmwareFileName, VersionsFromFileNames) {
    struct Case {
        const char* name;
        uint32_t code;
        uint32_t version;
    };
    const Case cases[] = {
        {"fw_kiv_0.7.24.rev", 0, 0x718},
        {"fw_kiv_0.7.24.ldr", ResultCode::ERR_INVALID_FILE, 0},
        {"zozEz_1.2.3.ldr", 0, 0x10203},
        {"zozEz_1.2.3", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_10.20.30.40.ldr", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_7.18.0.ldr", 0, 0x71200},
        {"C:/firmware/zozEz_v2.0.5.ldr", 0, 0x20005},
        {"zozEz_99.99.99.ldr", 0, 0x636363},
        {"zozEz_1.2.3.4", 0, 0x10203},
        {"zozEz_10.20.30.40.ldr_1.2.3.x", 0, 0x10203},
        {"zozEz_1..2.3.ldr", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_1.2.3.4.5.ldr", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_1.2.", ResultCode::ERR_INVALID_VERSION, 0},
        {"1.2.3.zozEz", ResultCode::ERR_INVALID_VERSION, 0},
        {"firmware_1.2.3.ldr", ResultCode::ERR_INVALID_FILE, 0},
        {"", ResultCode::ERR_INVALID_FILE, 0},
        // Groups are single bytes: a larger group names no version instead of carrying
        // into the next group (1.256.0 would otherwise read as 2.0.0).
        {"zozEz_1.256.0.ldr", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_256.0.0.ldr", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_0.0.999.ldr", ResultCode::ERR_INVALID_VERSION, 0},
        {"zozEz_1.255.0.ldr", 0, 0x1FF00},
        {"zozEz_1.256.0.ldr_2.3.4.x", 0, 0x20304},
    };
    for (const Case& c : cases) {
        CLDRFirmware_ForZJ image(ByteArray(), c.name, 0);
        // A value no case expects, which proves that a failing call sets the output to 0 instead
        // of leaving it alone.
        uint32_t version = 0xDEADBEEF;
        EXPECT_EQ(image.getFWVersionFromFileName(c.name, version), c.code) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
        // The image is empty and has no header, so fwVersion() has to fall back to the name and
        // must agree with the direct call.
        EXPECT_EQ(image.fwVersion(), c.version) << c.name;
    }
}

TEST(LdrFirmwareFileName, FailuresTraceTheirErrorLineSuccessTracesNothing) {
    struct Case {
        const char* name;
        const char* codeName;
    };
    const Case cases[] = {{"fw_kiv_0.7.24.ldr", "ERR_INVALID_FILE"}, {"zozEz_1.2.3", "ERR_INVALID_VERSION"}};
    for (const Case& c : cases) {
        // Created before the image so that lines from the constructor would be counted too. The
        // single line expected below belongs to the explicit call.
        TraceCapture capture;
        CLDRFirmware_ForZJ image(ByteArray(), c.name, 0);
        uint32_t version = 0;
        image.getFWVersionFromFileName(c.name, version);
        ASSERT_EQ(capture.lines.size(), 1u) << c.name;
        EXPECT_EQ(capture.lines[0].level, 0);
        const std::string& text = capture.lines[0].text;
        // rfind with position 0 can match only at the start, so this is a prefix test. It stops
        // before the line number, which may change with any edit of the source.
        EXPECT_EQ(text.rfind("[E R R O R] CLDRFirmware_ForZJ::getFWVersionFromFileName (line ", 0), 0u) << text;
        EXPECT_NE(text.find(") - " + std::string(c.codeName)), std::string::npos) << text;
    }
    // The captures of the loop are already destroyed here. That matters because a TraceCapture
    // clears the trace function when it ends, which would silence another one still alive.
    TraceCapture capture;
    CLDRFirmware_ForZJ image(ByteArray(), "zozEz_1.2.3.ldr", 0);
    EXPECT_EQ(image.fwVersion(), 0x10203u);
    EXPECT_TRUE(capture.lines.empty());
}

// The header wins over the name: zozEz_1.2.3.ldr still gives 2.0.5. The image ends at byte 48, so
// it is valid without any signature at 266.
TEST(LdrFirmwareHeader, FortyEightByteHeaderGivesItsVersionAndIsValid) {
    const ByteArray image = ldrImageWithHeader(2, 0, 5, 48);
    for (const char* name : {"", "zozEz_1.2.3.ldr", "anything"}) {
        CLDRFirmware_ForZJ firmware(image, name, 0);
        EXPECT_EQ(firmware.fwVersion(), 0x20005u) << name;
        EXPECT_TRUE(firmware.isValidImage()) << name;
    }
}

// One byte less than a full header makes the magic and version bytes count for nothing, and the
// name decides again. A name without a version then leaves 0.
TEST(LdrFirmwareHeader, FortySevenBytesCountAsNoHeader) {
    ByteArray image = ldrImageWithHeader(2, 0, 5, 48);
    image.pop_back();
    CLDRFirmware_ForZJ firmware(image, "zozEz_1.2.3.ldr", 0);
    EXPECT_EQ(firmware.fwVersion(), 0x10203u);
    EXPECT_FALSE(firmware.isValidImage()) << "1.2.3 wants its signature at 266, beyond 47 bytes";

    CLDRFirmware_ForZJ unnamed(image, "no version here", 0);
    EXPECT_EQ(unnamed.fwVersion(), 0u);
}

TEST(LdrFirmwareHeader, OtherMagicIsNoHeader) {
    ByteArray image = ldrImageWithHeader(2, 0, 5, 300);
    // Changes only the last of the four magic bytes, so a check of the first three would be
    // caught.
    image[3] = 0xFF;
    CLDRFirmware_ForZJ firmware(image, "zozEz_1.2.3.ldr", 0);
    EXPECT_EQ(firmware.fwVersion(), 0x10203u);
}

// The cases mark the borders between signatures. Up to 0.6.11 the bytes 8C 1E are wanted at offset
// 10, from 0.6.12 to 0.7.255 FC 1E, and for 0.8.x 26 02. The 1.x to 99.99.99 cases want 26 02 at
// offset 266, and 100.0.0 wants two zeros there.
TEST(LdrFirmwareValidity, SignatureBytesFollowTheVersion) {
    struct Case {
        const char* name;
        size_t imageSize;
        size_t offset;
        uint8_t first;
        uint8_t second;
        bool valid;
    };
    const Case cases[] = {
        {"fw_kiv_0.7.24.rev", 300, 10, 0xFC, 0x1E, true},
        {"fw_kiv_0.7.24.rev", 300, 10, 0x8C, 0x1E, false},
        {"fw_kiv_0.7.24.rev", 300, 266, 0xFC, 0x1E, false},
        {"zozEz_0.6.11.ldr", 300, 10, 0x8C, 0x1E, true},
        {"zozEz_0.6.12.ldr", 300, 10, 0xFC, 0x1E, true},
        {"zozEz_0.6.12.ldr", 300, 10, 0x8C, 0x1E, false},
        {"zozEz_0.7.255.ldr", 300, 10, 0xFC, 0x1E, true},
        {"zozEz_0.8.0.ldr", 300, 10, 0x26, 0x02, true},
        {"zozEz_0.8.255.ldr", 300, 10, 0x26, 0x02, true},
        {"zozEz_1.2.3.ldr", 300, 266, 0x26, 0x02, true},
        {"zozEz_1.2.3.ldr", 300, 10, 0x26, 0x02, false},
        {"zozEz_1.2.3.ldr", 300, 266, 0x26, 0x03, false},
        {"zozEz_99.99.99.ldr", 300, 266, 0x26, 0x02, true},
        {"zozEz_100.0.0.ldr", 300, 266, 0x00, 0x00, true},
        {"zozEz_100.0.0.ldr", 300, 266, 0x26, 0x02, false},
        {"zozEz_0.7.24.ldr", 20, 10, 0xFC, 0x1E, true},
        {"zozEz_1.0.0.ldr", 20, 10, 0x26, 0x02, false},
        {"zozEz_100.0.0.ldr", 20, 10, 0x11, 0x22, true},  // too short: both bytes count as 0
    };
    for (const Case& c : cases) {
        // The 0x55 filler matches none of the signatures, so an image passes only through the two
        // bytes set below or through the rule for short images.
        ByteArray image(c.imageSize, 0x55);
        image[c.offset] = c.first;
        image[c.offset + 1] = c.second;
        CLDRFirmware_ForZJ firmware(image, c.name, 0);
        // Needed for more than its check: this call makes the version from the name available to
        // isValidImage(). Without it the oldest signature would be expected in every case.
        ASSERT_NE(firmware.fwVersion(), 0u) << c.name;
        EXPECT_EQ(firmware.isValidImage(), c.valid) << c.name << " at " << c.offset;
    }
}

TEST(LdrFirmwareValidity, WithoutParsedVersionTheOldestSignatureIsExpected) {
    ByteArray image(300, 0);
    image[10] = 0x8C;
    image[11] = 0x1E;
    // fwVersion() is deliberately not called first. The name says 1.2.3, yet isValidImage() does
    // not read it and accepts the 8C 1E pair at offset 10.
    EXPECT_TRUE(CLDRFirmware_ForZJ(image, "zozEz_1.2.3.ldr", 0).isValidImage());
}

TEST(LdrFirmwareBlocks, ThreeHundredBytesGiveTwoBlocksTheSecondZeroPadded) {
    const ByteArray image = patternBytes(300, 3);
    CLDRFirmware_ForZJ firmware(image, "zozEz_1.2.3.ldr", 0x0A00);
    std::vector<CKivMessageInstance> messages;
    EXPECT_EQ(firmware.messagesForWritingToDevice(messages), 0u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].index, 0);
    EXPECT_EQ(messages[1].index, 1);
    EXPECT_EQ(messages[0].payload, ByteArray(image.begin(), image.begin() + 256));
    // The second block carries the remaining 300 - 256 = 44 bytes followed by 212 zeros.
    ByteArray second(image.begin() + 256, image.end());
    second.resize(256, 0);
    EXPECT_EQ(messages[1].payload, second);
    // imageSize() keeps the length before padding, while image() now returns the padded data of
    // two whole blocks.
    EXPECT_EQ(firmware.imageSize(), 300u);
    EXPECT_EQ(firmware.image().size(), 512u);
}

TEST(LdrFirmwareBlocks, ProtocolVersionChoosesTheTransferMessage) {
    struct Case {
        uint32_t protocolVersion;
        uint16_t id;
    };
    // The change of message lies between 0x0AFF and 0x0B00: older protocols get id 1, and 0x0B00
    // and later get id 72.
    for (const Case& c : {Case{0, 1}, Case{0x0AFF, 1}, Case{0x0B00, 72}, Case{0x0C01, 72}}) {
        CLDRFirmware_ForZJ firmware(patternBytes(300), "zozEz_1.2.3.ldr", c.protocolVersion);
        std::vector<CKivMessageInstance> messages;
        firmware.messagesForWritingToDevice(messages);
        ASSERT_EQ(messages.size(), 2u);
        for (const CKivMessageInstance& message : messages) EXPECT_EQ(message.id, c.id) << std::hex << c.protocolVersion;
    }
}

TEST(LdrFirmwareBlocks, WholeBlocksAreNotPaddedAndMessagesAreAppended) {
    const ByteArray image = patternBytes(512, 9);
    CLDRFirmware_ForZJ firmware(image, "zozEz_1.2.3.ldr", 0x0B00);
    // A message already in the list must survive, so callers can collect several transfers in one
    // vector.
    std::vector<CKivMessageInstance> messages(1, CKivMessageInstance(5, 5, ByteArray{1}));
    EXPECT_EQ(firmware.messagesForWritingToDevice(messages), 0u);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], CKivMessageInstance(5, 5, ByteArray{1}));
    // The index counts blocks of this image, not positions in the vector: the third message is
    // block 1.
    EXPECT_EQ(messages[2].index, 1);
    EXPECT_EQ(messages[2].payload, ByteArray(image.begin() + 256, image.end()));
    EXPECT_EQ(firmware.image(), image);
    EXPECT_EQ(firmware.imageSize(), 512u);
}

// Nothing to send is a success with no messages, not an error.
TEST(LdrFirmwareBlocks, EmptyImageGivesNoMessages) {
    CLDRFirmware_ForZJ firmware(ByteArray(), "zozEz_1.2.3.ldr", 0);
    std::vector<CKivMessageInstance> messages;
    EXPECT_EQ(firmware.messagesForWritingToDevice(messages), 0u);
    EXPECT_TRUE(messages.empty());
}

TEST(LdrFirmwareBlocks, LargestImageFillsBlocksUpToIndex511) {
    // 131072 bytes are exactly 512 blocks of 256, so the last index is 511 and one more byte would
    // need block 512.
    CLDRFirmware_ForZJ firmware(patternBytes(CLDRFirmware_ForZJ::kMaxImageSize), "x", 0);
    EXPECT_EQ(firmware.maxImageSize(), 131072u);
    std::vector<CKivMessageInstance> messages;
    EXPECT_EQ(firmware.messagesForWritingToDevice(messages), 0u);
    ASSERT_EQ(messages.size(), 512u);
    EXPECT_EQ(messages.back().index, 511);
}

TEST(LdrFirmwareBlocks, ImageAboveTheLimitIsRefusedUntouched) {
    // Block indexes past 511 lie outside the device's loader area.
    for (size_t size : {size_t(CLDRFirmware_ForZJ::kMaxImageSize) + 1, size_t(1024 * 256 + 1)}) {
        const ByteArray image = patternBytes(size);
        CLDRFirmware_ForZJ firmware(image, "x", 0);
        std::vector<CKivMessageInstance> messages(2);
        // The size is checked before anything is changed: the caller's two messages stay, the
        // image is not padded and imageSize() remains 0.
        EXPECT_EQ(firmware.messagesForWritingToDevice(messages), ResultCode::ERR_DATA_TOO_BIG);
        EXPECT_EQ(messages.size(), 2u);
        EXPECT_EQ(firmware.image(), image);
        EXPECT_EQ(firmware.imageSize(), 0u);
    }
}

}  // namespace
}  // namespace kivUtilities
