/*
 * Checks the functions that turn codes, ids and headers into text for people, and acknowledgement
 * codes into result values. Most tests walk a table of inputs and expected outputs and print the
 * input on a failure, so a broken row can be found at once. The name lookup is also run over the
 * whole 16-bit range. The last tests cover raw messages, where the text depends on the payload,
 * and small helpers for serial numbers and addresses. The functions are called with plain values,
 * so no test needs set-up.
 */
#include "protocol/message_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kivUtilities/result.h"
#include "protocol/ack_codes.h"
#include "protocol/frames.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;
namespace RC = kivUtilities::ResultCode;

// The codes 0 to -13 have their own name and result. The rows -14, 1 and 32767 lie just outside or
// far from that range and must all fall back to UnknownCode and ERR_INVALID_ARGUMENT. That differs
// from -9, which is a known code called UnknownError.
TEST(AckCodes, TableOfNamesAndResults) {
    struct Case {
        int32_t code;
        const char* name;
        uint32_t result;
    };
    const Case cases[] = {
        {0, "OK", 0},
        {-1, "WrongUserRights", RC::ERR_ACCESS_RIGHTS},
        {-2, "WrongSystemMode", RC::ERR_WRONG_SYS_MODE},
        {-3, "UnknownMessage", RC::ERR_UNKNOW_MESSAGE},
        {-4, "InvalidParameter", RC::ERR_INVALID_PARAMETER},
        {-5, "DoesNotExist", RC::ERR_DOES_NOT_EXIST},
        {-6, "CorruptMessage", RC::ERR_CORRUPT_MESSAGE},
        {-7, "WriteFailed", RC::ERR_WRITE_DATA},
        {-8, "RessourceAlreadyInUse", RC::ERR_RES_ALREADY_IN_USE},
        {-9, "UnknownError", RC::ERR_UNKNOWN_ERROR},
        {-10, "WrongPassword", RC::ERR_WRONG_PASSWORD},
        {-11, "OutOfOrder", RC::ERR_OUT_OF_ORDER},
        {-12, "Busy", RC::ERR_BUSY},
        {-13, "LimitedAccess", RC::ERR_LIMITED_ACCESS},
        {-14, "UnknownCode", RC::ERR_INVALID_ARGUMENT},
        {1, "UnknownCode", RC::ERR_INVALID_ARGUMENT},
        {32767, "UnknownCode", RC::ERR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(nKIV::ackCodeName(c.code), c.name) << c.code;
        EXPECT_EQ(nKIV::ackCodeToResult(c.code), c.result) << c.code;
    }
    // The table compares with named constants, so it would not notice a constant that changed.
    // These two lines fix the numbers themselves, one for access rights and one for busy.
    EXPECT_EQ(nKIV::ackCodeToResult(-1), 0x8300000Cu);
    EXPECT_EQ(nKIV::ackCodeToResult(-12), 0x8000000Au);
}

// Ids 20 and 68 share one name, so a name cannot be turned back into a single id. An id without a
// name, negative ones included, is shown as its decimal number, for example 51 or -1.
TEST(MessageNames, NamedAndNumberedIds) {
    struct Case {
        int16_t id;
        const char* name;
    };
    const Case cases[] = {
        {0, "MSG_ACK"},          {1, "INVALID_MSG"},       {3, "MSG_GET_VERSION"},
        {20, "MSG_SET_CALIB"},   {68, "MSG_SET_CALIB"},    {21, "MSG_GET_CALIB_COMPAT"},
        {51, "51"},              {53, "MSG_SET_MEASURE_OUTPUT"}, {54, "54"},
        {72, "MSG_SET_FIRMWARE"}, {75, "75"},              {79, "79"},
        {84, "84"},              {117, "MSG_OBJECT_UPDATE"}, {118, "118"},
        {206, "MSG_STREAM"},     {207, "207"},             {1024, "1024"},
        {-1, "-1"},              {-32768, "-32768"},
    };
    for (const Case& c : cases) EXPECT_EQ(nKIV::messageName(c.id), c.name) << c.id;
}

// Every id the device names, and every other id from -32768 to 32767 as its number.
TEST(MessageNames, EveryIdOfTheNameList) {
    struct Case {
        int16_t id;
        const char* name;
    };
    const Case named[] = {
        {0, "MSG_ACK"}, {1, "INVALID_MSG"}, {2, "MSG_SET_VERSION"}, {3, "MSG_GET_VERSION"},
        {4, "MSG_SET_INFO_ORIGINATOR"}, {5, "MSG_GET_INFO_ORIGINATOR"}, {6, "MSG_SET_INFO_LOCATION"},
        {7, "MSG_GET_INFO_LOCATION"}, {8, "MSG_SET_SENSORNAME"}, {9, "MSG_GET_SENSORNAME"},
        {10, "MSG_SET_SENSOR"}, {11, "MSG_GET_SENSOR"}, {12, "MSG_SET_COMMUNICATION"},
        {13, "MSG_GET_COMMUNICATION"}, {14, "MSG_SET_AUX"}, {15, "MSG_GET_AUX"},
        {16, "MSG_SET_SIGNALLING"}, {17, "MSG_GET_SIGNALLING"}, {18, "MSG_SET_SYSTEM"},
        {19, "MSG_GET_SYSTEM"}, {20, "MSG_SET_CALIB"}, {21, "MSG_GET_CALIB_COMPAT"}, {22, "MSG_SET_EVENT"},
        {23, "MSG_GET_EVENT"}, {24, "MSG_SET_EMPHASIS"}, {25, "MSG_GET_EMPHASIS"}, {26, "MSG_SET_COEFF"},
        {27, "MSG_GET_COEFF"}, {28, "MSG_SET_OBJECT"}, {29, "MSG_GET_OBJECT"}, {30, "MSG_SET_SUBOBJECT"},
        {31, "MSG_GET_SUBOBJECT"}, {32, "MSG_SET_RPM"}, {33, "MSG_GET_RPM"}, {34, "MSG_SET_MODE"},
        {35, "MSG_GET_MODE"}, {36, "MSG_SET_TEACH"}, {37, "MSG_GET_TEACH"}, {38, "MSG_SET_RPM_VALUE"},
        {39, "MSG_GET_RPM_VALUE"}, {40, "MSG_SET_VARIANT"}, {41, "MSG_GET_VARIANT"},
        {42, "MSG_SET_HISTORY"}, {43, "MSG_GET_HISTORY"}, {44, "MSG_SET_MONITORING"},
        {45, "MSG_GET_MONITORING"}, {46, "MSG_DO_TEACH"}, {47, "MSG_LOGIN"}, {48, "MSG_CHANGE_PASSWORD"},
        {49, "MSG_RESET"}, {50, "MSG_DO_MEASURE"}, {52, "MSG_SET_MEASURE_FIR"},
        {53, "MSG_SET_MEASURE_OUTPUT"}, {55, "MSG_REQUEST_MONITORING"}, {56, "MSG_SET_CLIENT"},
        {57, "MSG_GET_CLIENT"}, {58, "MSG_CONTROL"}, {59, "MSG_SET_ACCESS_RIGHTS"},
        {60, "MSG_GET_ACCESS_RIGHTS"}, {61, "MSG_SET_UNIT"}, {62, "MSG_GET_UNIT"},
        {63, "MSG_SELECT_PROTOCOL"}, {64, "MSG_SWITCH_EVENT"}, {65, "MSG_SET_COUNTER"},
        {66, "MSG_GET_COUNTER"}, {67, "MSG_RESET_COUNTER"}, {68, "MSG_SET_CALIB"}, {69, "MSG_GET_CALIB"},
        {70, "MSG_SET_SENSOROFFSET"}, {71, "MSG_GET_SENSOROFFSET"}, {72, "MSG_SET_FIRMWARE"},
        {73, "MSG_SET_FIELDBUS"}, {74, "MSG_GET_FIELDBUS"}, {78, "MSG_SET_PACKET_VERSION"},
        {101, "MSG_SIGNALLING"}, {102, "MSG_OBJECT_LEVEL"}, {103, "MSG_OBJECT_RESULT"},
        {104, "MSG_SUBOBJECT_RESULT"}, {105, "MSG_TEACH"}, {106, "MSG_RPM"}, {107, "MSG_SYSTEM_MODE"},
        {108, "MSG_NOTE"}, {109, "MSG_SET"}, {110, "MSG_EVENT"}, {111, "MSG_AUX"}, {112, "MSG_HISTORY"},
        {113, "MSG_CLIENT"}, {114, "MSG_AUX_RAW"}, {115, "MSG_COUNTER"}, {116, "MSG_SENSOR_DC"},
        {117, "MSG_OBJECT_UPDATE"}, {201, "MSG_SPECTRUM"}, {202, "MSG_MEASURE_TIME"},
        {203, "MSG_MEASURE_STREAM"}, {206, "MSG_STREAM"},
    };
    // A map keeps one entry per id, so an id listed twice would make it smaller than the table.
    // The size check below catches that, as well as a row that gets lost.
    std::map<int16_t, std::string> byId;
    for (const Case& c : named) byId[c.id] = c.name;
    ASSERT_EQ(byId.size(), 95u);
    // The counter is wider than the ids: an int16_t could not go past 32767, so the loop would
    // have no valid end.
    for (int32_t id = -32768; id <= 32767; ++id) {
        const auto found = byId.find(static_cast<int16_t>(id));
        const std::string expected = found == byId.end() ? std::to_string(id) : found->second;
        // An assertion is used so that the test stops at the first wrong id and does not report
        // thousands of them.
        ASSERT_EQ(nKIV::messageName(static_cast<int16_t>(id)), expected) << id;
    }
}

TEST(MessageNames, DescriptionsOfHeaders) {
    EXPECT_EQ(nKIV::messageDescription({28, 3}), "MSG_SET_OBJECT.3");
    // The index is unsigned in the header but printed as a signed 16-bit number: 0xFFFF becomes
    // -1, and 40000 below becomes 40000 - 65536 = -25536.
    EXPECT_EQ(nKIV::messageDescription({28, 0xFFFF}), "MSG_SET_OBJECT.-1");
    // Id 0xFFFF alone makes the header unknown; the index 0 next to it is not shown.
    EXPECT_EQ(nKIV::headerDescription({0xFFFF, 0}), "<Unknown>");
    EXPECT_EQ(nKIV::headerDescription({29, 40000}), "MSG_GET_OBJECT.-25536");
}

TEST(MessageNames, RawMessageDescriptions) {
    using kivUtilities::testing::acknowledgement;
    // The id and index in the text come from the payload and name the message being acknowledged,
    // not the id 0 of the acknowledgement itself.
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(0, 0, acknowledgement(34, 0, -12))),
              "ACK MSG_SET_MODE.0 (code = Busy)");
    // A code outside the table still gives a full description, with UnknownCode in place of a
    // name.
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(0, 0, acknowledgement(29, 0xFFFF, -40))),
              "ACK MSG_GET_OBJECT.-1 (code = UnknownCode)");
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance()), "<Unknown>");
    // This id has no name, so its number is printed, and the empty payload does not matter for a
    // message that is no acknowledgement.
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(207, 5, ByteArray{})), "207.5");
    // A truncated acknowledgement is described without reading past its payload.
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(0, 0, ByteArray{34})),
              "ACK -1.-1 (code = UnknownError)");
}

