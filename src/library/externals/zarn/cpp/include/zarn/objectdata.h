// ObjectData: one batch of object values of a DATA_OBJECT track. Written only: a stored
// object sample is never turned back into one. A plain value.
#pragma once

#include <cstdint>
#include <tuple>

#include "zarn/datasample.h"

namespace ruk {
namespace zarn {

class ObjectDataPrivate;

// timestamp, flags, value, speed, reference
using ObjectPoint = std::tuple<uint64_t, uint32_t, float, float, float>;

class ObjectData final : public DataSample<ObjectPoint> {
public:
    ObjectData();
    ObjectData(const ObjectData& other);
    ObjectData& operator=(const ObjectData& other);
    ~ObjectData();

    SerializableBase& serializable() override;
    const SerializableBase& serializable() const override;
    // Number of points.
    uint32_t size() const override;

private:
    explicit ObjectData(ObjectDataPrivate* p);

    ObjectDataPrivate* objectPrivate;
};

}  // namespace zarn
}  // namespace ruk
