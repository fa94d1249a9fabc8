// CKivParameters: a device's parameter set as the device's own messages carry it. It knows
// which requests read a set, whether a stored set fits a device and which messages write
// it back, and stores sets as .mirl files. It sends nothing itself: the parameter commands
// create one per command and use it on the command's task only (no lock, no thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_array.h"
#include "parameters/kiv_connection_view.h"
#include "parameters/message_pair.h"
#include "parameters/mirl_file.h"
#include "protocol/kiv_message_instance.h"

namespace kivUtilities {
namespace parameters {
class CParameterRecords;
}

enum class ParameterCompatibility : uint32_t {
    compatible = 0,
    unsupportedFirmwareVersion = 1,
    unsupportedDeviceType = 3,
};

using MessageList = std::vector<CKivMessageInstance>;

class CKivParameters {
public:
    // A new, empty set of the class that fits the connected device; null when there is no
    // device, it is not ready, or its program type has no parameter set.
    static std::unique_ptr<CKivParameters> create(const IKivConnectionView* stack);

    virtual ~CKivParameters();

    virtual void clear() = 0;
    // Has no caller in the library; answers 4 whatever the argument.
    virtual int kind(uint32_t unused) const;
    virtual ParameterCompatibility deviceCompatibilityForReadingFromDevice(const IKivConnectionView* stack) const = 0;
    // The read requests in sending order; empty when the device is not compatible.
    virtual MessageList requestMessagesForReadingFromDevice(const IKivConnectionView* stack) const = 0;
    // Stores the pair and judges the outcome: 0 lets the read go on.
    virtual uint32_t addResponseWhenReadingFromDevice(const CKivMessageInstance& request,
                                                      const RequestOutcome& outcome) = 0;
    virtual uint32_t finishReadingFromDevice(const IKivConnectionView* stack);
    virtual ParameterCompatibility deviceTypeCompatibility(const IKivConnectionView* stack) const;
    virtual bool isParameterCompatibleForWritingToDevice(const IKivConnectionView* stack) const = 0;
    // The messages that write the stored set, with code 0; or a code and an empty list.
    virtual std::pair<uint32_t, MessageList> messagesForWritingToDevice(const IKivConnectionView* stack) = 0;
    // Judges the device's answer to one written message.
    virtual uint32_t evaluateResponse(const CKivMessageInstance& request, const RequestOutcome& outcome) const;

    uint32_t writeToFile(const std::string& path) const;
    // Creates the file, complete or not at all; never replaces one (ERR_FILE_EXISTS).
    uint32_t writeToNewFile(const std::string& path) const;
    uint32_t readFromFile(const std::string& path);
    uint32_t setFromFileContents(const ByteArray& bytes);
    // Takes a parsed file as the set's content when it holds one set of raw messages.
    uint32_t setFromMirl(const CMirlFile& file);
    std::pair<uint32_t, ByteArray> toBinaryData() const;

    const MessagePairs& messagePairs() const { return messagePairs_; }
    const CMirlFile& mirlFile() const { return mirlFile_; }

    // The device-type code of a set for a device model code; false when no set fits it.
    static bool deviceTypeCodeForModel(uint8_t model, uint16_t& code);
    // "KIVUtilities V" and the three parts of the library version.
    static std::string creatorText(uint32_t libraryVersion);

protected:
    // Whether a read acknowledgement with this ACK code still belongs to the set.
    using AcceptedAcknowledge = bool (*)(const CKivMessageInstance& request, int32_t ackCode);
    // What a refused read answer traces besides its plain line.
    enum class RefusalTrace { plainLineOnly, errorLineForCode };

    CKivParameters() = default;

    // Clears the pairs and the file.
    void clearBase();

    // The body of addResponseWhenReadingFromDevice: a record, or an acknowledgement that
    // `accepted` keeps, lets the read go on; any other outcome empties the set.
    uint32_t storeReadAnswer(const CKivMessageInstance& request, const RequestOutcome& outcome,
                             AcceptedAcknowledge accepted, RefusalTrace refusalTrace, const char* function);
    // False, traced, when the device is not one this set reads.
    bool readsDevice(const IKivConnectionView* stack, const char* function) const;
    // The set's version record from its stored type-1 block; false when the block does not
    // decode, or (traced) lacks a pair for a request of the device's read list, holds a pair
    // that is not one of `records`, or lacks the version message.
    bool storedVersionRecord(const ByteArray& rawBlock, const IKivConnectionView* stack,
                             const parameters::CParameterRecords& records, ByteArray& record,
                             const char* function) const;
    // 0 when the stored set may be written to the device; ERR_INVALID_ACTION, traced, otherwise.
    uint32_t writeRefusal(const IKivConnectionView* stack, const char* function) const;

    MessagePairs messagePairs_;
    CMirlFile mirlFile_;
};

}  // namespace kivUtilities
