/*
 * Unpacks history records field by field; offset moves past each field, and its final value is the
 * record's length. An object record varies in length, as its flag bytes say which fields follow,
 * while a system record takes 6 bytes. A read past the end arrives as std::out_of_range and is
 * turned into 0, on which the decoder drops the entry.
 */
#include "acquisition/kiv_history_entries.h"

#include <stdexcept>

#include "core/trace.h"

namespace kivUtilities {

namespace {

bool bit(uint8_t byte, int number) { return (byte >> number) & 1; }

}  // namespace

int32_t CKivHistoryEntryObject::decode(const ByteArray& bytes) {
    try {
        uint32_t offset = 0;
        ByteArray::readUInt32(bytes, offset);  // the header, already split by the decoder
        const uint8_t flags1 = ByteArray::readUInt8(bytes, offset);
        // 0xA3 means object 3 with a speed and a second flag byte. If that byte is 0x04, an
        // average follows too, and the record takes 4 + 1 + 1 + 3 * 4 = 18 bytes.
        objectNumber = flags1 & 0x1F;
        hasSpeed = bit(flags1, 5);
        isLevelValue = bit(flags1, 6);
        hasFlagByte2 = bit(flags1, 7);
        if (hasFlagByte2) {
            const uint8_t flags2 = ByteArray::readUInt8(bytes, offset);
            baselineChanged = bit(flags2, 0);
            parameterChanged = bit(flags2, 1);
            hasAverage = bit(flags2, 2);
            isStatus = bit(flags2, 3);
            hasAuxValue1 = bit(flags2, 6);
            hasAuxValue2 = bit(flags2, 7);
        }
        if (isStatus) {
            // A status record holds its word and nothing else, whatever the other bits say.
            statusFlags = ByteArray::readUInt16(bytes, offset);
            // Cleared so that a reader does not take fields that were not read for measured
            // values.
            hasSpeed = hasAverage = hasAuxValue1 = hasAuxValue2 = false;
            return static_cast<int32_t>(offset);
        }
        value = ByteArray::readFloat(bytes, offset);
        if (hasSpeed) speed = ByteArray::readFloat(bytes, offset);
        // The read order is the record's layout: the auxiliary values come before the average,
        // although the average has the lower flag bit.
        if (hasAuxValue1) auxValue1 = ByteArray::readFloat(bytes, offset);
        if (hasAuxValue2) auxValue2 = ByteArray::readFloat(bytes, offset);
        if (hasAverage) average = ByteArray::readFloat(bytes, offset);
        return static_cast<int32_t>(offset);
    } catch (const std::out_of_range&) {
        KIV_TRACE(trace::kError, "kivUtilities::CKivHistoryEntryObject::decode", "Decoding history entry failed");
        return 0;
    }
}

int32_t CKivHistoryEntrySystem::decode(const ByteArray& bytes) {
    try {
        uint32_t offset = 0;
        ByteArray::readUInt32(bytes, offset);
        const uint8_t data1 = ByteArray::readUInt8(bytes, offset);
        const uint8_t data2 = ByteArray::readUInt8(bytes, offset);
        // 0x2B splits into 3 in the low part and 5 in the high part.
        byte1Low = data1 & 0x07;
        byte1High = static_cast<uint8_t>(data1 >> 3);
        byte2Low = data2 & 0x07;
        byte2High = static_cast<uint8_t>(data2 >> 3);
        return static_cast<int32_t>(offset);
    } catch (const std::out_of_range&) {
        KIV_TRACE(trace::kError, "kivUtilities::CKivHistoryEntrySystem::decode", "Decoding history entry failed");
        return 0;
    }
}

}  // namespace kivUtilities
