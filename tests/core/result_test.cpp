#include "kivUtilities/result.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/result_names.h"
#include "kivUtilities/kivUtilities.h"

namespace kivUtilities {
namespace {

std::string hexName(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

// Every row of the code table: code, ERR_* name, camel-case name (nullptr: no entry).
struct CodeRow {
    uint32_t code;
    const char* resultName;
    const char* notificationName;
};

constexpr CodeRow kCodeTable[] = {
        {0x00000000, "OK", "ok"},
        {0x00000001, "CANCEL", "cancelled"},
        {0x00000002, "YES", nullptr},
        {0x00000003, "NO", nullptr},
        {0x00000004, "HANDLED", nullptr},
        {0x00000005, "FORWARD", nullptr},
        {0x00000006, "NO_FUNCTION", nullptr},
        {0x00000007, "BUSY", nullptr},
        {0x00000008, "VALIDATION", nullptr},
        {0x20000000, nullptr, ""},
        {0x2FFFFFFF, nullptr, ""},
        {0x40000000, nullptr, ""},
        {0x4FFFFFFF, nullptr, ""},
        {0x80000000, nullptr, ""},
        {0x80000001, "ERR_INTERNAL_ERROR", "internalError"},
        {0x80000002, "ERR_OUT_OF_MEMORY", "outOfMemory"},
        {0x80000003, "ERR_TIME_OUT", "timeOut"},
        {0x80000004, "ERR_APICALL_FAILED", "apiCallFailed"},
        {0x80000005, "ERR_ITEM_EXISTS", "itemAlreadyExists"},
        {0x80000006, "ERR_ITEM_NOT_FOUND", "itemNotFound"},
        {0x80000007, "ERR_RES_UNAVAILABLE", "resourceUnavailable"},
        {0x80000008, "ERR_NOT_IMPLEMENTED", "notImplemented"},
        {0x80000009, "ERR_LOAD_LIBRARY", "loadLibraryFailed"},
        {0x8000000A, "ERR_BUSY", "busy"},
        {0x8000000B, "ERR_NO_DATA", "noData"},
        {0x8000000C, "ERR_FUNCTION_MISSING", "functionMissing"},
        {0x8000000D, "ERR_NOT_SUPPORTED", "notSupported"},
        {0x8000000E, "ERR_LOAD_PLUG_IN", "plugInLoadingFailed"},
        {0x8000000F, "ERR_FREE_MEMORY", "freeMemoryFailed"},
        {0x80000010, "ERR_PLUG_IN", "plugInError"},
        {0x80000011, "ERR_CONFIG_NOT_VALID", "configuationNotValid"},
        {0x80000012, "ERR_NO_FREE_ID", "noFreeId"},
        {0x80000013, "ERR_STRING_TOO_LONG", "stringTooLong"},
        {0x80000014, "ERR_EMPTY_STRING", "emptyString"},
        {0x80000015, "ERR_TOO_MANY_OBJECTS", "tooManyObjects"},
        {0x80000016, "ERR_NO_FREE_SLOT", "noFreeSlot"},
        {0x80000017, "ERR_NOT_POSSIBLE", "notPossible"},
        {0x80000018, "ERR_DIVISION_BY_ZERO", "divisionByZero"},
        {0x80000019, "ERR_PROJECT_OPEN", "projectAlreadyOpen"},
        {0x8000001A, "ERR_NO_PROJECT_OPEN", "noProjectOpened"},
        {0x8000001B, "ERR_UNSAVED_CHANGES", "unsavedChanges"},
        {0x8000001C, "ERR_NOT_VARNEL", "notVarnel"},
        {0x8000001D, "ERR_INVALID_PROJECT", "invalidProject"},
        {0x8000001E, "ERR_PROJECT_OLDER", "projectTooOld"},
        {0x8000001F, "ERR_PROJECT_NEWER", "projectTooNew"},
        {0x80000020, "ERR_ADMIN_REQUIRED", "adminRequired"},
        {0x80000021, "ERR_ELEV_ADMIN_REQ", "elevatedAdminRequired"},
        {0x80000022, "ERR_ADDRESS_IN_USE", "addressInUse"},
        {0x80000023, "ERR_WRONG_SYS_MODE", "wrongSystemMode"},
        {0x80000024, "ERR_CORRUPT_MESSAGE", "corruptMessage"},
        {0x80000025, "ERR_UNKNOWN_ERROR", "unknownError"},
        {0x80000026, "ERR_OUT_OF_ORDER", "outOfOrder"},
        {0x80000027, "ERR_LIMITED_ACCESS", "limitedAccess"},
        {0x80000028, "ERR_UNKNOW_MESSAGE", "unknownMessage"},
        {0x80000029, "ERR_DOES_NOT_EXIST", "doesNotExist"},
        {0x8000002A, "ERR_RES_ALREADY_IN_USE", "resourceAlreadyInUse"},
        {0x8000002B, nullptr, "formatNotSupported"},
        {0x8000002C, "ERR_DATA_TOO_BIG", "dataTooBig"},
        {0x8000002D, "ERR_UNSUPPORTED_PROTOCOL_VERSION", "unsupportedProtocolVersion"},
        {0x8000002E, "ERR_UNSUPPORTED_DEVICE_TYPE", "unsupportedDeviceType"},
        {0x8000002F, "ERR_UI_CREATION_FAILED", "uiCreationFailed"},
        {0x80000030, "ERR_ILLEGAL_DEVICE_NAME", "illegalDeviceName"},
        {0x80000031, "ERR_GET_PROC_ADDRESS", "libraryGetProcAddressFailed"},
        {0x80000032, "ERR_UNSUPPORTED_API_VERSION", "unsupportedApiVersion"},
        {0x80000033, "ERR_UNSUPPORTED_FIRMWARE_VERSION", "unsupportedFirmwareVersion"},
        {0x80000034, "ERR_PARAMETERSET_HAS_WARNINGS", "parameterSetHasWarnings"},
        {0x80000035, "ERR_PARAMETERSET_HAS_ERRORS", "parameterSetHasErrors"},
        {0x80000036, "ERR_INCOMPATIBLE_DEVICE", "incompatibleDevice"},
        {0x80000037, "ERR_INCOMPLETE_PARAMETERS", "incompleteParameters"},
        {0x80000038, "ERR_PARAMETER_SET_NEWER", nullptr},
        {0x81000001, "ERR_INVALID_VALUE", "invalidValue"},
        {0x81000002, "ERR_INVALID_ACTION", "invalidAction"},
        {0x81000003, "ERR_INVALID_PLUGIN", "invalidPlugIn"},
        {0x81000004, "ERR_INVALID_ARGUMENT", "invalidArgument"},
        {0x81000005, "ERR_INVALID_COMMAND", "invalidCommand"},
        {0x81000006, "ERR_INVALID_TICKET", "invalidTicket"},
        {0x81000007, "ERR_INVALID_HANDLE", "invalidHandle"},
        {0x81000008, "ERR_INVALID_PARAMETER", "invalidParameter"},
        {0x81000009, "ERR_INVALID_VERSION", "invalidVersion"},
        {0x8100000A, "ERR_INVALID_MESSAGE", "invalidMessage"},
        {0x8100000B, "ERR_INVALID_JOB", "invalidJob"},
        {0x8100000C, "ERR_INVALID_OBJECT", "invalidObject"},
        {0x8100000D, "ERR_INVALID_ID", "invalidId"},
        {0x8100000E, "ERR_INVALID_TYPE", "invalidType"},
        {0x8100000F, "ERR_INVALID_STRING", "invalidString"},
        {0x81000010, "ERR_INVALID_DATA", "invalidData"},
        {0x81000011, "ERR_INVALID_FILE", "invalidFile"},
        {0x81000012, "ERR_INVALID_DEVICE", "invalidDevice"},
        {0x82000000, "ERR_QT_CONNECT", nullptr},
        {0x82000001, "ERR_QT_DISCONNECT", nullptr},
        {0x82000002, "ERR_QT_TRANSLATE", nullptr},
        {0x82000003, "ERR_QT_APICALL", nullptr},
        {0x82000004, "ERR_QT_LAYOUT", nullptr},
        {0x83000001, "ERR_ALREADY_CONNECTED", "alreadyConnected"},
        {0x83000002, "ERR_NOT_CONNECTED", "notConnected"},
        {0x83000003, "ERR_CONNECTION_LOST", "connectionLost"},
        {0x83000004, "ERR_CONNECT", "connectionFailed"},
        {0x83000005, "ERR_CONNECT_NO_HOST", "noHost"},
        {0x83000006, "ERR_CONNECT_NO_SOCKET", "noSocket"},
        {0x83000007, "ERR_READ_DATA", "readDataFailed"},
        {0x83000008, "ERR_WRITE_DATA", "writeDataFailed"},
        {0x83000009, "ERR_JOB_FAILED", "jobFailed"},
        {0x8300000A, "ERR_DISCONNECT", "disconnectFailed"},
        {0x8300000B, "ERR_DEVICE_NOT_FOUND", "deviceNotFound"},
        {0x8300000C, "ERR_ACCESS_RIGHTS", "insufficientAccessRights"},
        {0x8300000D, "ERR_WRONG_PASSWORD", "wrongPassword"},
        {0x8300000E, "ERR_NO_DEVICE_DRIVER", "noDeviceDriver"},
        {0x8300000F, "ERR_RECONNECT_AFTER_WRITEIP", "reconnectAfterWriteIPFailed"},
        {0x83000010, "ERR_DEVICE_IS_LOCKED", "deviceIsLocked"},
        {0x83000011, "ERR_ADDRESS_ALREADY_IN_USE", "addressAlreadyInUse"},
        {0x84000001, "ERR_FILE_OPEN", "openFileFailed"},
        {0x84000002, "ERR_FILE_CLOSE", "closeFileFailed"},
        {0x84000003, "ERR_FILE_READ", "readFromFileFailed"},
        {0x84000004, "ERR_FILE_WRITE", "writeToFileFailed"},
        {0x84000005, "ERR_FILE_NOT_FOUND", "fileNotFound"},
        {0x84000006, "ERR_FILE_DELETE", "deleteFileFailed"},
        {0x84000007, "ERR_FILE_RENAME", "renameFileFailed"},
        {0x84000008, "ERR_FILE_EXISTS", "fileAlreadyExists"},
        {0x84000009, "ERR_FILE_ERROR", "fileError"},
        {0x8400000A, "ERR_FILE_COPY", "copyFileFailed"},
        {0x8400000B, "ERR_DIR_CREATE", "createDirectoryFailed"},
        {0x8400000C, "ERR_DIR_EXISTS", "directoryAlreadyExists"},
        {0x8400000D, "ERR_DIR_NOT_FOUND", "directoryNotFound"},
        {0x8400000E, nullptr, "deleteDirectoryFailed"},
        {0x8400000F, nullptr, "importFileFailed"},
        {0x85000001, "ERR_XML_PARSING", nullptr},
        {0x85000002, "ERR_XML_ATTRIBUTE", nullptr},
        {0x85000003, "ERR_XML_NODE", nullptr},
        {0x85000004, "ERR_XML_PROJECT_VERSION", nullptr},
        {0x85000005, "ERR_XML_PROJECT_INVALID_VERSION", nullptr},
        {0x85000006, "ERR_XML_PROJECT_TOO_NEW_VERSION", nullptr},
        {0x85000007, "ERR_XML_PROJECT_UNSUPPORTED_VERSION", nullptr},
        {0x88000001, "ERR_NULL_POINTER", nullptr},
        {0x8FFFFFFF, nullptr, ""},
};

TEST(ResultCodeNames, EveryTableRowGivesItsNamesOrTheFallBack) {
    const ICore* core = GetKIVUtilitiesAPI(KIV_UTILITIES_API_VERSION);
    ASSERT_NE(core, nullptr);
    for (const CodeRow& row : kCodeTable) {
        const std::string expectedResult = row.resultName ? row.resultName : hexName(row.code);
        const std::string expectedNotification =
            row.notificationName ? row.notificationName : std::to_string(row.code);
        EXPECT_EQ(resultCodeName(row.code), expectedResult) << hexName(row.code);
        EXPECT_EQ(core->notificationCodeToString(row.code), expectedNotification) << hexName(row.code);
    }
}

TEST(ResultCodeNames, CodesOutsideTheTableTakeTheFallBacks) {
    struct Case {
        uint32_t code;
        const char* resultName;
        const char* notificationName;
    };
    const Case cases[] = {
        {9, "0x00000009", "9"},
        {10, "0x0000000A", "10"},
        {0x1FFFFFFF, "0x1FFFFFFF", "536870911"},
        {0x30000000, "0x30000000", "805306368"},
        {0x80000039, "0x80000039", "2147483705"},
        {0x81000000, "0x81000000", "2164260864"},
        {0x81000013, "0x81000013", "2164260883"},
        {0x82000005, "0x82000005", "2181038085"},
        {0x83000000, "0x83000000", "2197815296"},
        {0x83000012, "0x83000012", "2197815314"},
        {0x84000010, "0x84000010", "2214592528"},
        {0x85000008, "0x85000008", "2231369736"},
        {0x88000002, "0x88000002", "2281701378"},
        {0x90000000, "0x90000000", "2415919104"},
        {0xFFFFFFFF, "0xFFFFFFFF", "4294967295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resultCodeName(c.code), c.resultName);
        EXPECT_EQ(notificationCodeName(c.code), c.notificationName);
    }
}

TEST(ResultCodeNames, TheTwoTablesDifferWhereDocumented) {
    EXPECT_EQ(resultCodeName(0x8400000E), "0x8400000E");
    EXPECT_EQ(notificationCodeName(0x8400000E), "deleteDirectoryFailed");
    EXPECT_EQ(resultCodeName(0x82000000), "ERR_QT_CONNECT");
    EXPECT_EQ(notificationCodeName(0x82000000), "2181038080");
    EXPECT_EQ(resultCodeName(0x8FFFFFFF), "0x8FFFFFFF");
    EXPECT_EQ(notificationCodeName(0x8FFFFFFF), "");
    EXPECT_EQ(notificationCodeName(0x80000038), "2147483704");
    for (uint32_t marker : {0x20000000u, 0x2FFFFFFFu, 0x40000000u, 0x4FFFFFFFu, 0x80000000u, 0x8FFFFFFFu}) {
        EXPECT_EQ(notificationCodeName(marker), "") << hexName(marker);
        EXPECT_EQ(resultCodeName(marker), hexName(marker));
    }
}

TEST(ResultCodeConstants, NamedConstantsCarryTheirCodes) {
    EXPECT_EQ(ResultCode::OK, 0u);
    EXPECT_EQ(ResultCode::VALIDATION, 8u);
    EXPECT_EQ(ResultCode::ERR_TIME_OUT, 0x80000003u);
    EXPECT_EQ(ResultCode::ERR_NOT_POSSIBLE, 0x80000017u);
    EXPECT_EQ(ResultCode::ERR_INVALID_ARGUMENT, 0x81000004u);
    EXPECT_EQ(ResultCode::ERR_NOT_CONNECTED, 0x83000002u);
    EXPECT_EQ(ResultCode::ERR_FILE_ERROR, 0x84000009u);
    EXPECT_EQ(ResultCode::ERR_NULL_POINTER, 0x88000001u);
}

TEST(ResultValue, ConstructorsStoreCodeAndText) {
    const Result none;
    EXPECT_TRUE(none.isOk());
    EXPECT_EQ(none.code(), 0u);
    EXPECT_EQ(none.text(), "");

    const Result timeOut(ResultCode::ERR_TIME_OUT);
    EXPECT_TRUE(timeOut.isError());
    EXPECT_EQ(timeOut.text(), "");

    Result original(ResultCode::ERR_FILE_WRITE, "disk full");
    const Result copy = original;
    original = Result(1, "changed");
    EXPECT_EQ(copy.code(), 0x84000004u);
    EXPECT_EQ(copy.text(), "disk full");
}

TEST(ResultValue, PredicatesHoldExactlyOnTheirRanges) {
    struct Case {
        uint32_t code;
        bool ok, informational, warning, error;
    };
    const Case cases[] = {
        {0x00000000, true, false, false, false},
        {0x00000001, false, false, false, false},
        {0x00000008, false, false, false, false},
        {0x1FFFFFFF, false, false, false, false},
        {0x20000000, false, true, false, false},
        {0x2FFFFFFF, false, true, false, false},
        {0x30000000, false, false, false, false},
        {0x3FFFFFFF, false, false, false, false},
        {0x40000000, false, false, true, false},
        {0x4FFFFFFF, false, false, true, false},
        {0x50000000, false, false, false, false},
        {0x7FFFFFFF, false, false, false, false},
        {0x80000000, false, false, false, true},
        {0x8FFFFFFF, false, false, false, true},
        {0x90000000, false, false, false, false},
        {0xFFFFFFFF, false, false, false, false},
    };
    for (const Case& c : cases) {
        const Result r(c.code);
        EXPECT_EQ(r.isOk(), c.ok) << hexName(c.code);
        EXPECT_EQ(r.isInformational(), c.informational) << hexName(c.code);
        EXPECT_EQ(r.isWarning(), c.warning) << hexName(c.code);
        EXPECT_EQ(r.isError(), c.error) << hexName(c.code);
    }
    for (uint32_t code = 1; code <= 8; ++code) {
        const Result r(code);
        EXPECT_FALSE(r.isOk() || r.isInformational() || r.isWarning() || r.isError()) << code;
    }
}

}  // namespace
}  // namespace kivUtilities
