#include "protocol/message_names.h"

#include <gtest/gtest.h>

#include "kivUtilities/result.h"
#include "protocol/ack_codes.h"
#include "protocol/frames.h"

namespace {

using kivUtilities::ByteArray;
using kivUtilities::CKivMessageInstance;
namespace RC = kivUtilities::ResultCode;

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
    EXPECT_EQ(nKIV::ackCodeToResult(-1), 0x8300000Cu);
    EXPECT_EQ(nKIV::ackCodeToResult(-12), 0x8000000Au);
}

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

TEST(MessageNames, DescriptionsOfHeaders) {
    EXPECT_EQ(nKIV::messageDescription({28, 3}), "MSG_SET_OBJECT.3");
    EXPECT_EQ(nKIV::messageDescription({28, 0xFFFF}), "MSG_SET_OBJECT.-1");
    EXPECT_EQ(nKIV::headerDescription({0xFFFF, 0}), "<Unknown>");
    EXPECT_EQ(nKIV::headerDescription({29, 40000}), "MSG_GET_OBJECT.-25536");
}

TEST(MessageNames, RawMessageDescriptions) {
    using kivUtilities::testing::acknowledgement;
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(0, 0, acknowledgement(34, 0, -12))),
              "ACK MSG_SET_MODE.0 (code = Busy)");
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(0, 0, acknowledgement(29, 0xFFFF, -40))),
              "ACK MSG_GET_OBJECT.-1 (code = UnknownCode)");
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance()), "<Unknown>");
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(207, 5, ByteArray{})), "207.5");
    // A truncated acknowledgement is described without reading past its payload.
    EXPECT_EQ(nKIV::rawMessageDescription(CKivMessageInstance(0, 0, ByteArray{34})),
              "ACK -1.-1 (code = UnknownError)");
}

TEST(TextHelpers, SerialNumberText) {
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
