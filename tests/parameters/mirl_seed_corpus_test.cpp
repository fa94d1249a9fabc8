// The files that seed the .mirl fuzz target: sets read from its fixed devices and files of
// the configuration tool, each checked here. With KIV_MIRL_SEED_DIR set, they are also
// written to that directory (fuzz/corpus/mirl_fuzz holds the committed copy).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kivUtilities/result.h"
#include "parameter_test_support.h"
#include "parameters/kiv_parameters.h"
#include "parameters/protocol_services.h"

namespace kivUtilities {
namespace {

using namespace testing;

struct Seed {
    std::string name;
    ByteArray bytes;
    size_t device;      // index into fixedDevices()
    uint32_t loaded;    // setFromFileContents
    uint32_t written;   // messagesForWritingToDevice, when loaded
};

ByteArray readSet(size_t deviceIndex, uint32_t fieldbusVersion = 0x200, bool goodChecksum = true) {
    SimulatedDevice device(fixedDevices()[deviceIndex]);
    device.fieldbus = fieldbusBlock(fieldbusVersion, 1000, goodChecksum);
    device.answers[{29, 7}] = {acknowledge(29, 7, -5), 0};
    device.answers[{31, 100}] = {acknowledge(31, 100, -5), 0};
    device.answers[{33, 1}] = {acknowledge(33, 1, -5), 0};
    std::unique_ptr<CKivParameters> set = CKivParameters::create(&device.facts);
    EXPECT_EQ(readFromDevice(*set, device), 0u);
    return set->toBinaryData().second;
}

ByteArray lomtoolFile(uint32_t warnings, uint32_t errors) {
    LomtoolParameterBlock block;
    block.minFirmwareVersion = 0x10000;
    block.maxFirmwareVersion = 0x30000;
    block.minFieldbusProtocolVersion = 0x100;
    block.maxFieldbusProtocolVersion = 0x200;
    block.warningCount = warnings;
    block.errorCount = errors;
    block.messages = {record(28, 1), record(30, 5), record(10, 0)};
    LomtoolParameterBlock other = block;
    other.minFirmwareVersion = other.maxFirmwareVersion = 0x905;
    ByteArray file = mirlHeader(1, 9);
    appendBlock(file, 3, lomtoolBlock(other));
    appendBlock(file, 3, lomtoolBlock(block));
    return file;
}

// A configuration-tool file for the Fieldbus device whose block carries the fieldbus
// parameter block framed by its telegrams; with `strayTelegram` a tunnel command follows.
ByteArray lomtoolFieldbusFile(bool strayTelegram) {
    LomtoolParameterBlock block;
    block.minFirmwareVersion = 0x10000;
    block.maxFirmwareVersion = 0x30000;
    block.minFieldbusProtocolVersion = 0x100;
    block.maxFieldbusProtocolVersion = 0x200;
    block.messages = {record(28, 1), parameters::fieldbusTelegram(1, 0x200)};
    const ByteArray fieldbus = fieldbusBlock(0x200, 600);
    for (size_t at = 0; at < fieldbus.size(); at += 256) {
        ByteArray page(256, 0);
        for (size_t i = 0; i < 256 && at + i < fieldbus.size(); ++i) page[i] = fieldbus[at + i];
        block.messages.emplace_back(73, static_cast<uint16_t>(1000 + at / 256), std::move(page));
    }
    block.messages.push_back(parameters::fieldbusTelegram(3, 0x200));
    if (strayTelegram) block.messages.push_back(parameters::fieldbusTelegram(2, 0x200));
    block.messages.push_back(record(30, 5));
    ByteArray file = mirlHeader(1, 9);
    appendBlock(file, 3, lomtoolBlock(block));
    return file;
}

std::vector<Seed> seeds() {
    std::vector<Seed> all;
    all.push_back({"standard_read.mirl", readSet(0), 0, 0, 0});
    all.push_back({"fieldbus_read.mirl", readSet(1), 1, 0, 0});
    all.push_back({"fieldbus_bad_checksum.mirl", readSet(1, 0x200, false), 1, 0, ResultCode::ERR_INVALID_DATA});
    all.push_back({"tesmar_read.mirl", readSet(2), 2, 0, 0});
    all.push_back({"lomtool.mirl", lomtoolFile(0, 0), 1, 0, 0});
    all.push_back({"lomtool_warnings.mirl", lomtoolFile(2, 0), 0, 0, ResultCode::ERR_PARAMETERSET_HAS_WARNINGS});
    all.push_back({"lomtool_fieldbus.mirl", lomtoolFieldbusFile(false), 1, 0, 0});
    all.push_back({"lomtool_tunnel.mirl", lomtoolFieldbusFile(true), 1, 0, ResultCode::ERR_INVALID_DATA});
    all.push_back({"header_only.mirl", mirlHeader(1, 9), 0, ResultCode::ERR_NOT_SUPPORTED, 0});
    ByteArray cut = mirlHeader(1, 9);
    appendBlock(cut, 1, ByteArray(100, 1));
    cut.resize(cut.size() - 10);
    all.push_back({"block_cut.mirl", cut, 0, ResultCode::ERR_FILE_READ, 0});
    return all;
}

TEST(MirlSeedCorpus, SeedsLoadAndGiveTheirWriteResults) {
    const std::vector<CKivConnectionFacts> devices = fixedDevices();
    const char* directory = std::getenv("KIV_MIRL_SEED_DIR");
    for (const Seed& seed : seeds()) {
        const CKivConnectionFacts& device = devices[seed.device];
        std::unique_ptr<CKivParameters> set = CKivParameters::create(&device);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->setFromFileContents(seed.bytes), seed.loaded) << seed.name;
        if (seed.loaded == 0) {
            EXPECT_EQ(set->messagesForWritingToDevice(&device).first, seed.written) << seed.name;
        }
        if (directory != nullptr) {
            std::ofstream out(std::string(directory) + "/" + seed.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
            ASSERT_TRUE(out.good()) << seed.name;
        }
    }
}

}  // namespace
}  // namespace kivUtilities
