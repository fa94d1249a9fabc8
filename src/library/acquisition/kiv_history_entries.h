// The entries of a device's history: CKivHistoryEntryObject (a measured value of one
// object) and CKivHistoryEntrySystem (a system event), both behind CKivAbstractHistoryEntry,
// which carries the time the device recorded and the drift-corrected time. Each decodes
// its own packed record; a record cut short decodes to 0 bytes, never past the buffer.
// Plain values, filled on the decoding thread and read afterwards.
#pragma once

#include <cstdint>

#include "core/byte_array.h"

namespace kivUtilities {

class CKivAbstractHistoryEntry {
public:
    static constexpr uint32_t kObjectEntry = 1;
    static constexpr uint32_t kSystemEntry = 3;

    virtual ~CKivAbstractHistoryEntry() = default;
    // Reads the record at the start of `bytes` (header word included); the bytes used, or
    // 0 when the record does not fit.
    virtual int32_t decode(const ByteArray& bytes) = 0;
    virtual uint32_t entryType() const = 0;
    // Object number for an object entry, 0 for a system entry.
    virtual uint8_t storeKey() const = 0;

    // Seconds since 1970-01-01 UTC as the device recorded the entry.
    int64_t deviceTime = 0;
    // deviceTime minus the drift correction.
    int64_t correctedTime = 0;
};

class CKivHistoryEntryObject : public CKivAbstractHistoryEntry {
public:
    int32_t decode(const ByteArray& bytes) override;
    uint32_t entryType() const override { return kObjectEntry; }
    uint8_t storeKey() const override { return objectNumber; }

    uint8_t objectNumber = 0;
    bool hasSpeed = false;
    bool isLevelValue = false;
    bool hasFlagByte2 = false;
    bool baselineChanged = false;
    bool parameterChanged = false;
    bool hasAverage = false;
    bool isStatus = false;
    bool hasAuxValue1 = false;
    bool hasAuxValue2 = false;
    uint16_t statusFlags = 0;
    float value = 0;
    float speed = 0;
    float auxValue1 = 0;
    float auxValue2 = 0;
    float average = 0;
};

class CKivHistoryEntrySystem : public CKivAbstractHistoryEntry {
public:
    int32_t decode(const ByteArray& bytes) override;
    uint32_t entryType() const override { return kSystemEntry; }
    uint8_t storeKey() const override { return 0; }

    // Bits 0-2 and 3-7 of the record's two data bytes.
    uint32_t byte1Low = 0;
    uint8_t byte1High = 0;
    uint32_t byte2Low = 0;
    uint8_t byte2High = 0;
};

}  // namespace kivUtilities
