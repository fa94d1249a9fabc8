// CStreamReaderBase: the run of a stream reader, shared by the raw-data and the Tesmar
// reader: the checks of a start, the start command before the dispatcher listener, the
// synchronous wait, the stop with its file, and a listener registration that knows
// whether its session still exists. A reader supplies its commands, its output and what
// one message means through the hooks.
// Threads: host threads call startRun and stopRun (one at a time per reader); the
// listener runs on the connection's receive thread under the dispatcher's mutex and
// calls onStreamPayload. What a run sets is written only while the listener is not
// registered, so the dispatcher's mutex orders it; the counters and the stop request are
// atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/csv_writer.h"
#include "kivUtilities/callbacks.h"
#include "kivUtilities/csv_parameters.h"
#include "kivUtilities/result.h"
#include "kivUtilities/zarn_parameters.h"
#include "protocol/message_dispatcher.h"
#include "session/kiv.h"

namespace kivUtilities {

// A session held in use for the length of a scope, or none when it is gone.
class SessionUse {
public:
    explicit SessionUse(const std::shared_ptr<CKiv::Lifetime>& lifetime)
        : lifetime_(lifetime), session_(lifetime ? lifetime->acquire() : nullptr) {}
    ~SessionUse() {
        if (session_) lifetime_->release();
    }
    SessionUse(const SessionUse&) = delete;
    SessionUse& operator=(const SessionUse&) = delete;
    CKiv* get() const { return session_; }

private:
    std::shared_ptr<CKiv::Lifetime> lifetime_;
    CKiv* session_;
};

// Wires the command to the session and runs it synchronously.
uint32_t runStreamCommand(CKiv& session, std::shared_ptr<CAbstractKivCmd> command, const WaitFunction& wait);

// A level-0 error line naming the code, and the result.
Result streamFailure(const char* function, uint32_t code);
Result streamFailure(const char* function, const Result& result);

// A host function threw: `text` traced at level 0 and handed to the error function,
// which may throw in turn.
void reportListenerError(const ErrorFunction& error, const char* location, const char* text);

// Functions over the host's listener objects of one start: they hold that call's
// pointers, so a later run never calls them. The wait function exists also for a null
// waiter (it then does nothing), so that the waits call it instead of sleeping.
ErrorFunction errorAdapter(IErrorListener* listener);
WaitFunction waiterAdapter(IWaiter* waiter);

// A dispatcher listener for one message id that hands on the payload bytes with their
// true length, so that no count field of the message need be trusted.
class PayloadListener : public CKivMessageDispatcher::AbstractListener {
public:
    using Function = std::function<void(int16_t index, const uint8_t* payload, size_t length)>;
    PayloadListener(uint16_t messageId, Function function) : messageId_(messageId), function_(std::move(function)) {}
    bool accepts(const CKivMessageInstance& message) override { return message.id == messageId_; }
    void handle(const CKivMessageInstance& message) override {
        function_(static_cast<int16_t>(message.index), message.payload.data(), message.payload.size());
    }

private:
    uint16_t messageId_;
    Function function_;
};

// A listener's place in a session's dispatcher. Removal touches the dispatcher only while
// the session exists; a session destroyed first has taken its dispatcher with it.
class StreamRegistration {
public:
    void add(CKiv& session, CKivMessageDispatcher::AbstractListener* listener);
    // True when the listener was removed or was not registered; false when its session
    // was gone.
    bool remove();
    const std::shared_ptr<CKiv::Lifetime>& lifetime() const { return lifetime_; }

private:
    std::shared_ptr<CKiv::Lifetime> lifetime_;
    CKivMessageDispatcher* dispatcher_ = nullptr;
    CKivMessageDispatcher::AbstractListener* listener_ = nullptr;
};

class CStreamReaderBase {
public:
    static constexpr uint32_t kFormatCsv = 0;
    static constexpr uint32_t kFormatZarn = 1;
    static constexpr int64_t kDefaultTimeoutMs = 5000;

