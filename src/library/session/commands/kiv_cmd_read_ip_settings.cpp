#include "session/commands/kiv_cmd_read_ip_settings.h"

#include <algorithm>

#include "core/trace.h"
#include "link/kiv_comm_stack.h"
#include "kivUtilities/result.h"
#include "protocol/program_type.h"

namespace kivUtilities {

uint32_t CKivCmdReadIpSettings::execute() {
    return fieldbusConnection ? execute_fieldbusConnection() : execute_mainConnection();
}

uint32_t CKivCmdReadIpSettings::execute_mainConnection() {
    namespace rec = communicationRecord;
    ExchangeResult answer = requestMessage(rec::kGetId, 0);
    if (answer.second != 0) {
        if (trace::isEnabled(trace::kWarning))
            traceCommand(trace::kWarning, "CKivCmdReadIpSettings::execute_mainConnection", __LINE__,
                         "Could not request the current communication parameters");
        return answer.second;
    }
    reportProgress(50u);
    uint32_t r = evaluateResult_onlyResponseAccepted(rec::kSetId, 0, answer);
    if (r == 0 && answer.first.payload.size() < rec::kSize) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE("CKivCmdReadIpSettings::execute_mainConnection", r);
        return r;
    }
    const ByteArray& payload = answer.first.payload;
    uint32_t offset = rec::kAddress;
    const uint32_t address = ByteArray::readUInt32(payload, offset);
    const uint32_t subnetMask = ByteArray::readUInt32(payload, offset);
    const uint32_t gateway = ByteArray::readUInt32(payload, offset);
    const uint16_t port = ByteArray::readUInt16(payload, offset);

    IpSettings read;
    const auto nameBegin = payload.begin() + rec::kName;
    const auto nameEnd = nameBegin + static_cast<long>(rec::kNameField);
    read.name.assign(nameBegin, std::find(nameBegin, nameEnd, uint8_t{0}));
    read.port = port;
    read.dhcp = address == 0;
    if (!read.dhcp) {
        read.address = ipToString(address);
        read.subnetMask = ipToString(subnetMask);
        read.gateway = ipToString(gateway);
    }
    settings = read;
    reportProgress(100u);
    return 0;
}

namespace {

constexpr uint16_t kGetFieldbus = 74;
constexpr uint16_t kSetFieldbus = 73;

}  // namespace

uint32_t CKivCmdReadIpSettings::readContentForIe(uint16_t size, ByteArray& out) {
    static const char* const kFunction = "CKivCmdReadIpSettings::readContentForIe";
    out.clear();
    const uint32_t pages = size / kIeSettingsPageSize + (size % kIeSettingsPageSize != 0 ? 1 : 0);
    if (kIeSettingsFirstPage + pages - 1 > kIeSettingsLastPage || size < IEHeader::kSize) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INTERNAL_ERROR);
        return ResultCode::ERR_INTERNAL_ERROR;
    }
    ByteArray content;
    for (uint32_t k = 1; k <= pages; ++k) {
        const uint16_t index = static_cast<uint16_t>(kIeSettingsFirstPage + k - 1);
        const ExchangeResult answer = requestMessage(kGetFieldbus, index);
        uint32_t r = evaluateResult_onlyResponseAccepted(kSetFieldbus, index, answer);
        if (r == 0 && answer.first.payload.size() != kIeSettingsPageSize) r = ResultCode::ERR_INVALID_DATA;
        if (r != 0) {
            KIV_TRACE_ERROR_CODE(kFunction, r);
            return r;
        }
        reportProgress(static_cast<int32_t>(k), static_cast<int32_t>(pages));
        content.insert(content.end(), answer.first.payload.begin(), answer.first.payload.end());
    }
    const IEHeader header = IEHeader::read(content.data());
    if (!IEHeader::isKnownProtocolVersion(header.protVersion)) {
        KIV_TRACE(trace::kError, kFunction,
                  "IEHeader.protVersion '" + IEHeader::versionText(header.protVersion) + "' not supported");
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION);
        return ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION;
    }
    if (header.checksum != IEHeader::checksumOf(content.data() + IEHeader::kSize, size - IEHeader::kSize)) {
        KIV_TRACE(trace::kError, kFunction, "IEHeader.checksum is wrong");
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_CORRUPT_MESSAGE);
        return ResultCode::ERR_CORRUPT_MESSAGE;
    }
    out = std::move(content);
    return 0;
}

