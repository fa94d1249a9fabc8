#include "protocol/ack_codes.h"

#include "kivUtilities/result.h"

namespace nKIV {
namespace {

namespace RC = kivUtilities::ResultCode;

struct AckCode {
    int32_t code;
    const char* name;
    uint32_t result;
};

constexpr AckCode kAckCodes[] = {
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
};
constexpr AckCode kUnknownAckCode = {0, "UnknownCode", RC::ERR_INVALID_ARGUMENT};

const AckCode& find(int32_t ackCode) {
    for (const AckCode& row : kAckCodes)
        if (row.code == ackCode) return row;
    return kUnknownAckCode;
}

}  // namespace

const char* ackCodeName(int32_t ackCode) { return find(ackCode).name; }

uint32_t ackCodeToResult(int32_t ackCode) { return find(ackCode).result; }

}  // namespace nKIV
