// Zarn export support: the trace sink, the model-to-Zarn type table, and the device and
// file information of an export.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "acquisition/device_parameters.h"
#include "acquisition/zarn_export.h"
#include "acquisition/zarn_trace.h"
#include "acquisition_test_util.h"
#include "core/trace.h"
#include "link/trace_capture.h"
#include "zarn/core.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Restores the trace switches a test changes.
class TraceSwitches {
public:
    // Saves the switches of levels 0 to 3. Declare the object before the first setEnabled call of
    // a test, because a switch changed earlier would be saved, and later restored, with its
    // changed value.
    TraceSwitches() {
        for (uint8_t level = 0; level < 4; ++level) saved_[level] = trace::isEnabled(level);
    }
    ~TraceSwitches() {
        for (uint8_t level = 0; level < 4; ++level) trace::setEnabled(level, saved_[level]);
    }

private:
    bool saved_[4];
};

// The captured lines that came through the sink (registering the capture traces too).
std::vector<TraceCapture::Line> zarnLines(TraceCapture& capture) {
    std::vector<TraceCapture::Line> lines;
    // rfind with position 0 can match only at the start of the text, so this is a prefix test; a
    // line with the tag further in is left out.
    for (const TraceCapture::Line& line : capture.lines())
        if (line.text.rfind("[ZARN] ", 0) == 0) lines.push_back(line);
    return lines;
}

}  // namespace

// The sink knows levels 0 to 3, and a level outside that range on either side arrives as 3: both 7
// and -1 do. Levels 0 and 2 are not switched on here, so the count of five lines relies on them
// being on already.
TEST(ZarnTrace, LinesReachTheLibraryTraceWithTheirLevelAndLocation) {
    TraceSwitches switches;
    trace::setEnabled(1, true);
    trace::setEnabled(3, true);
    TraceCapture capture;
    ZarnTrace sink;
    EXPECT_EQ(3, sink.threshold());
    EXPECT_TRUE(sink.isValid());
    sink.write(1, ruk::zarn::Location("f.cpp", "g", 12), "x");
    sink.write(7, ruk::zarn::Location("a.cpp", "b", 1), "seven");
    sink.write(-1, ruk::zarn::Location("a.cpp", "b", 2), "minus");
    // A default Location has empty names and line -1, which the format prints as "[ (-1) ]".
    sink.write(0, ruk::zarn::Location(), "no place");
    // The text applies to the lines written after it, and lands between the tag and the location,
    // followed by "==> ".
    sink.setText("mine");
    sink.write(2, ruk::zarn::Location("h.cpp", "k", 3), "y");
    const auto lines = zarnLines(capture);
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(1, lines[0].level);
    EXPECT_EQ("[ZARN] [f.cpp (12) g]: x", lines[0].text);
    EXPECT_EQ(3, lines[1].level);
    EXPECT_EQ("[ZARN] [a.cpp (1) b]: seven", lines[1].text);
    EXPECT_EQ(3, lines[2].level);
    EXPECT_EQ(0, lines[3].level);
    EXPECT_EQ("[ZARN] [ (-1) ]: no place", lines[3].text);
    EXPECT_EQ("[ZARN] mine==> [h.cpp (3) k]: y", lines[4].text);
}

// Level 9 counts as level 3, so the one switch turned off for 3 silences both lines.
TEST(ZarnTrace, ALevelWhoseSwitchIsOffProducesNothing) {
    TraceSwitches switches;
    trace::setEnabled(3, false);
    trace::setEnabled(2, false);
    TraceCapture capture;
    ZarnTrace sink;
    sink.write(3, ruk::zarn::Location("f.cpp", "g", 1), "quiet");
    sink.write(9, ruk::zarn::Location("f.cpp", "g", 1), "quiet too");
    sink.write(2, ruk::zarn::Location("f.cpp", "g", 1), "off as well");
    EXPECT_TRUE(zarnLines(capture).empty());
}

