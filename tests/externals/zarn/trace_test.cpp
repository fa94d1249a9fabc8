/*
 * Checks the process-wide trace holder: which lines reach the installed sink, how a stream builds
 * its text, and what happens to a sink that is replaced, even from inside its own write. The tests
 * send lines through traceAt() or the macros and compare what a recording sink stored. The log is
 * shared with the sink, so it can still be read once the sink is gone. The holder outlives each
 * test, so a test that installs sinks by hand ends with setTrace(nullptr).
 */
#include "zarn/trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "recording_trace.h"

namespace ruk {
namespace zarn {
namespace {

using testing::ScopedRecordingTrace;

// Sends a line of one item under a fixed function name. The stream adds a blank after the item, so
// "kept" arrives as "kept ".
void traceAt(int level, const char* text) {
    ZARN_TRACE(level, "ruk::zarn::Test::traceAt") << text;
}

TEST(TraceHolder, WithoutSinkTracingDoesNothing) {
    auto log = std::make_shared<testing::TraceLog>();
    Trace::instance().setTrace(new testing::RecordingTrace(log, kTraceDetail));
    Trace::instance().setTrace(nullptr);
    EXPECT_TRUE(log->sinkDestroyed) << "uninstalling destroys the sink";
    // Includes levels outside the usual 0 to 3, since none may get through without a sink.
    for (int level : {0, 1, 2, 3, 7, -1}) {
        traceAt(level, "dropped");
    }
    // Takes the stream straight from the holder, a second way in besides the macro.
    Trace::instance().error() << "dropped" << 1;
    EXPECT_TRUE(log->lines.empty());

    // The holder keeps working once a sink is installed again.
    ScopedRecordingTrace trace;
    traceAt(0, "kept");
    EXPECT_EQ(trace.lines().size(), 1u);
}

TEST(TraceHolder, ThresholdDecidesWhichLevelsPass) {
    struct Case {
        int threshold;
        int level;
        bool passes;
    };
    // A line passes when its level is not above the threshold: threshold 1 lets 1 through and
    // stops 2, and threshold -1 stops even level 0.
    const Case cases[] = {
        {1, 0, true},  {1, 1, true},  {1, 2, false}, {1, 3, false},
        {3, 0, true},  {3, 1, true},  {3, 2, true},  {3, 3, true},
        {0, 0, true},  {0, 1, false}, {-1, 0, false}, {3, 4, false},
    };
    for (const Case& c : cases) {
        ScopedRecordingTrace trace(c.threshold);
        traceAt(c.level, "x");
        EXPECT_EQ(trace.lines().size(), c.passes ? 1u : 0u)
            << "threshold " << c.threshold << " level " << c.level;
    }
}

TEST(TraceHolder, DefaultThresholdIsWarning) {
    // Passes no threshold to the base class, so the default shows. The sink is never installed; it
    // is only asked for its values.
    struct Sink : Trace {
        bool isValid() const override { return true; }
        void write(int, const Location&, const std::string&) override {}
    } sink;
    EXPECT_EQ(sink.threshold(), 1);
    EXPECT_TRUE(sink.text().empty());
    InvalidTrace invalid;
    EXPECT_FALSE(invalid.isValid());
    EXPECT_EQ(invalid.threshold(), 1);
}

TEST(TraceStreamText, EveryItemIsFollowedByOneBlank) {
    ScopedRecordingTrace trace;
    const std::string path = "C:/data/run1";
    const uint32_t count = 2;
    // The literals have no blanks at their ends because the stream adds one after each item, which
    // is why a blank also stands before the exclamation mark.
    ZARN_TRACE_DETAIL("ruk::zarn::CorePrivate::releaseFile")
        << "Not releasing file:" << path << "! Multiple threads detected using it. Thread count:"
        << count;
    ZARN_TRACE_ERROR("f") << "a" << "b";
    // Covers a negative number, the largest 64-bit value, a byte that must print as the number 7
    // and not as a character, and a null text that must print as (null).
    ZARN_TRACE_WARNING("f") << int32_t{-5} << uint64_t{18446744073709551615ull} << uint8_t{7}
                            << static_cast<const char*>(nullptr);
    ZARN_TRACE_WARNING("f");

    ASSERT_EQ(trace.lines().size(), 4u);
    EXPECT_EQ(trace.lines()[0].level, 3);
    EXPECT_EQ(trace.lines()[0].function, "ruk::zarn::CorePrivate::releaseFile");
    EXPECT_EQ(trace.lines()[0].text,
              "Not releasing file: C:/data/run1 ! Multiple threads detected using it. Thread "
              "count: 2 ");
    EXPECT_EQ(trace.lines()[1].level, 0);
    EXPECT_EQ(trace.lines()[1].text, "a b ");
    EXPECT_EQ(trace.lines()[2].text, "-5 18446744073709551615 7 (null) ");
    EXPECT_EQ(trace.lines()[3].text, "") << "a stream without items still sends its line";
}

TEST(TraceStreamText, LineLeavesWhenTheLastCopyEnds) {
    ScopedRecordingTrace trace;
    {
        // Built without the macro, so nobody sets a function or line; the last checks see the
        // defaults.
        TraceStream stream(Trace::instance(), kTraceError);
        EXPECT_TRUE(trace.lines().empty());
        {
            // The inner block ends the copy while the original lives on. Its text must stay in the
            // shared buffer and leave later together with "line".
            TraceStream copy(stream);
            copy << "shared";
        }
        EXPECT_TRUE(trace.lines().empty()) << "a copy shares the buffer and sends nothing";
        stream << "line";
    }
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].text, "shared line ");
    EXPECT_EQ(trace.lines()[0].function, "") << "location stays empty until set";
    EXPECT_EQ(trace.lines()[0].line, -1);
}

TEST(TraceHolder, ErrorAndWarningStreams) {
    ScopedRecordingTrace trace;
    Trace::instance().error() << "e";
    Trace::instance().warning() << "w";
    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_EQ(trace.lines()[0].level, 0);
    EXPECT_EQ(trace.lines()[1].level, 1);
}

TEST(TraceHolder, InstallingASecondSinkDestroysTheFirst) {
    auto first = std::make_shared<testing::TraceLog>();
    auto second = std::make_shared<testing::TraceLog>();
    Trace::instance().setTrace(new testing::RecordingTrace(first, kTraceDetail));
    traceAt(0, "to first");
    // The holder owns the sinks given to it, so the first must be gone as soon as this call
    // returns.
    Trace::instance().setTrace(new testing::RecordingTrace(second, kTraceDetail));
    EXPECT_TRUE(first->sinkDestroyed);
    traceAt(0, "to second");
    EXPECT_EQ(first->lines.size(), 1u);
    ASSERT_EQ(second->lines.size(), 1u);
    EXPECT_EQ(second->lines[0].text, "to second ");

    // A sink that reports itself invalid still replaces the old one, and lines then go nowhere.
    Trace::instance().setTrace(new InvalidTrace());
    EXPECT_TRUE(second->sinkDestroyed);
    traceAt(0, "silenced");
    EXPECT_EQ(second->lines.size(), 1u);
    Trace::instance().setTrace(nullptr);
}

TEST(TraceHolder, InstallUnderTheHoldersMutexAsTheAcquisitionLayerDoes) {
    auto log = std::make_shared<testing::TraceLog>();
    {
        // The mutex is recursive, so this thread may install a sink and trace while it already
        // holds the lock.
        std::lock_guard<std::recursive_mutex> lock(Trace::instance().mutex());
        Trace::instance().setTrace(new testing::RecordingTrace(log, kTraceDetail));
        traceAt(1, "while held");
    }
    // Another thread waits for the mutex while it is held and then writes.
    std::unique_lock<std::recursive_mutex> lock(Trace::instance().mutex());
    std::thread other([] { traceAt(1, "other thread"); });
    // Holds whether or not the other thread has started, because it cannot write before the
    // unlock. Joining while still holding the lock would deadlock, and the second count is read
    // only after the join.
    EXPECT_EQ(log->lines.size(), 1u);
    lock.unlock();
    other.join();
    EXPECT_EQ(log->lines.size(), 2u);
    Trace::instance().setTrace(nullptr);
}

// A sink that installs a new sink from inside its own write.
class ReplacingTrace : public Trace {
public:
    // destroyed points to a variable of the test, which has to outlive the sink because the
    // destructor writes to it.
    ReplacingTrace(std::shared_ptr<testing::TraceLog> next, bool* destroyed)
        : Trace(kTraceDetail), next(std::move(next)), destroyed(destroyed) {}
    ~ReplacingTrace() override { *destroyed = true; }
    bool isValid() const override { return true; }
    void write(int, const Location&, const std::string& text) override {
        Trace::instance().setTrace(new testing::RecordingTrace(next, kTraceDetail));
        // Still alive here: the holder retires the old sink after this write returns.
        seen = text;
        // Goes to the sink installed just above, not back into this write, so there is no endless
        // recursion.
        traceAt(0, "nested");
    }
    std::shared_ptr<testing::TraceLog> next;
    bool* destroyed;
    std::string seen;
};

TEST(TraceHolder, SinkReplacingItselfDuringWriteIsDestroyedAfterwards) {
    auto next = std::make_shared<testing::TraceLog>();
    bool destroyed = false;
    Trace::instance().setTrace(new ReplacingTrace(next, &destroyed));
    // The old sink consumes "first" itself; the new log sees only the nested line. By the time
    // this call returns, the old sink has to be destroyed.
    traceAt(0, "first");
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(next->lines.size(), 1u);
    EXPECT_EQ(next->lines[0].text, "nested ");
    Trace::instance().setTrace(nullptr);
    EXPECT_TRUE(next->sinkDestroyed);
}

// Replaces itself during its write and traces a farewell line from its destructor.
class FarewellTrace : public Trace {
public:
    explicit FarewellTrace(std::shared_ptr<testing::TraceLog> next)
        : Trace(kTraceDetail), next(std::move(next)) {}
    // Runs when the replacement is already installed, so the line lands in next. Level 3 passes
    // because that sink takes detail lines.
    ~FarewellTrace() override { traceAt(3, "farewell"); }
    bool isValid() const override { return true; }
    void write(int, const Location&, const std::string&) override {
        Trace::instance().setTrace(new testing::RecordingTrace(next, kTraceDetail));
    }
    std::shared_ptr<testing::TraceLog> next;
};

TEST(TraceHolder, RetiredSinkMayTraceFromItsDestructor) {
    auto next = std::make_shared<testing::TraceLog>();
    Trace::instance().setTrace(new FarewellTrace(next));
    // The write drops its own text, so the one line in the new log can only come from the
    // destructor.
    traceAt(0, "first");
    ASSERT_EQ(next->lines.size(), 1u) << "the farewell reaches the new sink once";
    EXPECT_EQ(next->lines[0].text, "farewell ");
    traceAt(0, "second");
    EXPECT_EQ(next->lines.size(), 2u);
    Trace::instance().setTrace(nullptr);
}

TEST(TraceHolder, ThrowingSinkDoesNotBreakTheCaller) {
    struct Throwing : Trace {
        Throwing() : Trace(kTraceDetail) {}
        bool isValid() const override { return true; }
        void write(int, const Location&, const std::string&) override {
            throw std::runtime_error("sink failed");
        }
    };
    Trace::instance().setTrace(new Throwing());
    // The line is sent when the stream ends, that is from a destructor, where an escaping
    // exception would normally terminate the program.
    EXPECT_NO_THROW(traceAt(0, "x"));
    Trace::instance().setTrace(nullptr);
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
