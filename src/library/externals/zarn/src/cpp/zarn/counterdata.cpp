/*
 * Keeps counter samples in a private object that the base class and this class both point to.
 * Copying transfers the values only.
 */
#include "zarn/counterdata.h"

#include "private/counterdataprivate.h"

namespace ruk {
namespace zarn {

CounterData::CounterData() : CounterData(new CounterDataPrivate()) {}

CounterData::CounterData(CounterDataPrivate* p) : DataSample(p), counterPrivate(p) {}

CounterData::CounterData(const CounterValue& value) : CounterData() {
    counterPrivate->data.push_back(value);
}

// Delegating to the default constructor gives the copy a private object of its own, so later
// changes to one sample never reach the other.
CounterData::CounterData(const CounterData& other) : CounterData() {
    counterPrivate->data = other.counterPrivate->data;
}

CounterData& CounterData::operator=(const CounterData& other) {
    if (this != &other) {
        counterPrivate->data = other.counterPrivate->data;
    }
    return *this;
}

CounterData::~CounterData() = default;

SerializableBase& CounterData::serializable() { return *counterPrivate; }

const SerializableBase& CounterData::serializable() const { return *counterPrivate; }

uint32_t CounterData::size() const { return static_cast<uint32_t>(counterPrivate->data.size()); }

}  // namespace zarn
}  // namespace ruk
