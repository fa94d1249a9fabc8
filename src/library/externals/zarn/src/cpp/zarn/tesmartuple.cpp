#include "zarn/tesmartuple.h"

namespace ruk {
namespace zarn {

uint32_t TesmarTuple::valueCount() const {
    if (!sensorValues.empty()) {
        return static_cast<uint32_t>(sensorValues.begin()->second.size());
    }
    if (!auxInputValues.empty()) {
        return static_cast<uint32_t>(auxInputValues.begin()->second.size());
    }
    return 0;
}

bool TesmarTuple::isValid() const {
    const std::size_t n = valueCount();
    if (n == 0) {
        return false;
    }
    for (const auto& entry : sensorValues) {
        if (entry.second.size() != n) {
            return false;
        }
    }
    for (const auto& entry : auxInputValues) {
        if (entry.second.size() != n) {
            return false;
        }
    }
    return true;
}

}  // namespace zarn
}  // namespace ruk
