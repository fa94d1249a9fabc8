#include "zarn/deviceinfo.h"

#include "private/deviceinfoprivate.h"

namespace ruk {
namespace zarn {

DeviceFamily deviceFamilyOf(DeviceType type)
{
    if (type <= KIVTESMAR) {
        return DEVICE_KIV;
    }
    if (type == PEXA || type == PEXB) {
        return DEVICE_PEX;
    }
    return DEVICE_UNSET;
}

DeviceInfo::DeviceInfo() : DeviceInfo(DEVICE_TYPE_UNSET, {}, {}, {}, {}, {}) {}

DeviceInfo::DeviceInfo(DeviceType type, const std::string& name, const std::string& serialNumber,
                       const std::string& address, const std::string& macAddress,
                       const std::string& comment)
    : Object(new DeviceInfoPrivate())
{
    d = static_cast<DeviceInfoPrivate*>(objectPrivate());
    d->type = type;
    d->name = name;
    d->serialNumber = serialNumber;
    d->address = address;
    d->macAddress = macAddress;
    d->comment = comment;
}

DeviceInfo::DeviceInfo(const DeviceInfo& other)
    : Object(new DeviceInfoPrivate(*other.d))
{
    d = static_cast<DeviceInfoPrivate*>(objectPrivate());
}

DeviceInfo& DeviceInfo::operator=(const DeviceInfo& other)
{
    if (this != &other) {
        *d = *other.d;
    }
    return *this;
}

DeviceInfo::~DeviceInfo() = default;

bool DeviceInfo::isValid() const
{
    // Only the models that a "Devices" member can hold: a device of any other model
    // would make the whole file unsavable.
    return deviceFamilyOf(d->type) != DEVICE_UNSET && !d->name.empty()
        && !d->serialNumber.empty() && !d->address.empty();
}

std::string DeviceInfo::toString() const { return std::string(); }

uint64_t DeviceInfo::id() const { return d->id; }
DeviceType DeviceInfo::type() const { return d->type; }
const std::string& DeviceInfo::name() const { return d->name; }
const std::string& DeviceInfo::serialNumber() const { return d->serialNumber; }
const std::string& DeviceInfo::address() const { return d->address; }
const std::string& DeviceInfo::macAddress() const { return d->macAddress; }
const std::string& DeviceInfo::comment() const { return d->comment; }

void DeviceInfo::setType(DeviceType type) { d->type = type; }
void DeviceInfo::setName(const std::string& name) { d->name = name; }
void DeviceInfo::setSerialNumber(const std::string& serialNumber) { d->serialNumber = serialNumber; }
void DeviceInfo::setAddress(const std::string& address) { d->address = address; }
void DeviceInfo::setMacAddress(const std::string& macAddress) { d->macAddress = macAddress; }
void DeviceInfo::setComment(const std::string& comment) { d->comment = comment; }
void DeviceInfo::setId(uint64_t id) { d->id = id; }

}  // namespace zarn
}  // namespace ruk
