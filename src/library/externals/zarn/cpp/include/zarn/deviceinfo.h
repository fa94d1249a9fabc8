// DeviceInfo: what a Zarn file records about one instrument (model, name, serial number,
// network and MAC address, comment) and the id that its file gave it. A value class,
// copied deeply; not synchronised.
#pragma once

#include <cstdint>
#include <string>

#include "zarn/enumerations.h"
#include "zarn/object.h"

namespace ruk {
namespace zarn {

// The library's device models. The stored model number differs in one row (KIVTESMAR is
// written as 50); the model decides the device family.
enum DeviceType : uint32_t {
    KIVA = 0,
    KIVB = 1,
    KIVC = 2,
    KIVD = 3,
    KIVF = 4,
    KIVG = 5,
    KIVH = 6,
    KIVTESMAR = 7,
    PEXA = 100,
    PEXB = 101,
    DEVICE_TYPE_UNSET = 0xFFFFFFFFu,
};

// DEVICE_KIV for 0 to 7, DEVICE_PEX for 100 and 101, DEVICE_UNSET for any other value.
DeviceFamily deviceFamilyOf(DeviceType type);

class DeviceInfoPrivate;

class DeviceInfo : public Object {
public:
    // Every field unset or empty.
    DeviceInfo();
    DeviceInfo(DeviceType type, const std::string& name, const std::string& serialNumber,
               const std::string& address, const std::string& macAddress,
               const std::string& comment);
    DeviceInfo(const DeviceInfo& other);
    DeviceInfo& operator=(const DeviceInfo& other);
    ~DeviceInfo() override;

    // A known model (one that a file can store) and a name, serial number and address.
    bool isValid() const override;
    // Always empty.
    std::string toString() const override;

    // All ones until the device joins a file.
    uint64_t id() const;
    DeviceType type() const;
    const std::string& name() const;
    const std::string& serialNumber() const;
    const std::string& address() const;
    const std::string& macAddress() const;
    const std::string& comment() const;

    void setType(DeviceType type);
    void setName(const std::string& name);
    void setSerialNumber(const std::string& serialNumber);
    void setAddress(const std::string& address);
    void setMacAddress(const std::string& macAddress);
    void setComment(const std::string& comment);

private:
    // The id is the file's to give: File::addDevice and the loading of a "Devices" member.
    friend class File;
    friend class DevicePrivate;
    void setId(uint64_t id);

    DeviceInfoPrivate* d;
};

}  // namespace zarn
}  // namespace ruk
