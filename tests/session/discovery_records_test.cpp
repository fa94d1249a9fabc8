#include "session/discovery_records.h"

#include <gtest/gtest.h>

#include "support/discovery_responder.h"
#include "session/kiv_info_text.h"

using namespace kivUtilities;
using kivtest::Bytes;
using kivtest::DiscoveryRecord;

namespace {

discovery::Record recordOf(const DiscoveryRecord& fields) {
    const Bytes bytes = fields.encode();
    discovery::Record record;
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

ByteArray concat(std::initializer_list<Bytes> parts) {
    ByteArray out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

TEST(DiscoveryRequest, IsMagicReplyPortAndZeroLittleEndian) {
    EXPECT_EQ(ByteArray({0xCF, 0xEF, 0x20, 0x10, 0x39, 0x30, 0x00, 0x00}), discovery::encodeRequest(12345));
}

TEST(DiscoveryRecordDecode, EveryFieldFromItsBytes) {
    EXPECT_EQ("mac=00:02:01:AB:CD:EF host=kiv-sim port=4711 dhcp=1 ip=127.0.0.2 gw=10.1.2.254 mask=255.255.252.0 "
              "temp=0 wrongSubnet=0 serial=1 1 11259375 production=QZ board=7 fw=20401 '2.4.1' "
              "program=4 'Tesmar' device=3 'KIVC'",
              kivtest::kivInfoText(discovery::decodeRecord(recordOf(DiscoveryRecord()))));
}

TEST(DiscoveryRecordDecode, FieldVariants) {
    struct Case {
        const char* what;
        void (*change)(DiscoveryRecord&);
        void (*check)(const IDeviceScanner::KivInfo&);
    };
    const Case cases[] = {
        {"program type not valid", [](DiscoveryRecord& r) { r.flags = 0x0002; },
         [](const IDeviceScanner::KivInfo& i) {
             EXPECT_EQ(0xFF, i.firmwareType);
             EXPECT_EQ("Unknown program", i.firmwareTypeAsString);
         }},
        {"flag bits one by one", [](DiscoveryRecord& r) { r.flags = 0x0005; },
         [](const IDeviceScanner::KivInfo& i) {
             EXPECT_TRUE(i.wrongSubnet);
             EXPECT_FALSE(i.dhcp);
             EXPECT_TRUE(i.ipIsTemporary);
         }},
        {"one-letter production code", [](DiscoveryRecord& r) { r.productionCode = {'A', 0}; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("A", i.productionCode); }},
        {"production code 0xFF", [](DiscoveryRecord& r) { r.productionCode = {0xFF, 'B'}; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("", i.productionCode); }},
        {"production code 0", [](DiscoveryRecord& r) { r.productionCode = {0, 'B'}; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("", i.productionCode); }},
        {"serial with a top byte", [](DiscoveryRecord& r) { r.serialNumber = 0xFF000042; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("1 1 00000066", i.serialNumber); }},
        {"host name filling all 16 bytes", [](DiscoveryRecord& r) { r.hostname = "abcdefghijklmnop"; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("abcdefghijklmnop", i.hostname); }},
        {"empty host name", [](DiscoveryRecord& r) { r.hostname = ""; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("", i.hostname); }},
        {"address octets", [](DiscoveryRecord& r) { r.ip = {192, 168, 0, 1}; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("192.168.0.1", i.ipAddress); }},
        {"unknown device type", [](DiscoveryRecord& r) { r.deviceType = 10; },
         [](const IDeviceScanner::KivInfo& i) { EXPECT_EQ("unknown", i.deviceTypeAsString); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscoveryRecord fields;
        c.change(fields);
        c.check(discovery::decodeRecord(recordOf(fields)));
    }
}

TEST(DiscoveryRecordDecode, DefaultKivInfoHasNoProgramType) {
    const IDeviceScanner::KivInfo info;
    EXPECT_EQ(0xFF, info.firmwareType);
    EXPECT_EQ(0, info.port);
    EXPECT_TRUE(info.macAddress.empty());
}

TEST(DiscoveryDatagramSplit, EachDatagramOnItsOwn) {
    const Bytes a = DiscoveryRecord().encode();
    DiscoveryRecord other;
    other.hostname = "second";
    const Bytes b = other.encode();
    const Bytes garbage(20, 0x11);
    const Bytes wrongMagic(56, 0x22);
    struct Case {
        const char* what;
        ByteArray datagram;
        size_t records;
        bool known;
    };
    const Case cases[] = {
        {"one record", concat({a}), 1, true},
        {"a record and 10 loose bytes", concat({a, Bytes(10, 0)}), 1, true},
        {"two records in one datagram", concat({a, b}), 2, true},
        {"20 bytes without the magic", concat({garbage}), 0, false},
        {"56 bytes without the magic", concat({wrongMagic}), 0, false},
        {"a record, then a block without the magic", concat({a, wrongMagic, b}), 1, false},
        {"a record cut short", concat({Bytes(a.begin(), a.end() - 1)}), 0, false},
        {"empty", ByteArray(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<discovery::Record> records;
        EXPECT_EQ(c.known, discovery::splitDatagram(c.datagram, records));
        ASSERT_EQ(c.records, records.size());
        if (c.records == 2) {
            EXPECT_EQ("second", discovery::decodeRecord(records[1]).hostname);
        }
    }
}

TEST(DiscoveryDatagramSplit, HoldsRecordOfWantsTheMagicAndTheMac) {
    const discovery::MacAddress mac = {0x00, 0x02, 0x01, 0xAB, 0xCD, 0xEF};
    DiscoveryRecord otherMac;
    otherMac.mac = {0x00, 0x02, 0x01, 0xAB, 0xCD, 0xEE};
    DiscoveryRecord wrongMagic;
    wrongMagic.magic = 0x1021EFCE;
    const Bytes good = DiscoveryRecord().encode();
    struct Case {
        const char* what;
        ByteArray datagram;
        bool holds;
    };
    const Case cases[] = {
        {"the record", concat({good}), true},
        {"another device's record", concat({otherMac.encode()}), false},
        {"another magic", concat({wrongMagic.encode()}), false},
        {"the record cut short", concat({Bytes(good.begin(), good.begin() + 55)}), false},
        {"the record second in the datagram", concat({otherMac.encode(), good}), true},
        {"the record behind garbage", concat({Bytes(56, 0), good}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.holds, discovery::holdsRecordOf(c.datagram, mac));
    }
}
