#include "protocol/message_names.h"

#include <cstdio>

#include "protocol/ack_codes.h"

namespace nKIV {
namespace {

struct MessageNameRow {
    int16_t id;
    const char* name;
};

// Ids 20 and 68 share "MSG_SET_CALIB" on the device side.
constexpr MessageNameRow kMessageNames[] = {
    {0, "MSG_ACK"},
    {1, "INVALID_MSG"},
    {2, "MSG_SET_VERSION"},
    {3, "MSG_GET_VERSION"},
    {4, "MSG_SET_INFO_ORIGINATOR"},
    {5, "MSG_GET_INFO_ORIGINATOR"},
    {6, "MSG_SET_INFO_LOCATION"},
    {7, "MSG_GET_INFO_LOCATION"},
    {8, "MSG_SET_SENSORNAME"},
    {9, "MSG_GET_SENSORNAME"},
    {10, "MSG_SET_SENSOR"},
    {11, "MSG_GET_SENSOR"},
    {12, "MSG_SET_COMMUNICATION"},
    {13, "MSG_GET_COMMUNICATION"},
    {14, "MSG_SET_AUX"},
    {15, "MSG_GET_AUX"},
    {16, "MSG_SET_SIGNALLING"},
    {17, "MSG_GET_SIGNALLING"},
    {18, "MSG_SET_SYSTEM"},
    {19, "MSG_GET_SYSTEM"},
    {20, "MSG_SET_CALIB"},
    {21, "MSG_GET_CALIB_COMPAT"},
    {22, "MSG_SET_EVENT"},
    {23, "MSG_GET_EVENT"},
    {24, "MSG_SET_EMPHASIS"},
    {25, "MSG_GET_EMPHASIS"},
    {26, "MSG_SET_COEFF"},
    {27, "MSG_GET_COEFF"},
    {28, "MSG_SET_OBJECT"},
    {29, "MSG_GET_OBJECT"},
    {30, "MSG_SET_SUBOBJECT"},
    {31, "MSG_GET_SUBOBJECT"},
    {32, "MSG_SET_RPM"},
    {33, "MSG_GET_RPM"},
    {34, "MSG_SET_MODE"},
    {35, "MSG_GET_MODE"},
    {36, "MSG_SET_TEACH"},
    {37, "MSG_GET_TEACH"},
    {38, "MSG_SET_RPM_VALUE"},
    {39, "MSG_GET_RPM_VALUE"},
    {40, "MSG_SET_VARIANT"},
    {41, "MSG_GET_VARIANT"},
    {42, "MSG_SET_HISTORY"},
    {43, "MSG_GET_HISTORY"},
    {44, "MSG_SET_MONITORING"},
    {45, "MSG_GET_MONITORING"},
    {46, "MSG_DO_TEACH"},
    {47, "MSG_LOGIN"},
    {48, "MSG_CHANGE_PASSWORD"},
    {49, "MSG_RESET"},
    {50, "MSG_DO_MEASURE"},
    {52, "MSG_SET_MEASURE_FIR"},
    {53, "MSG_SET_MEASURE_OUTPUT"},
    {55, "MSG_REQUEST_MONITORING"},
    {56, "MSG_SET_CLIENT"},
    {57, "MSG_GET_CLIENT"},
    {58, "MSG_CONTROL"},
    {59, "MSG_SET_ACCESS_RIGHTS"},
    {60, "MSG_GET_ACCESS_RIGHTS"},
    {61, "MSG_SET_UNIT"},
    {62, "MSG_GET_UNIT"},
    {63, "MSG_SELECT_PROTOCOL"},
    {64, "MSG_SWITCH_EVENT"},
    {65, "MSG_SET_COUNTER"},
    {66, "MSG_GET_COUNTER"},
    {67, "MSG_RESET_COUNTER"},
    {68, "MSG_SET_CALIB"},
    {69, "MSG_GET_CALIB"},
    {70, "MSG_SET_SENSOROFFSET"},
    {71, "MSG_GET_SENSOROFFSET"},
    {72, "MSG_SET_FIRMWARE"},
    {73, "MSG_SET_FIELDBUS"},
    {74, "MSG_GET_FIELDBUS"},
    {78, "MSG_SET_PACKET_VERSION"},
    {101, "MSG_SIGNALLING"},
    {102, "MSG_OBJECT_LEVEL"},
    {103, "MSG_OBJECT_RESULT"},
    {104, "MSG_SUBOBJECT_RESULT"},
    {105, "MSG_TEACH"},
    {106, "MSG_RPM"},
    {107, "MSG_SYSTEM_MODE"},
    {108, "MSG_NOTE"},
    {109, "MSG_SET"},
    {110, "MSG_EVENT"},
    {111, "MSG_AUX"},
    {112, "MSG_HISTORY"},
    {113, "MSG_CLIENT"},
    {114, "MSG_AUX_RAW"},
    {115, "MSG_COUNTER"},
    {116, "MSG_SENSOR_DC"},
    {117, "MSG_OBJECT_UPDATE"},
    {201, "MSG_SPECTRUM"},
    {202, "MSG_MEASURE_TIME"},
    {203, "MSG_MEASURE_STREAM"},
    {206, "MSG_STREAM"},
};

uint16_t readUInt16(const kivUtilities::ByteArray& payload, size_t offset) {
    if (payload.size() < offset + 2) return 0xFFFF;
    return static_cast<uint16_t>(payload[offset] | (payload[offset + 1] << 8));
}

}  // namespace

std::string messageName(int16_t id) {
    for (const MessageNameRow& row : kMessageNames)
        if (row.id == id) return row.name;
    return std::to_string(id);
}

std::string messageDescription(FrameHeader header) {
    return messageName(static_cast<int16_t>(header.id)) + "." + std::to_string(static_cast<int16_t>(header.index));
}

std::string headerDescription(FrameHeader header) {
    if (header.id == kivUtilities::CKivMessageInstance::kNoneId) return "<Unknown>";
    return messageDescription(header);
}

std::string rawMessageDescription(const kivUtilities::CKivMessageInstance& message) {
    if (message.id == 0) {
        // A payload too short for the acknowledged header reads as id and index 0xFFFF.
        const FrameHeader acknowledged{readUInt16(message.payload, 0), readUInt16(message.payload, 2)};
        return "ACK " + messageDescription(acknowledged) + " (code = " + ackCodeName(message.ackCode()) + ")";
    }
    return headerDescription(message.header());
}

std::string serialNumberToString(uint32_t serialNumber) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%08u", static_cast<unsigned>(serialNumber & 0xFFFFFFu));
    return std::string("1 1 ") + digits;
}

std::string stripLeadingZeros(const std::string& text) {
    size_t start = 0;
    while (text.size() - start >= 2 && text[start] == '0') ++start;
    return text.substr(start);
}

std::string normalizeIpAddress(const std::string& address) {
    std::string result;
    size_t start = 0;
    while (true) {
        const size_t dot = address.find('.', start);
        result += stripLeadingZeros(address.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        result += '.';
        start = dot + 1;
    }
    return result;
}

}  // namespace nKIV
