// Test support for the process-wide callback queue: a recorder for delivered lines and a
// fixture that leaves the handler unregistered, drained and at the default switches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/callback_handler.h"
#include "kivUtilities/kivUtilities.h"

namespace kivUtilities {
namespace testing {

struct DeliveredLine {
    uint8_t level;
    std::string text;
    std::thread::id thread;
};

class TraceRecorder {
public:
    TraceFunction function() {
        return [this](uint8_t level, const std::string& text) { record(level, text); };
    }
    void record(uint8_t level, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back({level, text, std::this_thread::get_id()});
    }
    std::vector<DeliveredLine> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<DeliveredLine> taken;
        taken.swap(lines);
        return taken;
    }
    std::vector<std::string> takeTexts() {
        std::vector<std::string> texts;
        for (const DeliveredLine& line : take()) texts.push_back(line.text);
        return texts;
    }

private:
    std::mutex mutex;
    std::vector<DeliveredLine> lines;
};

class RecordingListener : public ITraceListener {
public:
    void trace(uint8_t level, const std::string& text) override { recorder.record(level, text); }
    TraceRecorder recorder;
};

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        core = GetKIVUtilitiesAPI(KIV_UTILITIES_API_VERSION);
        ASSERT_NE(core, nullptr);
        reset();
    }
    void TearDown() override { reset(); }

    // Registers the recorder on the calling thread and forgets the registration lines.
    void registerRecorder() {
        core->setTraceFunction(recorder.function());
        recorder.take();
    }

    static void drain() { CCallBackHandler::instance().processQueue(); }

    ICore* core = nullptr;
    TraceRecorder recorder;

private:
    void reset() {
        core->setTraceFunction(nullptr);
        drain();
        core->setTraceLevels(true, true, true, false);
    }
};

}  // namespace testing
}  // namespace kivUtilities
