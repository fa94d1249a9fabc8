// FileInfo: what a Zarn file says about itself (name, data type, device family, writing
// application and its version, creation time, comment). A value class, copied deeply;
// not synchronised.
#pragma once

#include <cstdint>
#include <string>

#include "Common.pb.h"
#include "zarn/enumerations.h"
#include "zarn/object.h"

namespace ruk {
namespace zarn {

class FileInfoPrivate;

class FileInfo : public Object {
public:
    // Device family DEVICE_KIV, creation time now, every other field empty or 0.
    FileInfo(const std::string& name, DataType type);
    // The schema's data type, whose numbers are the library's.
    FileInfo(const std::string& name, Zarn::DataType type);
    FileInfo(const FileInfo& other);
    FileInfo& operator=(const FileInfo& other);
    ~FileInfo() override;

    // A name, a data type of 0 to 7 and a device family of 0 or 1: what a file needs to
    // be saved.
    bool isValid() const override;

    const std::string& applicationName() const;
    void setApplicationName(const std::string& name);
    const std::string& companyName() const;
    void setCompanyName(const std::string& name);
    // The three parts of the application version, lowest first.
    uint32_t versionPart(int part) const;
    void setVersionPart(int part, uint32_t value);
    DeviceFamily deviceFamily() const;
    void setDeviceFamily(DeviceFamily family);
    // Milliseconds since 1970-01-01 UTC.
    uint64_t creationTime() const;
    void setCreationTime(uint64_t milliseconds);
    uint32_t timezone() const;
    void setTimezone(uint32_t timezone);
    const std::string& name() const;
    void setName(const std::string& name);
    DataType type() const;
    void setType(DataType type);
    const std::string& comment() const;
    void setComment(const std::string& comment);

    // The private with its message conversion, for the library's own use.
    FileInfoPrivate& filePrivate() const { return *d; }

private:
    FileInfoPrivate* d;
};

}  // namespace zarn
}  // namespace ruk
