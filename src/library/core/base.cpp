/*
 * Answers version queries, sets the trace switches and passes everything else on: registrations go
 * to the callback handler and creation requests to the functions held in the creation slots.
 * Registering a trace receiver also sends it one line describing the library, through the same
 * queue as other trace lines. The level switches live in the trace module and are tested when a
 * line is delivered, so a change also affects lines already queued.
 */
#include "core/base.h"

#include "core/callback_handler.h"
#include "core/creation_slots.h"
#include "core/result_names.h"
#include "core/trace.h"

namespace kivUtilities {
namespace {

#if defined(__linux__)
constexpr const char* kOperatingSystem = "Linux";
#elif defined(_WIN32)
constexpr const char* kOperatingSystem = "Windows";
#elif defined(__APPLE__)
constexpr const char* kOperatingSystem = "macOS";
#else
constexpr const char* kOperatingSystem = "an unknown system";
#endif

}  // namespace

CBase& CBase::instance() {
    // The static is a pointer, so no destructor runs at process exit and late calls still find a
    // live object.
    static CBase* const base = new CBase(&CCallBackHandler::instance());
    return *base;
}

uint32_t CBase::apiVersion() const { return KIV_UTILITIES_API_VERSION; }

uint32_t CBase::libraryVersion() const { return kLibraryVersion; }

uint32_t CBase::libraryBuildNr() const { return kLibraryBuildNr; }

std::string CBase::libraryVersionAsString(bool withBuildNr) const {
    std::string text = kLibraryVersionText;
    // With the build number the text reads 1.04.00.16162, without it 1.04.00.
    if (withBuildNr) text += "." + std::to_string(libraryBuildNr());
    return text;
}

std::string CBase::apiVersionAsString() const {
    // Bits 16 to 23 give the major number and the low 16 bits the minor: 0x00010004 would read
    // 1.4. The top byte is ignored.
    return std::to_string((KIV_UTILITIES_API_VERSION >> 16) & 0xFF) + "." +
           std::to_string(KIV_UTILITIES_API_VERSION & 0xFFFF);
}

void CBase::setTraceLevels(bool error, bool warning, bool information, bool verbose) {
    trace::setEnabled(trace::kError, error);
    trace::setEnabled(trace::kWarning, warning);
    trace::setEnabled(trace::kInformation, information);
    trace::setEnabled(trace::kVerbose, verbose);
}

void CBase::setTraceLevel(int8_t level) {
    // The comparison is made in int, so a negative level stays below kError and turns all four
    // switches off.
    for (uint8_t i = trace::kError; i <= trace::kVerbose; ++i) trace::setEnabled(i, level >= i);
}

void CBase::setTraceFunction(TraceFunction function) {
    callBackHandler->setTraceFunction(std::move(function));
    // Must follow the registration, or the line would miss the new receiver. After an empty
    // function there is no receiver and nothing is queued.
    traceLibraryInfo();
}

void CBase::setTraceListener(ITraceListener* listener) {
    callBackHandler->setTraceListener(listener);
    traceLibraryInfo();
}

void CBase::setNotificationFunction(NotificationFunction function) {
    callBackHandler->setNotificationFunction(std::move(function));
}

std::string CBase::notificationCodeToString(uint32_t code) const { return notificationCodeName(code); }

// The acquisition subsystem brings the classes of the slots that still give null.
IKiv* CBase::createKiv() {
    // The slots are copied once, so the null test and the call use the same pointer even if a slot
    // is set in between. The other create methods do likewise.
    const CreationSlots slots = creationSlots();
    return slots.createKiv ? slots.createKiv() : nullptr;
}
IHistoryReader* CBase::createKivHistoryReader() {
    const CreationSlots slots = creationSlots();
    return slots.createKivHistoryReader ? slots.createKivHistoryReader() : nullptr;
}
IRawData* CBase::createKivRawData(int32_t fileFormat) {
    const CreationSlots slots = creationSlots();
    return slots.createKivRawData ? slots.createKivRawData(fileFormat) : nullptr;
}
ISpectrum* CBase::createSpectrum() {
    const CreationSlots slots = creationSlots();
    return slots.createSpectrum ? slots.createSpectrum() : nullptr;
}
IRawDataTesmar* CBase::createKivRawDataTesmar(int32_t fileFormat) {
    const CreationSlots slots = creationSlots();
    return slots.createKivRawDataTesmar ? slots.createKivRawDataTesmar(fileFormat) : nullptr;
}
IParametersTesmar* CBase::createParametersTesmar() {
    const CreationSlots slots = creationSlots();
    return slots.createParametersTesmar ? slots.createParametersTesmar() : nullptr;
}
IDeviceScanner* CBase::createDeviceScanner() {
    const CreationSlots slots = creationSlots();
    return slots.createDeviceScanner ? slots.createDeviceScanner() : nullptr;
}

std::vector<std::string> CBase::subnetBroadcastAddresses() {
    const CreationSlots slots = creationSlots();
    // An unset slot gives an empty list, so callers need no null test here.
    return slots.subnetBroadcastAddresses ? slots.subnetBroadcastAddresses() : std::vector<std::string>();
}

std::string CBase::libraryInfoText() const {
    // The bit count comes from the pointer size: 8-byte pointers give 64.
    return "Compiled as " + std::to_string(sizeof(void*) * 8) + " bit for " + kOperatingSystem +
           "; library version: " + libraryVersionAsString(true) + "; API version: " + apiVersionAsString();
}

void CBase::traceLibraryInfo() {
    callBackHandler->trace(trace::kInformation, "Library info: ", libraryInfoText());
}

}  // namespace kivUtilities
