// The Tesmar monitoring message taken apart (masks, data size against the bytes that
// arrived, frame counts) and the files of a Tesmar run: the CSV table byte for byte, and
// the Zarn file read back with the test tree's independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "acquisition/tesmar_file_output.h"
#include "acquisition/tesmar_frames.h"
#include "acquisition_test_util.h"
#include "support/tesmar_program.h"
#include "support/zarn_reader.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Splits hand-built monitoring payloads into channels, then writes finished runs to CSV and Zarn
// files and checks what lands on disk. The frame tests go through split(), which computes the
// layout first and lets it steer the reading of the channel blocks. The file tests fill a
// TesmarRun directly, so no device or session is involved. A Zarn file takes two calls in a fixed
// order: initZarn() prepares it from the run's channels, and writeZarn() adds the samples and puts
// the result at the target path.
const Bytes kExampleData = {0x0A, 0x14, 0x1E, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
                            0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E};

struct Split {
    TesmarLayout layout;
    TesmarChannels channels;
};

// The second call gets no payload size, so the layout's already clipped frame count is all that
// keeps it within the bytes that arrived.
Split split(const Bytes& payload) {
    Split s;
    s.layout = tesmarLayout(payload.data(), payload.size());
    splitTesmarMessage(payload.data(), s.layout, s.channels);
    return s;
}

}  // namespace

TEST(TesmarFrames, MasksAndDataSizes) {
    tesmar::Frames six;
    // Each value encodes its channel and frame, for example 23 for the third sensor's frame 3, so
    // the filled channels differ from one another.
    for (int c = 0; c < 4; ++c)
        for (int f = 0; f < 10; ++f) six.sensors[c].push_back(static_cast<float>(10 * c + f));
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 10; ++f) six.inputs[c].push_back(static_cast<uint8_t>(100 * c + f));
    Bytes padded = kExampleData;
    padded.push_back(0x77);
    struct Case {
        const char* name;
        Bytes payload;
        uint32_t frames;
        uint32_t dataSize;
        size_t sensorValues;  // values of each present sensor
    };
    // Frame count is data size divided by frame size, where a sensor takes 4 bytes and an input 1.
    // Masks 0x05 and 0x02 give 4 + 4 + 1 = 9, so 27 bytes hold 3 frames and 28 still hold 3. All
    // six channels take 18 bytes, so 180 hold 10. Masks without a known bit give a frame size of 0
    // and must yield 0 frames. An announced size is cut to the bytes present (200 to 27) and to
    // 1600 at most (2000 to 1600, which is 400 frames).
    const std::vector<Case> cases = {
        {"sensors 1 and 3, input 2", tesmar::rawPayload(0x05, 0x02, 27, kExampleData), 3, 27, 3},
        {"a byte left over is ignored", tesmar::rawPayload(0x05, 0x02, 28, padded), 3, 28, 3},
        {"high mask bits give nothing", tesmar::rawPayload(0xF0, 0xFC, 27, kExampleData), 0, 27, 0},
        {"all six channels", tesmar::rawPayload(0x0F, 0x03, 180, tesmar::rawData(0x0F, 0x03, six, 10)), 10, 180, 10},
        {"a size beyond the bytes that came", tesmar::rawPayload(0x05, 0x02, 200, kExampleData), 3, 27, 3},
        {"a size beyond the record", tesmar::rawPayload(0x01, 0x00, 2000, Bytes(1700, 0)), 400, 1600, 400},
        {"a head cut short", Bytes{0x00, 0x0F, 0x03, 0x00, 0xFF}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Split s = split(c.payload);
        EXPECT_EQ(c.frames, s.layout.frameCount);
        EXPECT_EQ(c.dataSize, s.layout.dataSize);
        // A channel whose mask bit is clear stays empty; it is not filled up with zeros.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.layout.hasSensor(i) ? c.sensorValues : 0u, s.channels.sensors[i].size());
        for (int i = 0; i < 2; ++i) EXPECT_EQ(s.layout.hasInput(i) ? c.frames : 0u, s.channels.inputs[i].size());
    }
}

