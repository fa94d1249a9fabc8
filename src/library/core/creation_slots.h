// The factories behind ICore's creation slots and its network query. The core declares
// them; the library's entry unit, which links every subsystem, installs them, so that the
// core needs none of the subsystems whose objects it hands out. A slot that nothing has
// installed gives null (or an empty list).
// Installed once at load time and read on any thread; guarded by one mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivUtilities {

class IKiv;
class IDeviceScanner;
class IHistoryReader;
class IRawData;
class ISpectrum;
class IParametersTesmar;
class IRawDataTesmar;

struct CreationSlots {
    IKiv* (*createKiv)() = nullptr;
    IHistoryReader* (*createKivHistoryReader)() = nullptr;
    IRawData* (*createKivRawData)(int32_t fileFormat) = nullptr;
    IDeviceScanner* (*createDeviceScanner)() = nullptr;
    ISpectrum* (*createSpectrum)() = nullptr;
    IRawDataTesmar* (*createKivRawDataTesmar)(int32_t fileFormat) = nullptr;
    IParametersTesmar* (*createParametersTesmar)() = nullptr;
    std::vector<std::string> (*subnetBroadcastAddresses)() = nullptr;
};

// Replaces every slot; returns the previous set (tests put it back).
CreationSlots installCreationSlots(const CreationSlots& slots);
CreationSlots creationSlots();

}  // namespace kivUtilities
