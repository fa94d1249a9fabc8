// CKivCmdWriteFirmware_ForZJ: updates the connected device's firmware from a file. A .ldr
// file holds the device firmware (not for Fieldbus devices); a .fw file, for Fieldbus
// devices only, holds it beside the firmware of the Industrial-Ethernet module. The file
// is checked whole before the first request; then every 256-byte block goes out and is
// acknowledged one at a time: the module's blocks first (with a wait until the module
// answers again), then the device's between a switch to Setup and one back to Supervise.
// Built on the owner's thread; execute runs on the pool task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/kiv_message_instance.h"
#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {

class CLDRFirmware_ForZJ;
class IEFirmwareImage;
// The blocks of one part of an update in sending order, each block's message made when
// it is sent.
class FirmwareBlocks;

class CKivCmdWriteFirmware_ForZJ : public CAbstractKivCmd {
public:
    using MessageList = std::vector<RawMessage>;

    // A compound file holds one loader image and one module image, each compressed at
    // worst a little larger than itself, and its part table; a larger file is refused
    // before it is read.
    static constexpr uint64_t kMaxCompoundFileSize = 0x20000 + 0xE0C000 + 0x100000;

    CKivCmdWriteFirmware_ForZJ(CKivCommStack* commStack, std::string fileName)
        : CAbstractKivCmd(commStack), fileName(std::move(fileName)) {}

    std::string name() const override { return "CKivCmdWriteFirmware_ForZJ"; }
    uint32_t execute() override;

    bool isFirmwareFile() const;
    static bool isSupported(uint32_t version);
    bool isFirmwareCompatibleWithDevice(uint32_t version) const;
    uint32_t readCompoundFirmwareFromFile(MessageList& ieList, MessageList& deviceList);
    uint32_t readLdrFirmwareFromFile(MessageList& deviceList);
    uint32_t writeCompoundFirmwareToDevice(MessageList& ieList, MessageList& deviceList);
    uint32_t writeLdrFirmwareToDevice(MessageList& deviceList);
    // Probes the module until it acknowledges telegram 3 with ACK 0: 0 then, otherwise the
    // code of the last attempt (ERR_TIME_OUT when it never answered, CANCEL when ended).
    uint32_t waitForDeviceToRespond();

    const std::string fileName;
    // The module's probe after flashing: retries and time-out of each attempt.
    uint32_t probeRetries = 100;
    int64_t probeTimeoutMs = 1000;

private:
    // 0 when the library supports the version and the device's board takes it.
    uint32_t versionRefusal(uint32_t version, const char* function) const;
    // Read and checked images, kept whole only once: the lists above are made from them
    // for callers that ask for lists, the transfer of execute walks them.
    uint32_t readCompoundImages(std::unique_ptr<CLDRFirmware_ForZJ>& device, std::unique_ptr<IEFirmwareImage>& ie);
    uint32_t readLdrImage(std::unique_ptr<CLDRFirmware_ForZJ>& device);
    uint32_t writeCompound(FirmwareBlocks& ieBlocks, FirmwareBlocks& deviceBlocks);
    uint32_t writeLdr(FirmwareBlocks& deviceBlocks);
    uint32_t sendBlock(const RawMessage& message, const char* function);
    uint32_t sendDevicePart(FirmwareBlocks& deviceBlocks, int32_t& done, int32_t total, const char* function);
};

}  // namespace kivUtilities
