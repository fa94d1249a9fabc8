// kivUtilities::IHistoryReader: reads a device's stored history with its counters, object
// names, units and limits in one synchronous run, keeps it until the next read, and
// writes it as a CSV or Zarn file as often as asked. The host creates a reader through
// ICore::createKivHistoryReader (or IHistoryReader::create) and destroys it through this
// interface. One thread at a time uses a reader; cancel may come from any other thread
// while a read runs.
#pragma once

#include <cstdint>
#include <string>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/csv_parameters.h"
#include "kivUtilities/export.h"
#include "kivUtilities/result.h"
#include "kivUtilities/zarn_parameters.h"

namespace kivUtilities {

class IKiv;

// The virtual operations are in the interface's fixed slot order; do not reorder them.
class KIV_API IHistoryReader {
public:
    // A new reader from the library's ICore; null when the library cannot be reached.
    static IHistoryReader* create();

    virtual ~IHistoryReader() = default;

    // An empty function switches progress off.
    virtual void setProgressFunction(ProgressFunction function) = 0;
    // Ends a running read at its next step boundary (code 1); no effect otherwise.
    virtual void cancel() = 0;
    // Through a session that the host has connected; the library's own sessions only.
    virtual Result read(IKiv* kiv, IWaiter* waiter) = 0;
    // Through a connection of its own for the duration of the call.
    virtual Result read(const std::string& address, uint16_t port, IWaiter* waiter) = 0;
    virtual Result read(IKiv* kiv, WaitFunction wait) = 0;
    virtual Result read(const std::string& address, uint16_t port, WaitFunction wait) = 0;
    virtual Result writeToCsvFile(const std::string& path, const CsvParameters& parameters) = 0;
    virtual Result writeToCsvFile(const std::string& path, const std::string& columnSeparator,
                                  const std::string& decimalPoint, uint8_t timestampFormat,
                                  bool flagsAsHumanReadableText, const std::string& headerContent) = 0;
    // The file must not exist yet.
    virtual Result writeToZarnFile(const std::string& path, const ZarnParameters& parameters) = 0;
    // Not owned; null silences progress.
    virtual void setProgressListener(IProgressListener* listener) = 0;
};

}  // namespace kivUtilities
