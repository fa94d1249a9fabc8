/*
 * Lists the requests that read a Standard or Fieldbus device, decides which stored sets fit a
 * device, and turns a stored set into the messages that write it. The write path first checks
 * compatibility, then takes either the single raw block of a read set, pair by pair, or a list
 * built from Lomtool data. On both routes fieldbus pages pass through the same open and close
 * steps, which gather the bytes in the ieParameter members and verify page count and checksum.
 * Those members hold one block at a time, so they must be reset before a new block is opened.
 */
#include "parameters/kiv_parameters_standard_fieldbus.h"

#include "core/trace.h"
#include "kivUtilities/result.h"
#include "parameters/mirl_file_encoder_decoder.h"
#include "parameters/parameter_set_rules.h"
#include "parameters/protocol_services.h"

namespace kivUtilities {
namespace {

using namespace parameters;

#define KIV_SF_FUNCTION(name) "kivUtilities::CKivParametersStandardFieldbus::" name

// firmware20000: the records came with firmware 2.0.0, but a device answers them only once
// its protocol is 2.0.0 as well (the message set of an older protocol has no such
// records), so they are asked for only when both are.
enum class When { always, firmware906, fieldbusProgram, firmware20000 };

// Compared with the firmware version and with the protocol version alike.
constexpr uint32_t kLomRecordsVersion = 0x20000;

struct ConditionalRun {
    ReadRun run;
    When when;
};

// The read list, one run of indexes a row, in sending order.
constexpr ConditionalRun kReadList[] = {
    {{3, 0, 0}, When::always},                  // MSG_GET_VERSION
    {{5, 0, 0}, When::always},                  // MSG_GET_INFO_ORIGINATOR
    {{7, 0, 0}, When::always},                  // MSG_GET_INFO_LOCATION
    {{9, 0, 0}, When::always},                  // MSG_GET_SENSORNAME
    {{11, 0, 0}, When::always},                 // MSG_GET_SENSOR
    {{71, 0, 0}, When::firmware906},            // MSG_GET_SENSOROFFSET
    {{15, 0, 1}, When::always},                 // MSG_GET_AUX
    {{17, 0, 0}, When::always},                 // MSG_GET_SIGNALLING
    {{19, 0, 0}, When::always},                 // MSG_GET_SYSTEM
    {{23, 0, 0}, When::always},                 // MSG_GET_EVENT
    {{25, 0, 23}, When::always},                // MSG_GET_EMPHASIS
    {{27, 0, 23}, When::always},                // MSG_GET_COEFF
    {{29, 0, 23}, When::always},                // MSG_GET_OBJECT
    {{33, 0, 23}, When::always},                // MSG_GET_RPM
    {{37, 0, 23}, When::always},                // MSG_GET_TEACH
    {{60, 0, 6}, When::always},                 // MSG_GET_ACCESS_RIGHTS (7 of its 8 instances)
    {{66, 0, 0}, When::always},                 // MSG_GET_COUNTER
    {{31, 0, 127}, When::always},               // MSG_GET_SUBOBJECT
    {{74, 1000, 1100}, When::fieldbusProgram},  // MSG_GET_FIELDBUS pages
    {{77, 0, 95}, When::firmware20000},         // MSG_XET_INFO_LOM
    {{81, 0, 0}, When::firmware20000},          // MSG_XET_LOM_FLAGS
    {{85, 0, 0}, When::firmware20000},          // MSG_XET_GATE
};

// MSG_SET_FIELDBUS: the pages of the fieldbus parameter block and the tunnel telegrams.
constexpr uint16_t kFieldbusId = 73;

// Marks a row that skips the index comparison.
constexpr int32_t kAnyIndex = -1;

struct AcceptedAck {
    uint16_t requestId;
    int32_t minimumIndex;  // compared with the index as signed 16-bit; kAnyIndex: every index
    int32_t ackCode;
};

// Negative answers that still belong to a set: records the device does not have.
constexpr AcceptedAck kAcceptedAcks[] = {
    {27, kAnyIndex, -5},  // MSG_GET_COEFF: DoesNotExist
    {29, kAnyIndex, -5},  // MSG_GET_OBJECT: DoesNotExist
    {31, kAnyIndex, -5},  // MSG_GET_SUBOBJECT: DoesNotExist
    {33, kAnyIndex, -5},  // MSG_GET_RPM: DoesNotExist
    {31, 84, -4},         // MSG_GET_SUBOBJECT from 84 on: InvalidParameter
    {60, kAnyIndex, -1},  // MSG_GET_ACCESS_RIGHTS: WrongUserRights
};

// Firmware 0x900 to 0x921 does not mix with 0x922 and later, in either direction: a set of 0x910
// is refused for a device of 0x922 and the reverse too. Firmware below 0x900 is not held back by
// this rule.
constexpr uint32_t kBandLow = 0x900;
constexpr uint32_t kBandHigh = 0x921;
constexpr uint32_t kBandSuccessor = 0x922;

bool inBand(uint32_t firmware) { return firmware >= kBandLow && firmware <= kBandHigh; }

// Both request id and code must match a row. Request 31 has two rows: -5 is accepted at every
// index, -4 only from 84 on, so index 84 with -4 passes and index 83 does not.
bool isAccepted(const CKivMessageInstance& request, int32_t ack) {
    for (const AcceptedAck& row : kAcceptedAcks) {
        if (row.requestId != request.id || row.ackCode != ack) continue;
        if (row.minimumIndex == kAnyIndex || static_cast<int16_t>(request.index) >= row.minimumIndex) return true;
    }
    return false;
}

std::pair<uint32_t, MessageList> refused(uint32_t code) { return {code, {}}; }

// Keeps the order of the table and leaves out rows whose condition fails, so the order of the rows
// is the order in which the device is asked.
MessageList readRequests(uint32_t firmware, uint32_t protocol, bool fieldbus) {
    MessageList requests;
    // The length of the full list, with every conditional row included; a smaller list just leaves
    // room unused.
    requests.reserve(466);
    const bool lomRecords = firmware >= kLomRecordsVersion && protocol >= kLomRecordsVersion;
    for (const ConditionalRun& row : kReadList) {
        const bool wanted = row.when == When::always || (row.when == When::firmware906 && firmware >= 0x906) ||
                            (row.when == When::fieldbusProgram && fieldbus) ||
                            (row.when == When::firmware20000 && lomRecords);
        if (wanted) appendReadRun(requests, row.run);
    }
    return requests;
}

// What a set of this program holds when read at any firmware version: the firmware rows
// of the read list all hold at the highest one.
CParameterRecords setTypeRecords(const IKivConnectionView& stack) {
    // The program type still matters: for a Standard device the list holds none of the fieldbus
    // pages of request 74.
    const uint8_t program = stack.versionType();
    return CParameterRecords(readRequests(0xFFFFFFFF, 0xFFFFFFFF, program == CKivConnectionFacts::kProgramFieldbus),
                             program);
}

}  // namespace

CKivParametersStandardFieldbus::~CKivParametersStandardFieldbus() = default;

// The collected fieldbus block comes from the file, so it is dropped together with it.
void CKivParametersStandardFieldbus::clear() {
    clearBase();
    resetFieldbusBlock();
}

// Has to run before each openFieldbusBlock, because the header step appends to the block instead
// of replacing it; left-over bytes would shift the data the checksum is taken over.
void CKivParametersStandardFieldbus::resetFieldbusBlock() {
    ieParameterDataLength_ = 0;
    ieParameterMessageCount_ = 0;
    ieParameterProtocolVersion_ = 0;
    ieParameterChecksum_ = 0;
    ieParameterBlock_.clear();
}

ParameterCompatibility CKivParametersStandardFieldbus::deviceCompatibilityForReadingFromDevice(
    const IKivConnectionView* stack) const {
    return readCompatibility(stack, {CKivConnectionFacts::kProgramStandard, CKivConnectionFacts::kProgramFieldbus},
                             0x701, KIV_SF_FUNCTION("deviceCompatibilityForReadingFromDevice"));
}

MessageList CKivParametersStandardFieldbus::requestMessagesForReadingFromDevice(const IKivConnectionView* stack) const {
    static const char* const kFunction = KIV_SF_FUNCTION("requestMessagesForReadingFromDevice");
    if (!readsDevice(stack, kFunction)) return MessageList();
    const uint32_t firmware = stack->firmwareVersion();
    const uint32_t protocol = stack->protocolVersion();
    // Only a warning: the rest of the list is still returned and the set is read without these
    // records.
    if (firmware >= kLomRecordsVersion && protocol < kLomRecordsVersion)
        KIV_TRACE(trace::kWarning, kFunction,
                  "Requests 77, 81 and 85 skipped: the device's protocol version " + std::to_string(protocol) +
                      " has no such records");
    return readRequests(firmware, protocol, stack->versionType() == CKivConnectionFacts::kProgramFieldbus);
}

// isAccepted supplies this program's rule for negative answers: a record the device lacks becomes
// part of the set, while another refusal ends the read.
uint32_t CKivParametersStandardFieldbus::addResponseWhenReadingFromDevice(const CKivMessageInstance& request,
                                                                          const RequestOutcome& outcome) {
    return storeReadAnswer(request, outcome, isAccepted, RefusalTrace::plainLineOnly,
                           KIV_SF_FUNCTION("addResponseWhenReadingFromDevice"));
}

// Has two routes. A file with exactly one raw block is judged by the version record stored in it.
// With none or several, one Lomtool block that decodes and fits the device is enough.
bool CKivParametersStandardFieldbus::isParameterCompatibleForWritingToDevice(const IKivConnectionView* stack) const {
    static const char* const kFunction = KIV_SF_FUNCTION("isParameterCompatibleForWritingToDevice");
    if (stack == nullptr) return false;
    const std::vector<ByteArray> rawBlocks = mirlFile_.blocksOfType(CMirlFile::kBlockReadFromDevice);
    if (rawBlocks.size() == 1) {
        ByteArray set;
        // Fills `set` as well, so it must succeed before the comparisons below can use it.
        if (!storedVersionRecord(rawBlocks[0], stack, setTypeRecords(*stack), set, kFunction)) return false;
        const ByteArray device = deviceVersionRecord(*stack);
        // The comparisons run in this order and stop at the first difference.
        if (recordsDiffer(trace::kError, kFunction, "Board types", device, set, 23) ||
            recordsDiffer(trace::kError, kFunction, "Program types", device, set, 7) ||
            recordsDiffer(trace::kError, kFunction, "Board revisions", device, set, 22))
            return false;
        const uint32_t setFirmware = firmwareOfRecord(set);
        const uint32_t deviceFirmware = stack->firmwareVersion();
        // Tested both ways round, since either the set or the device may be the one inside the
        // band.
        if ((inBand(setFirmware) && deviceFirmware >= kBandSuccessor) ||
            (inBand(deviceFirmware) && setFirmware >= kBandSuccessor)) {
            KIV_TRACE(trace::kError, kFunction, firmwareMismatch(device, set));
            return false;
        }
        return true;
    }

    // Only selects the wording of the final trace; the answer is false in both cases.
    bool anyLomtoolBlock = false;
    for (const MirlBlock& block : mirlFile_.blocks) {
        if (block.type != CMirlFile::kBlockCreatedByLomtool) continue;
        anyLomtoolBlock = true;
        const auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesCreatedByLomtool(block.data);
        // A block that fails to decode or does not fit is passed over, so a later one can still
        // match.
        if (decoded.first == 0 && blockFits(decoded.second, *stack)) return true;
    }
    KIV_TRACE(trace::kError, kFunction,
              anyLomtoolBlock ? "Data as created by Lomtool do not match the firmware version"
                              : "Parameter data cannot be written to the device.");
    return false;
}

// Builds the complete list before anything is returned, so a fault in a late pair yields a code
// and no messages, never a partial list. It is not const because it collects the fieldbus block in
// the members.
std::pair<uint32_t, MessageList> CKivParametersStandardFieldbus::messagesForWritingToDevice(
    const IKivConnectionView* stack) {
    static const char* const kFunction = KIV_SF_FUNCTION("messagesForWritingToDevice");
    if (const uint32_t code = writeRefusal(stack, kFunction)) return refused(code);
    const std::vector<ByteArray> rawBlocks = mirlFile_.blocksOfType(CMirlFile::kBlockReadFromDevice);
    // The same split as in isParameterCompatibleForWritingToDevice, so the data that was judged
    // there is the data written here.
    if (rawBlocks.size() != 1) {
        auto written = lomtoolWriteList(mirlFile_, *stack, setTypeRecords(*stack), kFunction);
        if (written.first != 0) return written;
        const uint32_t code = checkFieldbusFraming(written.second, kFunction);
        if (code != 0) return refused(code);
        return written;
    }

    // Decoded into a local copy, so moving the responses out of it below leaves the stored file
    // intact for another call.
    auto decoded = CMirlFileEncoderDecoder::decodeBlock_KivParameterRawMessagesReadFromDevice(rawBlocks[0]);
    if (decoded.first != 0) return refused(decoded.first);

    // The block is collected afresh on every call, so that a second call gives the same list.
    resetFieldbusBlock();
    MessageList list;
    // These three track the fieldbus block across the loop: no header yet, pages being collected,
    // block complete. `nextPage` is the only page accepted while collecting.
    bool headerSeen = false;
    bool blockComplete = false;
    uint32_t nextPage = kFirstFieldbusPage;

    const auto invalid = [&](const std::string& why) {
        KIV_TRACE(trace::kError, kFunction, why);
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
        return refused(ResultCode::ERR_INVALID_DATA);
    };

    // writeRefusal's compatibility test has refused a set that holds anything but parameter records.
    for (MessagePair& pair : decoded.second) {
        // A stored answer doubles as the write message: the record 28 received for request 29 is
        // sent back under the same id and index. Only the cases below differ.
        CKivMessageInstance& response = pair.response;
        switch (response.id) {
            // An acknowledgement stands for a record the source device did not have. For requests
            // 29, 31 and 33 an empty record is written at that index, since otherwise whatever the
            // target holds there would stay. Acknowledgements to other requests write nothing.
            case 0:
                if (pair.request.id == 29) list.push_back(emptyObject(pair.request.index));
                else if (pair.request.id == 31) list.push_back(emptySubObject(pair.request.index));
                else if (pair.request.id == 33) list.push_back(emptyRpm(pair.request.index));
                break;
            // Read along with the set but left out of the write list; the version record serves
            // the compatibility check only.
            case 2:   // the version record
            case 59:  // access rights
                break;
            case 80:  // LOM flags: the device clears them instead of taking stored ones
                list.emplace_back(79, 0, ByteArray{0});
                KIV_TRACE(trace::kVerbose, kFunction, "MSG_CLEAR_LOM_FLAGS message sent");
                break;
            case kFieldbusId: {
                const uint32_t page = response.index;
                if (!headerSeen) {
                    if (page != kFirstFieldbusPage)
                        return invalid("Fieldbus page " + std::to_string(page) + " before the block header");
                    // Has to come before the start telegram, which carries the protocol version
                    // taken from this page.
                    const uint32_t code = openFieldbusBlock(response, kFunction);
                    if (code != 0) return refused(code);
                    headerSeen = true;
                    nextPage = kFirstFieldbusPage + 1;
                    list.push_back(fieldbusTelegram(1, ieParameterProtocolVersion_));
                    list.push_back(std::move(response));
                } else if (!blockComplete) {
                    // Pages must follow each other without gap or repeat, because their bytes are
                    // joined in arrival order.
                    if (page != nextPage)
                        return invalid("Fieldbus page " + std::to_string(page) + " where page " +
                                       std::to_string(nextPage) + " belongs");
                    // Copied before the response is moved into the list, as the move may empty its
                    // payload.
                    ieParameterBlock_.insert(ieParameterBlock_.end(), response.payload.begin(), response.payload.end());
                    ++nextPage;
                    list.push_back(std::move(response));
                } else if (page < kFirstFieldbusPage + ieParameterMessageCount_) {
                    // Reached only once the block is complete, so a page number inside its range
                    // must be a repeat.
                    return invalid("Fieldbus page " + std::to_string(page) + " stored twice");
                }
                // Pages beyond the block are read but never written.
                if (headerSeen && !blockComplete && nextPage == kFirstFieldbusPage + ieParameterMessageCount_) {
                    // Outside the branches above so that a block of one page closes right after
                    // its header. The end telegram is added only when the checksum holds.
                    const uint32_t code = closeFieldbusBlock(kFunction);
                    if (code != 0) return refused(code);
                    list.push_back(fieldbusTelegram(3, ieParameterProtocolVersion_));
                    blockComplete = true;
                }
                break;
            }
            default:
                list.push_back(std::move(response));
                break;
        }
    }
    // Pages without their end telegram would leave the fieldbus module half-written.
    if (headerSeen && !blockComplete) return invalid("Fieldbus parameter block incomplete");
    return {0, std::move(list)};
}

// Reads the header page into the members and refuses a block that cannot be written. The caller
// must have reset the members. On success they hold version, length, page count and checksum, and
// the block holds the first page.
uint32_t CKivParametersStandardFieldbus::openFieldbusBlock(const CKivMessageInstance& headerPage,
                                                           const char* function) {
    const uint32_t code = processIEParameterHeader(headerPage);
    if (code == ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION) {
        KIV_TRACE(trace::kError, function, "Fieldbus protocol version not supported");
        return code;
    }
    if (code != 0) {
        KIV_TRACE(trace::kError, function, "Fieldbus block header too short");
        KIV_TRACE_ERROR_CODE(function, code);
        return code;
    }
    // Needs its own test: a length of 0 still computes to one page, (0 + 12 + 255) / 256 = 1, and
    // would pass the range check below.
    if (ieParameterDataLength_ == 0) {
        KIV_TRACE(trace::kError, function, "Empty Fieldbus parameter block.");
        return ResultCode::ERR_NO_DATA;
    }
    // The last page is first page + count - 1, summed in 64 bits so that a large count cannot wrap
    // into the permitted range.
    if (kFirstFieldbusPage + uint64_t{ieParameterMessageCount_} - 1 > kLastFieldbusPage) {
        KIV_TRACE(trace::kError, function,
                  "Fieldbus parameter block of " + std::to_string(ieParameterDataLength_) +
                      " bytes does not fit its pages");
        KIV_TRACE_ERROR_CODE(function, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    return 0;
}

// To be called once all pages are appended; the checksum covers the joined data and not single
// pages.
uint32_t CKivParametersStandardFieldbus::closeFieldbusBlock(const char* function) {
    if (verifyIEParameterChecksum() == 0) return 0;
    KIV_TRACE(trace::kError, function, "Wrong Fieldbus parameter checksum.");
    return ResultCode::ERR_INVALID_DATA;
}

// Walks the list and demands at most one run of start telegram, header page, following pages and
// end telegram, without other messages in between. Messages with other ids are skipped, so a list
// without fieldbus messages passes. On success the members describe the block found.
uint32_t CKivParametersStandardFieldbus::checkFieldbusFraming(const MessageList& messages, const char* function) {
    // The tunnel also carries the fieldbus module's firmware and its commands: a file may hold
    // nothing for it but the parameter block, framed as a read set's write list frames it.
    resetFieldbusBlock();
    const auto invalid = [&](const CKivMessageInstance& message, const std::string& why) {
        KIV_TRACE(trace::kError, function, "Fieldbus message " + describeMessage(message) + " " + why);
        KIV_TRACE_ERROR_CODE(function, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    };
    bool blockSeen = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const CKivMessageInstance& start = messages[i];
        if (start.id != kFieldbusId) continue;
        // One block is the limit: any fieldbus message after it, even a second well-formed block,
        // is refused.
        if (blockSeen) return invalid(start, "stands outside the fieldbus parameter block");
        if (i + 1 >= messages.size() || messages[i + 1].id != kFieldbusId ||
            messages[i + 1].index != kFirstFieldbusPage)
            return invalid(start, "does not open a fieldbus parameter block");
        // Opened before the start telegram is compared, because the expected telegram depends on
        // the version in the header page.
        uint32_t code = openFieldbusBlock(messages[i + 1], function);
        if (code != 0) return code;
        if (start != fieldbusTelegram(1, ieParameterProtocolVersion_))
            return invalid(start, "is not the start telegram of the fieldbus parameter block");
        // Index of the last page. With the start telegram at 5 and 3 pages, the pages stand at 6,
        // 7 and 8 and the end telegram at 9.
        const size_t last = i + ieParameterMessageCount_;
        // Starts at i + 2 because opening the block has already appended the header page at i + 1.
        for (size_t at = i + 2; at <= last; ++at) {
            const uint32_t expected = kFirstFieldbusPage + static_cast<uint32_t>(at - i - 1);
            // Tested before the element is read, since the page count comes from the header and
            // may exceed what the list holds.
            if (at >= messages.size()) return invalid(start, "opens a fieldbus parameter block that is incomplete");
            const CKivMessageInstance& page = messages[at];
            if (page.id != kFieldbusId || page.index != expected)
                return invalid(page, "stands where page " + std::to_string(expected) + " belongs");
            ieParameterBlock_.insert(ieParameterBlock_.end(), page.payload.begin(), page.payload.end());
        }
        code = closeFieldbusBlock(function);
        if (code != 0) return code;
        // `last` is a valid index here: the loop above has checked it, or, for one page, it is the
        // header page itself.
        if (last + 1 >= messages.size() || messages[last + 1] != fieldbusTelegram(3, ieParameterProtocolVersion_))
            return invalid(messages[last], "is not followed by the end telegram of the fieldbus parameter block");
        blockSeen = true;
        // Moves to the end telegram; the loop's own increment then steps past it, so it is not
        // taken for a stray message.
        i = last + 1;
    }
    return 0;
}

// Takes version from bytes 0 to 3, data length from 4 to 7 and checksum from 8 and 9. The whole
// page is appended, header included, so the data starts at offset 12 of the collected block.
uint32_t CKivParametersStandardFieldbus::processIEParameterHeader(const CKivMessageInstance& page) {
    static const char* const kFunction = KIV_SF_FUNCTION("processIEParameterHeader");
    const ByteArray& p = page.payload;
    // Guards the fixed offsets read below; on failure the members are left as they were.
    if (p.size() < 12) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    // The header is big-endian, so 00 00 02 00 is version 0x200, while the checksum below adds the
    // data as little-endian words.
    const auto bigEndian32 = [&](size_t at) {
        return (static_cast<uint32_t>(p[at]) << 24) | (static_cast<uint32_t>(p[at + 1]) << 16) |
               (static_cast<uint32_t>(p[at + 2]) << 8) | p[at + 3];
    };
    ieParameterProtocolVersion_ = bigEndian32(0);
    if (ieParameterProtocolVersion_ != 0x100 && ieParameterProtocolVersion_ != 0x200) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION);
        return ResultCode::ERR_UNSUPPORTED_PROTOCOL_VERSION;
    }
    // The page count below is rounded up: 244 data bytes give 511 / 256 = 1 page, 245 give 512 /
    // 256 = 2. The sum is taken in 64 bits, since a length near 0xFFFFFFFF would otherwise wrap to
    // a small count.
    ieParameterDataLength_ = bigEndian32(4);
    // The 12-byte header and L data bytes fill this many 256-byte pages.
    ieParameterMessageCount_ = static_cast<uint32_t>((uint64_t{ieParameterDataLength_} + 12 + 255) / 256);
    ieParameterChecksum_ = static_cast<uint16_t>((p[8] << 8) | p[9]);
    ieParameterBlock_.insert(ieParameterBlock_.end(), p.begin(), p.end());
    return 0;
}

// Adds the data as 16-bit words, feeding each carry back in at the low end, and compares the sum
// with the header's value without inverting it. The 12 header bytes are not included, nor is
// whatever follows the announced data in the last page.
uint32_t CKivParametersStandardFieldbus::verifyIEParameterChecksum() const {
    static const char* const kFunction = KIV_SF_FUNCTION("verifyIEParameterChecksum");
    const uint64_t words = ieParameterDataLength_ / 2;
    // A block shorter than its header announces is no block at all.
    if (12 + 2 * words > ieParameterBlock_.size()) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    uint32_t sum = 0;
    for (uint64_t i = 0; i < words; ++i) {
        const size_t at = static_cast<size_t>(12 + 2 * i);
        sum += static_cast<uint32_t>(ieParameterBlock_[at] | (ieParameterBlock_[at + 1] << 8));
        // Folding after each word keeps the sum within 16 bits: 0xFFFF + 0x0002 = 0x10001 becomes
        // 0x0001 + 1 = 0x0002. One fold is enough, as the largest sum, 0x1FFFE, folds to 0xFFFF.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    if (static_cast<uint16_t>(sum) != ieParameterChecksum_) {
        KIV_TRACE_ERROR_CODE(kFunction, ResultCode::ERR_INVALID_DATA);
        return ResultCode::ERR_INVALID_DATA;
    }
    return 0;
}

}  // namespace kivUtilities
