// The history side of the simulated device, written from the protocol's byte tables: the
// device clock in its system record, the stored 264-byte history blocks with their object
// and system records, the end answer after the last block (or none), the unit answers,
// and the parameter records that name an object, its unit and its limits.
// Installs scripted answers on a SimulatedDevice; plain values otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/simulated_device.h"

namespace kivtest {
namespace history {

// The packed time word: seconds bits 0-5, minutes 6-11, hours 12-16, days 17-28, record
// type 29-31.
uint32_t timeWord(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t type = 0);

// One object record (type 1). Flag byte 2 is written when any of its flags is set.
struct ObjectRecord {
    uint32_t days = 0, hours = 0, minutes = 0, seconds = 0;
    uint8_t object = 0;
    bool levelValue = false;
    bool baselineChanged = false;
    bool parameterChanged = false;
    bool status = false;
    uint16_t statusFlags = 0;
    float value = 0;
    bool hasSpeed = false;
    float speed = 0;
    bool hasAux1 = false;
    float aux1 = 0;
    bool hasAux2 = false;
    float aux2 = 0;
    bool hasAverage = false;
    float average = 0;
};
Bytes objectRecord(const ObjectRecord& record);
// A system record (type 3) with its two data bytes.
Bytes systemEntry(uint32_t days, uint32_t hours, uint8_t byte1, uint8_t byte2);

// A 264-byte block: base date, the block count at bytes 4-5, the records from byte 8 on,
// zeros after them (type 0 ends the block).
Bytes block(uint8_t day, uint8_t month, uint16_t year, uint16_t blockCount, const std::vector<Bytes>& records);

// The 108-byte system record: the date at bytes 0-3 and the elapsed time word at 4-7.
Bytes systemRecord(uint8_t day, uint8_t month, uint16_t year, uint32_t elapsedWord);

}  // namespace history

// A device's history: its clock, its blocks and how the readout ends.
struct HistoryStore {
    enum class End { acknowledge, silence };

    uint8_t day = 1, month = 1;
    uint16_t year = 2024;
    uint32_t elapsedWord = 0;
    std::vector<Bytes> blocks;
    End end = End::acknowledge;

    // The clock, the blocks, the end answer, and 24-byte unit answers to every unit
    // request (a 4-byte payload naming the object).
    void install(SimulatedDevice& device) const;
};

// Parameter records of named objects, each with a sub-object of kind 0 (unit from the
// sensor) and a teach value of 1, so that the limits are the object's own; every other
// object and sub-object answers DoesNotExist.
struct ObjectParameters {
    struct Object {
        uint8_t number;
        std::string name;
        uint16_t unitIndex;  // into the sensor's four unit texts
        float warning;
        float damage;
    };
    std::vector<Object> objects;
    std::vector<std::string> sensorUnits = {"mm/s", "m/s\xB2", "rpm", "Hz"};

    void install(SimulatedDevice& device) const;
};

}  // namespace kivtest
