// Helpers of the device-settings command tests: a stack connected to a simulated device
// that acknowledges mode switches, the frames sent after the connection was up, and the
// device's records built from their byte tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_test_util.h"
#include "session/commands/ip_settings_value.h"

namespace kivtest {

constexpr uint16_t kSetMode = 34;
constexpr uint8_t kSetup = 2;
constexpr uint8_t kSupervise = 1;

class SettingsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        device.always(kSetMode, 0, Action::ack(kSetMode, 0, 0));
        ASSERT_TRUE(connectStack(stack, device));
        mark = device.frames().size();
    }

    // Frames the device received since the stack was ready.
    std::vector<LoggedFrame> sent() const {
        std::vector<LoggedFrame> all = device.frames();
        return std::vector<LoggedFrame>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }
    std::vector<uint16_t> sentIds() const {
        std::vector<uint16_t> ids;
        for (const LoggedFrame& f : sent()) ids.push_back(f.id);
        return ids;
    }
    // The mode of every MSG_SET_MODE sent, in order.
    std::vector<uint8_t> modesSent() const {
        std::vector<uint8_t> modes;
        for (const LoggedFrame& f : sent())
            if (f.id == kSetMode && !f.payload.empty()) modes.push_back(f.payload[0]);
        return modes;
    }
    // Short exchanges for the cases in which the device stays silent.
    template <class Cmd>
    void quick(Cmd& cmd, int timeoutMs = 300) {
        cmd.responseTimeout = timeoutMs;
        cmd.messageRetryCount = 0;
    }

    SimulatedDevice device;
    kivUtilities::CKivCommStack stack{fastTimings()};
    size_t mark = 0;
};

inline Bytes payloadOf(const std::vector<LoggedFrame>& frames, uint16_t id) {
    for (const LoggedFrame& f : frames)
        if (f.id == id) return f.payload;
    return Bytes();
}

// MSG_SET_COMMUNICATION (52 bytes): u32 address, mask, gateway (first octet in the top
// byte), u16 port, 22 bytes not modelled, 16-byte name field.
inline Bytes communicationBytes(uint32_t address, uint32_t mask, uint32_t gateway, uint16_t port,
                                 const Bytes& unmodelled, const std::string& nameField) {
    Bytes out;
    frames::putU32(out, address);
    frames::putU32(out, mask);
    frames::putU32(out, gateway);
    frames::putU16(out, port);
    Bytes middle = unmodelled;
    middle.resize(22, 0);
    out.insert(out.end(), middle.begin(), middle.end());
    Bytes name(nameField.begin(), nameField.end());
    name.resize(16, 0);
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

// Main-connection settings with every field set and distinct.
inline kivUtilities::IpSettings exampleIpSettings() {
    kivUtilities::IpSettings s;
    s.name = "NEW";
    s.port = 6000;
    s.address = "192.168.0.10";
    s.subnetMask = "255.255.255.0";
    s.gateway = "192.168.0.1";
    return s;
}

}  // namespace kivtest
