/*
 * Sends messages through a CKivMessageDispatcher and checks which listeners get them, in what
 * order and with what content. The first group registers RecordingListener objects that append to
 * one shared list, so a single comparison proves both the selection and the order across
 * listeners. It also covers listeners that change the list, dispatch again or throw while they are
 * being called, and a removal that competes with a dispatching thread. The second group uses the
 * typed Listener template, which turns a payload into a record before it calls a function.
 * Listeners are registered by pointer and stay owned by the test.
 */
#include "protocol/message_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "captured_trace.h"
#include "protocol/message_catalogue.h"

namespace kivUtilities {
namespace {

using testing::CapturedTrace;

// Notes every message it is offered and handles those of its id.
class RecordingListener : public CKivMessageDispatcher::AbstractListener {
public:
    // The list is held by reference and shared between listeners, so it must be declared before
    // them and outlive them.
    RecordingListener(std::vector<std::string>& calls, std::string name, uint16_t id)
        : calls(calls), name(std::move(name)), id(id) {}
    bool accepts(const CKivMessageInstance& message) override { return message.id == id; }
    void handle(const CKivMessageInstance& message) override {
        calls.push_back(name + ":" + std::to_string(message.id) + "." + std::to_string(message.index));
        // The call is noted before the action runs, so a listener whose action throws still
        // appears in the list.
        if (action) action();
    }
    std::vector<std::string>& calls;
    std::string name;
    uint16_t id;
    std::function<void()> action;
};

CKivMessageInstance message(uint16_t id, uint16_t index = 0, ByteArray payload = {}) {
    return CKivMessageInstance(id, index, std::move(payload));
}

// There is nothing to compare here: the test passes if dispatch() returns normally with no
// listeners registered.
TEST(MessageDispatcher, EmptyListDoesNothing) {
    CKivMessageDispatcher dispatcher;
    dispatcher.dispatch(message(203));
}

TEST(MessageDispatcher, ListenersRunInOrderAndDuplicatesTwice) {
    std::vector<std::string> calls;
    RecordingListener first(calls, "first", 203), second(calls, "second", 203), other(calls, "other", 207);
    CKivMessageDispatcher dispatcher;
    dispatcher.addListener(&first);
    dispatcher.addListener(&other);
    dispatcher.addListener(&second);
    // The list is now first, other, second, first. The second entry of the same pointer is kept,
    // which is why one message reaches it twice.
    dispatcher.addListener(&first);
    dispatcher.dispatch(message(203, 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"first:203.1", "second:203.1", "first:203.1"}));

    calls.clear();
    dispatcher.dispatch(message(115));  // no listener accepts it: dropped silently
    EXPECT_TRUE(calls.empty());

    dispatcher.removeListener(&first);  // the first of its two entries only
    dispatcher.dispatch(message(203, 2));
    dispatcher.dispatch(message(207, 3));
    // The earlier entry of first is gone, leaving other, second, first. That puts second ahead of
    // first for id 203, the reverse of the order before.
    EXPECT_EQ(calls, (std::vector<std::string>{"second:203.2", "first:203.2", "other:207.3"}));

    calls.clear();
    RecordingListener absent(calls, "absent", 203);
    // Removing a listener that was not added, or a null pointer, must leave the list as it was.
    dispatcher.removeListener(&absent);
    dispatcher.removeListener(nullptr);
    dispatcher.dispatch(message(203, 4));
    EXPECT_EQ(calls, (std::vector<std::string>{"second:203.4", "first:203.4"}));

