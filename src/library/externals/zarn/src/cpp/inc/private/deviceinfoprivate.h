// DeviceInfoPrivate: the fields behind a DeviceInfo. Owned by its handle.
#pragma once

#include <cstdint>
#include <string>

#include "private/objectprivate.h"
#include "zarn/datasourceid.h"
#include "zarn/deviceinfo.h"

namespace ruk {
namespace zarn {

class DeviceInfoPrivate : public ObjectPrivate {
public:
    DeviceInfoPrivate() { setName("ruk::zarn::DeviceInfo"); }

    uint64_t id = kUnsetId;
    DeviceType type = DEVICE_TYPE_UNSET;
    std::string name;
    std::string serialNumber;
    std::string address;
    std::string macAddress;
    std::string comment;
};

}  // namespace zarn
}  // namespace ruk
