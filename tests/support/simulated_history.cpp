/*
 * Encodes a device's stored history and its parameter answers as byte records and scripts them on
 * a SimulatedDevice. The functions in history turn plain values into bytes and share no state; the
 * two install methods wrap such records in answers keyed by request id and index. A record answers
 * under the id one below its request, so request 43 brings record 42, while a refusal carries the
 * request's own id and code -5.
 */
#include "support/simulated_history.h"

#include <algorithm>
#include <cstring>

namespace kivtest {
namespace {

constexpr uint16_t kGetSystem = 19, kSystem = 18;
constexpr uint16_t kGetHistory = 43, kHistory = 42;
constexpr uint16_t kGetUnit = 62, kUnit = 61;
constexpr uint16_t kGetObject = 29, kObject = 28;
constexpr uint16_t kGetSubObject = 31, kSubObject = 30;
constexpr uint16_t kGetSensor = 11, kSensor = 10;
constexpr uint16_t kGetTeach = 37, kTeach = 36;
constexpr int16_t kDoesNotExist = -5;

// Overwrites bytes in place and never grows the buffer, so the caller must size the record before
// the first write.
void putAt(Bytes& out, size_t at, const void* value, size_t size) { std::memcpy(out.data() + at, value, size); }
// Writes no terminator: the zero-filled record supplies it, provided the text is shorter than its
// field.
void putText(Bytes& out, size_t at, const std::string& text) { putAt(out, at, text.data(), text.size()); }

}  // namespace

namespace history {

uint32_t timeWord(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t type) {
    // Each field is masked to its width, so 64 seconds become 0 and do not carry into the minutes.
    // Day 2, 03:04:05 with type 1 gives 0x20043105.
    return (seconds & 0x3F) | (minutes & 0x3F) << 6 | (hours & 0x1F) << 12 | (days & 0xFFF) << 17 | (type & 7) << 29;
}

Bytes objectRecord(const ObjectRecord& r) {
    Bytes out;
    frames::putU32(out, timeWord(r.days, r.hours, r.minutes, r.seconds, 1));
    const bool second = r.baselineChanged || r.parameterChanged || r.hasAverage || r.status || r.hasAux1 || r.hasAux2;
    // Bit 0x80 announces the second flag byte. The speed bit is held back for a status record,
    // which ends before any speed is written. Object 3 with speed and average gives 0xA3, then
    // 0x04.
    out.push_back(static_cast<uint8_t>((r.object & 0x1F) | (r.hasSpeed && !r.status ? 0x20 : 0) |
                                       (r.levelValue ? 0x40 : 0) | (second ? 0x80 : 0)));
    if (second)
        out.push_back(static_cast<uint8_t>((r.baselineChanged ? 0x01 : 0) | (r.parameterChanged ? 0x02 : 0) |
                                           (r.hasAverage ? 0x04 : 0) | (r.status ? 0x08 : 0) |
                                           (r.hasAux1 ? 0x40 : 0) | (r.hasAux2 ? 0x80 : 0)));
    // A status record carries its two flag bytes in place of the floats and ends here.
    if (r.status) {
        frames::putU16(out, r.statusFlags);
        return out;
    }
    frames::putF32(out, r.value);
    // The average comes last although its flag bit is lower than those of the aux values; a
    // decoder that follows bit order would mix them up.
    if (r.hasSpeed) frames::putF32(out, r.speed);
    if (r.hasAux1) frames::putF32(out, r.aux1);
    if (r.hasAux2) frames::putF32(out, r.aux2);
    if (r.hasAverage) frames::putF32(out, r.average);
    return out;
}

Bytes systemEntry(uint32_t days, uint32_t hours, uint8_t byte1, uint8_t byte2) {
    Bytes out;
    frames::putU32(out, timeWord(days, hours, 0, 0, 3));
    out.push_back(byte1);
    out.push_back(byte2);
    return out;
}

Bytes block(uint8_t day, uint8_t month, uint16_t year, uint16_t blockCount, const std::vector<Bytes>& records) {
    Bytes out{day, month};
    frames::putU16(out, year);
    frames::putU16(out, blockCount);
    frames::putU16(out, 0);
    // Records follow one another without separator or length, so a reader finds the next one only
    // by decoding the flags of the current one.
    for (const Bytes& record : records) out.insert(out.end(), record.begin(), record.end());
    // This pads but also cuts: after the 8 header bytes 256 remain, enough for 28 object records
    // of 9 bytes (time word, flags, value).
    out.resize(264, 0);
    return out;
}

Bytes systemRecord(uint8_t day, uint8_t month, uint16_t year, uint32_t elapsedWord) {
    Bytes out{day, month};
    frames::putU16(out, year);
    frames::putU32(out, elapsedWord);
    out.resize(108, 0);
    return out;
}

}  // namespace history

void HistoryStore::install(SimulatedDevice& device) const {
    device.always(kGetSystem, 0, Action::record(kSystem, 0, history::systemRecord(day, month, year, elapsedWord)));
    for (size_t n = 0; n < blocks.size(); ++n)
        device.always(kGetHistory, static_cast<uint16_t>(n),
                      Action::record(kHistory, static_cast<uint16_t>(n), blocks[n]));
    // Blocks occupy indexes 0 to size - 1, so the first index past them takes the end answer: 3
    // for three blocks, 0 for an empty store.
    const uint16_t last = static_cast<uint16_t>(blocks.size());
    device.always(kGetHistory, last,
                  end == End::acknowledge ? Action::ack(kGetHistory, last, kDoesNotExist) : Action::silence());
    device.setPayloadSize(kGetUnit, 4);
    device.always(kGetUnit, 0, Action::record(kUnit, 0, Bytes(24, 0)));
}

void ObjectParameters::install(SimulatedDevice& device) const {
    // The refusals go in first, because the records scripted below for the same id and index must
    // replace them.
    for (uint16_t n = 0; n < 24; ++n) device.always(kGetObject, n, Action::ack(kGetObject, n, kDoesNotExist));
    for (uint16_t n = 0; n < 128; ++n) device.always(kGetSubObject, n, Action::ack(kGetSubObject, n, kDoesNotExist));
    Bytes sensor(92, 0);
    // The texts start at 24, 40, 56 and 72. Entries after the fourth are ignored, and missing ones
    // leave zeros.
    for (size_t i = 0; i < std::min<size_t>(4, sensorUnits.size()); ++i) putText(sensor, 24 + 16 * i, sensorUnits[i]);
    device.always(kGetSensor, 0, Action::record(kSensor, 0, sensor));
    // Counts positions in the list, not object numbers: objects 5 and 9 get sub-objects 0 and 1,
    // which refer back to 5 and 9 at offset 42.
    uint16_t subObject = 0;
    for (const Object& object : objects) {
        Bytes record(100, 0);
        putText(record, 0, object.name);
        putAt(record, 74, &object.unitIndex, 2);
        putAt(record, 84, &object.warning, 4);
        putAt(record, 88, &object.damage, 4);
        device.always(kGetObject, object.number, Action::record(kObject, object.number, record));

        Bytes sub(80, 0);  // kind 0 at offset 32: the unit comes from the sensor
        // The object number is a single byte, so it is widened here to give putAt the two bytes it
        // copies.
        const int16_t first = object.number, none = -1;
        putAt(sub, 42, &first, 2);
        putAt(sub, 48, &none, 2);
        device.always(kGetSubObject, subObject, Action::record(kSubObject, subObject, sub));
        ++subObject;

        Bytes teach(12, 0);
        const float one = 1.0f;
        putAt(teach, 0, &one, 4);
        device.always(kGetTeach, object.number, Action::record(kTeach, object.number, teach));
    }
}

}  // namespace kivtest
