#include "session/commands/kiv_cmd_write_ip_settings.h"

#include <algorithm>
#include <utility>

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "link/kiv_comm_stack.h"
#include "protocol/special_telegrams.h"
#include "session/commands/ie_blocks.h"
#include "session/commands/kiv_cmd_read_ip_settings.h"
#include "session/commands/setup_mode.h"

namespace kivUtilities {
namespace {

void putU32(ByteArray& payload, uint32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) payload[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t CKivCmdWriteIpSettings::execute() {
    return fieldbusConnection ? execute_fieldbusConnection() : execute_mainConnection();
}

uint32_t CKivCmdWriteIpSettings::execute_mainConnection() {
    namespace rec = communicationRecord;
    static const char* const kLocation = "CKivCmdWriteIpSettings::execute_mainConnection";
    if (settings.name.size() >= rec::kNameField) {
        KIV_TRACE_ERROR_CODE(kLocation, ResultCode::ERR_STRING_TOO_LONG);
        return ResultCode::ERR_STRING_TOO_LONG;
    }
    uint32_t address = 0;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
    if (!settings.dhcp) {
        // In this order, so that a bad gateway is reported before a bad subnet mask.
        const std::pair<const std::string*, uint32_t*> fields[] = {
            {&settings.address, &address}, {&settings.gateway, &gateway}, {&settings.subnetMask, &subnetMask}};
        for (const auto& field : fields) {
            const uint32_t r = stringToIP(*field.first, *field.second);
            if (r != 0) {
                KIV_TRACE_ERROR_CODE(kLocation, r);
                return r;
            }
        }
    }

    // The device's own record is the base of the write: what the settings do not describe
    // (bytes 14 to 35) must not be overwritten with zeros.
    ExchangeResult current = requestMessage(rec::kGetId, 0);
    uint32_t r = evaluateResult_onlyResponseAccepted(rec::kSetId, 0, current);
    if (r == 0 && current.first.payload.size() != rec::kSize) r = ResultCode::ERR_INVALID_DATA;
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    ByteArray payload = current.first.payload;
    putU32(payload, rec::kAddress, address);
    putU32(payload, rec::kSubnetMask, subnetMask);
    putU32(payload, rec::kGateway, gateway);
    payload[rec::kPort] = static_cast<uint8_t>(settings.port & 0xFF);
    payload[rec::kPort + 1] = static_cast<uint8_t>(settings.port >> 8);
    std::fill(payload.begin() + rec::kName, payload.end(), uint8_t{0});
    std::copy(settings.name.begin(), settings.name.end(), payload.begin() + rec::kName);

    r = setSystemMode(kModeSetup);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    KIV_TRACE(trace::kVerbose, kLocation, "KIV successfully switched to Setup mode");
    reportProgress(33u);

    r = evaluateResult_onlyAckAccepted(sendAndWaitForMatchingResponse(RawMessage(rec::kSetId, 0, payload)));
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return leaveSetupAfterFailure(*this, r);
    }
    writtenRecord = payload;
    KIV_TRACE(trace::kVerbose, kLocation, "New communication settings successfully sent to the device");
    reportProgress(66u);

    r = setSystemMode(kModeSupervise);
    if (r != 0) {
        KIV_TRACE_ERROR_CODE(kLocation, r);
        return r;
    }
    KIV_TRACE(trace::kVerbose, kLocation, "KIV successfully switched to Supervise mode");
    reportProgress(100u);
    return 0;
}

namespace {

constexpr uint16_t kSetFieldbus = 73;
constexpr size_t kMostBytes = (kIeSettingsLastPage - kIeSettingsFirstPage + 1) * kIeSettingsPageSize;
constexpr uint8_t kTelegramStart = 1;
constexpr uint8_t kTelegramEnd = 3;
constexpr int32_t kAckDoesNotExist = -5;

// The three address texts into their fields, in this order; the first failure is the
// result.
template <class Block>
uint32_t putAddresses(Block& block, const std::string& address, const std::string& subnetMask,
                      const std::string& gateway, const char* function) {
    const std::pair<const std::string*, size_t> fields[] = {
        {&address, Block::kAddress}, {&subnetMask, Block::kSubnetMask}, {&gateway, Block::kGateway}};
    for (const auto& field : fields) {
        std::array<uint8_t, 4> bytes{};
        if (uint32_t r = CKivCmdWriteIpSettings::stringToIP(*field.first, bytes)) {
            KIV_TRACE_ERROR_CODE(function, r);
            return r;
        }
        block.setAddressAt(field.second, bytes);
    }
    return 0;
}

}  // namespace

uint32_t CKivCmdWriteIpSettings::execute_fieldbusConnection() {
    static const char* const kFunction = "CKivCmdWriteIpSettings::execute_fieldbusConnection";
    auto fail = [](uint32_t code) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (!commStack || !commStack->isReady()) return fail(ResultCode::ERR_NOT_CONNECTED);
    const uint8_t boardType = commStack->boardType();
    if (boardType == 7) {
        KIV_TRACE(trace::kError, kFunction, "Missing implementation for Powerlink devices");
        return fail(ResultCode::ERR_NOT_IMPLEMENTED);
    }
    if (boardType != 3 && boardType != 4 && boardType != 6) {
        KIV_TRACE(trace::kError, kFunction,
                  "The connected device is not a compatible device. BoardType = " + std::to_string(boardType));
        return fail(ResultCode::ERR_INCOMPATIBLE_DEVICE);
    }
    // Board type 3's block is read, changed and written back: what the settings do not
    // describe stays as the module keeps it. Board types 4 and 6 get a new block whose
    // undescribed bytes are zero, so that a block the module holds damaged (wrong checksum,
    // unknown version) is replaced rather than refused. A name that does not fit is
    // refused first.
    if ((boardType == 3 || boardType == 4) && settings.name.size() >= IESettingsBoard3::kNameField)
        return fail(ResultCode::ERR_STRING_TOO_LONG);
    const uint32_t ieVersion = commStack->ieProtocolVersion();
    ByteArray data;
    switch (boardType) {
    case 3: {
        CKivCmdReadIpSettings reader(commStack, fieldbusConnection);
        initializeSubCommand(reader, 0, 20);
        IESettingsBoard3 block;
        if (uint32_t r = reader.readIESettings(block)) return fail(r);
        block.setTextAt(IESettingsBoard3::kName, IESettingsBoard3::kNameField, settings.name);
        if (uint32_t r = putAddresses(block, settings.address, settings.subnetMask, settings.gateway, kFunction))
            return r;
        block.fillHeader(ieVersion);
        data = block.toBytes();
        // The read had 0..20 of the progress.
        progressStart = 21;
        progressEnd = 100;
        break;
    }
    case 4: {
        IESettingsBoard4 block;
        const std::string none = "0.0.0.0";
        const bool dhcp = settings.dhcp;
        if (uint32_t r = putAddresses(block, dhcp ? none : settings.address, dhcp ? none : settings.subnetMask,
                                      dhcp ? none : settings.gateway, kFunction))
            return r;
        if (dhcp) block.bytes[IESettingsBoard4::kFlags] = IESettingsBoard4::kFlagDhcp;
        block.setTextAt(IESettingsBoard4::kName, IESettingsBoard4::kNameField, settings.name);
        block.fillHeader(ieVersion);
        data = block.toBytes();
        break;
    }
    default: {
        IESettingsBoard6 block;
        if (uint32_t r = putAddresses(block, settings.address, settings.subnetMask, settings.gateway, kFunction))
            return r;
        block.setPort(settings.port);
        block.fillHeader(ieVersion);
        data = block.toBytes();
        break;
    }
    }
    if (uint32_t r = sendForIE(data)) return fail(r);
    return 0;
}

uint32_t CKivCmdWriteIpSettings::sendForIE(const ByteArray& data) {
    static const char* const kFunction = "CKivCmdWriteIpSettings::sendForIE";
    auto fail = [](uint32_t code) {
        KIV_TRACE_ERROR_CODE(kFunction, code);
        return code;
    };
    if (data.size() > kMostBytes) return fail(ResultCode::ERR_DATA_TOO_BIG);
    ByteArray padded = data;
    padded.resize((data.size() + kIeSettingsPageSize - 1) / kIeSettingsPageSize * kIeSettingsPageSize, 0);
    const int32_t pages = static_cast<int32_t>(padded.size() / kIeSettingsPageSize);
    const int32_t total = pages + 4;
    const uint32_t ieVersion = commStack ? commStack->ieProtocolVersion() : 0;

    if (uint32_t r = setSystemMode(kModeSetup)) return fail(r);
    KIV_TRACE(trace::kVerbose, kFunction, "KIV successfully switched to Setup mode");
    reportProgress(1, total);
    // From here on a failure first tries to bring the device back to Supervise.
    auto failInSetup = [this, &fail](uint32_t code) { return leaveSetupAfterFailure(*this, fail(code)); };

    auto telegram = [&](uint8_t command) {
        return evaluateResult_onlyAckAccepted(
            sendAndWaitForMatchingResponse(nKIV::createFieldbusTelegram(command, ieVersion)));
    };
    if (uint32_t r = telegram(kTelegramStart)) return failInSetup(r);
    reportProgress(2, total);
    for (int32_t k = 1; k <= pages; ++k) {
        const uint16_t index = static_cast<uint16_t>(kIeSettingsFirstPage + k - 1);
        const RawMessage page(kSetFieldbus, index, padded.data() + size_t(k - 1) * kIeSettingsPageSize, kIeSettingsPageSize);
        const AckCodes accepted = index == kIeSettingsLastPage ? AckCodes{0, kAckDoesNotExist} : AckCodes{0};
        if (uint32_t r = evaluateResult_onlyAckAccepted(accepted, sendAndWaitForMatchingResponse(page)))
            return failInSetup(r);
        reportProgress(2 + k, total);
    }
    if (uint32_t r = telegram(kTelegramEnd)) return failInSetup(r);
    reportProgress(3 + pages, total);

    if (uint32_t r = setSystemMode(kModeSupervise)) return fail(r);
    KIV_TRACE(trace::kVerbose, kFunction, "KIV successfully switched to supervise mode");
    reportProgress(total, total);
    return 0;
}

}  // namespace kivUtilities