TEST(TextHelpers, SerialNumberText) {
    // Only the low 24 bits count, written in decimal and padded to eight digits: 0x12345678 keeps
    // 0x345678 = 3430008, shown as 03430008. With all bits set the result is 16777215, which fills
    // the eight digits.
    EXPECT_EQ(nKIV::serialNumberToString(0x12345678), "1 1 03430008");
    EXPECT_EQ(nKIV::serialNumberToString(0), "1 1 00000000");
    EXPECT_EQ(nKIV::serialNumberToString(0xFFFFFFFF), "1 1 16777215");
}

TEST(TextHelpers, StripLeadingZerosAndNormalizeAddress) {
    struct Case {
        const char* input;
        const char* stripped;
        const char* normalized;
    };
    const Case cases[] = {
        {"007", "7", "7"},
        {"000", "0", "0"},
        {"", "", ""},
        {"0", "0", "0"},
        {"010.000.000.001", "10.000.000.001", "10.0.0.1"},
        {"192.168.001.010", "192.168.001.010", "192.168.1.10"},
        {"00kiv-host", "kiv-host", "kiv-host"},
        {"1..02.", "1..02.", "1..2."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nKIV::stripLeadingZeros(c.input), c.stripped) << c.input;
        EXPECT_EQ(nKIV::normalizeIpAddress(c.input), c.normalized) << c.input;
    }
}

}  // namespace
