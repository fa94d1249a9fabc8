// DataSourceCollection: the data sources of one device in the order added, or, for the
// file's "DataSources" member, of every device. No two sources of one device share a
// source key; sources of different devices may. No lock: used with its file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DataSources.pb.h"
#include "private/datasourceprivate.h"
#include "zarn/collection.h"

namespace ruk {
namespace zarn {

class DataSourceCollection : public Collection<DataSourcePrivate, Zarn::DataSources> {
public:
    // Each builds the source and appends it; null when a source of that device with the
    // same key is listed already (the new one is dropped).
    std::shared_ptr<DataSourcePrivate> add(uint64_t deviceId, uint64_t simpleId, std::string name,
                                           DataType dataType, PhysicalDimension dimension);
    std::shared_ptr<DataSourcePrivate> add(uint64_t deviceId, TesmarIds tesmarIds, std::string name,
                                           PhysicalDimension dimension);
    std::shared_ptr<DataSourcePrivate> add(uint64_t deviceId, HistoryId historyId, std::string name,
                                           PhysicalDimension dimension);
    // Appends an existing source unless one of its device with its key is listed.
    void add(const std::shared_ptr<DataSourcePrivate>& source);

    // The first source of the device with the key; end of the list when there is none.
    List::const_iterator find(uint64_t deviceId, uint64_t key) const;

    using Serializable<Zarn::DataSources>::toMessage;
    using Serializable<Zarn::DataSources>::fromMessage;
    bool toMessage(Zarn::DataSources& message) const override;
    bool fromMessage(const Zarn::DataSources& message) override;

private:
    std::shared_ptr<DataSourcePrivate> offer(std::shared_ptr<DataSourcePrivate> source);
};

}  // namespace zarn
}  // namespace ruk
