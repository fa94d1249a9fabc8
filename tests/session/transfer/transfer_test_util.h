// Helpers of the transfer tests: a stack connected to a simulated device of a chosen
// identity whose unscripted frames go to the transfer responders, the frames sent after
// the connection was up, and temporary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../commands/command_test_util.h"
#include "support/transfer_responders.h"

namespace kivtest {

constexpr uint16_t kSetModeId = 34;

// A Standard device with the default identity of the simulated device unless a test
// changes `identity` before SetUp runs (in its constructor).
class TransferDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        device.setIdentity(identity, ieProtocolVersion);
        device.always(kSetModeId, 0, Action::ack(kSetModeId, 0, 0));
        device.always(19, 0, Action::record(18, 0, Bytes(108, 0)));
        device.setResponder([this](const LoggedFrame& f) -> std::optional<Action> {
            if (auto a = firmware.answer(f)) return a;
            if (auto a = module.answer(f)) return a;
            return store.answer(f);
        });
        ASSERT_TRUE(connectStack(stack, device));
        mark = device.frames().size();
        directory = std::filesystem::temp_directory_path() /
                    ("kiv_transfer_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
    }

    std::vector<LoggedFrame> sent() const {
        std::vector<LoggedFrame> all = device.frames();
        return std::vector<LoggedFrame>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }
    std::vector<uint8_t> modesSent() const {
        std::vector<uint8_t> modes;
        for (const LoggedFrame& f : sent())
            if (f.id == kSetModeId && !f.payload.empty()) modes.push_back(f.payload[0]);
        return modes;
    }
    size_t countSent(uint16_t id) const {
        size_t n = 0;
        for (const LoggedFrame& f : sent()) n += f.id == id;
        return n;
    }
    std::string path(const std::string& name) const { return (directory / name).string(); }
    static void writeFile(const std::string& file, const std::vector<uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    template <class Cmd>
    void quick(Cmd& cmd, int timeoutMs = 300) {
        cmd.responseTimeout = timeoutMs;
        cmd.messageRetryCount = 0;
    }

    DeviceIdentity identity;
    uint32_t ieProtocolVersion = 0x200;
    // The responders outlive the device that calls them.
    ParameterStore store;
    FirmwareSink firmware;
    FieldbusSettingsModule module;
    SimulatedDevice device;
    kivUtilities::CKivCommStack stack{fastTimings()};
    size_t mark = 0;
    std::filesystem::path directory;
};

}  // namespace kivtest
