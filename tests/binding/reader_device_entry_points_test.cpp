// The history reader through its entry points against the simulated device: a read by
// address, then the shortest CSV form and the full form with the same settings write the
// same file.
#include <gtest/gtest.h>

#include <string>

#include "acquisition_test_util.h"
#include "entry_points.generated.h"
#include "history_test_util.h"
#include "host_callbacks.h"

using namespace kivtest;
namespace types = kivUtilities::binding::types;

namespace {

class ReaderDeviceEntryPointsTest : public HistoryDeviceTest {
protected:
    HostCallbacks host;
    ScratchDirectory scratch;
};

}  // namespace

TEST_F(ReaderDeviceEntryPointsTest, TheShortestCsvFormWritesWhatTheFullFormWritesWithTheDefaults) {
    store.install(device);
    auto* self = static_cast<types::IHistoryReader*>(&reader);
    ASSERT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_read__SWIG_1(self, "127.0.0.1", device.port())));

    const std::string shortest = scratch.file("shortest.csv");
    const std::string full = scratch.file("full.csv");
    EXPECT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_5(self, shortest.c_str())));
    EXPECT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_0(self, full.c_str(), ";", ".", 0,
                                                                                       0, "")));
    const std::string written = readFile(shortest);
    EXPECT_EQ(0u, written.find("\xEF\xBB\xBF"
                               "Counters;\r\n"))
        << "no header line";
    EXPECT_NE(std::string::npos, written.find("1;1706749200000;262144;1.500000;;;;\r\n"))
        << "';' between the columns, '.' as the decimal point, the flags as a number";
    EXPECT_EQ(written, readFile(full));
    EXPECT_TRUE(host.raised.empty());
}

// The address-only form reads through the device's standard port, as the form with 3321
// does: a device listening there gives both the same history.
TEST_F(ReaderDeviceEntryPointsTest, TheAddressOnlyReadGoesToPort3321) {
    SimulatedDevice standardPort(DeviceIdentity(), 3321);
    ASSERT_EQ(3321, standardPort.port());
    example.answer(standardPort);
    store.install(standardPort);
    auto* self = static_cast<types::IHistoryReader*>(&reader);

    ASSERT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_read__SWIG_2(self, "127.0.0.1")));
    const std::string byAddress = scratch.file("address.csv");
    ASSERT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_5(self, byAddress.c_str())));
    ASSERT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_read__SWIG_1(self, "127.0.0.1", 3321)));
    const std::string byPort = scratch.file("port.csv");
    ASSERT_EQ(0u, takeResult(CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_5(self, byPort.c_str())));

    EXPECT_NE(std::string::npos, readFile(byAddress).find("1;1706749200000;262144;1.500000;;;;\r\n"));
    EXPECT_EQ(readFile(byAddress), readFile(byPort));
    EXPECT_TRUE(host.raised.empty());
}