    calls.clear();
    dispatcher.removeListener(&first);
    dispatcher.removeListener(&second);
    // Only other is still registered, and it accepts 207, so this message reaches nobody.
    dispatcher.dispatch(message(203, 5));
    EXPECT_TRUE(calls.empty());
}

TEST(MessageDispatcher, ListenerMayRemoveAndAddListenersWhileCalled) {
    std::vector<std::string> calls;
    CKivMessageDispatcher dispatcher;
    RecordingListener a(calls, "a", 203), b(calls, "b", 203), c(calls, "c", 203), late(calls, "late", 203);
    // These calls come from inside dispatch() on the same thread. Removal must therefore return
    // here instead of waiting for the running walk to end, or the test would hang.
    a.action = [&] {
        dispatcher.removeListener(&b);    // later in this walk: not called any more
        dispatcher.removeListener(&a);    // itself
        dispatcher.addListener(&late);    // first called for the next message
    };
    dispatcher.addListener(&a);
    dispatcher.addListener(&b);
    dispatcher.addListener(&c);
    dispatcher.dispatch(message(203));
    // The walk goes on past the removed entries: b is skipped, c still gets the message, and late
    // has to wait although it was added before the walk ended.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:203.0", "c:203.0"}));
    calls.clear();
    dispatcher.dispatch(message(203));
    EXPECT_EQ(calls, (std::vector<std::string>{"c:203.0", "late:203.0"}));

    // Removing everything, the running listener included, from inside a listener.
    calls.clear();
    // At this point the list is c, late. While c is being called it empties the list, so late must
    // not be reached in the same walk.
    c.action = [&] {
        dispatcher.removeListener(&c);
        dispatcher.removeListener(&late);
    };
    dispatcher.dispatch(message(203));
    EXPECT_EQ(calls, (std::vector<std::string>{"c:203.0"}));
    calls.clear();
    dispatcher.dispatch(message(203));
    EXPECT_TRUE(calls.empty());
}

TEST(MessageDispatcher, NestedDispatchFromInsideAListener) {
    std::vector<std::string> calls;
    CKivMessageDispatcher dispatcher;
    RecordingListener outer(calls, "outer", 1024), inner(calls, "inner", 203);
    // The outer walk is still running when the inner one starts, and its current entry has just
    // been removed. Both walks must cope with the changed list.
    outer.action = [&] {
        dispatcher.removeListener(&outer);
        dispatcher.dispatch(message(203, 9));
    };
    dispatcher.addListener(&outer);
    dispatcher.addListener(&inner);
    dispatcher.dispatch(message(1024));
    dispatcher.dispatch(message(1024));
    // The nested message is delivered before the first dispatch() returns. The second 1024 adds
    // nothing, because outer has removed itself and inner accepts only 203.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer:1024.0", "inner:203.9"}));
}

TEST(MessageDispatcher, ThrowingListenerDoesNotStopTheOthers) {
    std::vector<std::string> calls;
    CKivMessageDispatcher dispatcher;
    RecordingListener thrower(calls, "thrower", 203), after(calls, "after", 203);
    thrower.action = [] { throw std::runtime_error("host failure"); };
    dispatcher.addListener(&thrower);
    dispatcher.addListener(&after);
    // The capture has to exist before dispatch() so that it sees the error line written when the
    // exception is caught.
    CapturedTrace trace;
    dispatcher.dispatch(message(203));
    EXPECT_EQ(calls, (std::vector<std::string>{"thrower:203.0", "after:203.0"}));
    // One throwing call gives exactly one error line, and the exception does not leave dispatch(),
    // otherwise the test would fail at the call above.
    EXPECT_EQ(trace.matching(trace::kError, "Caught exception while listener->handle()").size(), 1u);
    // A removal after the exception still works: the walk ended cleanly.
    dispatcher.removeListener(&thrower);
    calls.clear();
    dispatcher.dispatch(message(203));
    EXPECT_EQ(calls, (std::vector<std::string>{"after:203.0"}));
}

// One thread dispatches without pause while the test thread removes the listener. Once
// removeListener() has returned, no call may be running or start, since an owner may destroy the
// listener right after it.
TEST(MessageDispatcher, RemovedListenerIsNeverCalledAfterRemoveReturns) {
    CKivMessageDispatcher dispatcher;
    std::atomic<bool> removed{false};
    std::atomic<int> callsAfterRemoval{0};
    std::atomic<int> calls{0};
    struct Counting : CKivMessageDispatcher::AbstractListener {
        std::atomic<bool>* removed;
        std::atomic<int>* late;
        std::atomic<int>* calls;
        bool accepts(const CKivMessageInstance&) override { return true; }
        void handle(const CKivMessageInstance&) override {
            // The flag is raised only after removeListener() has returned, so a handler that sees
            // it set was called too late.
            if (removed->load()) ++*late;
            ++*calls;
        }
    } listener;
    // The pointers have no initial value and are read on the receiver thread, so they are set
    // before the listener is added and the thread started.
    listener.removed = &removed;
    listener.late = &callsAfterRemoval;
    listener.calls = &calls;
    dispatcher.addListener(&listener);
    std::atomic<bool> stop{false};
    // The thread uses locals of this test by reference, so it must be joined before they go out of
    // scope.
    std::thread receiver([&] {
        while (!stop.load()) dispatcher.dispatch(message(203));
    });
    while (calls.load() < 100) std::this_thread::yield();
    // At least 100 calls have been counted by now, so the removal meets a receiver that is really
    // dispatching and not one that has yet to start.
    dispatcher.removeListener(&listener);
    removed.store(true);
    const int atRemoval = calls.load();
    // The receiver keeps dispatching during this pause, which gives a late call time to show up.
    // The total must still equal the value read just after the removal.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
    receiver.join();
    EXPECT_EQ(callsAfterRemoval.load(), 0);
    EXPECT_EQ(calls.load(), atRemoval);
}

// The sizes tried are one byte short, exact, one byte too many and empty. Only the exact size
// reaches the function; the others are dropped with one warning each.
TEST(MessageDispatcherListener, AssembledSpectrumNeedsExactly4108Bytes) {
    struct Case {
        size_t size;
        bool delivered;
    };
    for (const Case& c : {Case{4107, false}, Case{4108, true}, Case{4109, false}, Case{0, false}}) {
        int delivered = 0;
        int16_t index = 0;
        uint16_t valueCount = 0;
        CKivMessageDispatcher::Listener<AssembledSpectrum> listener(
            1024, [&](int16_t i, const nKIV::AssembledSpectrumPayload& record) {
                ++delivered;
                index = i;
                valueCount = record.valueCount;
            });
        ByteArray payload(c.size, 0);
        // The count lies at offset 2, low byte first, so 0xE8 0x03 reads as 0x03E8 = 1000. The
        // empty payload has no bytes to write to, hence the guard.
        if (c.size >= 4) {
            payload[2] = 0xE8;  // 1000 values
            payload[3] = 0x03;
        }
        CapturedTrace trace;
        CKivMessageDispatcher dispatcher;
        dispatcher.addListener(&listener);
        dispatcher.dispatch(message(1024, 3, payload));
        EXPECT_EQ(delivered, c.delivered ? 1 : 0) << c.size;
        const auto lines = trace.matching(trace::kWarning, "Unexpected payload size (msgID = 1024; payload size = ");
        if (c.delivered) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(index, 3);
            EXPECT_EQ(valueCount, 1000);
        } else {
            // The assertion stops the test here if the line is missing, because lines[0] is read
            // next.
            ASSERT_EQ(lines.size(), 1u) << c.size;
            EXPECT_NE(lines[0].text.find("; payload size = " + std::to_string(c.size) + "; expected size: 4108)"),
                      std::string::npos)
                << lines[0].text;
            // Searching backwards from position 0 can only match at the very start, so this checks
            // that the text begins with the method name.
            EXPECT_EQ(lines[0].text.rfind("CKivMessageDispatcher::Listener::handle (line ", 0), 0u) << lines[0].text;
        }
    }
}

