#include "core/callback_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/trace.h"
#include "core_fixture.h"

namespace kivUtilities {
namespace {

using testing::CoreFixture;
using testing::DeliveredLine;
using testing::RecordingListener;
using testing::TraceRecorder;

const std::string kRegistrationLine = "CCallBackHandler::setTraceFunction : Registered trace function";
const std::string kListenerRegistrationLine = "CCallBackHandler::setTraceListener : Registered trace listener";

#if defined(__linux__)
const std::string kLibraryInfoLine = "Library info:  Compiled as " + std::to_string(sizeof(void*) * 8) +
                                     " bit for Linux; library version: 1.04.00.16162; API version: 8.0";
#endif

void traceOnOtherThread(uint8_t level, const std::string& message) {
    std::thread producer([&] { KIV_TRACE(level, "Test::producer", message); });
    producer.join();
}

class CallBackHandlerTest : public CoreFixture {};

#if defined(__linux__)
TEST_F(CallBackHandlerTest, RegisteringFunctionDeliversRegistrationThenLibraryInfoAtOnce) {
    core->setTraceFunction(recorder.function());
    const std::vector<DeliveredLine> lines = recorder.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, kRegistrationLine);
    EXPECT_EQ(lines[1].text, kLibraryInfoLine);
    for (const DeliveredLine& line : lines) {
        EXPECT_EQ(line.level, trace::kInformation);
        EXPECT_EQ(line.thread, std::this_thread::get_id());
    }
}

TEST_F(CallBackHandlerTest, RegisteringListenerDeliversRegistrationThenLibraryInfoAtOnce) {
    RecordingListener listener;
    core->setTraceListener(&listener);
    EXPECT_EQ(listener.recorder.takeTexts(), (std::vector<std::string>{kListenerRegistrationLine, kLibraryInfoLine}));
}
#endif

TEST_F(CallBackHandlerTest, RegistrationLinesFollowTheInformationSwitch) {
    core->setTraceLevel(1);
    core->setTraceFunction(recorder.function());
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(CallBackHandlerTest, LineFromOtherThreadWaitsUntilOwnerTracesAndArrivesOnOwner) {
    registerRecorder();
    traceOnOtherThread(trace::kInformation, "from B");
    EXPECT_TRUE(recorder.take().empty()) << "a line of another thread must wait for the owner";

    KIV_TRACE(trace::kInformation, "Test::owner", "from A");
    const std::vector<DeliveredLine> lines = recorder.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("Test::producer"), std::string::npos);
    EXPECT_NE(lines[0].text.find("from B"), std::string::npos);
    EXPECT_NE(lines[1].text.find("from A"), std::string::npos);
    EXPECT_EQ(lines[0].thread, std::this_thread::get_id());
    EXPECT_EQ(lines[1].thread, std::this_thread::get_id());
}

TEST_F(CallBackHandlerTest, DrainingThreadDeliversWaitingLines) {
    registerRecorder();
    traceOnOtherThread(trace::kWarning, "queued");
    std::thread::id drainingThread;
    std::thread waiter([&] {
        drainingThread = std::this_thread::get_id();
        drain();
    });
    waiter.join();
    const std::vector<DeliveredLine> lines = recorder.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, trace::kWarning);
    EXPECT_EQ(lines[0].thread, drainingThread);
}

TEST_F(CallBackHandlerTest, SwitchTurnedOffAfterQueuingDropsTheLine) {
    core->setTraceLevel(3);
    registerRecorder();
    traceOnOtherThread(trace::kVerbose, "verbose");
    traceOnOtherThread(trace::kInformation, "information");
    core->setTraceLevel(2);
    drain();
    const std::vector<std::string> texts = recorder.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("information"), std::string::npos);
}

