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
