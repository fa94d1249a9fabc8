#include "private/rawdatatesmarprivate.h"

#include <string>

namespace ruk {
namespace zarn {

bool RawDataTesmarPrivate::toMessage(Zarn::RawDataTesmar& message) const {
    message.Clear();
    message.set_flags(flags);
    if (data.empty()) {
        return true;
    }
    const TesmarTuple& tuple = data.front();
    auto& sensors = *message.mutable_sensorvalues();
    for (const auto& entry : tuple.sensorValues) {
        if (entry.second.empty()) {
            continue;
        }
        auto* values = sensors[entry.first].mutable_values();
        values->Reserve(static_cast<int>(entry.second.size()));
        values->Add(entry.second.begin(), entry.second.end());
    }
    auto& inputs = *message.mutable_auxinputvalues();
    for (const auto& entry : tuple.auxInputValues) {
        if (entry.second.empty()) {
            continue;
        }
        inputs[entry.first].set_values(
            std::string(entry.second.begin(), entry.second.end()));
    }
    return true;
}

bool RawDataTesmarPrivate::fromMessage(const Zarn::RawDataTesmar& message) {
    flags = message.flags();
    TesmarTuple tuple;
    for (const auto& entry : message.sensorvalues()) {
        if (entry.second.values_size() == 0) {
            return false;
        }
        tuple.sensorValues[entry.first].assign(entry.second.values().begin(),
                                               entry.second.values().end());
    }
    for (const auto& entry : message.auxinputvalues()) {
        const std::string& bytes = entry.second.values();
        if (bytes.empty()) {
            return false;
        }
        tuple.auxInputValues[entry.first].assign(bytes.begin(), bytes.end());
    }
    data.assign(1, std::move(tuple));
    return true;
}

}  // namespace zarn
}  // namespace ruk