TEST_F(CallBackHandlerTest, SwitchOffAtProductionSkipsFormatting) {
    registerRecorder();
    int formatted = 0;
    auto message = [&] {
        ++formatted;
        return std::string("costly");
    };
    KIV_TRACE(trace::kVerbose, "Test::owner", message());
    core->setTraceLevel(-1);
    KIV_TRACE_ERROR("Test::owner", message());
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(CallBackHandlerTest, LevelAboveVerboseIsNeverDelivered) {
    core->setTraceLevel(100);
    registerRecorder();
    CCallBackHandler::instance().trace(4, "level four", "");
    CCallBackHandler::instance().trace(255, "level 255", "");
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(CallBackHandlerTest, ThrowingTraceFunctionDoesNotStopLaterLines) {
    std::vector<std::string> seen;
    core->setTraceFunction([&](uint8_t, const std::string& text) {
        seen.push_back(text);
        if (text.find("boom") != std::string::npos) throw std::runtime_error("host failure");
        throw 42;
    });
    seen.clear();
    traceOnOtherThread(trace::kInformation, "boom");
    traceOnOtherThread(trace::kInformation, "second");
    traceOnOtherThread(trace::kInformation, "third");
    EXPECT_NO_THROW(drain());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[2].find("third"), std::string::npos);
}

TEST_F(CallBackHandlerTest, ThrowingListenerOrProgressFunctionDoesNotStopLaterEntries) {
    class ThrowingListener : public ITraceListener {
    public:
        void trace(uint8_t, const std::string& text) override {
            seen.push_back(text);
            throw std::runtime_error("host failure");
        }
        std::vector<std::string> seen;
    } listener;
    core->setTraceListener(&listener);
    listener.seen.clear();
    std::vector<int> values;
    std::thread producer([&] {
        KIV_TRACE(trace::kInformation, "Test::producer", "first");
        CCallBackHandler::instance().progress(10, [](int8_t) { throw 7; });
        CCallBackHandler::instance().progress(20, [&](int8_t v) { values.push_back(v); });
        KIV_TRACE(trace::kInformation, "Test::producer", "last");
    });
    producer.join();
    EXPECT_NO_THROW(drain());
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_NE(listener.seen[1].find("last"), std::string::npos);
    EXPECT_EQ(values, (std::vector<int>{20}));
    core->setTraceListener(nullptr);
}

TEST_F(CallBackHandlerTest, ListenerAndFunctionReplaceEachOther) {
    RecordingListener listener;
    TraceRecorder later;
    registerRecorder();

    core->setTraceListener(&listener);
    listener.recorder.take();
    KIV_TRACE(trace::kInformation, "Test::owner", "to listener");
    EXPECT_EQ(listener.recorder.take().size(), 1u);

    core->setTraceFunction(later.function());
    later.take();
    KIV_TRACE(trace::kInformation, "Test::owner", "to function");
    EXPECT_EQ(later.take().size(), 1u);
    EXPECT_TRUE(listener.recorder.take().empty());
    EXPECT_TRUE(recorder.take().empty()) << "the first function was replaced by the listener";
}

TEST_F(CallBackHandlerTest, LinesWithoutRegistrationAreDroppedAtOnce) {
    traceOnOtherThread(trace::kError, "nobody listens");
    registerRecorder();
    drain();
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(CallBackHandlerTest, QueuedLinesSurviveUnregisteringAndGoToTheNextRegistration) {
    registerRecorder();
    traceOnOtherThread(trace::kInformation, "queued before");
    TraceRecorder next;
    core->setTraceFunction(next.function());
    const std::vector<std::string> texts = next.takeTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find("queued before"), std::string::npos);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(CallBackHandlerTest, TraceFromInsideCallbackIsDeliveredInsideItAfterQueuedLines) {
    std::vector<std::string> order;
    int depth = 0;
    core->setTraceFunction([&](uint8_t, const std::string& text) {
        ++depth;
        order.push_back(std::to_string(depth) + ":" + text.substr(0, text.find(' ')));
        if (text.rfind("Test::outer", 0) == 0) KIV_TRACE(trace::kInformation, "Test::inner", "nested");
        --depth;
    });
    order.clear();
    traceOnOtherThread(trace::kInformation, "waiting");
    KIV_TRACE(trace::kInformation, "Test::outer", "outer");
    EXPECT_EQ(order, (std::vector<std::string>{"1:Test::producer", "1:Test::outer", "2:Test::inner"}));
}

TEST_F(CallBackHandlerTest, NestedTraceRunsTheLinesQueuedBehindTheRunningOneFirst) {
    std::vector<std::string> order;
    int depth = 0;
    core->setTraceFunction([&](uint8_t, const std::string& text) {
        ++depth;
        order.push_back(std::to_string(depth) + ":" + text.substr(0, text.find(' ')));
        if (text.rfind("Test::outer", 0) == 0) KIV_TRACE(trace::kInformation, "Test::inner", "nested");
        --depth;
    });
    order.clear();
    std::thread producer([] {
        KIV_TRACE(trace::kInformation, "Test::outer", "first in the queue");
        KIV_TRACE(trace::kInformation, "Test::younger", "second in the queue");
    });
    producer.join();
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"1:Test::outer", "2:Test::younger", "2:Test::inner"}));
}

