// The native side of the director benchmark: calls either a raw-data listener (a director
// that forwards to C#) or a bare host function of the same signature, many times, from a
// thread of its own, as a connection's receive thread would. Returns the seconds taken.
#include <chrono>
#include <cstdint>
#include <thread>

#include "kivUtilities/iparameters_tesmar.h"
#include "kivUtilities/iraw_data.h"
#include "kivUtilities/iraw_data_tesmar.h"
#include "kivUtilities/ispectrum.h"

namespace {

template <typename Call>
double timedOnNativeThread(int64_t calls, Call call) {
    double seconds = 0;
    std::thread thread([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < calls; ++i) call(i);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    thread.join();
    return seconds;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) double kivBenchDirectorCalls(
    kivUtilities::IRawDataListener* listener, int64_t calls) {
    return timedOnNativeThread(calls, [listener](int64_t i) { listener->onRawData(i, static_cast<float>(i)); });
}

extern "C" __attribute__((visibility("default"))) double kivBenchBareCalls(void (*function)(int64_t, float),
                                                                          int64_t calls) {
    return timedOnNativeThread(calls, [function](int64_t i) { function(i, static_cast<float>(i)); });
}
