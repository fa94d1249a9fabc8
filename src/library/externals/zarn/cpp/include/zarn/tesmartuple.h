// TesmarTuple: one block of Tesmar raw data, the values of each sensor channel and the
// bytes of each auxiliary input under the caller's 64-bit input keys. A plain value.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace ruk {
namespace zarn {

struct TesmarTuple {
    std::map<uint64_t, std::vector<float>> sensorValues;
    std::map<uint64_t, std::vector<uint8_t>> auxInputValues;

    // The length n of the first sensor entry (lowest key) or, without sensors, of the
    // first auxiliary entry; 0 when both maps are empty.
    uint32_t valueCount() const;
    // At least one entry, n not 0, and every entry of either map n long.
    bool isValid() const;
};

}  // namespace zarn
}  // namespace ruk
