// DevicePrivate: one device of a file with its information, its data sources and the way
// back to its file, and its conversion to and from a "Devices" record.
// No lock: the devices of a file are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Devices.pb.h"
#include "private/objectprivate.h"
#include "zarn/datasourcecollection.h"
#include "zarn/deviceinfo.h"
#include "zarn/enumerations.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class DeviceChangeListener;
class FilePrivate;

class DevicePrivate : public ObjectPrivate, public Serializable<Zarn::Device> {
public:
    // A new device: the information is copied, its id included.
    DevicePrivate(const DeviceInfo& info, std::weak_ptr<DeviceChangeListener> listener);
    // For loading: empty information.
    explicit DevicePrivate(std::weak_ptr<DeviceChangeListener> listener);
    ~DevicePrivate() override;

    // A name, a storable dimension and a data type that the file takes.
    bool dataSourcesArgsValid(const std::string& name, DataType dataType,
                              PhysicalDimension dimension) const;
    // The device's source with that key; null when none.
    std::shared_ptr<DataSourcePrivate> dataSource(uint64_t key) const;

    using Serializable<Zarn::Device>::toMessage;
    using Serializable<Zarn::Device>::fromMessage;
    bool toMessage(Zarn::Device& message) const override;
    bool fromMessage(const Zarn::Device& message) override;

    const DeviceInfo& info() const { return deviceInfo; }
    uint64_t id() const { return deviceInfo.id(); }
    DataSourceCollection& dataSources() { return sources; }
    const DataSourceCollection& dataSources() const { return sources; }
    // The file, locked for the caller's operation; null when it is gone.
    std::shared_ptr<FilePrivate> file() const;
    const std::weak_ptr<DeviceChangeListener>& listener() const { return changeListener; }

private:
    DeviceInfo deviceInfo;
    DataSourceCollection sources;
    std::weak_ptr<DeviceChangeListener> changeListener;
};

}  // namespace zarn
}  // namespace ruk
