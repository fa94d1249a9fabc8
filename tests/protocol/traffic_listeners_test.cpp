#include "protocol/traffic_listeners.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "captured_trace.h"

namespace kivUtilities {
namespace {

using testing::CapturedTrace;

class RecordingListener : public ITrafficListener {
public:
    RecordingListener(std::vector<std::string>& calls, std::string name) : calls(calls), name(std::move(name)) {}
    void onRx(const CKivMessageInstance& message) override {
        calls.push_back(name + ":" + std::to_string(message.id));
        if (action) action();
    }
    std::vector<std::string>& calls;
    std::string name;
    std::function<void()> action;
};

const CKivMessageInstance kMessage(203, 1, ByteArray{1, 2, 3});

TEST(TrafficListeners, EveryListenerSeesEveryMessageInOrder) {
    std::vector<std::string> calls;
    RecordingListener a(calls, "a"), b(calls, "b");
    CTrafficListeners list;
    list.onRx(kMessage);  // empty list: nothing happens
    list.addListener(&a);
    list.addListener(&b);
    list.addListener(&a);
    list.onRx(kMessage);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:203", "b:203", "a:203"}));
    calls.clear();
    list.removeListener(&a);  // only the first of the two entries
    list.onRx(kMessage);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:203", "a:203"}));
    calls.clear();
    RecordingListener absent(calls, "x");
    list.removeListener(&absent);
    list.onRx(kMessage);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:203", "a:203"}));
}

TEST(TrafficListeners, ThrowingListenerIsTracedAndTheOthersStillRun) {
    std::vector<std::string> calls;
    RecordingListener first(calls, "first"), thrower(calls, "thrower"), last(calls, "last");
    thrower.action = [] { throw std::runtime_error("listener failure"); };
    CTrafficListeners list;
    list.addListener(&first);
    list.addListener(&thrower);
    list.addListener(&last);
    CapturedTrace trace;
    list.onRx(kMessage);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:203", "thrower:203", "last:203"}));
    const auto lines = trace.matching(trace::kError, "Caught exception while trafficListener->onRx()");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.rfind("CTrafficListeners::onRx (line ", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[0].text.back(), ' ') << "body first, empty second text";

    // The list stays usable after the exception.
    calls.clear();
    thrower.action = [] { throw 42; };
    list.onRx(kMessage);
    EXPECT_EQ(calls.size(), 3u);
}

TEST(TrafficListeners, ListenerMayAddAndRemoveListenersWhileCalled) {
    std::vector<std::string> calls;
    RecordingListener remover(calls, "remover"), victim(calls, "victim"), added(calls, "added");
    CTrafficListeners list;
    remover.action = [&] {
        list.removeListener(&victim);
        list.removeListener(&remover);
        list.addListener(&added);
    };
    list.addListener(&remover);
    list.addListener(&victim);
    list.onRx(kMessage);
    // The removed listener is not called after its removal; the added one only from the next message.
    EXPECT_EQ(calls, (std::vector<std::string>{"remover:203"}));
    calls.clear();
    list.onRx(kMessage);
    EXPECT_EQ(calls, (std::vector<std::string>{"added:203"}));
}

TEST(TrafficListeners, ProcessWideListIsOneObject) {
    EXPECT_EQ(&CTrafficListeners::processWide(), &CTrafficListeners::processWide());
    std::vector<std::string> calls;
    RecordingListener a(calls, "a");
    CTrafficListeners::processWide().addListener(&a);
    CTrafficListeners::processWide().onRx(kMessage);
    CTrafficListeners::processWide().removeListener(&a);
    CTrafficListeners::processWide().onRx(kMessage);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:203"}));
}

}  // namespace
}  // namespace kivUtilities
