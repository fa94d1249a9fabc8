// CBase: the library's ICore, one per process, created by the first accepted
// GetKIVUtilitiesAPI call and never destroyed. Holds no state of its own beyond the
// callback handler; callable from any thread.
#pragma once

#include "kivUtilities/icore.h"

namespace kivUtilities {

class CCallBackHandler;

class CBase final : public ICore {
public:
    static constexpr uint32_t kLibraryVersion = 0x00010400;
    static constexpr uint32_t kLibraryBuildNr = 16162;
    static constexpr const char* kLibraryVersionText = "1.04.00";

    // The process-wide object; creates the callback handler first. Thread-safe.
    static CBase& instance();

    explicit CBase(CCallBackHandler* callBackHandler) : callBackHandler(callBackHandler) {}

    uint32_t apiVersion() const override;
    uint32_t libraryVersion() const override;
    uint32_t libraryBuildNr() const override;
    std::string libraryVersionAsString(bool withBuildNr = true) const override;
    std::string apiVersionAsString() const override;

    void setTraceLevels(bool error, bool warning, bool information, bool verbose) override;
    void setTraceLevel(int8_t level) override;
    void setTraceFunction(TraceFunction function) override;
    void setTraceListener(ITraceListener* listener) override;
    void setNotificationFunction(NotificationFunction function) override;
    std::string notificationCodeToString(uint32_t code) const override;

    IKiv* createKiv() override;
    IHistoryReader* createKivHistoryReader() override;
    IRawData* createKivRawData(int32_t fileFormat = 0) override;
    ISpectrum* createSpectrum() override;
    IRawDataTesmar* createKivRawDataTesmar(int32_t fileFormat = 0) override;
    IParametersTesmar* createParametersTesmar() override;
    IDeviceScanner* createDeviceScanner() override;

    std::vector<std::string> subnetBroadcastAddresses() override;

    // "Compiled as <bits> bit for <OS>; library version: ...; API version: ..."
    std::string libraryInfoText() const;

private:
    // Traced after every registration, at level 2 without testing the switch first.
    void traceLibraryInfo();

    CCallBackHandler* callBackHandler;
};

}  // namespace kivUtilities
