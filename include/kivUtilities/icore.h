// kivUtilities::ICore: the root interface of the library. The host obtains it first
// (GetKIVUtilitiesAPI or ICore::instance) and creates every other API object through it.
// One process-wide object that the host never destroys; callable from any thread once the
// first GetKIVUtilitiesAPI call has returned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"

namespace kivUtilities {

// Major version in bits 16 to 23, minor version in bits 0 to 15.
constexpr uint32_t KIV_UTILITIES_API_VERSION = 0x00080000;

class IKiv;
class IHistoryReader;
class IRawData;
class ISpectrum;
class IRawDataTesmar;
class IParametersTesmar;
class IDeviceScanner;

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API ICore {
public:
    // The library's own ICore, reached through its entry export. On failure returns null
    // and, when `result` is given, stores why; on success stores code 0.
    static ICore* instance(Result* result = nullptr);

    virtual uint32_t apiVersion() const = 0;
    virtual uint32_t libraryVersion() const = 0;
    virtual uint32_t libraryBuildNr() const = 0;
    // "1.04.00", with the flag followed by "." and the build number.
    virtual std::string libraryVersionAsString(bool withBuildNr = true) const = 0;
    // "8.0"
    virtual std::string apiVersionAsString() const = 0;

    virtual void setTraceLevels(bool error, bool warning, bool information, bool verbose) = 0;
    // Switches on every level up to and including `level`: -1 none, 3 or more all.
    virtual void setTraceLevel(int8_t level) = 0;
    // Each registration makes the calling thread the one on which trace lines and progress
    // are delivered, and replaces the other kind of registration.
    virtual void setTraceFunction(TraceFunction function) = 0;
    // Not owned; must outlive its registration.
    virtual void setTraceListener(ITraceListener* listener) = 0;
    // Stored only; nothing calls it.
    virtual void setNotificationFunction(NotificationFunction function) = 0;
    // The camel-case name shown to users ("timeOut"); the decimal number for a code
    // without one.
    virtual std::string notificationCodeToString(uint32_t code) const = 0;

    // Each creates a new object that belongs to the caller, who destroys it through its
    // interface.
    virtual IKiv* createKiv() = 0;
    virtual IHistoryReader* createKivHistoryReader() = 0;
    virtual IRawData* createKivRawData(int32_t fileFormat = 0) = 0;
    virtual ISpectrum* createSpectrum() = 0;
    virtual IRawDataTesmar* createKivRawDataTesmar(int32_t fileFormat = 0) = 0;
    virtual IParametersTesmar* createParametersTesmar() = 0;
    virtual IDeviceScanner* createDeviceScanner() = 0;

    // One dotted broadcast address per usable local Ethernet interface.
    virtual std::vector<std::string> subnetBroadcastAddresses() = 0;

    virtual ~ICore() = default;
};

}  // namespace kivUtilities
