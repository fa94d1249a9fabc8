// CHistoryReader (IHistoryReader): one read fetches a device's history, counters,
// parameter set, object units and identity through five commands run one after the other
// on the caller's thread, then decodes names, units, limits and set points from memory.
// What a read got stays until the next read and is written as CSV or Zarn on demand.
// Threads: one host thread uses the reader; cancel may come from any other thread while a
// read runs: the session in use is published to it under a mutex and cleared before the
// read returns, so that a cancel never touches a session that the read has let go of.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/device_parameters.h"
#include "acquisition/kiv_cmd_read_history.h"
#include "kivUtilities/ihistory_reader.h"
#include "parameters/message_pair.h"
#include "zarn/file.h"

namespace kivUtilities {

class CKiv;

class CHistoryReader final : public IHistoryReader {
public:
    // Reads the device's parameter set into request/answer pairs: the step between the
    // counters and the unit texts. Returns the command's code.
    using ParameterSetRead = std::function<uint32_t(CKiv& kiv, WaitFunction wait, MessagePairs& pairs)>;
    // The connection object of a read by address.
    using SessionFactory = std::function<std::unique_ptr<CKiv>()>;
    // The series of one object by history column index.
    using Series = std::map<int, std::vector<std::tuple<uint64_t, uint32_t, float>>>;

    static constexpr int kColumnLomid = 2;
    static constexpr int kColumnTimestamp = 3;
    static constexpr int kColumnValue = 7;
    static constexpr int kColumnFlags = 8;
    static constexpr int kColumnAverage = 9;
    static constexpr int kColumnSpeed = 10;
    static constexpr int kColumnReference = 11;

    CHistoryReader();
    ~CHistoryReader() override;
    CHistoryReader(const CHistoryReader&) = delete;
    CHistoryReader& operator=(const CHistoryReader&) = delete;

    void setProgressFunction(ProgressFunction function) override;
    void cancel() override;
    Result read(IKiv* kiv, IWaiter* waiter) override;
    Result read(const std::string& address, uint16_t port, IWaiter* waiter) override;
    Result read(IKiv* kiv, WaitFunction wait) override;
    Result read(const std::string& address, uint16_t port, WaitFunction wait) override;
    Result writeToCsvFile(const std::string& path, const CsvParameters& parameters) override;
    Result writeToCsvFile(const std::string& path, const std::string& columnSeparator, const std::string& decimalPoint,
                          uint8_t timestampFormat, bool flagsAsHumanReadableText,
                          const std::string& headerContent) override;
    Result writeToZarnFile(const std::string& path, const ZarnParameters& parameters) override;
    void setProgressListener(IProgressListener* listener) override;

    // The flag word of an object entry, the same in both outputs.
    static uint32_t flagsWord(const CKivHistoryEntryObject& entry);
    // The names of the flag bits that have one, joined by " | ".
    static std::string flagsToText(uint32_t flags);
    static const char* historyColumnName(int column);
    // The text of a history cell (LOMID, Value to Reference, Flags) before the decimal
    // mark is applied.
    static std::string historyCellText(int column, bool flagsAsNames, const CKivHistoryEntryObject& entry);
    static void processHistoryEntry(const CKivHistoryEntryObject& entry, Series& series);
    // The Zarn physical dimension of a unit text.
    static int32_t physicalDimension(const std::string& unit);
    std::string objectName(uint8_t object) const;
    std::string objectUnit(uint8_t object) const;

    void mapProgress(int8_t percent);

    // The parameter-set step; tests replace it.
    ParameterSetRead parameterSetRead;
    SessionFactory sessionFactory;
    // PC clock of the history readout and of the readout time; a test may fix it.
    systemRecord::TimeSource timeSource;

    // Fields, as a read leaves them.
    std::atomic<int32_t> progressLow{0};
    std::atomic<int32_t> progressHigh{100};
    ProgressFunction progressFunction;
    std::shared_ptr<CKivCmdReadHistory> historyCommand;
    std::map<uint8_t, std::string> objectUnits;
    std::map<uint8_t, std::string> objectNames;
    std::map<uint8_t, float> warningLimits;
    std::map<uint8_t, float> damageLimits;
    std::map<uint8_t, uint32_t> counters;
    std::map<uint8_t, std::string> counterNames;
    IProgressListener* progressListener = nullptr;
    DeviceParameters deviceParameters;
    Result deviceParametersResult;
    int64_t readoutTime = 0;  // ms since 1970-01-01 UTC, whole seconds

private:
    // Installs a progress function on a session and puts the session's own back.
    class ReadGuard;

    Result readSession(IKiv* kiv, WaitFunction wait);
    Result readSteps(CKiv& kiv, const WaitFunction& wait);
    Result fail(uint32_t code, const char* stepMessage = nullptr);
    void clear();
    void setRange(int32_t low, int32_t high);
    // Publishes the session to cancel; null clears it.
    void publish(CKiv* kiv);
    bool cancelled() const { return cancelRequested_.load(); }
    uint32_t initZarn(const std::string& path, const ZarnParameters& parameters, ruk::zarn::File& file);

    std::mutex currentMutex_;
    CKiv* currentKiv_ = nullptr;
    // Set by cancel while a read runs and kept until the next read starts: a command
    // start clears the session's own request, so a cancel between two steps would be
    // lost without it.
    std::atomic<bool> cancelRequested_{false};
    // Set while a read by address runs its inner read, which must not forget a cancel
    // made during the connect.
    bool nested_ = false;
};

// The factory that the library installs in ICore's history-reader slot.
IHistoryReader* createHistoryReader();

}  // namespace kivUtilities
