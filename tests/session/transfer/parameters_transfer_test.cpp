// Parameter sets read from and written to a simulated Standard device.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "kivUtilities/result.h"
#include "link/trace_capture.h"
#include "parameters/file_publication.h"
#include "parameters/mirl_file.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "session/commands/kiv_cmd_read_parameters.h"
#include "session/commands/kiv_cmd_write_parameters.h"
#include "transfer_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

// Reads parameter sets from a simulated device and writes them back, first with the commands
// themselves and then through a session, checking result codes, files and logged frames. A read
// sends one request per pair and yields a .mirl image, in memory or as a file. A test that writes
// a set first reads one from the same device, then moves mark past those frames so that sent()
// holds the write alone. Scripted silences, refusals and closed links cover the ways a transfer
// can end early.
constexpr uint16_t kGetObject = 29;
constexpr uint16_t kGetLomInfo = 77;

// Parses a .mirl image and decodes its one block of messages read from the device. An image that
// does not parse, or that holds no such block or several, gives an empty list, which callers
// notice through the expected count of 267.
MessagePairs pairsOfFile(const ByteArray& bytes) {
    CMirlFile file;
    if (file.setFromBinaryData(bytes) != 0) return {};
    const std::vector<ByteArray> blocks = file.blocksOfType(CMirlFile::kBlockReadFromDevice);
    if (blocks.size() != 1) return {};
    return CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(blocks.front()).second;
}

// Copies plain bytes into a ByteArray so that file contents go through the same decoding as an
// image in memory.
MessagePairs pairsOfFile(const std::vector<uint8_t>& bytes) { return pairsOfFile(ByteArray(bytes.begin(), bytes.end())); }

// Every pair of a read set as the parameter store answered it.
void expectAnsweredByTheStore(const MessagePairs& pairs) {
    for (const MessagePair& pair : pairs) {
        if (pair.request.id == 3 || pair.request.id == 19) continue;  // the device's own records
        // An answer's id is one below its request's: object request 29 is answered by record 28.
        // The index stays the same.
        EXPECT_EQ(pair.response.id, pair.request.id - 1);
        EXPECT_EQ(pair.response.index, pair.request.index);
        EXPECT_EQ(Bytes(pair.response.payload.begin(), pair.response.payload.end()),
                  ParameterStore::recordPayload(pair.response.id, pair.response.index));
    }
}

// On the wire, the end of a write from protocol 2.0.0 on: the 4-byte header of message 79,
// index 0, without payload bytes, then Supervise (34.0, mode 1).
void expectBareClearFlagsThenSupervise(const Bytes& wire) {
    // Ids are sent low byte first, so 79 is 79, 0. Four header bytes, then four more and the
    // four-byte mode value make twelve; a payload on message 79 would shift them and fail the
    // comparison.
    const Bytes tail{79, 0, 0, 0, 34, 0, 0, 0, 1, 0, 0, 0};
    // Guards the iterator arithmetic below, which would start before the buffer if fewer than
    // twelve bytes had been sent. A failure here leaves this helper, not the calling test.
    ASSERT_GE(wire.size(), tail.size());
    EXPECT_EQ(tail, Bytes(wire.end() - static_cast<long>(tail.size()), wire.end()));
}

