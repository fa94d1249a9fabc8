/*
 * Holds the two steps for starting a Zarn file: filling its file information from the host's
 * parameters, and adding its device. The information is needed to create the file, so it comes
 * first; the device is then added to the open file.
 */
#include "acquisition/zarn_export.h"

#include "kivUtilities/result.h"
#include "zarn/core.h"
#include "zarn/deviceinfo.h"

namespace kivUtilities {

ruk::zarn::FileInfo zarnFileInfo(const ZarnParameters& parameters, Zarn::DataType type) {
    ruk::zarn::FileInfo info(parameters.name, type);
    info.setApplicationName(parameters.appName);
    info.setCompanyName(parameters.companyName);
    info.setComment(parameters.comment);
    return info;
}

uint32_t addZarnDevice(ruk::zarn::File& file, const DeviceParameters& parameters, const std::string& deviceName,
                       ruk::zarn::Device& device) {
    // -1 becomes the library's unset type, which no file accepts.
    const ruk::zarn::DeviceInfo info(static_cast<ruk::zarn::DeviceType>(static_cast<uint32_t>(parameters.type)),
                                     deviceName, "No serial", parameters.address, std::string(), std::string());
    device = file.addDevice(info);
    if (device.isValid()) return 0;
    // The file is released here, so the caller must not go on using its handle after a non-zero
    // result; initZarn replaces it with an empty one.
    ruk::zarn::Core::instance().releaseFile(file, ruk::zarn::Core::Delete);
    return ResultCode::ERR_FILE_ERROR;
}

}  // namespace kivUtilities
