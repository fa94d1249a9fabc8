/*
 * Collects data sources and converts the collection to and from its protobuf list. The add
 * overloads and fromMessage meet in offer(), which appends a source only if no item has the same
 * device id and key.
 */
#include "zarn/datasourcecollection.h"

#include <utility>

#include "zarn/trace.h"

namespace ruk {
namespace zarn {

// Returns the new source for further setup, or null if the device already has this key; the two
// overloads below do the same.
std::shared_ptr<DataSourcePrivate> DataSourceCollection::add(uint64_t deviceId, uint64_t simpleId,
                                                             std::string name, DataType dataType,
                                                             PhysicalDimension dimension)
{
    return offer(std::make_shared<DataSourcePrivate>(deviceId, simpleId, name, dataType, dimension));
}

std::shared_ptr<DataSourcePrivate> DataSourceCollection::add(uint64_t deviceId, TesmarIds tesmarIds,
                                                             std::string name,
                                                             PhysicalDimension dimension)
{
    return offer(std::make_shared<DataSourcePrivate>(deviceId, std::move(tesmarIds), name, dimension));
}

std::shared_ptr<DataSourcePrivate> DataSourceCollection::add(uint64_t deviceId, HistoryId historyId,
                                                             std::string name,
                                                             PhysicalDimension dimension)
{
    return offer(std::make_shared<DataSourcePrivate>(deviceId, historyId, name, dimension));
}

// A null or duplicate source is dropped without notice, as nothing is returned.
void DataSourceCollection::add(const std::shared_ptr<DataSourcePrivate>& source)
{
    if (source) {
        offer(source);
    }
}

// The source must not be null, because it is read at once.
std::shared_ptr<DataSourcePrivate> DataSourceCollection::offer(std::shared_ptr<DataSourcePrivate> source)
{
    if (find(source->deviceId, source->key()) != items().end()) {
        return nullptr;
    }
    append(source);
    return source;
}

DataSourceCollection::List::const_iterator DataSourceCollection::find(uint64_t deviceId,
                                                                      uint64_t key) const
{
    // Keys are unique per device: a "DataSources" member lists the sources of every
    // device, and two devices may well have a source of the same id.
    for (auto it = items().begin(); it != items().end(); ++it) {
        if ((*it)->deviceId == deviceId && (*it)->key() == key) {
            return it;
        }
    }
    return items().end();
}

bool DataSourceCollection::toMessage(Zarn::DataSources& message) const
{
    for (const Item& source : items()) {
        // The entry is added before it is filled, so after a failure the message holds a partial
        // list and should be discarded.
        if (!source->toMessage(*message.add_datasources())) {
            ZARN_TRACE_ERROR("ruk::zarn::DataSourceCollection::toMessage") << "Failed to serialize DataSource.";
            return false;
        }
    }
    return true;
}

bool DataSourceCollection::fromMessage(const Zarn::DataSources& message)
{
    for (const Zarn::DataSource& record : message.datasources()) {
        std::shared_ptr<DataSourcePrivate> source = std::make_shared<DataSourcePrivate>();
        if (!source->fromMessage(record)) {
            ZARN_TRACE_ERROR("ruk::zarn::DataSourceCollection::fromMessage")
                << "Failed to deserialize DataSource.";
            return false;
        }
        // Added only after reading, since the key comes from the ids just loaded. If two records
        // share device 1 and key 7, the first stays and loading goes on; a record that fails ends
        // the loading but leaves the earlier sources in place.
        add(source);
    }
    return true;
}

}  // namespace zarn
}  // namespace ruk
