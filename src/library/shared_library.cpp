// The shared library is assembled from the subsystem archives. This unit, which sees all
// of them, fills the core's creation slots when the library is loaded; it starts nothing.
#include "acquisition/history_reader.h"
#include "acquisition/parameters_tesmar_implementation.h"
#include "acquisition/raw_data_reader.h"
#include "acquisition/raw_data_reader_tesmar.h"
#include "acquisition/spectrum_reader.h"
#include "core/creation_slots.h"
#include "protocol/network_utils.h"
#include "session/device_scanner.h"
#include "session/kiv.h"

namespace {

const bool slotsInstalled = [] {
    kivUtilities::CreationSlots slots;
    slots.createKiv = &kivUtilities::createKivSession;
    slots.createKivHistoryReader = &kivUtilities::createHistoryReader;
    slots.createKivRawData = &kivUtilities::newRawDataReader;
    slots.createDeviceScanner = &kivUtilities::newDeviceScanner;
    slots.createSpectrum = &kivUtilities::newSpectrumReader;
    slots.createKivRawDataTesmar = &kivUtilities::newRawDataReaderTesmar;
    slots.createParametersTesmar = &kivUtilities::newParametersTesmar;
    slots.subnetBroadcastAddresses = &kivUtilities::CNetworkUtils::broadcastAddressesOfNetworkInterfaces;
    kivUtilities::installCreationSlots(slots);
    return true;
}();

}  // namespace