// The frames of a write of a read set on a device of protocol 2.11.6: Setup, every
// record of the set in order, message 79 as a bare header, Supervise.
void expectWriteOf(const MessagePairs& pairs, const std::vector<LoggedFrame>& frames, const Bytes& wire) {
    // Builds the expected frames from the responses of the read, since a write sends back the
    // records the device answered with. The first two fields of LoggedFrame are left as
    // placeholders and are not compared.
    std::vector<LoggedFrame> expected;
    for (const MessagePair& pair : pairs) {
        if (pair.response.id == 2 || pair.response.id == 59) continue;  // version, access rights
        expected.push_back(LoggedFrame{{}, 0, pair.response.id, pair.response.index,
                                       Bytes(pair.response.payload.begin(), pair.response.payload.end())});
    }
    // The three extra frames are Setup, message 79 and Supervise. Checking the count first also
    // keeps the indexing below in range.
    ASSERT_EQ(expected.size() + 3, frames.size());
    EXPECT_EQ(kSetModeId, frames.front().id);
    EXPECT_EQ(2, frames.front().payload[0]);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Frame 0 is Setup, so record i is found at i + 1.
        EXPECT_EQ(expected[i].id, frames[i + 1].id) << i;
        EXPECT_EQ(expected[i].index, frames[i + 1].index) << i;
        EXPECT_EQ(expected[i].payload, frames[i + 1].payload) << i;
    }
    // Second to last, directly before the closing Supervise.
    const LoggedFrame& clear = frames[frames.size() - 2];
    EXPECT_EQ(kClearLomFlagsId, clear.id) << "protocol 2.11.6 keeps LOM flags";
    EXPECT_EQ(0, clear.index);
    EXPECT_TRUE(clear.payload.empty());
    EXPECT_EQ(kSetModeId, frames.back().id);
    EXPECT_EQ(1, frames.back().payload[0]);
    // The logged frames show an empty payload; the raw bytes also show that nothing else was sent
    // between the two closing messages.
    expectBareClearFlagsThenSupervise(wire);
}

// Looks in the device's log, so true means that the request has arrived. The wait function of a
// session test polls it to pick the moment to disconnect.
bool sentRequest(const SimulatedDevice& device, uint16_t id, uint16_t index) {
    for (const LoggedFrame& f : device.framesOf(id))
        if (f.index == index) return true;
    return false;
}

class ParameterTransferTest : public TransferDeviceTest {
protected:
    // Reads a full set as input for a write. The read leaves its own frames in the log, so a
    // caller that checks a write must set mark afterwards. It uses EXPECT because GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value.
    ByteArray readSet() {
        CKivCmdReadParameters read(&stack);
        EXPECT_EQ(0u, read.execute());
        return read.parameterSetBytes;
    }
};

// A device whose firmware has the LOM records but whose protocol does not.
class OlderProtocolTest : public ParameterTransferTest {
protected:
    // Version bytes are stored patch first and major last, the reverse of how they are written.
    OlderProtocolTest() {
        identity.firmware = {0, 0, 2};  // 2.0.0
        identity.protocol = {0, 0, 1};  // 1.0.0
    }
};

// Devices on either side of protocol 2.0.0, from which a write closes with message 79.
struct ProtocolCase {
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores, hence 2_0_0 instead of 2.0.0.
    const char* name;
    std::array<uint8_t, 3> protocol;  // patch, minor, major
    bool closesWithClearFlags;
};

class ProtocolBoundaryTest : public ParameterTransferTest, public ::testing::WithParamInterface<ProtocolCase> {
protected:
    ProtocolBoundaryTest() { identity.protocol = GetParam().protocol; }
};

// The file calls of the .mirl writes on a file system without hard links whose renames
// cannot keep an existing file, as some FUSE file systems are.
class WithoutLinksOrNoReplaceRename {
public:
    // Starts from the current table, so calls other than the two replaced below keep working as
    // before.
    WithoutLinksOrNoReplaceRename() : calls_(parameters::fileCalls()) {
        // Fails as link does where hard links are not supported: -1 with errno set to EPERM.
        calls_.link = [](const char*, const char*) {
            errno = EPERM;
            return -1;
        };
        // EINVAL is how a rename reports that the file system does not support the no-replace
        // flag. With both calls failing, the write has to publish its file in some other way.
        calls_.renameNoReplace = [](const char*, const char*) {
            errno = EINVAL;
            return -1;
        };
        // Installed last, when both replacements are in place, and the earlier table is kept for
        // the destructor.
        previous_ = parameters::setFileCalls(&calls_);
    }
    // Puts the earlier table back, also when a failed assertion leaves the scope early, so later
    // tests do not inherit the failing calls.
    ~WithoutLinksOrNoReplaceRename() { parameters::setFileCalls(previous_); }

private:
    parameters::FileCalls calls_;
    const parameters::FileCalls* previous_ = nullptr;
};

}  // namespace

