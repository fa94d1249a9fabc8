/*
 * Checks how samples reach a track file and how the track stays in step with its index. A fixture
 * ties a file stream, an index and a track together; tests write through the track or through a
 * light handle, then compare the file's bytes with the samples' own encoding, flushing the stream
 * first. Later tests store a track with its index, reopen both and load the index before reading
 * or writing, since the first write after reopening checks the file against the index. Recorded
 * traces show why a write was refused.
 */
#include "zarn/datatrack.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "CounterDataTrackIndex.pb.h"

#include "private/datatrackindexprivate.h"
#include "support/storage_test_support.h"
#include "zarn/counterdata.h"
#include "zarn/datatrackprivate.h"
#include "zarn/filestream.h"
#include "zarn/historydata.h"
#include "zarn/rawdata.h"
#include "zarn/rawdatatesmar.h"

namespace ruk {
namespace zarn {
namespace {

RawData rawBlock(size_t values, uint64_t timestamp, float value = 1.0f)
{
    RawData block;
    block.data().assign(values, value);
    block.timestamp(timestamp);
    return block;
}

// Gives the bytes that one sample takes in the track file. The tests join these strings to build
// the expected file, which shows that the track puts no header, length or separator between
// samples.
std::string encoded(const DataSampleInterface& sample)
{
    return sample.serializable().newMessage()->SerializeAsString();
}

// A track over its own stream and index, as a data source sets one up.
template <class T, class Index>
struct TrackFixture {
    // The track gets a raw pointer to the stream, so the stream is declared before it: members are
    // built in that order and destroyed in reverse, and the stream outlives the fixture's own hold
    // on the track. The index is shared, so tests can look at what a write recorded.
    explicit TrackFixture(const std::string& path, int mode = OpenModeReadWrite)
        : stream(path, mode), index(std::make_shared<Index>()), track(std::make_shared<DataTrackPrivate<T>>(&stream))
    {
        track->setIndex(index);
    }

