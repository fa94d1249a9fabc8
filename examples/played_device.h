// The device that the whole-job programs play when they are given no address: a simulated
// Kiv device in this process on 127.0.0.1 that answers a discovery request sent to
// 127.0.0.1 with a record leading to itself, the initialisation, the IP settings query,
// every read of its parameter set, a raw-data stream of 100 samples every 10 ms (10 kHz),
// and the test tree's example history with no drift to correct (the history CSV that a
// read gives is tests/acquisition/data/history_without_drift.csv). Built from the test tree's
// simulated device, whose encoders follow the protocol's byte tables, not the library.
// Run it only inside a private network namespace (tests/support/run_in_netns.sh).
#pragma once

#include <cstdint>
#include <memory>

namespace kivexample {

class PlayedDevice {
public:
    // True only inside the private network namespace of tests/support/run_in_netns.sh,
    // the one place where the device may open its sockets.
    static bool allowedHere();

    PlayedDevice();
    ~PlayedDevice();
    PlayedDevice(const PlayedDevice&) = delete;
    PlayedDevice& operator=(const PlayedDevice&) = delete;

    // False when the device or its discovery answer could not bind its address.
    bool ok() const;
    uint16_t port() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kivexample