TEST_F(ParameterTransferTest, Read_BytesMode_GivesAMirlThatParsesBackWithEveryPair) {
    CKivCmdReadParameters read(&stack);
    ProgressLog progress;
    read.progressFunction = progress.function();
    ASSERT_EQ(0u, read.execute());
    const MessagePairs pairs = pairsOfFile(read.parameterSetBytes);
    ASSERT_EQ(267u, pairs.size()) << "firmware 1.2.3 on a Standard device";
    // The command's own list of pairs must equal what the image decodes to, so encoding lost or
    // reordered nothing.
    EXPECT_EQ(pairs, read.messagePairs);
    expectAnsweredByTheStore(pairs);
    // Together with the 267 pairs this rules out repeated requests and a change of mode: a read
    // sends no Setup.
    EXPECT_EQ(267u, sent().size()) << "one request per pair, nothing else";
    EXPECT_EQ(100u, progress.get().back());
}

TEST_F(ParameterTransferTest, Read_FileMode_CreatesTheFileWithTheSameSet) {
    // The upper-case extension is accepted as well, and the name is kept as given.
    const std::string file = path("set.MIRL");
    CKivCmdReadParameters read(&stack);
    read.toFile = true;
    read.fileName = file;
    ASSERT_EQ(0u, read.execute());
    std::ifstream in(file, std::ios::binary);
    const ByteArray bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(267u, pairsOfFile(bytes).size());
    EXPECT_TRUE(read.parameterSetBytes.empty()) << "file mode keeps no image";
    // The directory must hold this one entry; any leftover temporary file would show up under
    // another name.
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_EQ(entry.path().filename(), "set.MIRL") << "no temporary file is left behind";
}

TEST_F(ParameterTransferTest, Read_FileMode_WithoutHardLinksOrNoReplaceRename_CreatesTheWholeFile) {
    const std::string file = path("set.mirl");
    CKivCmdReadParameters read(&stack);
    read.toFile = true;
    read.fileName = file;
    uint32_t code = 0;
    {
        WithoutLinksOrNoReplaceRename fileSystem;
        code = read.execute();
    }
    ASSERT_EQ(0u, code);
    EXPECT_EQ(267u, pairsOfFile(readFile(file)).size());
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()))
        << "no temporary file is left behind";
}

TEST_F(ParameterTransferTest, Read_FileModeRefusals_SendNothingAndLeaveFilesAlone) {
    const std::string existing = path("old.mirl");
    writeFile(existing, {1, 2, 3});
    const std::filesystem::path dangling = directory / "link.mirl";
    // A link to a target that does not exist. A check that follows links would call the name free,
    // although the link itself occupies it.
    std::filesystem::create_symlink(directory / "nowhere", dangling);
    const struct {
        std::string name;
        uint32_t code;
    } cases[] = {
        {"", ResultCode::ERR_INVALID_FILE},
        {path("set"), ResultCode::ERR_INVALID_FILE},
        {path("set.mir"), ResultCode::ERR_INVALID_FILE},
        {existing, ResultCode::ERR_FILE_EXISTS},
        {dangling.string(), ResultCode::ERR_FILE_EXISTS},
    };
    for (const auto& c : cases) {
        CKivCmdReadParameters read(&stack);
        read.toFile = true;
        read.fileName = c.name;
        EXPECT_EQ(c.code, read.execute()) << c.name;
    }
    // A bad name is found before the first request, so no time is spent reading a set that could
    // not be stored.
    EXPECT_TRUE(sent().empty());
    std::ifstream in(existing, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              std::string("\x01\x02\x03"));
    // Writing through the link would have created its target, so the target must still be missing.
    EXPECT_FALSE(std::filesystem::exists(directory / "nowhere"));
}

