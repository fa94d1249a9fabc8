// CLDRFirmware_ForZJ: one device-firmware image in the boot loader's format (.ldr): its
// version (from the optional 48-byte header, else from the file name), its signature check
// and its cutting into the 256-byte transfer messages. One object per caller; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_array.h"
#include "protocol/kiv_message_instance.h"

namespace kivUtilities {

class CLDRFirmware_ForZJ {
public:
    // The largest image the firmware command sends: 512 blocks of 256 bytes.
    static constexpr uint32_t kMaxImageSize = 0x20000;
    static constexpr uint32_t kHeaderSize = 48;
    static constexpr uint32_t kHeaderMagic = 0xFE01AC51;
    static constexpr uint32_t kBlockSize = 256;

    CLDRFirmware_ForZJ(const ByteArray& image, std::string fileName, uint32_t deviceProtocolVersion);

    // major * 65536 + minor * 256 + patch; 0 when no version is found.
    uint32_t fwVersion();

    // Parses "<marker>...<major>.<minor>.<patch>." out of a file name and fills major,
    // minor and patch. Returns 0, ERR_INVALID_FILE (no marker) or ERR_INVALID_VERSION.
    uint32_t getFWVersionFromFileName(const std::string& fileName, uint32_t& version);

    // Checks the signature bytes that the parsed file-name version calls for; an image
    // with a header is always valid.
    bool isValidImage() const;

    // Pads the image to whole blocks and appends one transfer message per block.
    // Returns ERR_DATA_TOO_BIG, appending nothing, for an image above kMaxImageSize.
    uint32_t messagesForWritingToDevice(std::vector<CKivMessageInstance>& messages);
    // The same padding without the messages, for a caller that makes each block's message
    // as it sends it: block n of image() goes in a message of this id at index n.
    uint32_t padToWholeBlocks();
    uint16_t transferMessageId() const;

    const ByteArray& image() const { return image_; }
    const std::string& fileName() const { return fileName_; }
    // The length before padding, recorded by messagesForWritingToDevice; 0 before.
    uint32_t imageSize() const { return imageSize_; }
    uint32_t maxImageSize() const { return maxImageSize_; }

private:
    bool hasHeader() const;

    ByteArray image_;
    std::string fileName_;
    uint32_t deviceProtocolVersion_;
    uint32_t imageSize_ = 0;
    uint32_t major_ = 0;
    uint32_t minor_ = 0;
    uint32_t patch_ = 0;
    uint32_t maxImageSize_ = kMaxImageSize;
};

}  // namespace kivUtilities
