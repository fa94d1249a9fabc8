// File: the handle of one open Zarn file, through which devices are added. Weak: it never
// keeps the file alive and turns invalid when the core releases the file. Each operation
// holds the file for its whole duration under the file's lock; handles themselves are not
// synchronised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zarn/device.h"
#include "zarn/deviceinfo.h"
#include "zarn/object.h"

namespace ruk {
namespace zarn {

class FilePrivate;

class File : public Object {
public:
    // The invalid handle.
    File();
    explicit File(const std::shared_ptr<FilePrivate>& file);
    File(const File& other) = default;
    File& operator=(const File& other) = default;
    ~File() override = default;

    // The file is open and its information and working directory are in order.
    bool isValid() const override;
    // Empty when the file is gone.
    std::string path() const;
    std::vector<Device> devices() const;
    // The device gets the file's next id (1 for the first). Invalid when the information
    // is not valid or the device is of another family than the file.
    Device addDevice(const DeviceInfo& info);

    // The file, held for the caller's operation; null when it is gone.
    std::shared_ptr<FilePrivate> filePrivate() const { return d.lock(); }

private:
    std::weak_ptr<FilePrivate> d;
};

}  // namespace zarn
}  // namespace ruk
