// Stand-ins for the readers behind the binding's entry points: each operation writes one
// line naming its form and every argument it received, so that a test sees exactly what an
// entry point passed (a default, an empty function, a pointer unchanged), and can be made
// to throw from inside the operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kivUtilities/ihistory_reader.h"
#include "kivUtilities/iparameters_tesmar.h"
#include "kivUtilities/iraw_data.h"
#include "kivUtilities/iraw_data_tesmar.h"
#include "kivUtilities/ispectrum.h"

namespace kivtest {

class Recorder {
public:
    std::vector<std::string> calls;
    // When set, called inside every operation before anything is recorded (it throws).
    std::function<void()> fault;
    // How pointers and referenced objects are shown; any other address shows as "?".
    std::map<const void*, std::string> names;
    kivUtilities::Result answer{0x40000003u, "recorded"};

protected:
    template <typename... T>
    kivUtilities::Result record(const char* operation, const T&... arguments) {
        if (fault) fault();
        std::string line = std::string(operation) + "(";
        const char* separator = "";
        ((line += separator, line += show(arguments), separator = ","), ...);
        (void)separator;  // an operation without arguments
        calls.push_back(line + ")");
        return answer;
    }

private:
    std::string show(const std::string& text) const { return "'" + text + "'"; }
    std::string show(bool value) const { return value ? "true" : "false"; }
    std::string show(uint8_t value) const { return std::to_string(value); }
    std::string show(uint16_t value) const { return std::to_string(value); }
    std::string show(int32_t value) const { return std::to_string(value); }
    std::string show(uint32_t value) const { return std::to_string(value); }
    std::string show(uint64_t value) const { return std::to_string(value); }
    std::string show(float value) const {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    template <typename Signature>
    std::string show(const std::function<Signature>& function) const {
        return function ? "fn" : "empty";
    }
    std::string name(const void* address) const {
        if (!address) return "null";
        const auto found = names.find(address);
        return found == names.end() ? "?" : found->second;
    }
    template <typename T>
    std::string show(T* pointer) const {
        return name(pointer);
    }
    // Objects passed by reference show as the object they are, so a copy shows as "?".
    std::string show(const kivUtilities::CsvParameters& parameters) const { return name(&parameters); }
    std::string show(const kivUtilities::ZarnParameters& parameters) const { return name(&parameters); }
    std::string show(const std::vector<int16_t>& coefficients) const { return name(&coefficients); }
    std::string show(const kivUtilities::IParametersTesmar::Setup& setup) const { return name(&setup); }
};

class RecordingHistoryReader final : public kivUtilities::IHistoryReader, public Recorder {
public:
    using Result = kivUtilities::Result;
    void setProgressFunction(kivUtilities::ProgressFunction function) override { record("progressFunction", function); }
    void cancel() override { record("cancel"); }
    Result read(kivUtilities::IKiv* kiv, kivUtilities::IWaiter* waiter) override {
        return record("readWaiter", kiv, waiter);
    }
    Result read(const std::string& address, uint16_t port, kivUtilities::IWaiter* waiter) override {
        return record("readAddressWaiter", address, port, waiter);
    }
    Result read(kivUtilities::IKiv* kiv, kivUtilities::WaitFunction wait) override { return record("read", kiv, wait); }
    Result read(const std::string& address, uint16_t port, kivUtilities::WaitFunction wait) override {
        return record("readAddress", address, port, wait);
    }
    Result writeToCsvFile(const std::string& path, const kivUtilities::CsvParameters& parameters) override {
        return record("csvSettings", path, parameters);
    }
    Result writeToCsvFile(const std::string& path, const std::string& columnSeparator, const std::string& decimalPoint,
                          uint8_t timestampFormat, bool flagsAsHumanReadableText,
                          const std::string& headerContent) override {
        return record("csv", path, columnSeparator, decimalPoint, timestampFormat, flagsAsHumanReadableText,
                      headerContent);
    }
    Result writeToZarnFile(const std::string& path, const kivUtilities::ZarnParameters& parameters) override {
        return record("zarn", path, parameters);
    }
    void setProgressListener(kivUtilities::IProgressListener* listener) override {
        record("progressListener", listener);
    }
};

// What the three stream readers share: parameters, counters, state and the stops.
template <typename Interface>
class RecordingStream : public Interface, public Recorder {
public:
    using Result = kivUtilities::Result;
    uint64_t received = 0x100000007ull;
    uint32_t format = 9;

