// The steps that every Zarn export of the readers shares: the file information built from
// the host's ZarnParameters, and the one device record of the file, whose refusal (a model
// without a Zarn type, an empty address) deletes the file just begun.
// Run on the exporting thread; the data-file library serialises its own objects.
#pragma once

#include <cstdint>
#include <string>

#include "Common.pb.h"
#include "acquisition/device_parameters.h"
#include "kivUtilities/zarn_parameters.h"
#include "zarn/device.h"
#include "zarn/file.h"
#include "zarn/fileinfo.h"

namespace kivUtilities {

ruk::zarn::FileInfo zarnFileInfo(const ZarnParameters& parameters, Zarn::DataType type);

// Adds the device (type and address from `parameters`, the name given, serial number
// "No serial", no MAC address, no comment) into `device`. When the library refuses it the
// file is released with delete and the result is ERR_FILE_ERROR; otherwise 0.
uint32_t addZarnDevice(ruk::zarn::File& file, const DeviceParameters& parameters, const std::string& deviceName,
                       ruk::zarn::Device& device);

}  // namespace kivUtilities
