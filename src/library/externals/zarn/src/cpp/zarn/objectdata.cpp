/*
 * Keeps object points in an ObjectDataPrivate, which is also passed to the DataSample base and
 * handed out as the serializable part.
 */
#include "zarn/objectdata.h"

#include "private/objectdataprivate.h"

namespace ruk {
namespace zarn {

ObjectData::ObjectData() : ObjectData(new ObjectDataPrivate()) {}

ObjectData::ObjectData(ObjectDataPrivate* p) : DataSample(p), objectPrivate(p) {}

// Delegating first gives the copy a private of its own, so later changes to one sample's points do
// not reach the other.
ObjectData::ObjectData(const ObjectData& other) : ObjectData() {
    objectPrivate->data = other.objectPrivate->data;
}

// Only the points are replaced; the private object itself stays, so references from serializable
// remain valid.
ObjectData& ObjectData::operator=(const ObjectData& other) {
    if (this != &other) {
        objectPrivate->data = other.objectPrivate->data;
    }
    return *this;
}

ObjectData::~ObjectData() = default;

SerializableBase& ObjectData::serializable() { return *objectPrivate; }

const SerializableBase& ObjectData::serializable() const { return *objectPrivate; }

uint32_t ObjectData::size() const { return static_cast<uint32_t>(objectPrivate->data.size()); }

}  // namespace zarn
}  // namespace ruk