    // The qualified function names that the run's trace lines carry.
    struct Locations {
        const char* start;
        const char* stop;
        const char* wait;
    };

    uint64_t receivedCount() const { return receivedSamples.load(); }
    bool running() const { return started.load(); }
    // The dispatcher listener (for the fuzz targets and tests).
    CKivMessageDispatcher::AbstractListener& streamListener() { return listener_; }

protected:
    CStreamReaderBase(uint16_t messageId, uint32_t fileFormat, int64_t timeoutMs, Locations locations);
    // Derived destructors call endStream first, before the members that the listener uses
    // are gone.
    virtual ~CStreamReaderBase();
    CStreamReaderBase(const CStreamReaderBase&) = delete;
    CStreamReaderBase& operator=(const CStreamReaderBase&) = delete;

    // The hooks.
    virtual void onStreamPayload(int16_t index, const uint8_t* payload, size_t length) = 0;
    // Before any file is touched; 0 when the run's arguments are good.
    virtual uint32_t checkArguments() { return 0; }
    // The file of the run made ready (or probed) before the start command runs.
    virtual Result prepareOutput(const std::string& fileName) = 0;
    virtual std::shared_ptr<CAbstractKivCmd> startCommand(CKiv& session) = 0;
    virtual std::shared_ptr<CAbstractKivCmd> stopCommand(CKiv& session) = 0;
    // The start command failed: undo prepareOutput.
    virtual void discardOutput() = 0;
    // Writes what the run collected; called with the listener removed.
    virtual Result writeOutput() = 0;

    // The main start: the checks, prepareOutput, the start command, then `commit` (which
    // installs what the new run replaces: its callbacks, its cleared data) and the
    // listener; with a positive `numSamples` the wait, the stop command and the file.
    Result startRun(IKiv* kiv, const std::string& fileName, uint64_t numSamples, const WaitFunction& waitFunction,
                    const std::function<void()>& commit);
    Result stopRun(const WaitFunction& waitFunction);
    Result checkFileFormat() const;
    // Removes the listener while the session exists.
    void endStream();

    // The host's CSV settings for the next file.
    void storeCsvParameters(const CsvParameters& parameters);
    // A CSV run's file is made at once (it then holds only the byte order mark), so that
    // a path that cannot be written fails the start; nothing for an empty name.
    Result probeCsv(const std::string& fileName);

    // For onStreamPayload: marks a message's arrival; true when the run takes no more
    // (the stop request or the sample limit), which then also requests the stop.
    bool noteMessage();
    bool limitReached(uint64_t received) const { return sampleLimit != 0 && received >= sampleLimit; }
    // For onStreamPayload: the first message of a run sets nextTimestampUs from the
    // calendar clock, in whole seconds.
    void takeClockIfUnset();

    const uint32_t fileFormat_;
    const int64_t timeoutMs;
    std::atomic<uint64_t> receivedSamples{0};
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<int64_t> lastReceiveNs{0};
    uint64_t sampleLimit = 0;
    // The timestamp of the next sample or frame, microseconds since 1970; 0 until the
    // run's first message. Every successful start clears it: the timestamps are calendar
    // times, so a run never continues those of an earlier one.
    int64_t nextTimestampUs = 0;
    std::string outputPath;
    CKiv* currentKiv = nullptr;
    // The output settings: a byte order mark and microsecond timestamps unless the host
    // sets others.
    CCsvWriter csvWriter;
    std::string headerContent;
    ZarnParameters zarnParameters;

private:
    Result waitSynchronous(CKiv& session, WaitFunction waitFunction);
    // The stop command, then the file (also after a failed stop, so that nothing
    // collected is lost); the stop's code comes first.
    Result finishRun(CKiv& session, const WaitFunction& waitFunction);
    static int64_t steadyNowNs();

    const Locations locations_;
    PayloadListener listener_;
    StreamRegistration registration_;
};

}  // namespace kivUtilities
