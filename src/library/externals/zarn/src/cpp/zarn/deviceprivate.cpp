#include "private/deviceprivate.h"

#include <utility>

#include "private/fileprivate.h"
#include "zarn/trace.h"
#include "zarn/utf8.h"

namespace ruk {
namespace zarn {

namespace {

struct StoredType {
    DeviceType library;
    Zarn::Device_Type stored;
};

// The one row where the numbers differ is the Tesmar device.
constexpr StoredType kStoredTypes[] = {
    {KIVA, Zarn::Device::KIVA},
    {KIVB, Zarn::Device::KIVB},
    {KIVC, Zarn::Device::KIVC},
    {KIVD, Zarn::Device::KIVD},
    {KIVF, Zarn::Device::KIVF},
    {KIVG, Zarn::Device::KIVG},
    {KIVH, Zarn::Device::KIVH},
    {KIVTESMAR, Zarn::Device::KIVTESMAR},
    {PEXA, Zarn::Device::PEXA},
    {PEXB, Zarn::Device::PEXB},
};

}  // namespace

DevicePrivate::DevicePrivate(const DeviceInfo& info, std::weak_ptr<DeviceChangeListener> listener)
    : deviceInfo(info), changeListener(std::move(listener))
{
    setName("ruk::zarn::Device");
}

DevicePrivate::DevicePrivate(std::weak_ptr<DeviceChangeListener> listener)
    : changeListener(std::move(listener))
{
    setName("ruk::zarn::Device");
}

DevicePrivate::~DevicePrivate() = default;

std::shared_ptr<FilePrivate> DevicePrivate::file() const
{
    const std::shared_ptr<DeviceChangeListener> listener = changeListener.lock();
    return listener ? listener->file() : nullptr;
}

bool DevicePrivate::dataSourcesArgsValid(const std::string& name, DataType dataType,
                                         PhysicalDimension dimension) const
{
    // A dimension that a record cannot hold would only fail at the save, losing the file.
    if (name.empty() || dimension < DIMENSION_NONE || dimension > DIMENSION_DIGITAL) {
        return false;
    }
    const std::shared_ptr<FilePrivate> owner = file();
    if (!owner) {
        ZARN_TRACE_WARNING("ruk::zarn::DevicePrivate::dataSourcesArgsValid") << "File has already been destroyed.";
        return false;
    }
    const DataType fileType = owner->info().type();
    if (fileType == DATA_HISTORY) {
        return dataType == DATA_HISTORY || dataType == DATA_COUNTER;
    }
    return dataType == fileType;
}

std::shared_ptr<DataSourcePrivate> DevicePrivate::dataSource(uint64_t key) const
{
    for (const auto& source : sources.items()) {
        if (source->key() == key) {
            return source;
        }
    }
    return nullptr;
}

bool DevicePrivate::toMessage(Zarn::Device& message) const
{
    static constexpr const char* kFunction = "ruk::zarn::DevicePrivate::toMessage";
    if (!deviceInfo.isValid()) {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DeviceInfo.";
        return false;
    }
    message.set_id(deviceInfo.id());
    bool known = false;
    for (const StoredType& row : kStoredTypes) {
        if (row.library == deviceInfo.type()) {
            message.set_type(row.stored);
            known = true;
        }
    }
    if (!known) {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DeviceType.";
        return false;
    }
    message.set_name(repairUtf8(deviceInfo.name()));
    message.set_serialnumber(repairUtf8(deviceInfo.serialNumber()));
    message.set_address(repairUtf8(deviceInfo.address()));
    message.set_macaddress(repairUtf8(deviceInfo.macAddress()));
    message.set_comment(repairUtf8(deviceInfo.comment()));
    return true;
}

bool DevicePrivate::fromMessage(const Zarn::Device& message)
{
    static constexpr const char* kFunction = "ruk::zarn::DevicePrivate::fromMessage";
    deviceInfo.setId(message.id());
    bool known = false;
    for (const StoredType& row : kStoredTypes) {
        if (row.stored == message.type()) {
            deviceInfo.setType(row.library);
            known = true;
        }
    }
    if (!known) {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DeviceType.";
        return false;
    }
    deviceInfo.setName(message.name());
    deviceInfo.setSerialNumber(message.serialnumber());
    deviceInfo.setAddress(message.address());
    deviceInfo.setMacAddress(message.macaddress());
    deviceInfo.setComment(message.comment());
    if (!deviceInfo.isValid()) {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DeviceInfo.";
        return false;
    }
    return true;
}

}  // namespace zarn
}  // namespace ruk