TEST(TesmarFrames, BlocksAreReadChannelAfterChannel) {
    // The 27 bytes are one block per channel, inputs first: 3 bytes of input 2, 12 bytes of sensor
    // 1, then 12 bytes of sensor 3. Taking them as interleaved frames would mix channels.
    const Split s = split(tesmar::rawPayload(0x05, 0x02, 27, kExampleData));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 3.0f}), s.channels.sensors[0]);
    EXPECT_EQ((std::vector<float>{-1.0f, 0.5f, 0.25f}), s.channels.sensors[2]);
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30}), s.channels.inputs[1]);
    EXPECT_TRUE(s.channels.sensors[1].empty());
    EXPECT_TRUE(s.channels.inputs[0].empty());

    tesmar::Frames six;
    for (int c = 0; c < 4; ++c) six.sensors[c] = {static_cast<float>(c + 1), static_cast<float>(c + 11)};
    six.inputs[0] = {5, 6};
    six.inputs[1] = {7, 8};
    // Two frames of all six channels take 2 * 18 = 36 bytes.
    const Split all = split(tesmar::rawPayload(0x0F, 0x03, 36, tesmar::rawData(0x0F, 0x03, six, 2)));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(six.sensors[c], all.channels.sensors[c]);
    EXPECT_EQ(six.inputs[0], all.channels.inputs[0]);
    EXPECT_EQ(six.inputs[1], all.channels.inputs[1]);
}

// ---- CSV --------------------------------------------------------------------------------

class TesmarCsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        writer.fileName = dir.file("run.csv");
        writer.writeBom = true;
        writer.timestampFormat = 1;
    }
    ScratchDirectory dir;
    CCsvWriter writer;
};

// Pins the format: a byte order mark, a title row that is just ";" for an empty title, then inputs
// before sensors, and a column only for channels that hold values. Sensor values have six
// decimals, and each row ends with a semicolon and CRLF.
TEST_F(TesmarCsvTest, SmallFixture_ByteForByte) {
    TesmarRun run;
    run.timestamps = {1700000000000000, 1700000000000010};
    run.channels.sensors[0] = {1.0f, 2.0f};
    run.channels.sensors[2] = {-1.0f, 0.5f};
    run.channels.inputs[1] = {10, 20};
    ASSERT_EQ(Result(0u), writeTesmarCsv(writer, "", run));
    EXPECT_EQ("\xEF\xBB\xBF;\r\nTimestamp;IN2;Sensor1;Sensor3;\r\n"
              "1700000000000000;10;1.000000;-1.000000;\r\n"
              "1700000000000010;20;2.000000;0.500000;\r\n",
              readFile(writer.fileName));
}

// Columns come from the channels that have data, so a run without frames keeps only the Timestamp
// column.
TEST_F(TesmarCsvTest, NoFrames_HeaderAndColumnLineOnly) {
    ASSERT_EQ(Result(0u), writeTesmarCsv(writer, "Run 7", TesmarRun()));
    EXPECT_EQ("\xEF\xBB\xBFRun 7;\r\nTimestamp;\r\n", readFile(writer.fileName));
}

// IN1 has one value for three timestamps. Rows 2 and 3 must leave its cell empty and not read past
// the end of the shorter vector.
TEST_F(TesmarCsvTest, AChannelThatCameLate_GetsEmptyCellsNotOtherMemory) {
    TesmarRun run;
    run.timestamps = {1, 2, 3};
    run.channels.sensors[1] = {1.0f, 2.0f, 3.0f};
    run.channels.inputs[0] = {9};
    ASSERT_EQ(Result(0u), writeTesmarCsv(writer, "", run));
    EXPECT_EQ("\xEF\xBB\xBF;\r\nTimestamp;IN1;Sensor2;\r\n1;9;1.000000;\r\n2;;2.000000;\r\n3;;3.000000;\r\n",
              readFile(writer.fileName));
    // The shortest channel present decides: 3 values in Sensor2 and 1 in IN1 make one complete
    // frame.
    EXPECT_EQ(1u, run.completeFrames());
}

