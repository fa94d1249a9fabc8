#include "binding/directors.h"

void SwigDirector_IWaiter::wait() { require("kivUtilities::IWaiter::wait")(); }

// The line goes to the host as its own characters for the host to copy during the call:
// a text made by the string callback would be the host's to free, and the host's callback
// receives it as an argument it never frees, so every line would leak.
void SwigDirector_ITraceListener::trace(uint8_t level, const std::string& text) {
    require("kivUtilities::ITraceListener::trace")(level, text.c_str());
}

void SwigDirector_IProgressListener::progress(int8_t percent) {
    require("kivUtilities::IProgressListener::progress")(percent);
}

void SwigDirector_IErrorListener::error(const kivUtilities::Result& result) {
    require("kivUtilities::IErrorListener::error")(&result);
}

void SwigDirector_IRawDataListener::onRawData(int64_t timestampUs, float value) {
    require("kivUtilities::IRawDataListener::onRawData")(timestampUs, value);
}

void SwigDirector_IRawDataTesmarListener::onRawData(int64_t timestampUs, float sensor1, float sensor2, float sensor3,
                                                    float sensor4, uint8_t input1, uint8_t input2) {
    require("kivUtilities::IRawDataTesmarListener::onRawData")(timestampUs, sensor1, sensor2, sensor3, sensor4,
                                                                input1, input2);
}

void SwigDirector_ISpectrumListener::onSpectrum(float first, float second, const std::vector<float>& lines) {
    require("kivUtilities::ISpectrumListener::onSpectrum")(first, second, &lines);
}
