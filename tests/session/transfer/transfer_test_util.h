// Helpers of the transfer tests: a stack or a session connected to a simulated device of
// a chosen identity whose unscripted frames go to the transfer responders, the frames sent
// after the connection was up, and temporary files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../commands/command_test_util.h"
#include "../session_test_util.h"
#include "kivUtilities/result.h"
#include "session/kiv.h"
#include "support/transfer_responders.h"

namespace kivtest {

constexpr uint16_t kSetModeId = 34;
constexpr uint16_t kClearLomFlagsId = 79;

// A Standard device with the default identity of the simulated device unless a test
// changes `identity` before SetUp runs (in its constructor), its unscripted frames
// answered by the responders. Not yet connected: the fixtures below connect to it.
class TransferDevice : public ::testing::Test {
protected:
    void prepareDevice() {
        device.setIdentity(identity, ieProtocolVersion);
        device.always(kSetModeId, 0, Action::ack(kSetModeId, 0, 0));
        device.always(19, 0, Action::record(18, 0, Bytes(108, 0)));
        // From protocol 2.0.0 on a parameter write closes with message 79 as a bare header,
        // which the device acknowledges (the store would take it for a request of record 78).
        device.setPayloadSize(kClearLomFlagsId, 0);
        device.always(kClearLomFlagsId, 0, Action::ack(kClearLomFlagsId, 0, 0));
        device.setResponder([this](const LoggedFrame& f) -> std::optional<Action> {
            if (auto a = firmware.answer(f)) return a;
            if (auto a = module.answer(f)) return a;
            return store.answer(f);
        });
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
    static std::vector<uint8_t> readFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    DeviceIdentity identity;
    uint32_t ieProtocolVersion = 0x200;
    // The responders outlive the device that calls them.
    ParameterStore store;
    FirmwareSink firmware;
    FieldbusSettingsModule module;
    SimulatedDevice device;
    size_t mark = 0;
    std::filesystem::path directory;
};

// The device behind a communication stack, for the commands run on their own.
class TransferDeviceTest : public TransferDevice {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        prepareDevice();
        ASSERT_TRUE(connectStack(stack, device));
        mark = device.frames().size();
    }
    template <class Cmd>
    void quick(Cmd& cmd, int timeoutMs = 300) {
        cmd.responseTimeout = timeoutMs;
        cmd.messageRetryCount = 0;
    }

    kivUtilities::CKivCommStack stack{fastTimings()};
};

// The device behind a connected session, driven through IKiv as a host drives it.
class SessionTransferTest : public TransferDevice {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        prepareDevice();
        ASSERT_EQ(session.connect("127.0.0.1", device.port(), kivUtilities::WaitFunction()), kivUtilities::Result(0));
        mark = device.frames().size();
    }
    // A host's wait function that disconnects the session once `when` holds, pausing
    // between calls as a host's event loop would.
    kivUtilities::WaitFunction disconnectWhen(std::function<bool()> when) {
        return [this, when] {
            if (!disconnected && when()) {
                disconnected = true;
                session.disconnect();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    kivUtilities::CKiv session{fastSessionTimings()};
    kivUtilities::IKiv& kiv = session;
    bool disconnected = false;
};

}  // namespace kivtest