// The folder `missing` is not created, so opening the file fails; the error text has to name the
// path.
TEST_F(TesmarCsvTest, UnwritablePath_IsTheOpenError) {
    writer.fileName = dir.file("missing/run.csv");
    const Result r = writeTesmarCsv(writer, "", TesmarRun());
    EXPECT_EQ(0x84000001u, r.code());
    EXPECT_EQ("File '" + writer.fileName + "' could not be opened for writing.", r.text());
}

// ---- Zarn -------------------------------------------------------------------------------

class TesmarZarnTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    // Runs both steps as a finished run needs them. If initZarn() fails, its result is returned
    // and nothing is written.
    Result write(const TesmarRun& run) {
        const Result r = output.initZarn(path, run, parameters);
        if (r.code() != 0) return r;
        return output.writeZarn(run.timestamps, run.completeFrames());
    }
    // Lists whatever lies next to the target, so that a working file left behind shows up under
    // any name.
    std::vector<std::string> directoryEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    ScratchDirectory dir;
    // Initialised from `dir`, so it has to stay declared after it: members are constructed in
    // declaration order.
    std::string path = dir.file("run.zarn");
    ZarnParameters parameters;
    CTesmarZarnOutput output;
};

TEST_F(TesmarZarnTest, SamplesPer4000FramesWithNamesDeviceAndFileInformation) {
    struct Case {
        size_t frames;
        std::vector<size_t> blocks;
    };
    // Frames are grouped in blocks of 4000 and the rest forms a shorter last block: 10000 gives
    // 4000, 4000 and 2000, while 8000 must not produce an empty third block.
    for (const Case& c : {Case{10000, {4000, 4000, 2000}}, Case{8000, {4000, 4000}}, Case{1, {1}}}) {
        SCOPED_TRACE(c.frames);
        // Clears the previous case's file, so that each case has to produce its own; on the first
        // pass there is nothing to remove, which is not an error.
        std::filesystem::remove(path);
        TesmarRun run;
        // The odd microseconds show how block times are rounded: the file holds milliseconds, cut
        // off and not rounded up.
        const int64_t t0 = 1700000000123456;
        for (size_t f = 0; f < c.frames; ++f) {
            run.timestamps.push_back(t0 + static_cast<int64_t>(10 * f));
            run.channels.sensors[0].push_back(static_cast<float>(f));
            run.channels.sensors[1].push_back(-static_cast<float>(f));
        }
        parameters.name = "Tesmar run";
        parameters.comment = "bench 3";
        ASSERT_EQ(Result(0u), write(run));
        zarn_reader::ZarnReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        EXPECT_EQ("Tesmar run", reader.fileInfo().name());
        EXPECT_EQ("bench 3", reader.fileInfo().comment());
        EXPECT_EQ(Zarn::DATA_RAW_TESMAR, reader.fileInfo().type());
        ASSERT_EQ(1, reader.devices().devices_size());
        const Zarn::Device& device = reader.devices().devices(0);
        EXPECT_EQ(Zarn::Device::KIVTESMAR, device.type());
        EXPECT_EQ("Tesmar device", device.name());
        EXPECT_EQ("No serial", device.serialnumber());
        EXPECT_EQ("1.1.1.1", device.address());
        ASSERT_EQ(1, reader.dataSources().datasources_size());
        const Zarn::DataSource& source = reader.dataSources().datasources(0);
        EXPECT_EQ("Sensor1;Sensor2;", source.info().name());
        EXPECT_EQ(Zarn::DIMENSION_ACCELERATION, source.info().dimension());
        ASSERT_EQ(2, source.id().tesmarid_size());
        EXPECT_EQ(Zarn::IO_DYNAMIC_INPUT, source.id().tesmarid(1).iotype());
        // Input ids count from 0 within their kind, so Sensor2 has id 1.
        EXPECT_EQ(1u, source.id().tesmarid(1).inputid());
        std::vector<zarn_reader::TesmarBlock> blocks;
        ASSERT_TRUE(reader.tesmarTrack(source, blocks)) << reader.error();
        ASSERT_EQ(c.blocks.size(), blocks.size());
        size_t first = 0;
        for (size_t b = 0; b < blocks.size(); ++b) {
            // Frames are 10 microseconds apart. The second block starts at frame 4000, thus 40000
            // microseconds later: ...123456 becomes ...163496, stored as ...163.
            EXPECT_EQ(static_cast<uint64_t>((t0 + static_cast<int64_t>(10 * first)) / 1000), blocks[b].timestamp);
            const auto& sensors = blocks[b].sample.sensorvalues();
            ASSERT_EQ(2u, sensors.size());
            ASSERT_EQ(c.blocks[b], static_cast<size_t>(sensors.at(0).values_size()));
            EXPECT_EQ(static_cast<float>(first), sensors.at(0).values(0));
            // Checks the far end of each block on the negated sensor. In the last block of 10000
            // frames that is 8000 + 2000 - 1, so -9999.
            EXPECT_EQ(-static_cast<float>(first + c.blocks[b] - 1), sensors.at(1).values(static_cast<int>(c.blocks[b] - 1)));
            EXPECT_TRUE(blocks[b].sample.auxinputvalues().empty());
            first += c.blocks[b];
        }
        EXPECT_EQ((std::vector<std::string>{"run.zarn"}), directoryEntries());  // no working file left
    }
}