TEST_F(ParameterTransferTest, Read_FileThatAppearsDuringTheRead_IsNotReplaced) {
    const std::string file = path("race.mirl");
    // The file appears while the device takes its time over the first object request.
    device.on(kGetObject, 0, {Action::record(28, 0, ParameterStore::recordPayload(28, 0), 300)});
    CKivCmdReadParameters read(&stack);
    read.toFile = true;
    read.fileName = file;
    std::atomic<bool> created{false};
    // Waits for the first object request before creating the file. By then the command has passed
    // its check of the name, which sends nothing when it fails, so the later check is the one
    // under test.
    std::thread writer([&] {
        if (device.waitForFramesOf(kGetObject, 1, 5000)) {
            writeFile(file, {9});
            created = true;
        }
    });
    // Stays an EXPECT: an ASSERT would return before the join, and destroying a thread that is
    // still joinable ends the program.
    EXPECT_EQ(ResultCode::ERR_FILE_EXISTS, read.execute());
    writer.join();
    ASSERT_TRUE(created.load());
    // The other writer stored a single byte; a replaced file would have the size of a whole set.
    EXPECT_EQ(1u, std::filesystem::file_size(file)) << "the other writer's file stays";
    // One entry, the other writer's file, so the unpublished set left no temporary file either.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
}

TEST_F(ParameterTransferTest, Read_TimeOutMidRead_EndsThereAndWritesNothing) {
    // Object 5 gets no answer, so the read fails after some pairs have already been collected; a
    // partial set must not reach the disk.
    store.script.silence(kGetObject, 5);
    const std::string file = path("timeout.mirl");
    CKivCmdReadParameters read(&stack);
    quick(read);
    read.toFile = true;
    read.fileName = file;
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, read.execute());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(kGetObject, sent().back().id);
    EXPECT_EQ(5, sent().back().index) << "no request after the one that timed out";
    // Stronger than the check of the name above: a temporary file would fail it too.
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(ParameterTransferTest, Read_DisconnectMidRead_GivesTheLinkErrorAndNothingWritten) {
    // The device closes the connection at object 5 instead of staying silent, so the command has
    // to report the lost link at once.
    store.script.close(kGetObject, 5);
    const std::string file = path("lost.mirl");
    CKivCmdReadParameters read(&stack);
    read.toFile = true;
    read.fileName = file;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t r = read.execute();
    EXPECT_NE(0u, r);
    EXPECT_NE(ResultCode::ERR_TIME_OUT, r) << "the lost link, not a waited-out answer";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(OlderProtocolTest, Read_SkipsTheLomRequestsTheProtocolCannotAnswer) {
    // Created before the read, so that it captures the warning traced during it.
    TraceCapture trace;
    CKivCmdReadParameters read(&stack);
    quick(read, 2000);
    ASSERT_EQ(0u, read.execute());
    EXPECT_EQ(0u, countSent(kGetLomInfo));
    EXPECT_EQ(0u, countSent(81));
    EXPECT_EQ(0u, countSent(85));
    // The skipped requests leave out just the LOM records: the count equals that of the default
    // device with firmware 1.2.3.
    EXPECT_EQ(267u, pairsOfFile(read.parameterSetBytes).size());
    size_t skipLines = 0;
    for (const TraceCapture::Line& line : trace.lines())
        skipLines += line.level == trace::kWarning && line.text.find("Requests 77, 81 and 85 skipped") != std::string::npos;
    EXPECT_LE(1u, skipLines);
}

TEST_F(ParameterTransferTest, Write_OfAReadSet_SetupEveryMessageInOrderClearFlagsSupervise) {
    const ByteArray set = readSet();
    const MessagePairs pairs = pairsOfFile(set);
    // Moves the start of sent() past the read that produced the set; otherwise the frame count in
    // expectWriteOf would include its 267 requests.
    mark = device.frames().size();
    CKivCmdWriteParameters write(&stack);
    write.fromBytes = true;
    write.parameterSetBytes = set;
    ProgressLog progress;
    write.progressFunction = progress.function();
    ASSERT_EQ(0u, write.execute());
    // The raw bytes still include the read, which does no harm because just their last twelve are
    // compared.
    expectWriteOf(pairs, sent(), device.rawBytes());
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
    EXPECT_EQ(100u, progress.get().back());
}

TEST_F(OlderProtocolTest, Write_BelowProtocol2_SendsNoClearFlagsMessage) {
    const ByteArray set = [&] {
        CKivCmdReadParameters read(&stack);
        EXPECT_EQ(0u, read.execute());
        return read.parameterSetBytes;
    }();
    mark = device.frames().size();
    CKivCmdWriteParameters write(&stack);
    write.fromBytes = true;
    write.parameterSetBytes = set;
    ASSERT_EQ(0u, write.execute());
    EXPECT_EQ(0u, countSent(kClearLomFlagsId));
    // Without message 79 the write still enters Setup and returns to Supervise.
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent());
}