    void setCSVParameters(const kivUtilities::CsvParameters& parameters) override {
        record("csvParameters", parameters);
    }
    void setZarnParameters(const kivUtilities::ZarnParameters& parameters) override {
        record("zarnParameters", parameters);
    }
    uint64_t numReceivedSamples() override {
        record("numReceivedSamples");
        return received;
    }
    bool isStarted() override {
        record("isStarted");
        return true;
    }
    Result stop(kivUtilities::IWaiter* waiter) override { return record("stopWaiter", waiter); }
    Result stop(kivUtilities::WaitFunction wait) override { return record("stop", wait); }
    uint32_t fileFormat() override {
        record("fileFormat");
        return format;
    }
};

class RecordingRawData final : public RecordingStream<kivUtilities::IRawData> {
public:
    using IKiv = kivUtilities::IKiv;
    Result start(IKiv* kiv, uint8_t channel, uint32_t rate, kivUtilities::IRawDataListener* data,
                 kivUtilities::IErrorListener* errors, kivUtilities::IWaiter* waiter) override {
        return record("listener", kiv, channel, rate, data, errors, waiter);
    }
    Result start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& file,
                 kivUtilities::IErrorListener* errors, kivUtilities::IWaiter* waiter) override {
        return record("fileListener", kiv, channel, rate, file, errors, waiter);
    }
    Result start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& file, uint64_t samples,
                 kivUtilities::IWaiter* waiter) override {
        return record("countedWaiter", kiv, channel, rate, file, samples, waiter);
    }
    Result start(IKiv* kiv, uint8_t channel, uint32_t rate, RawDataFunction data, kivUtilities::ErrorFunction error,
                 kivUtilities::WaitFunction wait) override {
        return record("function", kiv, channel, rate, data, error, wait);
    }
    Result start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& file, kivUtilities::ErrorFunction error,
                 kivUtilities::WaitFunction wait) override {
        return record("file", kiv, channel, rate, file, error, wait);
    }
    Result start(IKiv* kiv, uint8_t channel, uint32_t rate, const std::string& file, uint64_t samples,
                 kivUtilities::WaitFunction wait) override {
        return record("main", kiv, channel, rate, file, samples, wait);
    }
};

class RecordingRawDataTesmar final : public RecordingStream<kivUtilities::IRawDataTesmar> {
public:
    using IKiv = kivUtilities::IKiv;
    Result start(IKiv* kiv, kivUtilities::IRawDataTesmarListener* data, kivUtilities::IErrorListener* errors,
                 kivUtilities::IWaiter* waiter) override {
        return record("listener", kiv, data, errors, waiter);
    }
    Result start(IKiv* kiv, const std::string& file, uint64_t samples, kivUtilities::IWaiter* waiter) override {
        return record("countedWaiter", kiv, file, samples, waiter);
    }
    Result start(IKiv* kiv, const std::string& file, kivUtilities::IErrorListener* errors,
                 kivUtilities::IWaiter* waiter) override {
        return record("fileListener", kiv, file, errors, waiter);
    }
    Result start(IKiv* kiv, RawDataTesmarFunction data, kivUtilities::ErrorFunction error,
                 kivUtilities::WaitFunction wait) override {
        return record("function", kiv, data, error, wait);
    }
    Result start(IKiv* kiv, const std::string& file, kivUtilities::ErrorFunction error,
                 kivUtilities::WaitFunction wait) override {
        return record("file", kiv, file, error, wait);
    }
    Result start(IKiv* kiv, const std::string& file, uint64_t samples, kivUtilities::WaitFunction wait) override {
        return record("main", kiv, file, samples, wait);
    }
    void channelValues(int&, const nKIV::TesmarRawPayload&, std::vector<float>&) override { record("channelValues"); }
};

class RecordingSpectrum final : public kivUtilities::ISpectrum, public Recorder {
public:
    using Result = kivUtilities::Result;
    using IKiv = kivUtilities::IKiv;
    using WaitFunction = kivUtilities::WaitFunction;
    Result setFirFilter(const std::vector<int16_t>& coefficients, WaitFunction wait) override {
        return record("firFilter", coefficients, wait);
    }
    Result setFrequencyResolution(int index, WaitFunction wait) override {
        return record("frequencyResolution", index, wait);
    }
    Result setStartFrequency(float frequency, WaitFunction wait) override {
        return record("startFrequency", frequency, wait);
    }
    Result setFftMode(int mode, WaitFunction wait) override { return record("fftMode", mode, wait); }
    Result setIntegration(uint8_t integration, WaitFunction wait) override {
        return record("integration", integration, wait);
    }
    float frequencyResolution(int index) override {
        record("resolutionOf", index);
        return 1.25f;
    }
    float bandWidth(int index) override {
        record("bandWidthOf", index);
        return 2.5f;
    }
    Result start(IKiv* kiv, uint8_t channel, kivUtilities::ISpectrumListener* data,
                 kivUtilities::IErrorListener* errors, kivUtilities::IWaiter* waiter) override {
        return record("listener", kiv, channel, data, errors, waiter);
    }
    Result start(IKiv* kiv, uint8_t channel, SpectrumFunction data, kivUtilities::ErrorFunction error,
                 WaitFunction wait) override {
        return record("main", kiv, channel, data, error, wait);
    }
    uint64_t numReceivedSamples() override {
        record("numReceivedSamples");
        return 0x100000003ull;
    }
    bool isStarted() override {
        record("isStarted");
        return true;
    }
    Result stop(kivUtilities::IWaiter* waiter) override { return record("stopWaiter", waiter); }
    Result stop(WaitFunction wait) override { return record("stop", wait); }
};

class RecordingParametersTesmar final : public kivUtilities::IParametersTesmar, public Recorder {
public:
    using Result = kivUtilities::Result;
    Result writeToDevice(kivUtilities::IKiv* kiv, kivUtilities::IWaiter* waiter) override {
        return record("writeWaiter", kiv, waiter);
    }
    Result writeToDevice(kivUtilities::IKiv* kiv, kivUtilities::WaitFunction wait) override {
        return record("write", kiv, wait);
    }
    void setIEPE(int32_t index, bool isIEPE) override { record("setIEPE", index, isIEPE); }
    void setup(const Setup& setup) override { record("setup", setup); }
};

}  // namespace kivtest
