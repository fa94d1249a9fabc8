#include "zarn/file.h"

#include <mutex>

#include "private/deviceprivate.h"
#include "private/fileprivate.h"

namespace ruk {
namespace zarn {

File::File() = default;

File::File(const std::shared_ptr<FilePrivate>& file)
    : Object(std::weak_ptr<ObjectPrivate>(file)), d(file)
{
}

bool File::isValid() const
{
    const std::shared_ptr<FilePrivate> file = d.lock();
    if (!file) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(file->mutex());
    return file->isReady();
}

std::string File::path() const
{
    const std::shared_ptr<FilePrivate> file = d.lock();
    if (!file) {
        return std::string();
    }
    std::lock_guard<std::recursive_mutex> lock(file->mutex());
    return file->path();
}

std::vector<Device> File::devices() const
{
    std::vector<Device> handles;
    const std::shared_ptr<FilePrivate> file = d.lock();
    if (!file) {
        return handles;
    }
    std::lock_guard<std::recursive_mutex> lock(file->mutex());
    for (const auto& device : file->devices().items()) {
        handles.emplace_back(device);
    }
    return handles;
}

Device File::addDevice(const DeviceInfo& info)
{
    static constexpr const char* kFunction = "ruk::zarn::File::addDevice";
    const std::shared_ptr<FilePrivate> file = d.lock();
    if (!file) {
        return Device();
    }
    std::lock_guard<std::recursive_mutex> lock(file->mutex());
    if (!info.isValid()) {
        file->setError(Error::InvalidArguments, ZARN_LOCATION(kFunction),
                       "Failed to add new device. Invalid device info.");
        return Device();
    }
    if (deviceFamilyOf(info.type()) != file->info().deviceFamily()) {
        file->setError(Error::InvalidArguments, ZARN_LOCATION(kFunction),
                       "Failed to add new device. The device and file have different device families.");
        return Device();
    }
    DeviceInfo copy(info);
    copy.setId(file->takeDeviceId());
    return Device(file->devices().add(copy));
}

}  // namespace zarn
}  // namespace ruk