TEST_P(ProtocolBoundaryTest, Write_ClosesWithABareMessage79FromProtocol2ThenSupervise) {
    const ByteArray set = readSet();
    mark = device.frames().size();
    CKivCmdWriteParameters write(&stack);
    write.fromBytes = true;
    write.parameterSetBytes = set;
    ASSERT_EQ(0u, write.execute());
    const std::vector<LoggedFrame> frames = sent();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(kSetModeId, frames.back().id);
    EXPECT_EQ(1, frames.back().payload[0]);
    // Below protocol 2.0.0 the write must not contain message 79 at all, so the position checks
    // below do not apply.
    if (!GetParam().closesWithClearFlags) {
        EXPECT_EQ(0u, countSent(kClearLomFlagsId));
        return;
    }
    EXPECT_EQ(1u, countSent(kClearLomFlagsId));
    const LoggedFrame& clear = frames[frames.size() - 2];
    EXPECT_EQ(kClearLomFlagsId, clear.id);
    EXPECT_EQ(0, clear.index);
    EXPECT_TRUE(clear.payload.empty());
    expectBareClearFlagsThenSupervise(device.rawBytes());
}

// 1.255.255 is the highest version below 2.0.0, and 2.0.1 follows directly after it. The bytes are
// given patch first, so {1, 0, 2} is 2.0.1.
INSTANTIATE_TEST_SUITE_P(Table, ProtocolBoundaryTest,
                         ::testing::Values(ProtocolCase{"1_255_255", {255, 255, 1}, false},
                                           ProtocolCase{"2_0_0", {0, 0, 2}, true},
                                           ProtocolCase{"2_0_1", {1, 0, 2}, true}),
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) { return std::string(info.param.name); });

TEST_F(ParameterTransferTest, Write_SetOfAnotherModel_IsRefusedBeforeSetup) {
    CMirlFile file;
    // Starts from a set that this device would accept, so the changed type code is the one thing
    // left to refuse.
    ASSERT_EQ(0u, file.setFromBinaryData(readSet()));
    file.deviceTypeCode = 3;  // a KIVC set; the device is a KIVF
    mark = device.frames().size();
    CKivCmdWriteParameters write(&stack);
    write.fromBytes = true;
    // Encodes the changed file again, which keeps the image well formed and the refusal about the
    // model, not damaged data.
    write.parameterSetBytes = file.toBinaryData();
    EXPECT_EQ(ResultCode::ERR_INCOMPATIBLE_DEVICE, write.execute());
    EXPECT_TRUE(sent().empty());
}

TEST_F(ParameterTransferTest, Write_RefusedMessage_StopsThereAndReturnsTheDeviceToSupervise) {
    const ByteArray set = readSet();
    // Scripted after the set was read. Id 28 is the write counterpart of object request 29, so
    // object 3 is refused partway through the set.
    store.script.refuse(28, 3, -4);  // MSG_SET_OBJECT index 3
    mark = device.frames().size();
    CKivCmdWriteParameters write(&stack);
    write.fromBytes = true;
    write.parameterSetBytes = set;
    EXPECT_EQ(ResultCode::ERR_INVALID_PARAMETER, write.execute()) << "the refusal, not the Supervise";
    const std::vector<LoggedFrame> frames = sent();
    ASSERT_GE(frames.size(), 2u);
    // The refused record is followed by one frame, the Supervise, so no later record was sent.
    EXPECT_EQ(28, frames[frames.size() - 2].id);
    EXPECT_EQ(3, frames[frames.size() - 2].index);
    EXPECT_EQ((std::vector<uint8_t>{2, 1}), modesSent()) << "best-effort Supervise after the failure";
    EXPECT_EQ(0u, countSent(kClearLomFlagsId));
}

