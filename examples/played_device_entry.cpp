// The played device for hosts that cannot link C++: one device per process, started and
// stopped through two C functions (the C# whole-job program calls them).
#include <exception>
#include <memory>
#include <mutex>

#include "played_device.h"

namespace {

std::mutex mutex;
std::unique_ptr<kivexample::PlayedDevice> device;

}  // namespace

extern "C" {

// Starts the device once and gives its TCP port on 127.0.0.1; 0 when it could not start
// or runs outside the private network namespace.
__attribute__((visibility("default"))) unsigned short kiv_played_device_start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!device) {
        if (!kivexample::PlayedDevice::allowedHere()) return 0;
        try {
            auto started = std::make_unique<kivexample::PlayedDevice>();
            if (!started->ok()) return 0;
            device = std::move(started);
        } catch (const std::exception&) {  // nothing may cross into the host
            return 0;
        }
    }
    return device->port();
}

__attribute__((visibility("default"))) void kiv_played_device_stop() {
    std::lock_guard<std::mutex> lock(mutex);
    device.reset();
}

}  // extern "C"
