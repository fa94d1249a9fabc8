// An unconnected host waiter inside a session's synchronous wait: the director throws,
// and the wait survives it, waits for the command to end and returns its code.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "binding/directors.h"
#include "link/trace_capture.h"
#include "platform/thread.h"
#include "session/commands/abstract_kiv_cmd.h"
#include "session/kiv.h"

using namespace kivUtilities;

namespace {

class SlowCmd : public CAbstractKivCmd {
public:
    explicit SlowCmd(std::atomic<bool>& finished) : CAbstractKivCmd(nullptr), finished_(finished) {}
    std::string name() const override { return "SlowCmd"; }
    bool requiresConnection() const override { return false; }
    uint32_t execute() override {
        platform::sleepFor(50);
        finished_.store(true);
        return 0x12345;
    }

private:
    std::atomic<bool>& finished_;
};

}  // namespace

TEST(BindingWait, UnconnectedWaiterDirectorDoesNotEndTheWait) {
    kivtest::TraceCapture trace;
    CKiv session;
    SwigDirector_IWaiter waiter;  // no host callback connected
    std::atomic<bool> finished{false};
    std::shared_ptr<CAbstractKivCmd> command = std::make_shared<SlowCmd>(finished);
    EXPECT_EQ(0x12345u, session.runCommandSynchronous(command, [&waiter] { waiter.wait(); }));
    EXPECT_TRUE(finished.load()) << "the wait returned only after the command";
    EXPECT_EQ(1u, trace.count(0, "the wait function threw; waiting without it: Attempt to invoke pure virtual "
                                 "method kivUtilities::IWaiter::wait"));
}