// Input 2 keeps its id 1 even when it is the only channel, and its values are stored under key 1
// as one byte per frame.
TEST_F(TesmarZarnTest, InputTwoAlone) {
    TesmarRun run;
    run.timestamps = {1000000, 1000010};
    run.channels.inputs[1] = {3, 4};
    ASSERT_EQ(Result(0u), write(run));
    zarn_reader::ZarnReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    const Zarn::DataSource& source = reader.dataSources().datasources(0);
    EXPECT_EQ("Input2;", source.info().name());
    ASSERT_EQ(1, source.id().tesmarid_size());
    EXPECT_EQ(Zarn::IO_ANALOGUE_INPUT, source.id().tesmarid(0).iotype());
    EXPECT_EQ(1u, source.id().tesmarid(0).inputid());
    std::vector<zarn_reader::TesmarBlock> blocks;
    ASSERT_TRUE(reader.tesmarTrack(source, blocks)) << reader.error();
    ASSERT_EQ(1u, blocks.size());
    EXPECT_TRUE(blocks[0].sample.sensorvalues().empty());
    EXPECT_EQ(std::string("\x03\x04"), blocks[0].sample.auxinputvalues().at(1).values());
}

// Timestamps alone do not count as data. The directory must stay empty, without a target or a
// working file.
TEST_F(TesmarZarnTest, NoData_NoDataAndNoFile) {
    TesmarRun run;
    run.timestamps = {1, 2};  // frames without a channel cannot be
    EXPECT_EQ(ResultCode::ERR_NO_DATA, write(run).code());
    EXPECT_TRUE(directoryEntries().empty());
}

// Between the two calls the samples are not yet complete, so an existing target has to keep its
// content until writeZarn() has succeeded.
TEST_F(TesmarZarnTest, TargetIsReplacedOnlyByTheSavedFile) {
    std::ofstream(path) << "probe";
    TesmarRun run;
    run.timestamps = {1000};
    run.channels.sensors[3] = {1.0f};
    ASSERT_EQ(Result(0u), output.initZarn(path, run, parameters));
    EXPECT_EQ("probe", readFile(path));  // still the old content while the file is written
    ASSERT_EQ(Result(0u), output.writeZarn(run.timestamps, 1));
    zarn_reader::ZarnReader reader;
    EXPECT_TRUE(reader.open(path)) << reader.error();
}

// Giving up after initZarn() must remove the working file and create no target. A second release
// is harmless and also returns 0.
TEST_F(TesmarZarnTest, ReleasedWithoutWriting_LeavesNothing) {
    TesmarRun run;
    run.timestamps = {1000};
    run.channels.sensors[0] = {1.0f};
    ASSERT_EQ(Result(0u), output.initZarn(path, run, parameters));
    EXPECT_EQ(Result(0u), output.releaseZarn(2));
    EXPECT_TRUE(directoryEntries().empty());
    EXPECT_EQ(Result(0u), output.releaseZarn(1));  // nothing open: nothing happens
}
