// Rules that the Standard/Fieldbus and the Tesmar parameter sets share: the read test and
// the runs of a read list, finding a stored pair by its request, the version records and
// their comparison, the type-3 block match, the empty records and the test that a stored
// pair or message is a parameter record of the set type. No shared state; callable from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_array.h"
#include "parameters/kiv_connection_view.h"
#include "parameters/kiv_parameters.h"
#include "parameters/message_pair.h"
#include "parameters/mirl_file.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/protocol_services.h"

namespace kivUtilities {
namespace parameters {

// One row of a read list: the requests of one id for indexes firstIndex to lastIndex.
struct ReadRun {
    uint16_t requestId;
    uint16_t firstIndex;
    uint16_t lastIndex;
};

// Appends the run's requests in ascending index order, each with an empty payload.
void appendReadRun(MessageList& requests, const ReadRun& run);

// Whether a set reads the device: its program type must be one of `programs` and its
// firmware at least `minimumFirmware`; a refusal is traced at level 2.
ParameterCompatibility readCompatibility(const IKivConnectionView* stack, std::initializer_list<uint8_t> programs,
                                         uint32_t minimumFirmware, const char* function);

// Finds the first stored pair whose request equals a given request (id, index, payload)
// without a scan per request.
class CPairLookup {
public:
    explicit CPairLookup(const MessagePairs& pairs);
    const MessagePair* find(const CKivMessageInstance& request) const;

private:
    const MessagePairs& pairs_;
    std::vector<std::pair<uint32_t, size_t>> byHeader_;  // sorted by header, then position
};

// The requests of a read list, for asking whether a stored request is one of them.
class CRequestSet {
public:
    explicit CRequestSet(const MessageList& requests);
    bool contains(const CKivMessageInstance& request) const;

private:
    std::vector<std::pair<uint32_t, const CKivMessageInstance*>> byHeader_;
};

// The first request of `requests` that no stored pair answers; null when every one has its pair.
const CKivMessageInstance* firstUnanswered(const MessagePairs& pairs, const MessageList& requests);

// The first 48 payload bytes of the first pair whose response is the version message;
// false when there is none or it is too short to be one.
bool versionRecordOf(const MessagePairs& pairs, ByteArray& record);
// The connected device's version record, padded with zeros to its 48 bytes.
ByteArray deviceVersionRecord(const IKivConnectionView& stack);

// True, with a line at `level` that names `what` and both values, when byte `at` of the
// device's record differs from the set's.
bool recordsDiffer(uint8_t level, const char* function, const char* what, const ByteArray& device,
                   const ByteArray& set, size_t at);

uint32_t firmwareOfRecord(const ByteArray& record);
// Record bytes 2, 1, 0 as "major.minor.patch".
std::string firmwareText(const ByteArray& record);
// The line of a refusal by firmware, with both records' firmware.
std::string firmwareMismatch(const ByteArray& device, const ByteArray& set);

bool blockFits(const LomtoolParameterBlock& block, const IKivConnectionView& stack);

CKivMessageInstance emptyObject(uint16_t index);
CKivMessageInstance emptySubObject(uint16_t index);
CKivMessageInstance emptyRpm(uint16_t index);

// The parameter records of one set type: the requests that its read lists send at any
// firmware version and the device's answers to them. A stored set may hold nothing else;
// firmware blocks, resets, logins, passwords or a protocol selection never go out with it.
class CParameterRecords {
public:
    CParameterRecords(MessageList requests, uint8_t programType);
    CParameterRecords(const CParameterRecords&) = delete;
    CParameterRecords& operator=(const CParameterRecords&) = delete;

    // Whether the pair's request is one of the read requests and its response answers it.
    bool isParameterPair(const MessagePair& pair) const;
    // Whether the message is the record that answers one of the read requests.
    bool isParameterRecord(const CKivMessageInstance& message) const;

private:
    const MessageList requests_;  // before requestSet_, which points into it
    const CRequestSet requestSet_;
    const CResponseMatcher matcher_;
    std::set<uint16_t> recordIds_;
};

// The write list from the type-3 blocks of `file` (shared by both program families), in
// file order: a block that does not decode ends the search with its code, the first block
// that fits decides, and its messages must all be parameter records of the set type.
std::pair<uint32_t, MessageList> lomtoolWriteList(const CMirlFile& file, const IKivConnectionView& stack,
                                                  const CParameterRecords& records, const char* function);

}  // namespace parameters
}  // namespace kivUtilities
