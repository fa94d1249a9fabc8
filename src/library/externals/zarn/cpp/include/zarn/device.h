// Device: the handle of one device of an open file, through which its data sources are
// added. Weak: it never keeps the device alive and turns invalid when the file is
// released. The sources of one file are added from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "Common.pb.h"
#include "zarn/datasource.h"
#include "zarn/datasourceid.h"
#include "zarn/enumerations.h"
#include "zarn/object.h"

namespace ruk {
namespace zarn {

class DevicePrivate;

class Device : public Object {
public:
    // The invalid handle.
    Device();
    explicit Device(const std::shared_ptr<DevicePrivate>& device);
    Device(const Device& other) = default;
    Device& operator=(const Device& other) = default;
    ~Device() override = default;

    bool isValid() const override;

    // Each form gives an invalid handle when the device or its file is gone, the name is
    // empty, the dimension is not 0 to 7, the data type does not suit the file (a history
    // file also takes counters) or the device holds a source with the same key.

    // A source of any data type but history (which needs a history id).
    DataSource addDataSource(uint64_t id, const std::string& name, DataType dataType,
                             PhysicalDimension dimension);
    // Tesmar raw data of the listed inputs.
    DataSource addDataSource(TesmarIds ids, const std::string& name, PhysicalDimension dimension);
    // A history series.
    DataSource addDataSource(HistoryId id, const std::string& name, PhysicalDimension dimension);

    // The same with the schema's enumerations, whose numbers are the library's.
    DataSource addDataSource(uint64_t id, const std::string& name, Zarn::DataType dataType,
                             Zarn::PhysicalDimension dimension)
    {
        return addDataSource(id, name, static_cast<DataType>(dataType),
                             static_cast<PhysicalDimension>(dimension));
    }
    DataSource addDataSource(TesmarIds ids, const std::string& name, Zarn::PhysicalDimension dimension)
    {
        return addDataSource(std::move(ids), name, static_cast<PhysicalDimension>(dimension));
    }
    DataSource addDataSource(HistoryId id, const std::string& name, Zarn::PhysicalDimension dimension)
    {
        return addDataSource(id, name, static_cast<PhysicalDimension>(dimension));
    }
    // Tesmar raw data of the inputs of a Tesmar-form identity. A template so that a
    // braced {object id, type} still means a history id.
    template <class Id, class Dimension,
              std::enable_if_t<std::is_same<Id, DataSourceId>::value, int> = 0>
    DataSource addDataSource(const Id& tesmarId, const std::string& name, Dimension dimension)
    {
        return addDataSource(tesmarId.tesmarIds, name, dimension);
    }

private:
    std::weak_ptr<DevicePrivate> d;
};

}  // namespace zarn
}  // namespace ruk