    FileStream stream;
    std::shared_ptr<Index> index;
    std::shared_ptr<DataTrackPrivate<T>> track;
};

using RawTrack = TrackFixture<RawData, RawDataTrackIndex>;
using CounterTrack = TrackFixture<CounterData, CounterDataTrackIndex>;

// ---- cursors ------------------------------------------------------------------------

TEST(Cursor, NewCursorAcceptsAnyOtherPositionUpToLastPlusOne)
{
    // The default last is one below the type's maximum, so last + 1 can be accepted without
    // overflow. setPosition() returns false when the cursor already stands there, which is why 0
    // is refused on a new cursor and UINT64_MAX the second time.
    Cursor<uint64_t> wide;
    EXPECT_EQ(wide.position, 0u);
    EXPECT_EQ(wide.last, UINT64_MAX - 1);
    EXPECT_FALSE(wide.setPosition(0));
    EXPECT_TRUE(wide.setPosition(UINT64_MAX));
    EXPECT_FALSE(wide.setPosition(UINT64_MAX));
    wide.reset();
    EXPECT_EQ(wide.position, 0u);

    Cursor<uint32_t> narrow;
    EXPECT_EQ(narrow.last, UINT32_MAX - 1);
    // With last at 9 the allowed positions end at 10, the place just after the last sample. 11 is
    // refused and leaves the position at 10.
    narrow.last = 9;
    EXPECT_TRUE(narrow.setPosition(10));
    EXPECT_FALSE(narrow.setPosition(11));
    EXPECT_EQ(narrow.position, 10u);
}

// ---- writing ------------------------------------------------------------------------

TEST(TrackWrite, SamplesStandBackToBackAndTheIndexCountsThem)
{
    ScratchDirectory scratch;
    RawTrack fixture(scratch.path("Track_1_1"));
    DataTrack<RawData> handle(fixture.track);
    ASSERT_TRUE(handle.isValid());
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        const RawData block = rawBlock(10, 1000 + 40 * i, static_cast<float>(i));
        expected += encoded(block);
        EXPECT_TRUE(handle.write(block));
    }
    // Written bytes may still sit in the stream's buffer, so the flush comes before the file is
    // read. Three samples give the last index 2, as samples count from 0.
    fixture.stream.flush();
    EXPECT_EQ(readFile(scratch.path("Track_1_1")), expected);
    EXPECT_EQ(fixture.index->lastSampleIndex(), 2u);
    EXPECT_EQ(fixture.track->lastError(), nullptr);
}

TEST(TrackWrite, FailureTable)
{
    // One refused write. Traces of the track come first, then handleText from the handle, and the
    // track's last error is set. A sample without data is the exception: it returns false without
    // a trace or an error.
    struct Case {
        const char* what;
        std::function<bool(CounterTrack&, DataTrack<CounterData>&)> write;
        std::vector<const char*> traces;  // before the handle's error
        bool handleError;
    };
    const char* const handleText =
        "Error( DataTrackWrite : [Failed to write data sample to track. Writing process failed!] ) ";
    const Case cases[] = {
        {"sample without data",
         [](CounterTrack&, DataTrack<CounterData>& handle) { return handle.write(CounterData()); },
         {}, false},
        {"conversion fails",
         [](CounterTrack&, DataTrack<CounterData>& handle) {
             // A counter sample must hold exactly one value. The second makes the conversion fail,
             // which traces twice: once for the size and once for the serialisation.
             CounterData twice(CounterValue{1, 0, 1});
             twice.data().push_back(CounterValue{2, 0, 2});
             return handle.write(twice);
         },
         {"Invalid data size. Must always be `1`.", "Failed to serialize sample to protobuf message."}, true},
        {"encodes to no bytes",
         [](CounterTrack&, DataTrack<CounterData>& handle) { return handle.write(CounterData(CounterValue{0, 0, 0})); },
         {}, true},
        {"sample check refuses",
         [](CounterTrack& fixture, DataTrack<CounterData>& handle) {
             fixture.track->setSampleCheck([](const CounterData&) { return false; });
             return handle.write(CounterData(CounterValue{1, 0, 1}));
         },
         {"Invalid data sample. Writing failed!"}, true},
        {"stream without handle",
         [](CounterTrack& fixture, DataTrack<CounterData>& handle) {
             fixture.stream.close();
             return handle.write(CounterData(CounterValue{1, 0, 1}));
         },
         {}, true},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        CounterTrack fixture(scratch.path("Track_1_4"));
        DataTrack<CounterData> handle(fixture.track);
        ScopedRecordingTrace trace;
        EXPECT_FALSE(c.write(fixture, handle)) << c.what;

        std::vector<std::string> texts;
        for (const auto& line : trace.lines()) {
            texts.push_back(line.text);
        }
        std::vector<std::string> expected;
        for (const char* text : c.traces) {
            expected.push_back(std::string(text) + " ");
        }
        if (c.handleError) {
            expected.push_back(handleText);
            ASSERT_NE(fixture.track->lastError(), nullptr) << c.what;
            EXPECT_EQ(fixture.track->lastError()->code(), Error::DataTrackWrite) << c.what;
            EXPECT_EQ(trace.lines().back().function, "ruk::zarn::DataTrack<class ruk::zarn::CounterData>::write");
        } else {
            EXPECT_EQ(fixture.track->lastError(), nullptr) << c.what;
        }
        EXPECT_EQ(texts, expected) << c.what;
        EXPECT_TRUE(fixture.index->isEmpty()) << c.what;
        EXPECT_EQ(testing::readFile(scratch.path("Track_1_4")), "") << c.what;
    }
}

TEST(TrackWrite, HandleOfADestroyedTrackRefusesQuietly)
{
    ScratchDirectory scratch;
    DataTrack<RawData> handle;
    EXPECT_FALSE(handle.isValid());
    EXPECT_FALSE(handle.write(rawBlock(1, 1)));
    {
        // The fixture holds the shared pointer to the track, and handles do not keep the track
        // alive. When this scope ends the track is gone, so isValid() turns false and write()
        // returns without a trace.
        RawTrack fixture(scratch.path("Track_1_1"));
        handle = DataTrack<RawData>(fixture.track);
        DataTrack<RawData> copy(handle);
        EXPECT_TRUE(copy.isValid());
    }
    ScopedRecordingTrace trace;
    EXPECT_FALSE(handle.isValid());
    EXPECT_FALSE(handle.write(rawBlock(1, 1)));
    EXPECT_TRUE(trace.lines().empty());
}

TEST(TrackWrite, ShortWriteIsCutBackSoTheTrackStaysTrueToItsIndex)
{
    ScratchDirectory scratch;
    RawTrack fixture(scratch.path("Track_1_1"));
    const RawData first = rawBlock(4000, 1000, 1.0f);
    const RawData second = rawBlock(4000, 1040, 2.0f);
    const RawData third = rawBlock(4000, 1080, 3.0f);
    ASSERT_TRUE(fixture.track->write(first));
    fixture.stream.flush();
    const int64_t good = fixture.stream.size();

    // The file may grow only a little further: the next sample lands partly.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // If SIGXFSZ were not ignored, its default action would end the process at the limit; ignored,
    // the write comes back short or with an error instead. The limit holds for the whole process,
    // so the old value and handler are put back before the checks that follow.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = static_cast<rlim_t>(good + 5000);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool written = true;
    {
        ScopedRecordingTrace trace;
        written = fixture.track->write(second);
        EXPECT_TRUE(hasLine(trace.lines(), "Error writing to file:", kTraceError));
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    // The failed write is undone: the file returns to its size before the write and the index
    // still ends at sample 0. As both agree again, hasFailed() stays false and the third sample
    // lands right behind the first.
    EXPECT_FALSE(written);
    EXPECT_FALSE(fixture.track->hasFailed());
    EXPECT_EQ(fixture.stream.size(), good);
    EXPECT_EQ(fixture.index->lastSampleIndex(), 0u);
    ASSERT_TRUE(fixture.track->write(third));
    fixture.stream.flush();
    EXPECT_EQ(readFile(scratch.path("Track_1_1")), encoded(first) + encoded(third));
}

TEST(TrackWrite, WriteThatCannotBeCutBackMarksTheTrackFailed)
{
    // /dev/full opens like a file but refuses written data for want of space, and it cannot be cut
    // to a length. So the undo step fails too, and the track marks itself failed.
    RawTrack fixture("/dev/full");
    ASSERT_TRUE(fixture.stream.isOpen());
    ScopedRecordingTrace trace;
    EXPECT_FALSE(fixture.track->write(rawBlock(4000, 1000)));
    EXPECT_TRUE(fixture.track->hasFailed());
    EXPECT_TRUE(hasLine(trace.lines(), "Failed to cut a partly written sample from the data track.", kTraceError));
    EXPECT_TRUE(fixture.index->isEmpty());
    // The mark lasts: even a small sample is now refused, with a message of its own.
    EXPECT_FALSE(fixture.track->write(rawBlock(10, 1040)));
    EXPECT_TRUE(hasLine(trace.lines(), "The data track holds bytes that its index does not describe. Writing refused."));
}

// ---- writing after reading ------------------------------------------------------------

// A stored counter track of `count` samples with its index saved beside it.
void storeCounterTrack(const ScratchDirectory& scratch, int count)
{
    // Times from 1000 and values from 100 keep the same varint length for the small counts used
    // here, so the samples are equal in size and a caller may divide the file size by the count.
    // Both streams are destroyed on return, which leaves the bytes in the files.
    CounterTrack writer(scratch.path("Track_1_4"));
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(writer.track->write(CounterData(CounterValue{1000u + i, 0, 100 + i})));
    }
    FileStream indexStream(scratch.path("TrackIndex_1_4"), OpenModeReadWriteReplace);
    ASSERT_TRUE(writer.index->save(indexStream));
}

TEST(TrackWriteAfterRead, FirstWriteDropsTheBufferAndAppendsAfterTheLastSample)
{
    ScratchDirectory scratch;
    storeCounterTrack(scratch, 3);
    const std::string stored = readFile(scratch.path("Track_1_4"));

    CounterTrack reopened(scratch.path("Track_1_4"));
    // The replace mode does not empty the file on opening; the saved index is still there for
    // load() to read.
    FileStream indexStream(scratch.path("TrackIndex_1_4"), OpenModeReadWriteReplace);
    ASSERT_TRUE(reopened.index->load(indexStream));
    ASSERT_TRUE(reopened.track->setupReading());
    EXPECT_FALSE(reopened.track->isWriting());
    EXPECT_EQ(reopened.track->trackReader().samples().size(), 3u);

    const CounterData fourth(CounterValue{2000, 0, 7});
    const CounterData fifth(CounterValue{2001, 0, 8});
    // The first write after reading switches the track to writing: the buffered samples and raw
    // bytes go, both cursors return to 0 and the stream moves to the end. The second write finds
    // the track already writing and just appends, so 3 stored and 2 new samples give last index 4.
    ASSERT_TRUE(reopened.track->write(fourth));
    EXPECT_TRUE(reopened.track->isWriting());
    EXPECT_TRUE(reopened.track->trackReader().samples().empty());
    EXPECT_TRUE(reopened.track->trackReader().trackData().empty());
    EXPECT_EQ(reopened.track->trackPosition().position, 0u);
    EXPECT_EQ(reopened.track->bufferPosition().position, 0u);
    ASSERT_TRUE(reopened.track->write(fifth));
    reopened.stream.flush();
    EXPECT_EQ(readFile(scratch.path("Track_1_4")), stored + encoded(fourth) + encoded(fifth));
    EXPECT_EQ(reopened.index->lastSampleIndex(), 4u);
}

TEST(TrackWriteAfterRead, WriteWithoutSetupReadingStillAppends)
{
    ScratchDirectory scratch;
    storeCounterTrack(scratch, 2);
    const std::string stored = readFile(scratch.path("Track_1_4"));

    CounterTrack reopened(scratch.path("Track_1_4"));
    FileStream indexStream(scratch.path("TrackIndex_1_4"), OpenModeReadWriteReplace);
    ASSERT_TRUE(reopened.index->load(indexStream));
    EXPECT_FALSE(reopened.track->isWriting());
    const CounterData third(CounterValue{3000, 0, 3});
    ASSERT_TRUE(reopened.track->write(third));
    reopened.stream.flush();
    EXPECT_EQ(readFile(scratch.path("Track_1_4")), stored + encoded(third));
}

TEST(TrackWriteAfterRead, WriteAfterAFailedSetupReadingAppends)
{
    ScratchDirectory scratch;
    storeCounterTrack(scratch, 3);
    std::string stored = readFile(scratch.path("Track_1_4"));
    // The second sample no longer parses (wire type 7 is no wire type); sizes stay.
    const size_t sampleSize = stored.size() / 3;
    stored[sampleSize] = '\x0F';
    writeFile(scratch.path("Track_1_4"), stored);

    CounterTrack reopened(scratch.path("Track_1_4"));
    FileStream indexStream(scratch.path("TrackIndex_1_4"), OpenModeReadWriteReplace);
    ASSERT_TRUE(reopened.index->load(indexStream));
    {
        ScopedRecordingTrace trace;
        EXPECT_FALSE(reopened.track->setupReading());
        EXPECT_TRUE(hasLine(trace.lines(), "Failed to load data sample from raw track data!"));
        EXPECT_TRUE(hasLine(trace.lines(), "Failed to buffer track data."));
    }
    // Failed buffering does not bar writing. The sizes in the index still add up to the file, so
    // the unreadable sample stays as it is and the new one follows it.
    const CounterData fourth(CounterValue{4000, 0, 4});
    ASSERT_TRUE(reopened.track->write(fourth));
    reopened.stream.flush();
    EXPECT_EQ(readFile(scratch.path("Track_1_4")), stored + encoded(fourth));
}

TEST(TrackWriteAfterRead, TrackThatDisagreesWithItsIndexIsNeverOverwritten)
{
    enum class Stored { Missing, AsSaved, Gapped };
    struct Case {
        const char* what;
        Stored index;
        size_t cut;  // bytes cut from the stored track
        const char* readFailure;
    };
    const Case cases[] = {
        {"index member missing", Stored::Missing, 0, nullptr},
        {"track shorter than its index", Stored::AsSaved, 3, "Failed to read data track file."},
        // The sizes add up to the track, but the runs skip sample 2: a new sample would be
        // counted where it does not stand.
        {"runs with a gap", Stored::Gapped, 0, "Failed to process track index."},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        storeCounterTrack(scratch, 3);
        std::string stored = readFile(scratch.path("Track_1_4"));
        stored.resize(stored.size() - c.cut);
        writeFile(scratch.path("Track_1_4"), stored);
        if (c.index == Stored::Gapped) {
            Zarn::CounterDataTrackIndex message;
            // Runs {0, size, 2} and {3, size, 1} sum to three samples, just like the file, so a
            // comparison of byte counts alone would accept them.
            for (uint64_t start : {0u, 3u}) {
                Zarn::CounterDataTrackIndex_Info* info = message.add_info();
                info->set_index(start);
                info->set_entrysize(static_cast<int32_t>(stored.size() / 3));
                info->set_entrycount(start == 0 ? 2 : 1);
            }
            writeFile(scratch.path("TrackIndex_1_4"), message.SerializeAsString());
        }

        CounterTrack reopened(scratch.path("Track_1_4"));
        if (c.index != Stored::Missing) {
            FileStream indexStream(scratch.path("TrackIndex_1_4"), OpenModeReadWriteReplace);
            ASSERT_TRUE(reopened.index->load(indexStream));
            ScopedRecordingTrace trace;
            EXPECT_FALSE(reopened.track->setupReading()) << c.what;
            EXPECT_TRUE(hasLine(trace.lines(), c.readFailure)) << c.what;
        }
        // The refused write marks the track failed and leaves the file as it was. The flush below
        // makes bytes left in the buffer show up in the comparison.
        ScopedRecordingTrace trace;
        EXPECT_FALSE(reopened.track->write(CounterData(CounterValue{9, 0, 9}))) << c.what;
        EXPECT_TRUE(hasLine(trace.lines(), "The stored data track does not match its index. Writing refused."))
            << c.what;
        EXPECT_TRUE(reopened.track->hasFailed()) << c.what;
        reopened.stream.flush();
        EXPECT_EQ(readFile(scratch.path("Track_1_4")), stored) << c.what;
    }
}

TEST(TrackWriteAfterRead, FailedSeekToTheEndKeepsTheTrackFromWriting)
{
    ScratchDirectory scratch;
    storeCounterTrack(scratch, 2);
    CounterTrack reopened(scratch.path("Track_1_4"));
    FileStream indexStream(scratch.path("TrackIndex_1_4"), OpenModeReadWriteReplace);
    ASSERT_TRUE(reopened.index->load(indexStream));
    ASSERT_TRUE(reopened.track->setupReading());
    // setupReading() has filled the buffer by now, so closing the stream makes the switch to
    // writing fail at its seek. The messages climb from the seek to the track's write and then to
    // the handle; the buffered samples are dropped although the switch fails and isWriting() stays
    // false.
    reopened.stream.close();

    DataTrack<CounterData> handle(reopened.track);
    ScopedRecordingTrace trace;
    EXPECT_FALSE(handle.write(CounterData(CounterValue{5, 0, 5})));
    ASSERT_EQ(trace.lines().size(), 3u);
    EXPECT_EQ(trace.lines()[0].text, "Failed to seek the end of the data track file. ");
    EXPECT_EQ(trace.lines()[1].text, "Failed to setup writing. ");
    EXPECT_EQ(trace.lines()[1].function, "ruk::zarn::DataTrackPrivate<class ruk::zarn::CounterData>::write");
    EXPECT_EQ(trace.lines()[2].level, kTraceError);
    EXPECT_FALSE(reopened.track->isWriting());
    EXPECT_TRUE(reopened.track->trackReader().samples().empty());
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
