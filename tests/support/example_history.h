// The example history device of the history reader's tests and of the C# reader tests: a
// clock 864 hours after its date 2024-01-01, one history block of three objects (two of
// them named) and a system entry, two counters, and the parameter records that name the
// objects. Installs scripted answers on a SimulatedDevice.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "support/simulated_device.h"
#include "support/simulated_history.h"
#include "support/transfer_responders.h"

namespace kivtest {

// Object 0 at 01:00 on Feb 1 (level value 1.5); object 0 100 hours after the block's
// date (every value kind, parameter changed); object 2 a status entry at Feb 2 00:00;
// object 3, which has no name; a system entry.
std::vector<Bytes> exampleHistoryRecords();

// Answers the counter configuration and value requests with these counters.
void answerCounters(SimulatedDevice& device, const std::map<uint8_t, uint32_t>& values);

struct ExampleHistoryDevice {
    ExampleHistoryDevice();
    // Every answer but the history itself, which a test may change before store.install.
    // The device calls into parameterStore: this object outlives the device.
    void answer(SimulatedDevice& device);
    // The clock at 2024-02-06 00:00 with no elapsed hour: no drift to correct, so the
    // entries keep their device times whatever the PC's clock says.
    void withoutDrift();

    ParameterStore parameterStore;
    HistoryStore store;
    ObjectParameters parameters;
};

}  // namespace kivtest
