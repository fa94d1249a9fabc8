// Helpers of the security tests: device frames written from the message tables (the
// login field, the password-change record), and a check that no trace line holds a
// password in any of the forms a byte dump could take.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "link/trace_capture.h"
#include "session/session_test_util.h"
#include "support/device_frames.h"
#include "support/simulated_device.h"

namespace kivtest {

constexpr uint16_t kAck = 0;
constexpr uint16_t kLogin = 47;
constexpr uint16_t kChangePassword = 48;
constexpr uint16_t kAccessRights = 59;
constexpr uint16_t kGetAccessRights = 60;
const Bytes kSetupPayload = {2, 0, 0, 0};
const Bytes kSupervisePayload = {1, 0, 0, 0};

// One frame as the device logged it.
struct Sent {
    uint16_t id;
    uint16_t index;
    Bytes payload;
    friend bool operator==(const Sent& a, const Sent& b) {
        return a.id == b.id && a.index == b.index && a.payload == b.payload;
    }
    friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
        return out << "{" << s.id << "." << s.index << ", " << s.payload.size() << " bytes}";
    }
};

// The frames the device received after the first `mark` ones.
inline std::vector<Sent> sentSince(const SimulatedDevice& device, size_t mark) {
    std::vector<Sent> out;
    const auto all = device.frames();
    for (size_t i = mark; i < all.size(); ++i) out.push_back({all[i].id, all[i].index, all[i].payload});
    return out;
}

inline void answerAccessRights(SimulatedDevice& device, uint16_t index, uint32_t value) {
    Bytes payload;
    frames::putU32(payload, value);
    device.always(kGetAccessRights, index, Action::record(kAccessRights, index, payload));
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A 32-byte password field: the bytes, then zeros.
inline Bytes passwordField(const std::string& password) {
    Bytes field(32, 0);
    for (size_t i = 0; i < password.size() && i < 32; ++i) field[i] = static_cast<uint8_t>(password[i]);
    return field;
}

// Message 48: old password field, new-password field, u32 access rights little-endian.
inline Bytes changePasswordRecord(const Bytes& oldField, const Bytes& newField, uint32_t accessRights) {
    Bytes out;
    out.reserve(oldField.size() + newField.size() + 4);
    for (uint8_t b : oldField) out.push_back(b);
    for (uint8_t b : newField) out.push_back(b);
    frames::putU32(out, accessRights);
    return out;
}

// The new-password field of an access-rights write: 0xFF and 31 zeros.
inline Bytes keepPasswordField() {
    Bytes field(32, 0);
    field[0] = 0xFF;
    return field;
}

inline std::vector<std::string> dumpForms(const std::string& secret) {
    std::string upper, lower, upperSpaced, lowerSpaced;
    char buffer[4];
    for (unsigned char c : secret) {
        std::snprintf(buffer, sizeof buffer, "%02X", c);
        upper += buffer;
        upperSpaced += std::string(buffer) + " ";
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        lower += buffer;
        lowerSpaced += std::string(buffer) + " ";
    }
    upperSpaced.pop_back();
    lowerSpaced.pop_back();
    return {secret, upper, lower, upperSpaced, lowerSpaced};
}

// Fails for every captured line that holds one of the secrets, raw or as hex digits.
inline ::testing::AssertionResult noLineHolds(TraceCapture& trace, const std::vector<std::string>& secrets) {
    size_t lines = 0;
    for (const TraceCapture::Line& line : trace.lines()) {
        ++lines;
        for (const std::string& secret : secrets)
            for (const std::string& form : dumpForms(secret))
                if (line.text.find(form) != std::string::npos)
                    return ::testing::AssertionFailure() << "trace line holds a password: " << line.text;
    }
    if (lines == 0) return ::testing::AssertionFailure() << "nothing was traced at all";
    return ::testing::AssertionSuccess();
}

}  // namespace kivtest
