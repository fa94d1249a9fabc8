// Payload layouts of the device messages, byte for byte as they stand on the wire
// (little-endian unless a field says big-endian). Plain structs without padding; records
// whose fields no part of the library reads are RawPayload<N>.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "payload structs mirror little-endian wire fields"
#endif

namespace nKIV {

#pragma pack(push, 1)

template <size_t N>
struct RawPayload {
    uint8_t bytes[N];
};

struct AcknowledgePayload {
    uint16_t acknowledgedId;
    uint16_t acknowledgedIndex;
    int16_t ackCode;
    uint8_t reserved[2];
};

struct FWVersionPayload {
    uint8_t firmwarePatch;
    uint8_t firmwareMinor;
    uint8_t firmwareMajor;
    uint8_t reserved3;
    uint8_t protocolPatch;
    uint8_t protocolMinor;
    uint8_t protocolMajor;
    uint8_t programType;
    uint8_t secondVersionPatch;
    uint8_t secondVersionMinor;
    uint8_t secondVersionMajor;
    uint8_t secondVersionTag;  // kSecondVersionValid when bytes 8 to 10 hold a version
    uint8_t reserved12[10];
    uint8_t boardRevision;
    uint8_t deviceType;
    uint32_t serialNumber;
    uint8_t reserved28[12];
    uint8_t macAddress[6];
    uint8_t productionCode[2];

    static constexpr uint8_t kSecondVersionValid = 0x1A;

