// nKIV::Message: the typed record of one device message, and Msg<T,n>, the one concrete
// class template behind every record of the catalogue (message_catalogue.def).
// Records have no lock. A shared registry prototype is never written: frames are measured
// with the const Message::measure and copied into a per-call buffer, so any number of
// receive threads may use one prototype at once. Records built by commands are private.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace nKIV {

// How a record's payload is cut out of a received frame. Built from one catalogue row.
struct FrameRule {
    uint32_t instances = 1;    // valid indices are 0 .. instances - 1
    bool checksIndex = true;   // false: every index is accepted (the fieldbus pages)
    uint32_t capacity = 0;     // the fixed size, or the most a variable payload may hold
    // Variable payloads only (unit > 0): size = head + unit * (u16 at countOffset).
    uint32_t head = 0;
    uint32_t countOffset = 0;
    uint32_t unit = 0;

    constexpr bool isVariable() const { return unit != 0; }
};

// The outcome of measuring one frame's payload against a record's rule.
struct FrameMeasure {
    enum class Kind {
        Complete,         // `size` payload bytes form the record
        Incomplete,       // more bytes are needed before anything can be said
        IndexOutOfRange,  // well-formed, but its index is not one of the record's; `size` is its length
        Corrupt,          // count field above the record's maximum: the frame's length is unknown
    };
    Kind kind = Kind::Incomplete;
    uint32_t size = 0;
};

// Measures without copying: the decode rule of every record, shared by Message::decode
// and the frame decoder. The count is computed in 32 bits, so it cannot wrap.
FrameMeasure measureFrame(const FrameRule& rule, const uint8_t* bytes, size_t length, uint16_t index);

// The payload size that a variable record's count field (in `payload`) stands for,
// held to the record's capacity; the fixed size for a fixed record.
uint32_t payloadSize(const FrameRule& rule, const uint8_t* payload);

class Message {
public:
    // The nine virtual operations, in this slot order.
    virtual ~Message() = default;
    // The name text as stored; may be null.
    virtual const char* name() const = 0;
    // Copies other.size() bytes of the other record's payload, at most this record's capacity.
    virtual void copyFrom(const Message& other) = 0;
    // The id of the request that asks the device for this record; -1 when there is none.
    virtual int32_t requestId() const = 0;
    virtual uint16_t id() const = 0;
    virtual uint32_t instanceCount() const = 0;
    // Takes one frame's payload (the bytes after the 4-byte header). Returns the bytes
    // used, -1 when too few arrived, 0 when the frame is rejected (index out of range, or
    // a count field above the record's maximum); nothing is copied unless it succeeds.
    virtual int32_t decode(const uint8_t* bytes, int32_t length, uint16_t index) = 0;
    // The fixed size, or the variable size given by the count field now in the payload.
    virtual uint32_t size() const = 0;
    virtual const uint8_t* data() const = 0;

    const FrameRule& rule() const { return *rule_; }
    FrameMeasure measure(const uint8_t* bytes, size_t length, uint16_t index) const {
        return measureFrame(*rule_, bytes, length, index);
    }

protected:
    explicit Message(const FrameRule& rule) : rule_(&rule) {}
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;

private:
    const FrameRule* rule_;
};

// The middle layer: everything that depends only on the record struct T.
template <class T>
class p_Message : public Message {
public:
    using Record = T;
    using Data = typename T::Data;
    static_assert(std::is_trivially_copyable<Data>::value, "payloads are plain bytes");
    static_assert(sizeof(Data) == T::kRule.capacity, "payload struct differs from the catalogue");

    const char* name() const override { return name_; }
    int32_t requestId() const override { return T::kRequestId; }
    uint16_t id() const override { return T::kId; }
    uint32_t instanceCount() const override { return T::kRule.instances; }
    const uint8_t* data() const override { return reinterpret_cast<const uint8_t*>(&payload_); }
    uint32_t size() const override { return payloadSize(T::kRule, data()); }

    void copyFrom(const Message& other) override {
        const uint8_t* source = other.data();
        size_t count = other.size();
        if (source == nullptr || source == data()) return;
        if (count > sizeof(Data)) count = sizeof(Data);
        std::memcpy(&payload_, source, count);
    }

    int32_t decode(const uint8_t* bytes, int32_t length, uint16_t index) override {
        // The index is judged before the length, so a rejected index gives 0 even while
        // the head of a variable record is still incomplete.
        if (T::kRule.checksIndex && index >= T::kRule.instances) return 0;
        if (bytes == nullptr) return -1;
        const size_t available = length < 0 ? 0 : static_cast<size_t>(length);
        const FrameMeasure m = measureFrame(T::kRule, bytes, available, index);
        switch (m.kind) {
        case FrameMeasure::Kind::Complete:
            std::memcpy(&payload_, bytes, m.size);
            return static_cast<int32_t>(m.size);
        case FrameMeasure::Kind::Incomplete:
            return -1;
        default:
            return 0;
        }
    }

    Data& payload() { return payload_; }
    const Data& payload() const { return payload_; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(&payload_); }

protected:
    explicit p_Message(const char* name) : Message(T::kRule), name_(name), payload_() {}

private:
    const char* name_;
    Data payload_;
};

// The concrete record class. n is 1 for a payload whose size follows from a count field.
template <class T, int n = (T::kRule.unit != 0 ? 1 : 0)>
class Msg : public p_Message<T> {
    static_assert(n == (T::kRule.unit != 0 ? 1 : 0), "n must match the record's payload kind");

public:
    // A zero-filled payload and the catalogue's name text.
    Msg() : p_Message<T>(T::kName) {}
    // The same record under another name text (one record is "MeasureOutput" on ExtSub).
    explicit Msg(const char* name) : p_Message<T>(name) {}
    explicit Msg(const typename T::Data& payload) : p_Message<T>(T::kName) { this->payload() = payload; }
};

}  // namespace nKIV
