// The object decoder of Standard and Fieldbus sets on answers taken from the input: each
// request it makes gets the record it asked for (any length, any bytes), an
// acknowledgement, a transport failure or another message. Every operation must end with
// a code or a value and never read outside an answer.
// Input: byte 0 the object, byte 1 picks the operation; then one answer per request:
// a kind byte and its bytes. When the input ends, every request is answered "not there".
#include <cstddef>
#include <cstdint>
#include <string>

#include "kivUtilities/result.h"
#include "parameters/kiv_parameters_decoder_standard_fieldbus.h"
#include "parameters/parameter_test_support.h"
#include "parameters/write_list_checks.h"

namespace {

using namespace kivUtilities;
using Decoder = CKivParametersDecoderStandardFieldbus;
using fuzzing::require;

class Answers {
public:
    Answers(const uint8_t* data, size_t size) : data(data), size(size) {}

    Decoder::RequestResult next(uint16_t id, uint16_t index) {
        ++calls;
        if (position >= size) return {0, testing::acknowledge(id, index, -5)};
        const uint8_t kind = byte();
        const uint16_t answerId = static_cast<uint16_t>(id - 1);
        switch (kind % 6) {
        case 0: {  // the record asked for, of the catalogue size, with bytes of the input laid over
            CKivMessageInstance record = testing::record(answerId, index);
            const ByteArray over = bytes(byte());
            for (size_t i = 0; i < over.size() && i < record.payload.size(); ++i) record.payload[i] = over[i];
            return {0, record};
        }
        case 1:  // the record asked for, of any length
            return {0, CKivMessageInstance(answerId, index, bytes(byte()))};
        case 2:
            return {0, testing::acknowledge(id, index, static_cast<int16_t>(byte() | (byte() << 8)))};
        case 3:
            return {kind & 0x80 ? ResultCode::ERR_TIME_OUT : ResultCode::CANCEL, CKivMessageInstance()};
        case 4:  // an acknowledgement too short to hold its code
            return {0, CKivMessageInstance(0, index, bytes(byte() % 6))};
        default: {
            const uint16_t otherId = static_cast<uint16_t>(byte() | (byte() << 8));
            return {0, CKivMessageInstance(otherId, static_cast<uint16_t>(byte()), bytes(byte()))};
        }
        }
    }

    size_t calls = 0;

private:
    uint8_t byte() { return position < size ? data[position++] : 0; }
    ByteArray bytes(size_t count) {
        const size_t available = std::min(count, size - position);
        ByteArray out(data + position, data + position + available);
        position += available;
        return out;
    }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t object = data[0];
    const uint8_t operation = data[1];
    Answers answers(data + 2, size - 2);
    Decoder decoder([&](uint16_t id, uint16_t index, std::string payload) {
        require(payload.empty());
        return answers.next(id, index);
    });
    switch (operation % 5) {
    case 0:
        decoder.objectName(object);
        break;
    case 1:
        decoder.objectUnit(object);
        break;
    case 2:
        decoder.objectWarningOrDamage(object, (operation & 0x80) != 0);
        break;
    case 3:
        decoder.objectValueWithSetPoint(object, -2.5f);
        break;
    default: {
        const auto subObjects = decoder.subObjectsOfObject(object);
        require(subObjects.first == 0 || subObjects.second.empty());
        require(subObjects.second.size() <= 128);
        for (const ByteArray& record : subObjects.second) require(record.size() == 80);
        break;
    }
    }
    // One object reads at most its record, the 128 sub-objects, and one more record.
    require(answers.calls <= 130);
    return 0;
}