TEST_F(CallBackHandlerTest, OwnersProgressValueAlsoDeliversWaitingLines) {
    registerRecorder();
    traceOnOtherThread(trace::kInformation, "from B");
    EXPECT_TRUE(recorder.take().empty());
    int reported = -1;
    CCallBackHandler::instance().progress(40, [&](int8_t value) { reported = value; });
    const std::vector<DeliveredLine> lines = recorder.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("from B"), std::string::npos);
    EXPECT_EQ(lines[0].thread, std::this_thread::get_id());
    EXPECT_EQ(reported, 40);
}

TEST_F(CallBackHandlerTest, ReRegisteringFromInsideTheTraceFunctionIsSafe) {
    TraceRecorder next;
    bool replaced = false;
    core->setTraceFunction([&, keepAlive = std::make_shared<std::string>("state")](uint8_t, const std::string&) {
        if (replaced) return;
        replaced = true;
        core->setTraceFunction(next.function());
        // Still usable although this function object is no longer registered.
        EXPECT_EQ(*keepAlive, "state");
    });
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(next.take().empty());
}

TEST_F(CallBackHandlerTest, ProgressRunsOnOwnerAndIsDroppedWithoutFunction) {
    registerRecorder();
    std::vector<int> values;
    std::vector<std::thread::id> threads;
    ProgressFunction function = [&](int8_t value) {
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
    };
    std::thread producer([&] {
        CCallBackHandler::instance().progress(10, function);
        CCallBackHandler::instance().progress(20, nullptr);
    });
    producer.join();
    EXPECT_TRUE(values.empty());
    CCallBackHandler::instance().progress(30, function);
    EXPECT_EQ(values, (std::vector<int>{10, 30}));
    for (const std::thread::id& thread : threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(CallBackHandlerTest, ProgressDoesNotNeedATraceRegistration) {
    std::vector<int> values;
    std::thread producer([&] { CCallBackHandler::instance().progress(50, [&](int8_t v) { values.push_back(v); }); });
    producer.join();
    drain();
    EXPECT_EQ(values, (std::vector<int>{50}));
}

TEST_F(CallBackHandlerTest, ManyProducersLoseNothingAndKeepEachProducersOrder) {
    registerRecorder();
    constexpr int kProducers = 4;
    constexpr int kLinesEach = 200;
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([p, &finished] {
            for (int i = 0; i < kLinesEach; ++i)
                KIV_TRACE(trace::kInformation, "Test::producer", std::to_string(p) + "/" + std::to_string(i));
            ++finished;
        });
    while (finished.load() < kProducers) drain();
    for (std::thread& producer : producers) producer.join();
    drain();

    std::vector<int> nextOf(kProducers, 0);
    int total = 0;
    for (const DeliveredLine& line : recorder.take()) {
        EXPECT_EQ(line.thread, std::this_thread::get_id());
        const std::string::size_type dash = line.text.find(") - ");
        ASSERT_NE(dash, std::string::npos);
        const std::string message = line.text.substr(dash + 4);
        const int p = std::stoi(message.substr(0, message.find('/')));
        const int i = std::stoi(message.substr(message.find('/') + 1));
        EXPECT_EQ(i, nextOf[p]) << "producer " << p;
        nextOf[p] = i + 1;
        ++total;
    }
    EXPECT_EQ(total, kProducers * kLinesEach);
}

}  // namespace
}  // namespace kivUtilities
