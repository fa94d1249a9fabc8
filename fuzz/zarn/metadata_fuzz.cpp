// The metadata members of a data file parsed from arbitrary bytes: file information,
// devices, data sources, and object samples (which are written only, so every message is
// refused). What loads saves again, and the saved bytes load to the same: a second save
// gives the same bytes. The first byte picks the member.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_samples.h"
#include "private/fileinfoprivate.h"
#include "private/objectdataprivate.h"
#include "zarn/datasourcecollection.h"
#include "zarn/devicecollection.h"

using namespace ruk::zarn;

namespace {

using zarn_fuzz::check;

template <class Member, class Make>
void exercise(const std::string& bytes, Make make)
{
    std::unique_ptr<Member> member = make();
    if (!member->parse(bytes)) {
        return;
    }
    const std::string saved = member->newMessage()->SerializeAsString();
    std::unique_ptr<Member> again = make();
    check(again->parse(saved));
    check(again->newMessage()->SerializeAsString() == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        exercise<FileInfoPrivate>(bytes, [] { return std::make_unique<FileInfoPrivate>(); });
        break;
    case 1:
        exercise<DeviceCollection>(bytes, [] { return std::make_unique<DeviceCollection>(std::weak_ptr<DeviceChangeListener>()); });
        break;
    case 2:
        exercise<DataSourceCollection>(bytes, [] { return std::make_unique<DataSourceCollection>(); });
        break;
    default: {
        ObjectDataPrivate sample;
        check(!sample.parse(bytes));
        break;
    }
    }
    return 0;
}
