// DeviceCollection: the devices of one file in the order added or loaded, and their
// conversion to and from the "Devices" member's message. No lock: used under its file's.
#pragma once

#include <cstdint>
#include <memory>

#include "Devices.pb.h"
#include "private/deviceprivate.h"
#include "zarn/collection.h"

namespace ruk {
namespace zarn {

class DeviceChangeListener;
class DeviceInfo;

class DeviceCollection : public Collection<DevicePrivate, Zarn::Devices> {
public:
    explicit DeviceCollection(std::weak_ptr<DeviceChangeListener> listener);

    // A new device bound to the file; null (and dropped) when a device with its id is
    // listed already.
    std::shared_ptr<DevicePrivate> add(const DeviceInfo& info);
    // An empty device to be filled from a record.
    std::shared_ptr<DevicePrivate> add();

    // The first device with the id; null when none.
    std::shared_ptr<DevicePrivate> device(uint64_t id) const;

    using Serializable<Zarn::Devices>::toMessage;
    using Serializable<Zarn::Devices>::fromMessage;
    bool toMessage(Zarn::Devices& message) const override;
    bool fromMessage(const Zarn::Devices& message) override;

private:
    std::shared_ptr<DevicePrivate> offer(std::shared_ptr<DevicePrivate> device);

    std::weak_ptr<DeviceChangeListener> changeListener;
};

}  // namespace zarn
}  // namespace ruk
