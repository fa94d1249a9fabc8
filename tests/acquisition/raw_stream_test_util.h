// Helpers of the raw-data stream tests: a session connected to a simulated device with
// its stream side, the frames logged since a mark, and the rows of a raw-data CSV file.
#pragma once

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition_test_util.h"
#include "session/session_test_util.h"
#include "support/simulated_stream.h"

namespace kivtest {

constexpr uint16_t kSetModeId = 34;
constexpr uint16_t kDoMeasureId = 50;
constexpr uint16_t kSelectProtocolId = 63;

inline uint16_t u16(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// The 52-byte communication record with the address 192.168.0.10.
inline Bytes communicationRecord() {
    Bytes payload;
    frames::putU32(payload, 0xC0A8000A);
    payload.resize(52, 0);
    return payload;
}

class RawStreamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KIV_REQUIRE_PRIVATE_NETWORK();
        answerProbes(device);
        device.always(kGetCommunication, 0, Action::record(kCommunication, 0, communicationRecord()));
        stream.emplace(device);
        ASSERT_TRUE(scratch.ok());
    }
    ::testing::AssertionResult connect(bool udpMonitoring = true) {
        if (session.connect("127.0.0.1", device.port(), udpMonitoring, kivUtilities::WaitFunction()) !=
            kivUtilities::Result(0))
            return ::testing::AssertionFailure() << "connect failed";
        mark = device.frames().size();
        return ::testing::AssertionSuccess();
    }
    // Frames of the stream commands (set mode, measure, select protocol) since the mark.
    std::vector<LoggedFrame> streamFrames() const {
        std::vector<LoggedFrame> out;
        const std::vector<LoggedFrame> all = device.frames();
        for (size_t i = mark; i < all.size(); ++i)
            if (all[i].id == kSetModeId || all[i].id == kDoMeasureId || all[i].id == kSelectProtocolId)
                out.push_back(all[i]);
        return out;
    }
    std::vector<LoggedFrame> framesSinceMark() const {
        const std::vector<LoggedFrame> all = device.frames();
        return std::vector<LoggedFrame>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }

    ScratchDirectory scratch;
    SimulatedDevice device;
    std::optional<SimulatedStream> stream;
    kivUtilities::CKiv session{fastSessionTimings()};
    size_t mark = 0;
};

struct CsvRow {
    long long timestampUs;
    std::string value;
};

// Splits a raw-data CSV file with the default layout; false when it does not begin with
// the mark and the title row, or a row is not "<number>;<text>;" and CR LF.
inline bool parseCsv(const std::string& text, std::vector<CsvRow>& rows, const std::string& header = std::string()) {
    const std::string head = "\xEF\xBB\xBF" + header + "Timestamp;Value;\r\n";
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t at = head.size();
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        const size_t first = line.find(';');
        if (first == std::string::npos || line.back() != ';') return false;
        rows.push_back(CsvRow{std::stoll(line.substr(0, first)), line.substr(first + 1, line.size() - first - 2)});
        at = end + 2;
    }
    return true;
}

inline std::string fixed6(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

}  // namespace kivtest