template <size_t Size>
uint32_t CKivCmdReadIpSettings::readIESettings(IESettingsBlock<Size>& block) {
    ByteArray content;
    if (uint32_t r = readContentForIe(static_cast<uint16_t>(Size), content)) {
        KIV_TRACE_ERROR_CODE("CKivCmdReadIpSettings::readIESettings", r);
        return r;
    }
    std::copy(content.begin(), content.begin() + static_cast<long>(Size), block.bytes.begin());
    return 0;
}

template uint32_t CKivCmdReadIpSettings::readIESettings(IESettingsBlock<IESettingsBoard3::kSize>&);
template uint32_t CKivCmdReadIpSettings::readIESettings(IESettingsBlock<IESettingsBoard4::kSize>&);
template uint32_t CKivCmdReadIpSettings::readIESettings(IESettingsBlock<IESettingsBoard6::kSize>&);

uint32_t CKivCmdReadIpSettings::execute_fieldbusConnection() {
    static const char* const kFunction = "CKivCmdReadIpSettings::execute_fieldbusConnection";
    auto fail = [](uint32_t code) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (!commStack || !commStack->isReady()) return fail(ResultCode::ERR_NOT_CONNECTED);
    const uint8_t boardType = commStack->boardType();
    if (commStack->versionType() != static_cast<uint8_t>(nKIV::ProgramType::Fieldbus)) {
        KIV_TRACE(trace::kError, kFunction,
                  "The connected device is not a compatible device. BoardType = " + std::to_string(boardType));
        return fail(ResultCode::ERR_INCOMPATIBLE_DEVICE);
    }
    const uint32_t ieVersion = commStack->ieProtocolVersion();
    if (!IEHeader::isKnownProtocolVersion(ieVersion)) {
        KIV_TRACE(trace::kError, kFunction,
                  "Device with IE protocol version '" + IEHeader::versionText(ieVersion) + "' not supported");
        return fail(ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION);
    }
    IpSettings read;
    switch (boardType) {
    case 3: {
        IESettingsBoard3 block;
        if (uint32_t r = readIESettings(block)) return fail(r);
        read.name = block.textAt(IESettingsBoard3::kName, IESettingsBoard3::kNameField);
        read.address = ipToString(block.addressAt(IESettingsBoard3::kAddress));
        read.subnetMask = ipToString(block.addressAt(IESettingsBoard3::kSubnetMask));
        read.gateway = ipToString(block.addressAt(IESettingsBoard3::kGateway));
        break;
    }
    case 4: {
        IESettingsBoard4 block;
        if (uint32_t r = readIESettings(block)) return fail(r);
        read.name = block.textAt(IESettingsBoard4::kName, IESettingsBoard4::kNameField);
        read.dhcp = (block.bytes[IESettingsBoard4::kFlags] & IESettingsBoard4::kFlagDhcp) != 0;
        if (!read.dhcp) {
            read.address = ipToString(block.addressAt(IESettingsBoard4::kAddress));
            read.subnetMask = ipToString(block.addressAt(IESettingsBoard4::kSubnetMask));
            read.gateway = ipToString(block.addressAt(IESettingsBoard4::kGateway));
        }
        break;
    }
    case 5:
        return fail(ResultCode::ERR_INCOMPATIBLE_DEVICE);
    case 6: {
        IESettingsBoard6 block;
        if (uint32_t r = readIESettings(block)) return fail(r);
        read.address = ipToString(block.addressAt(IESettingsBoard6::kAddress));
        read.subnetMask = ipToString(block.addressAt(IESettingsBoard6::kSubnetMask));
        read.gateway = ipToString(block.addressAt(IESettingsBoard6::kGateway));
        read.port = block.port();
        break;
    }
    case 7:
        KIV_TRACE(trace::kError, kFunction, "Missing implementation for Powerlink devices");
        return fail(ResultCode::ERR_NOT_IMPLEMENTED);
    default:
        KIV_TRACE(trace::kError, kFunction, "Missing implementation for board type " + std::to_string(boardType));
        return fail(ResultCode::ERR_NOT_IMPLEMENTED);
    }
    settings = read;
    return 0;
}

}  // namespace kivUtilities
