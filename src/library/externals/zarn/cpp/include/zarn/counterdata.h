// CounterData: one counter reading of a DATA_COUNTER track. A sample that can be saved
// holds exactly one element. A plain value.
#pragma once

#include <cstdint>
#include <tuple>

#include "zarn/datasample.h"

namespace ruk {
namespace zarn {

class CounterDataPrivate;

// timestamp, flags, value
using CounterValue = std::tuple<uint64_t, uint32_t, int64_t>;

class CounterData final : public DataSample<CounterValue> {
public:
    CounterData();
    explicit CounterData(const CounterValue& value);
    CounterData(const CounterData& other);
    CounterData& operator=(const CounterData& other);
    ~CounterData();

    SerializableBase& serializable() override;
    const SerializableBase& serializable() const override;
    // Number of elements.
    uint32_t size() const override;

private:
    explicit CounterData(CounterDataPrivate* p);

    CounterDataPrivate* counterPrivate;
};

}  // namespace zarn
}  // namespace ruk
