// Rules that the Standard/Fieldbus and the Tesmar parameter sets share: finding a stored
// pair by its request, the set's version record, the type-3 block match, the empty
// records and the test that a stored message is a parameter record the device reads.
// Stateless helpers; callable from any thread.
#pragma once

#include <cstdint>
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

// The first 48 payload bytes of the first pair whose response is the version message;
// false when there is none or it is too short to be one.
bool versionRecordOf(const MessagePairs& pairs, ByteArray& record);

uint32_t firmwareOfRecord(const ByteArray& record);
// Record bytes 2, 1, 0 as "major.minor.patch".
std::string firmwareText(const ByteArray& record);

bool blockFits(const LomtoolParameterBlock& block, const IKivConnectionView& stack);

CKivMessageInstance emptyObject(uint16_t index);
CKivMessageInstance emptySubObject(uint16_t index);
CKivMessageInstance emptyRpm(uint16_t index);

// A stored pair may be written only when its request is one the device's read list sends
// and its response is the device's answer to that request.
bool isParameterPair(const MessagePair& pair, const CRequestSet& readList, const CResponseMatcher& matcher);

// The write list from the type-3 blocks of `file` (shared by both program families), in
// file order: a block that does not decode ends the search with its code, the first block
// that fits decides, and its messages must all be records that the read list answers with.
std::pair<uint32_t, MessageList> lomtoolWriteList(const CMirlFile& file, const IKivConnectionView& stack,
                                                  const MessageList& readList, const char* function);

}  // namespace parameters
}  // namespace kivUtilities
