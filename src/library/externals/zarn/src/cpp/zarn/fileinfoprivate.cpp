#include "private/fileinfoprivate.h"

#include <chrono>

#include "zarn/enumconversions.h"
#include "zarn/trace.h"
#include "zarn/utf8.h"

namespace ruk {
namespace zarn {

FileInfoPrivate::FileInfoPrivate() : creationTime(now()) { setName("ruk::zarn::FileInfo"); }

uint64_t FileInfoPrivate::now()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    const int64_t ticks =
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<uint64_t>(ticks) / 10000u;
}

bool FileInfoPrivate::toMessage(Zarn::FileInfo& message) const
{
    static constexpr const char* kFunction = "ruk::zarn::FileInfoPrivate::toMessage";
    message.set_applicationname(repairUtf8(applicationName));
    message.set_companyname(repairUtf8(companyName));
    // Parts above 255 spill into the next one, as stored files have always had it.
    message.set_applicationversion(versionPart3 * 65536u + versionPart2 * 256u + versionPart1);
    message.set_formatversion(kFormatVersion);
    if (deviceFamily == DEVICE_KIV) {
        message.set_devicefamily(Zarn::DEVICE_KIV);
    } else if (deviceFamily == DEVICE_PEX) {
        message.set_devicefamily(Zarn::DEVICE_PEX);
    } else {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DeviceFamily.";
        return false;
    }
    message.set_creationtime(creationTime);
    message.set_timezone(timezone);
    message.set_name(repairUtf8(name));
    bool ok = false;
    const Zarn::DataType storedType = toZarn(type, ok);
    if (!ok) {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DataType.";
        return false;
    }
    message.set_type(storedType);
    message.set_comment(repairUtf8(comment));
    return true;
}

bool FileInfoPrivate::fromMessage(const Zarn::FileInfo& message)
{
    static constexpr const char* kFunction = "ruk::zarn::FileInfoPrivate::fromMessage";
    applicationName = message.applicationname();
    companyName = message.companyname();
    const uint32_t version = message.applicationversion();
    versionPart3 = (version >> 16) & 0xFFu;
    versionPart2 = (version >> 8) & 0xFFu;
    versionPart1 = version & 0xFFu;
    if (message.devicefamily() == Zarn::DEVICE_KIV) {
        deviceFamily = DEVICE_KIV;
    } else if (message.devicefamily() == Zarn::DEVICE_PEX) {
        deviceFamily = DEVICE_PEX;
    } else {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DeviceFamily.";
        return false;
    }
    creationTime = message.creationtime();
    timezone = message.timezone();
    name = message.name();
    bool ok = false;
    const DataType storedType = fromZarn(message.type(), ok);
    if (!ok) {
        ZARN_TRACE_ERROR(kFunction) << "Invalid DataType.";
        return false;
    }
    type = storedType;
    comment = message.comment();
    return true;
}

}  // namespace zarn
}  // namespace ruk
