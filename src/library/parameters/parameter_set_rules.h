// Rules that the Standard/Fieldbus and the Tesmar parameter sets share: the read test and
// the runs of a read list, finding a stored pair by its request, the version records and
// their comparison, the type-3 block match, the empty records and the test that a stored
// pair is a parameter record the device reads. No shared state; callable from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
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

// A stored pair may be written only when its request is one the device's read list sends
// and its response is the device's answer to that request. Keeps pointers into the read
// list, which must outlive it.
class CParameterPairFilter {
public:
    CParameterPairFilter(const MessageList& readList, const IKivConnectionView& stack);
    // 0 for a parameter pair; ERR_INVALID_DATA, traced as the refusal of the whole set, otherwise.
    uint32_t check(const MessagePair& pair, const char* function) const;

private:
    CRequestSet requests_;
    CResponseMatcher matcher_;
};

// The write list from the type-3 blocks of `file` (shared by both program families), in
// file order: a block that does not decode ends the search with its code, the first block
// that fits decides, and its messages must all be records that the read list answers with.
std::pair<uint32_t, MessageList> lomtoolWriteList(const CMirlFile& file, const IKivConnectionView& stack,
                                                  const MessageList& readList, const char* function);

}  // namespace parameters
}  // namespace kivUtilities
