#include "played_device.h"

#include <string>

#include "support/discovery_responder.h"
#include "support/example_history.h"
#include "support/simulated_device.h"
#include "support/simulated_stream.h"

namespace kivexample {
namespace {

constexpr uint16_t kGetCommunication = 13, kCommunication = 12;

// The 52-byte communication record: address, subnet mask and gateway (first octet in the
// highest byte), the TCP port at 12 and the device name at 36.
kivtest::Bytes communicationRecord(uint16_t port) {
    kivtest::Bytes record;
    kivtest::frames::putU32(record, 0x7F000001);  // 127.0.0.1
    kivtest::frames::putU32(record, 0xFF000000);  // 255.0.0.0
    kivtest::frames::putU32(record, 0);
    kivtest::frames::putU16(record, port);
    record.resize(36, 0);
    const std::string name = "kiv-played";
    record.insert(record.end(), name.begin(), name.end());
    record.resize(52, 0);
    return record;
}

}  // namespace

struct PlayedDevice::Parts {
    // The history's responders outlive the device that calls them; the stream goes
    // before the device.
    kivtest::ExampleHistoryDevice history;
    kivtest::SimulatedDevice device;
    kivtest::SimulatedStream stream{device, streamScript()};
    kivtest::DiscoveryResponder discovery{"127.0.0.1"};

    static kivtest::StreamScript streamScript() {
        kivtest::StreamScript script;
        script.samplesPerDatagram = 100;
        script.intervalUs = 10000;
        script.pattern = [](uint64_t n) { return static_cast<int16_t>(static_cast<int>((n * 97) % 20000) - 10000); };
        return script;
    }

    Parts() {
        device.setLogging(false);  // a long recording would otherwise keep every byte
        // The example history with no drift to correct, the parameter set from the
        // parameter store, and the device's own address in place of the example's.
        history.withoutDrift();
        history.answer(device);
        history.store.install(device);
        device.always(kGetCommunication, 0,
                      kivtest::Action::record(kCommunication, 0, communicationRecord(device.port())));

        const kivtest::DeviceIdentity& identity = device.identity();
        kivtest::DiscoveryRecord record;
        record.ip = {127, 0, 0, 1};
        record.gateway = {0, 0, 0, 0};
        record.mask = {255, 0, 0, 0};
        record.port = device.port();
        record.firmware = identity.second;  // the version the session reports
        record.programType = identity.programType;
        record.productionCode = identity.productionCode;
        record.boardRevision = identity.boardRevision;
        record.deviceType = identity.deviceType;
        record.serialNumber = identity.serialNumber;
        record.mac = identity.mac;
        record.flags = 0x8000;  // program type valid, fixed address
        record.hostname = "kiv-played";
        discovery.setAnswers({{record.encode(), 0}});
    }
};

bool PlayedDevice::allowedHere() { return kivtest::insidePrivateNetwork(); }

PlayedDevice::PlayedDevice() : parts_(std::make_unique<Parts>()) {}
PlayedDevice::~PlayedDevice() = default;

bool PlayedDevice::ok() const { return parts_->device.port() != 0 && parts_->discovery.ok(); }
uint16_t PlayedDevice::port() const { return parts_->device.port(); }

}  // namespace kivexample