TEST(MessageDispatcherListener, StreamRecordsGetAZeroFilledCopyOfAnySize) {
    for (size_t samples : {size_t{0}, size_t{1}, size_t{700}}) {
        // The fill value is not zero, so bytes beyond the payload can be told from copied ones.
        // For 700 samples the payload is 8 + 1400 = 1408 bytes, with the count stored as 0xBC
        // 0x02.
        ByteArray payload(8 + 2 * samples, 0xAB);
        payload[4] = static_cast<uint8_t>(samples);
        payload[5] = static_cast<uint8_t>(samples >> 8);
        int delivered = 0;
        CKivMessageDispatcher::Listener<nKIV::Standard::MSG_MEASURE_STREAM> listener(
            203, [&](int16_t index, const nKIV::MeasureStreamPayload& record) {
                ++delivered;
                EXPECT_EQ(index, -1);
                EXPECT_EQ(record.sampleCount, samples);
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
                // The record is larger than the payload, and everything after the copied bytes
                // must be zero, not left over from memory.
                for (size_t i = payload.size(); i < sizeof(record); ++i) {
                    ASSERT_EQ(bytes[i], 0) << "byte " << i << " of a " << samples << "-sample stream";
                }
                // With no samples the index samples - 1 would wrap around, so the last sample is
                // checked only when there is one.
                if (samples > 0) {
                    EXPECT_EQ(record.samples[samples - 1], static_cast<int16_t>(0xABAB));
                }
            });
        CKivMessageDispatcher dispatcher;
        dispatcher.addListener(&listener);
        // Index 0xFFFF reaches the function as a signed value, which is why it expects -1.
        dispatcher.dispatch(message(203, 0xFFFF, payload));
        dispatcher.dispatch(message(207, 0, payload));  // another id: not accepted
        EXPECT_EQ(delivered, 1) << samples;
    }
}

TEST(MessageDispatcherListener, TesmarRecordTakesAShortPayloadWithoutOverread) {
    std::vector<nKIV::TesmarRawPayload> records;
    std::vector<int16_t> indices;
    CKivMessageDispatcher::Listener<nKIV::Tesmar::MSG_TESMAR_RAW> listener(
        207, [&](int16_t index, const nKIV::TesmarRawPayload& record) {
            indices.push_back(index);
            // The record is copied out of the call so that it can be examined after dispatch() has
            // returned.
            records.push_back(record);
        });
    CKivMessageDispatcher dispatcher;
    dispatcher.addListener(&listener);
    // Ten bytes: the count 2 at offset 4 and the data 0x11 0x22 from offset 8. The rest of the
    // record must read as zero, as bytes[2] shows.
    dispatcher.dispatch(message(207, 5, ByteArray{0, 0, 0, 0, 2, 0, 0, 0, 0x11, 0x22}));
    dispatcher.dispatch(message(207, 6, ByteArray{}));  // empty: a zero record, nothing read
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(indices, (std::vector<int16_t>{5, 6}));
    EXPECT_EQ(records[0].byteCount, 2);
    EXPECT_EQ(records[0].bytes[0], 0x11);
    EXPECT_EQ(records[0].bytes[1], 0x22);
    EXPECT_EQ(records[0].bytes[2], 0);
    EXPECT_EQ(records[1].byteCount, 0);
    EXPECT_EQ(records[1].bytes[0], 0);
}

}  // namespace
}  // namespace kivUtilities
