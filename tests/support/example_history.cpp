#include "support/example_history.h"

namespace kivtest {

std::vector<Bytes> exampleHistoryRecords() {
    using history::ObjectRecord;
    ObjectRecord level;
    level.hours = 1;
    level.levelValue = true;
    level.value = 1.5f;
    ObjectRecord full;
    full.days = 4;
    full.hours = 4;
    full.parameterChanged = true;
    full.value = 2.25f;
    full.hasAverage = true;
    full.average = 2.0f;
    full.hasSpeed = true;
    full.speed = 1500.0f;
    full.hasAux1 = true;
    full.aux1 = 7.0f;
    full.hasAux2 = true;
    full.aux2 = 8.0f;
    ObjectRecord status;
    status.days = 1;
    status.object = 2;
    status.status = true;
    status.statusFlags = 0x1001;
    ObjectRecord unnamed;
    unnamed.days = 2;
    unnamed.object = 3;
    unnamed.value = 9.0f;
    return {history::objectRecord(full), history::systemEntry(3, 0, 0x2B, 0x11), history::objectRecord(level),
            history::objectRecord(status), history::objectRecord(unnamed)};
}

void answerCounters(SimulatedDevice& device, const std::map<uint8_t, uint32_t>& values) {
    Bytes configuration;
    for (uint8_t n = 0; n < 32; ++n) {
        frames::putU16(configuration, values.count(n) ? 0x0000 : 0x0F00);
        configuration.resize(configuration.size() + 6, 0);
    }
    device.always(66, 0, Action::record(65, 0, configuration));
    Bytes counters(4, 0);
    for (uint8_t n = 0; n < 32; ++n) frames::putU32(counters, values.count(n) ? values.at(n) : 0);
    Bytes answer = frames::ackFrame(55, 0, 0);
    const Bytes counterFrame = frames::frame(115, 0, counters);
    answer.insert(answer.end(), counterFrame.begin(), counterFrame.end());
    device.always(55, 0, Action::send(answer));
}

ExampleHistoryDevice::ExampleHistoryDevice() {
    store.elapsedWord = history::timeWord(36, 0, 0, 0);
    store.blocks = {history::block(1, 2, 2024, 1, exampleHistoryRecords())};
    parameters.objects = {{0, "Velocity", 0, 4.5f, 11.0f}, {2, "Accel", 1, 1.0f, 2.0f}};
}

void ExampleHistoryDevice::withoutDrift() {
    store.day = 6;
    store.month = 2;
    store.elapsedWord = history::timeWord(0, 0, 0, 0);
}

void ExampleHistoryDevice::answer(SimulatedDevice& device) {
    device.setResponder([this](const LoggedFrame& f) { return parameterStore.answer(f); });
    device.always(34, 0, Action::ack(34, 0, 0));
    Bytes communication;
    frames::putU32(communication, 0xC0A8000A);
    communication.resize(52, 0);
    device.always(13, 0, Action::record(12, 0, communication));
    answerCounters(device, {{0, 12}, {1, 300}});
    parameters.install(device);
}

}  // namespace kivtest