    uint32_t firmwareVersion() const { return (firmwareMajor << 16) | (firmwareMinor << 8) | firmwarePatch; }
    uint32_t protocolVersion() const { return (protocolMajor << 16) | (protocolMinor << 8) | protocolPatch; }
    uint32_t secondVersion() const {
        return (secondVersionMajor << 16) | (secondVersionMinor << 8) | secondVersionPatch;
    }
    // The version the session reports: the second triple when its tag marks it valid,
    // else the protocol triple.
    uint32_t reportedFirmwareVersion() const {
        return secondVersionTag == kSecondVersionValid ? secondVersion() : protocolVersion();
    }
};

// MSG_XET_OBJECT: one measurement object's settings.
struct ObjectPayload {
    char name[74];  // up to the first zero byte
    uint16_t unitIndex;
    uint8_t reserved76[8];
    float warningLimit;
    float damageLimit;
    uint8_t reserved92[8];
};

// The sub-object records of the Standard, ExtSub and Stream programs.
struct SubobjectPayload {
    uint8_t reserved0[32];
    uint32_t kind;
    uint8_t reserved36[6];
    int16_t object;
    uint8_t reserved44[4];
    int16_t secondObject;
    uint16_t flags;
    uint32_t rpmInput;
    float setPoint;
    uint8_t reserved60[20];
};

// MSG_XET_SENSOR.
struct SensorPayload {
    uint8_t reserved0[24];
    char unitTexts[4][16];  // each up to the first zero byte
    uint8_t reserved88[4];
};

// MSG_XET_RPM: one RPM input.
struct RpmPayload {
    uint8_t reserved0[60];
    char unitText[16];
};

// MSG_XET_TEACH.
struct TeachPayload {
    float teachValue;
    uint8_t reserved4[8];
};

// MSG_XET_FIELDBUS: a 256-byte page of the fieldbus module. Pages differ by index; the
// fields below are the tunnel frame (index 7000) and the IE state (index 5000).
struct FieldbusPayload {
    uint8_t ieProtocolVersion[4];  // big-endian
    uint8_t checksum[2];           // big-endian
    uint8_t reserved6[2];
    uint8_t length[4];             // big-endian
    uint8_t command;
    uint8_t reserved13[57];
    char ieFirmwareVersion[16];    // IE state: text up to the first zero byte
    uint8_t reserved86[170];
};

// MSG_SET_FIRMWARE and MSG_SET_FIRMWARE_11: one block of the firmware image.
struct FirmwareBlockPayload {
    uint8_t block[256];
};

// MSG_SPECTRUM: one fragment of a spectrum.
struct SpectrumFragmentPayload {
    static constexpr size_t kMaxValues = 1024;
    uint8_t fragmentNumber;  // from 0
    uint8_t fragmentCount;
    uint16_t valueCount;
    float header[2];
    float values[kMaxValues];
};

// Stream::Stream: 12-byte head with its count at offset 2, then 32-bit values.
struct StreamPayload {
    static constexpr size_t kMaxValues = 400;
    uint8_t head0[2];
    uint16_t valueCount;
    uint8_t head4[8];
    uint32_t values[kMaxValues];
};

// MSG_MEASURE_STREAM and ExtSub::Stream: 8-byte head with the sample count at offset 4.
struct MeasureStreamPayload {
    static constexpr size_t kMaxSamples = 700;
    uint8_t head0[4];
    uint16_t sampleCount;
    uint8_t head6[2];
    int16_t samples[kMaxSamples];
};

// MSG_TESMAR_RAW: 8-byte head with the data byte count at offset 4.
struct TesmarRawPayload {
    static constexpr size_t kMaxBytes = 1600;
    uint8_t head0[4];
    uint16_t byteCount;
    uint8_t head6[2];
    uint8_t bytes[kMaxBytes];
};

// AssembledSpectrum: a whole spectrum joined from its fragments; never on the wire.
struct AssembledSpectrumPayload {
    static constexpr size_t kMaxValues = 1024;
    uint8_t reserved0[2];
    uint16_t valueCount;
    float header[2];  // of the first fragment
    float values[kMaxValues];
};

#pragma pack(pop)

static_assert(sizeof(AcknowledgePayload) == 8, "");
static_assert(offsetof(AcknowledgePayload, ackCode) == 4, "");
static_assert(sizeof(FWVersionPayload) == 48, "");
static_assert(offsetof(FWVersionPayload, programType) == 7, "");
static_assert(offsetof(FWVersionPayload, secondVersionTag) == 11, "");
static_assert(offsetof(FWVersionPayload, boardRevision) == 22, "");
static_assert(offsetof(FWVersionPayload, serialNumber) == 24, "");
static_assert(offsetof(FWVersionPayload, macAddress) == 40, "");
static_assert(offsetof(FWVersionPayload, productionCode) == 46, "");
static_assert(sizeof(ObjectPayload) == 100, "");
static_assert(offsetof(ObjectPayload, unitIndex) == 74, "");
static_assert(offsetof(ObjectPayload, warningLimit) == 84, "");
static_assert(offsetof(ObjectPayload, damageLimit) == 88, "");
static_assert(sizeof(SubobjectPayload) == 80, "");
static_assert(offsetof(SubobjectPayload, kind) == 32, "");
static_assert(offsetof(SubobjectPayload, object) == 42, "");
static_assert(offsetof(SubobjectPayload, secondObject) == 48, "");
static_assert(offsetof(SubobjectPayload, flags) == 50, "");
static_assert(offsetof(SubobjectPayload, rpmInput) == 52, "");
static_assert(offsetof(SubobjectPayload, setPoint) == 56, "");
static_assert(sizeof(SensorPayload) == 92, "");
static_assert(offsetof(SensorPayload, unitTexts) == 24, "");
static_assert(sizeof(RpmPayload) == 76, "");
static_assert(offsetof(RpmPayload, unitText) == 60, "");
static_assert(sizeof(TeachPayload) == 12, "");
static_assert(sizeof(FieldbusPayload) == 256, "");
static_assert(offsetof(FieldbusPayload, command) == 12, "");
static_assert(offsetof(FieldbusPayload, ieFirmwareVersion) == 70, "");
static_assert(sizeof(SpectrumFragmentPayload) == 4108, "");
static_assert(offsetof(SpectrumFragmentPayload, valueCount) == 2, "");
static_assert(offsetof(SpectrumFragmentPayload, values) == 12, "");
static_assert(sizeof(StreamPayload) == 1612, "");
static_assert(offsetof(StreamPayload, valueCount) == 2, "");
static_assert(offsetof(StreamPayload, values) == 12, "");
static_assert(sizeof(MeasureStreamPayload) == 1408, "");
static_assert(offsetof(MeasureStreamPayload, sampleCount) == 4, "");
static_assert(offsetof(MeasureStreamPayload, samples) == 8, "");
static_assert(sizeof(TesmarRawPayload) == 1608, "");
static_assert(offsetof(TesmarRawPayload, byteCount) == 4, "");
static_assert(sizeof(AssembledSpectrumPayload) == 4108, "");
static_assert(offsetof(AssembledSpectrumPayload, valueCount) == 2, "");
static_assert(offsetof(AssembledSpectrumPayload, values) == 12, "");

}  // namespace nKIV
