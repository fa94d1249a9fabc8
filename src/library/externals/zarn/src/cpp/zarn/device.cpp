#include "zarn/device.h"

#include <functional>
#include <string>

#include "private/datasourceprivate.h"
#include "private/deviceprivate.h"
#include "private/fileprivate.h"
#include "zarn/trace.h"

namespace ruk {
namespace zarn {

namespace {

constexpr const char* kFunction = "ruk::zarn::Device::addDataSource";

// The steps after the argument check, common to the three forms: `create` builds the
// source in the device's collection (null when its key is taken), `refusal` is the text
// for that case.
DataSource addSource(DevicePrivate& device, const std::string& name, DataType dataType,
                     PhysicalDimension dimension, bool identityStorable,
                     const std::function<std::shared_ptr<DataSourcePrivate>()>& create,
                     const std::function<std::string()>& refusal)
{
    if (!identityStorable || !device.dataSourcesArgsValid(name, dataType, dimension)) {
        device.setError(Error::InvalidArguments, ZARN_LOCATION(kFunction),
                        "Invalid arguments. Failed to add data source.");
        return DataSource();
    }
    const std::shared_ptr<DataSourcePrivate> source = create();
    if (!source) {
        const std::string text = refusal();
        ZARN_TRACE_ERROR(kFunction) << text;
        device.setError(Error(Error::OperationFailed, text), ZARN_LOCATION(kFunction), false);
        return DataSource();
    }
    const std::shared_ptr<FilePrivate> file = device.file();
    if (!file) {
        ZARN_TRACE_WARNING(kFunction) << "File has already been destroyed.";
        return DataSource();
    }
    file->onDataSourceAdded(*source);
    return DataSource(source);
}

bool tesmarIdsStorable(const TesmarIds& ids)
{
    for (const auto& entry : ids) {
        if (entry.first < IO_DYNAMIC_INPUT || entry.first > IO_LED) {
            return false;
        }
    }
    return true;
}

}  // namespace

Device::Device() = default;

Device::Device(const std::shared_ptr<DevicePrivate>& device)
    : Object(std::weak_ptr<ObjectPrivate>(device)), d(device)
{
}

bool Device::isValid() const
{
    const std::shared_ptr<DevicePrivate> device = d.lock();
    return device && device->info().isValid();
}

DataSource Device::addDataSource(uint64_t id, const std::string& name, DataType dataType,
                                 PhysicalDimension dimension)
{
    const std::shared_ptr<DevicePrivate> device = d.lock();
    if (!device) {
        return DataSource();
    }
    const uint64_t deviceId = device->id();
    // A history source needs a history id: without one its record cannot be written.
    return addSource(
        *device, name, dataType, dimension, dataType != DATA_HISTORY,
        [&] { return device->dataSources().add(deviceId, id, name, dataType, dimension); },
        [&] { return "Failed to create data source with id:" + std::to_string(id) + "."; });
}

DataSource Device::addDataSource(TesmarIds ids, const std::string& name, PhysicalDimension dimension)
{
    const std::shared_ptr<DevicePrivate> device = d.lock();
    if (!device) {
        return DataSource();
    }
    const uint64_t deviceId = device->id();
    const uint64_t key = tesmarKey(ids);
    return addSource(
        *device, name, DATA_RAW_TESMAR, dimension, tesmarIdsStorable(ids),
        [&] { return device->dataSources().add(deviceId, ids, name, dimension); },
        [&] { return "Failed to create Tesmar data source with key:" + std::to_string(key) + "."; });
}

DataSource Device::addDataSource(HistoryId id, const std::string& name, PhysicalDimension dimension)
{
    const std::shared_ptr<DevicePrivate> device = d.lock();
    if (!device) {
        return DataSource();
    }
    const uint64_t deviceId = device->id();
    const bool storable = id.type >= HISTORY_OBJECT_VALUE && id.type <= HISTORY_REFERENCE;
    return addSource(
        *device, name, DATA_HISTORY, dimension, storable,
        [&] {
            std::shared_ptr<DataSourcePrivate> source = device->dataSources().add(deviceId, id, name, dimension);
            if (source) {
                source->specialization = id.type;
            }
            return source;
        },
        [&] {
            return "Failed to create history data source with object id:" + std::to_string(id.objectId)
                + " and type:" + std::to_string(static_cast<int32_t>(id.type)) + ".";
        });
}

}  // namespace zarn
}  // namespace ruk
