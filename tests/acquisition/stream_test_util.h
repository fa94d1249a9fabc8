// Helpers of the stream tests: a session connected to a simulated device (with or
// without UDP monitoring), the frames the device received since the session was ready,
// and a command run on the session the way the readers run theirs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "session/session_test_util.h"
#include "support/tesmar_program.h"

namespace kivtest {

class StreamSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
    }
    ::testing::AssertionResult connect(bool udpMonitoring = false) {
        if (session.connect("127.0.0.1", device.port(), udpMonitoring, kivUtilities::WaitFunction()) !=
            kivUtilities::Result(0u))
            return ::testing::AssertionFailure() << "connect failed";
        mark = device.frames().size();
        return ::testing::AssertionSuccess();
    }
    std::vector<LoggedFrame> sent() const {
        std::vector<LoggedFrame> all = device.frames();
        return std::vector<LoggedFrame>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }
    std::vector<LoggedFrame> sentOf(uint16_t id) const {
        std::vector<LoggedFrame> out;
        for (const LoggedFrame& f : sent())
            if (f.id == id) out.push_back(f);
        return out;
    }
    std::vector<uint16_t> sentIds() const {
        std::vector<uint16_t> ids;
        for (const LoggedFrame& f : sent()) ids.push_back(f.id);
        return ids;
    }
    std::vector<uint8_t> modesSent() const {
        std::vector<uint8_t> modes;
        for (const LoggedFrame& f : sentOf(tesmar::kSetMode)) modes.push_back(f.payload.at(0));
        return modes;
    }
    // Wires the command like the readers do and runs it synchronously.
    template <class Cmd>
    uint32_t run(const std::shared_ptr<Cmd>& command, bool quick = false) {
        session.setupCommand(command.get());
        if (quick) {
            command->responseTimeout = 300;
            command->messageRetryCount = 0;
        }
        std::shared_ptr<kivUtilities::CAbstractKivCmd> base = command;
        return session.runCommandSynchronous(base, kivUtilities::WaitFunction());
    }

    SimulatedDevice device;
    kivUtilities::CKiv session{fastSessionTimings()};
    size_t mark = 0;
};

inline float floatAt(const Bytes& bytes, size_t offset) {
    float v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof(v));
    return v;
}
inline uint16_t u16At(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}
inline uint32_t u32At(const Bytes& bytes, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof(v));
    return v;
}

}  // namespace kivtest
