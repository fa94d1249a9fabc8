#include "link/link_timings.h"

#include <gtest/gtest.h>

using namespace kivUtilities;

// The constants that the sockets and the initialisation use unless a test shortens them;
// the ones that take more than a few seconds to observe are pinned here only.
TEST(LinkTimingsTest, DefaultsAreTheDevicesOwn) {
    const LinkTimings t;
    EXPECT_EQ(3000, t.connectTimeoutMs);
    EXPECT_EQ(1000, t.reconnectPauseMs);
    EXPECT_EQ(1000, t.closePauseMs);
    EXPECT_EQ(100, t.pollSliceMs);
    EXPECT_EQ(5000, t.closeWaitMs);
    EXPECT_EQ(1000, t.initAttemptTimeoutMs);
    EXPECT_EQ(15, t.fieldbusStateTries);
}
