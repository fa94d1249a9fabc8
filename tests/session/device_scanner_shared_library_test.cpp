// The device scanner as a host reaches it: through the shared library and its umbrella
// header only. Nothing here opens a socket.
#include <kivUtilities/kivUtilities.h>

#include <gtest/gtest.h>

#include <memory>

using namespace kivUtilities;

TEST(DeviceScannerSharedLibrary, CreateGivesANewScannerEachTime) {
    std::unique_ptr<IDeviceScanner> first(IDeviceScanner::create());
    ASSERT_NE(nullptr, first);
    ICore* core = ICore::instance();
    ASSERT_NE(nullptr, core);
    std::unique_ptr<IDeviceScanner> second(core->createDeviceScanner());
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first.get(), second.get());
    // An address text that does not parse ends the scan before any socket is made.
    const PairResultKivInfoVector result = first->scan({"no address"}, WaitFunction());
    EXPECT_EQ(ResultCode::ERR_INVALID_STRING, result.first.code());
    EXPECT_TRUE(result.second.empty());
}
