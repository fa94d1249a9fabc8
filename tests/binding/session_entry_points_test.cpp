// The session and scanner entry points under the sanitizers: every result they hand the
// host, the four session pairs that once had no delete included, is freed by its delete
// entry point without a leak (the ASan build checks leaks at exit).
#include <gtest/gtest.h>

#include "entry_points.generated.h"
#include "link/trace_capture.h"
#include "session/kiv.h"

using namespace kivUtilities;
namespace types = kivUtilities::binding::types;

TEST(BindingSessionResults, EveryResultOfAnUnconnectedSessionIsFreedByItsDelete) {
    kivtest::TraceCapture trace;
    CKiv session;
    auto* kiv = static_cast<types::IKiv*>(&session);

    auto* bytes = static_cast<types::PairBytes*>(CSharp_kivUtilities_IKiv_readParameters__SWIG_3(kiv));
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(bytes->first.isError());
    EXPECT_EQ(0u, CSharp_kivUtilities_ByteVector_size(
                      static_cast<types::Bytes*>(CSharp_kivUtilities_PairResultByteVector_second_get(bytes))));
    CSharp_kivUtilities_delete_PairResultByteVector(bytes);

    auto* name = static_cast<types::PairString*>(CSharp_kivUtilities_IKiv_objectName__SWIG_1(kiv, 2));
    ASSERT_NE(name, nullptr);
    CSharp_kivUtilities_PairResultString_second_set(name, "a name long enough to be allocated on the heap");
    EXPECT_EQ(name->second, "a name long enough to be allocated on the heap");
    CSharp_kivUtilities_delete_PairResultString(name);

    auto* counters = static_cast<types::PairCounters*>(CSharp_kivUtilities_IKiv_counterValues__SWIG_1(kiv));
    ASSERT_NE(counters, nullptr);
    types::Counters values{{1, 10}, {7, 70}};
    CSharp_kivUtilities_PairResultCounterMap_second_set(counters, &values);
    auto* map = static_cast<types::Counters*>(CSharp_kivUtilities_PairResultCounterMap_second_get(counters));
    EXPECT_EQ(2u, CSharp_kivUtilities_CounterMap_size(map));
    EXPECT_EQ(1u, CSharp_kivUtilities_CounterMap_ContainsKey(map, 7));
    EXPECT_EQ(70u, CSharp_kivUtilities_CounterMap_getitem(map, 7));
    CSharp_kivUtilities_delete_PairResultCounterMap(counters);

    for (void* ip : {CSharp_kivUtilities_IKiv_ipSettings__SWIG_3(kiv), CSharp_kivUtilities_IKiv_ipSettings__SWIG_1(kiv, 1),
                     CSharp_kivUtilities_IKiv_ipSettings__SWIG_4(kiv, nullptr)}) {
        ASSERT_NE(ip, nullptr);
        EXPECT_TRUE(static_cast<types::PairIpSettings*>(ip)->first.isError());
        CSharp_kivUtilities_delete_PairResultIpSettings(static_cast<types::PairIpSettings*>(ip));
    }

    auto* settings = static_cast<types::IpSettings*>(CSharp_kivUtilities_new_IKiv_IpSettings());
    CSharp_kivUtilities_IKiv_IpSettings_name_set(settings, "a host name long enough for the heap");
    auto* refused = static_cast<types::Result*>(CSharp_kivUtilities_IKiv_setIpSettings__SWIG_3(kiv, settings));
    EXPECT_TRUE(refused->isError());
    CSharp_kivUtilities_delete_Result(refused);
    CSharp_kivUtilities_delete_IKiv_IpSettings(settings);

    auto* mode = static_cast<types::PairU8*>(CSharp_kivUtilities_IKiv_systemMode__SWIG_1(kiv));
    EXPECT_EQ(0xFF, mode->second);
    CSharp_kivUtilities_delete_PairResultUint8(mode);

    auto* info = static_cast<types::KivInfo*>(CSharp_kivUtilities_new_IDeviceScanner_KivInfo());
    CSharp_kivUtilities_IDeviceScanner_KivInfo_serialNumber_set(info, "a serial number text long enough for the heap");
    CSharp_kivUtilities_delete_IDeviceScanner_KivInfo(info);
    CSharp_kivUtilities_delete_PairResultByteVector(nullptr);
    CSharp_kivUtilities_delete_PairResultString(nullptr);
    CSharp_kivUtilities_delete_PairResultCounterMap(nullptr);
    CSharp_kivUtilities_delete_PairResultIpSettings(nullptr);
    CSharp_kivUtilities_delete_IKiv(nullptr);
}