// One line is logged after each install. If the second install added a sink beside the first,
// "second" would arrive twice and the count would be three.
TEST(ZarnTrace, EachInstallReplacesTheSinkAndLinesKeepFlowing) {
    TraceSwitches switches;
    trace::setEnabled(1, true);
    TraceCapture capture;
    ruk::zarn::Core::instance();
    installZarnTrace();
    ruk::zarn::Trace::instance().log(1, ruk::zarn::Location("f.cpp", "g", 12), "first");
    installZarnTrace();
    ruk::zarn::Trace::instance().log(1, ruk::zarn::Location("f.cpp", "g", 13), "second");
    const auto lines = zarnLines(capture);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("[ZARN] [f.cpp (12) g]: first", lines[0].text);
    EXPECT_EQ("[ZARN] [f.cpp (13) g]: second", lines[1].text);
}

TEST(ZarnDeviceType, ModelCodesMapToTheZarnDeviceTypes) {
    // The index is the model code and the value its Zarn type. Models 2, 8 and 9 have no type and
    // give -1.
    const int32_t expected[] = {0, 1, -1, 2, 3, 4, 5, 6, -1, -1};
    for (int model = 0; model < 10; ++model) EXPECT_EQ(expected[model], zarnDeviceType(static_cast<uint8_t>(model)));
    // With the table above this covers every uint8_t value. The counter is an int because a
    // uint8_t would wrap at 255 and never end the loop.
    for (int model = 10; model < 256; ++model) EXPECT_EQ(-1, zarnDeviceType(static_cast<uint8_t>(model))) << model;
}

TEST(ZarnExport, FileInformationComesFromTheParameters) {
    const ruk::zarn::FileInfo info =
        zarnFileInfo(ZarnParameters("run", "app", "company", "remark"), Zarn::DataType::DATA_RAW);
    EXPECT_EQ("run", info.name());
    EXPECT_EQ(6, static_cast<int>(info.type()));
    EXPECT_EQ("app", info.applicationName());
    EXPECT_EQ("company", info.companyName());
    EXPECT_EQ("remark", info.comment());
    EXPECT_EQ("Zarn file", ZarnParameters().name);
    EXPECT_EQ("", ZarnParameters("n", "a", "c").comment);
}

TEST(ZarnExport, AModelWithoutZarnTypeFailsTheExportAndLeavesNoFile) {
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    struct Case {
        DeviceParameters device;
        uint32_t code;
    };
    // Model 3 maps to type 2 and is accepted; models 2 and 8 map to -1. The last case has the
    // valid type 0, so only its empty address can cause the refusal.
    const Case cases[] = {
        {{zarnDeviceType(3), "192.168.0.10"}, 0},                             // KIVC
        {{zarnDeviceType(2), "192.168.0.10"}, ResultCode::ERR_FILE_ERROR},    // KIVBE
        {{zarnDeviceType(8), "192.168.0.10"}, ResultCode::ERR_FILE_ERROR},    // KIVJ
        {{zarnDeviceType(0), ""}, ResultCode::ERR_FILE_ERROR},                // no address
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own path, so the file saved by the accepted case cannot disturb the
        // existence check of a later one.
        const std::string path = scratch.file("export" + std::to_string(n++) + ".zarn");
        ruk::zarn::File file = ruk::zarn::Core::instance().newFile(path, zarnFileInfo(ZarnParameters(), Zarn::DATA_RAW));
        ASSERT_TRUE(file.isValid());
        ruk::zarn::Device device;
        EXPECT_EQ(c.code, addZarnDevice(file, c.device, "Raw device", device)) << c.device.type;
        EXPECT_EQ(c.code == 0, device.isValid());
        EXPECT_EQ(c.code == 0, file.isValid()) << "a refused device deletes the file";
        if (c.code == 0) {
            ASSERT_EQ(1u, file.devices().size());
            EXPECT_TRUE(ruk::zarn::Core::instance().releaseFile(file, ruk::zarn::Core::Save));
            EXPECT_TRUE(std::filesystem::exists(path));
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}
