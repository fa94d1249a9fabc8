// FileInfoPrivate: the fields behind a FileInfo and their conversion to and from the
// "FileInfo" member's message. Owned by its handle; not synchronised.
#pragma once

#include <cstdint>
#include <string>

#include "FileInfo.pb.h"
#include "private/objectprivate.h"
#include "zarn/enumerations.h"
#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

class FileInfoPrivate : public ObjectPrivate, public Serializable<Zarn::FileInfo> {
public:
    static constexpr uint32_t kFormatVersion = 100000;

    // The bare private: family and type unset, created now.
    FileInfoPrivate();

    using Serializable<Zarn::FileInfo>::toMessage;
    using Serializable<Zarn::FileInfo>::fromMessage;
    bool toMessage(Zarn::FileInfo& message) const override;
    bool fromMessage(const Zarn::FileInfo& message) override;

    // The system clock in milliseconds since 1970-01-01 UTC.
    static uint64_t now();

    std::string applicationName;
    std::string companyName;
    uint32_t versionPart1 = 0;
    uint32_t versionPart2 = 0;
    uint32_t versionPart3 = 0;
    DeviceFamily deviceFamily = DEVICE_UNSET;
    uint64_t creationTime = 0;
    uint32_t timezone = 0;
    std::string name;
    DataType type = DATA_UNSET;
    std::string comment;
};

}  // namespace zarn
}  // namespace ruk
