#include "zarn/devicecollection.h"

#include <utility>

#include "zarn/deviceinfo.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

DeviceCollection::DeviceCollection(std::weak_ptr<DeviceChangeListener> listener)
    : changeListener(std::move(listener))
{
}

std::shared_ptr<DevicePrivate> DeviceCollection::add(const DeviceInfo& info)
{
    return offer(std::make_shared<DevicePrivate>(info, changeListener));
}

std::shared_ptr<DevicePrivate> DeviceCollection::add()
{
    return offer(std::make_shared<DevicePrivate>(changeListener));
}

std::shared_ptr<DevicePrivate> DeviceCollection::offer(std::shared_ptr<DevicePrivate> device)
{
    if (this->device(device->id())) {
        return nullptr;
    }
    append(device);
    return device;
}

std::shared_ptr<DevicePrivate> DeviceCollection::device(uint64_t id) const
{
    for (const Item& device : items()) {
        if (device->id() == id) {
            return device;
        }
    }
    return nullptr;
}

bool DeviceCollection::toMessage(Zarn::Devices& message) const
{
    for (const Item& device : items()) {
        if (!device->toMessage(*message.add_devices())) {
            ZARN_TRACE_ERROR("ruk::zarn::DeviceCollection::toMessage") << "Failed to serialize devices.";
            return false;
        }
    }
    return true;
}

bool DeviceCollection::fromMessage(const Zarn::Devices& message)
{
    for (const Zarn::Device& record : message.devices()) {
        const std::shared_ptr<DevicePrivate> device = add();
        if (!device || !device->fromMessage(record)) {
            ZARN_TRACE_ERROR("ruk::zarn::DeviceCollection::fromMessage") << "Failed to deserialize devices.";
            return false;
        }
    }
    return true;
}

}  // namespace zarn
}  // namespace ruk