TEST_F(ParameterTransferTest, Write_SourceRefusals_SendNothing) {
    const std::string missing = path("missing.mirl");
    const struct {
        bool fromBytes;
        std::string name;
        uint32_t code;
    } cases[] = {
        {true, "", ResultCode::ERR_INVALID_DATA},
        {false, "", ResultCode::ERR_INVALID_ARGUMENT},
        {false, path("set"), ResultCode::ERR_INVALID_FILE},
        {false, missing, ResultCode::ERR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        CKivCmdWriteParameters write(&stack);
        write.fromBytes = c.fromBytes;
        write.fileName = c.name;
        EXPECT_EQ(c.code, write.execute()) << c.name;
    }
    EXPECT_TRUE(sent().empty());
}

// Through a connected session, as a host runs them.

TEST_F(SessionTransferTest, ReadParameters_ToAFileAndToBytes_GiveTheSameSetWithEveryPair) {
    const std::string file = path("set.mirl");
    ASSERT_EQ(kiv.readParameters(file, WaitFunction()), Result(0));
    const MessagePairs fromFile = pairsOfFile(readFile(file));
    ASSERT_EQ(267u, fromFile.size());
    expectAnsweredByTheStore(fromFile);

    const auto read = kiv.readParameters(WaitFunction());
    ASSERT_EQ(read.first, Result(0));
    EXPECT_EQ(fromFile, pairsOfFile(read.second));
    // Checked before the third read below, whose target already exists from the first one.
    EXPECT_EQ(2 * 267u, sent().size()) << "one request per pair and read, nothing else";
    EXPECT_EQ(kiv.readParameters(file, WaitFunction()), Result(ResultCode::ERR_FILE_EXISTS));
}

TEST_F(SessionTransferTest, WriteParameters_OfAReadSet_FromBytesAndFromItsFile) {
    const auto read = kiv.readParameters(WaitFunction());
    ASSERT_EQ(read.first, Result(0));
    const MessagePairs pairs = pairsOfFile(read.second);
    const std::string file = path("set.mirl");
    writeFile(file, read.second);
    // The first round writes from memory, the second from the file. mark is set again in each
    // round so that the frames of one do not count in the other.
    for (bool fromFile : {false, true}) {
        mark = device.frames().size();
        const Result r = fromFile ? kiv.writeParameters(file, WaitFunction()) : kiv.writeParameters(read.second, WaitFunction());
        ASSERT_EQ(r, Result(0)) << fromFile;
        expectWriteOf(pairs, sent(), device.rawBytes());
    }
}

TEST_F(SessionTransferTest, ReadParameters_DisconnectFromTheWaitFunctionMidRead_EndsAtOnceWithoutAFile) {
    // The unanswered request holds the read at object 5, which gives the wait function time to see
    // it and disconnect.
    store.script.silence(kGetObject, 5);
    const std::string file = path("lost.mirl");
    const auto start = std::chrono::steady_clock::now();
    const Result r = kiv.readParameters(file, disconnectWhen([&] { return sentRequest(device, kGetObject, 5); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "not the request's time-out";
    ASSERT_TRUE(disconnected);
    EXPECT_EQ(r, Result(ResultCode::CANCEL)) << "the host's disconnect, not a time-out";
    EXPECT_FALSE(session.isConnected());
    // Object 5 stays the last frame, so the cancelled command neither repeated the request nor
    // went on to the next.
    EXPECT_EQ(kGetObject, sent().back().id);
    EXPECT_EQ(5, sent().back().index) << "no request after the disconnect";
    EXPECT_TRUE(std::filesystem::is_empty(directory)) << "neither the file nor a temporary one";
    // The session stays closed, and a read to memory must then give no bytes along with its error.
    const auto bytes = kiv.readParameters(WaitFunction());
    EXPECT_EQ(bytes.first, Result(ResultCode::ERR_NOT_CONNECTED));
    EXPECT_TRUE(bytes.second.empty());
}
