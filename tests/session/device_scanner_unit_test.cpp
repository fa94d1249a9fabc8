#include "session/device_scanner.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/core_loader.h"

using namespace kivUtilities;

TEST(DeviceScannerProgress, StepPercentStaysWithinZeroToHundred) {
    struct Case {
        int64_t step;
        int64_t total;
        int expected;
    };
    const Case cases[] = {
        {1, 27, 3},   {2, 27, 7},     {3, 27, 11},     {4, 27, 14},    {26, 27, 96},   {27, 27, 100},
        {0, 25, 0},   {130, 256, 50}, {200, 325, 61},  {325, 325, 100}, {400, 325, 100}, {-3, 27, 0},
        {5, 0, 0},    {1, std::numeric_limits<int32_t>::max() + int64_t(25), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << "/" << c.total);
        EXPECT_EQ(c.expected, CDeviceScanner::stepPercent(c.step, c.total));
    }
}

TEST(DeviceScannerSettings, WaitTimeInWholeSecondsSaturates) {
    CDeviceScanner scanner;
    EXPECT_EQ(2000, scanner.waitTimeForScanResultMs());
    struct Case {
        int64_t seconds;
        int64_t milliseconds;
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {5, 5000}, {0, 0}, {kMax, kMax / 1000 * 1000}, {-kMax, -(kMax / 1000 * 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        scanner.setWaitTimeForScanResult(std::chrono::seconds(c.seconds));
        EXPECT_EQ(c.milliseconds, scanner.waitTimeForScanResultMs());
    }
}

TEST(DeviceScannerCreate, NullWhenTheLibraryCannotBeReached) {
    const CoreLoader previous = currentCoreLoader();
    setCoreLoader(CoreLoader{[]() -> void* { return nullptr; }, [](void*, const char*) -> void* { return nullptr; }});
    EXPECT_EQ(nullptr, IDeviceScanner::create());
    setCoreLoader(previous);
}
