#include "zarn/fileinfo.h"

#include "private/fileinfoprivate.h"

namespace ruk {
namespace zarn {

FileInfo::FileInfo(const std::string& name, DataType type)
    : Object(new FileInfoPrivate())
{
    d = static_cast<FileInfoPrivate*>(objectPrivate());
    d->deviceFamily = DEVICE_KIV;
    d->name = name;
    d->type = type;
}

FileInfo::FileInfo(const std::string& name, Zarn::DataType type)
    : FileInfo(name, static_cast<DataType>(type))
{
}

FileInfo::FileInfo(const FileInfo& other)
    : Object(new FileInfoPrivate(*other.d))
{
    d = static_cast<FileInfoPrivate*>(objectPrivate());
}

FileInfo& FileInfo::operator=(const FileInfo& other)
{
    if (this != &other) {
        *d = *other.d;
    }
    return *this;
}

FileInfo::~FileInfo() = default;

bool FileInfo::isValid() const
{
    // Checked here rather than at the save, where a refusal would lose the recording.
    const bool typeStorable = d->type >= DATA_OBJECT && d->type <= DATA_RAW_TESMAR;
    const bool familyStorable = d->deviceFamily == DEVICE_KIV || d->deviceFamily == DEVICE_PEX;
    return !d->name.empty() && typeStorable && familyStorable;
}

const std::string& FileInfo::applicationName() const { return d->applicationName; }
void FileInfo::setApplicationName(const std::string& name) { d->applicationName = name; }
const std::string& FileInfo::companyName() const { return d->companyName; }
void FileInfo::setCompanyName(const std::string& name) { d->companyName = name; }

uint32_t FileInfo::versionPart(int part) const
{
    switch (part) {
    case 1: return d->versionPart1;
    case 2: return d->versionPart2;
    case 3: return d->versionPart3;
    default: return 0;
    }
}

void FileInfo::setVersionPart(int part, uint32_t value)
{
    switch (part) {
    case 1: d->versionPart1 = value; break;
    case 2: d->versionPart2 = value; break;
    case 3: d->versionPart3 = value; break;
    default: break;
    }
}

DeviceFamily FileInfo::deviceFamily() const { return d->deviceFamily; }
void FileInfo::setDeviceFamily(DeviceFamily family) { d->deviceFamily = family; }
uint64_t FileInfo::creationTime() const { return d->creationTime; }
void FileInfo::setCreationTime(uint64_t milliseconds) { d->creationTime = milliseconds; }
uint32_t FileInfo::timezone() const { return d->timezone; }
void FileInfo::setTimezone(uint32_t timezone) { d->timezone = timezone; }
const std::string& FileInfo::name() const { return d->name; }
void FileInfo::setName(const std::string& name) { d->name = name; }
DataType FileInfo::type() const { return d->type; }
void FileInfo::setType(DataType type) { d->type = type; }
const std::string& FileInfo::comment() const { return d->comment; }
void FileInfo::setComment(const std::string& comment) { d->comment = comment; }

}  // namespace zarn
}  // namespace ruk
