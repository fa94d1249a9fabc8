// The spectrum-fragment parsers: a device sends one spectrum as a run of MSG_SPECTRUM
// fragments, and the connection's parser joins them into one AssembledSpectrum message.
// Not thread-safe: used only on the connection's receive path, under the stack's receive
// mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/kiv_message_instance.h"
#include "protocol/message_catalogue.h"

namespace kivUtilities {

class Parser {
public:
    using Spectrum = nKIV::Msg<AssembledSpectrum>;

    virtual ~Parser() = default;
    // True for a spectrum fragment (id 201).
    virtual bool accepts(const CKivMessageInstance& message) const;
    // Adds one fragment. Returns the completed spectrum, or null while it is incomplete or
    // when the fragment was dropped. Fragment 0 always starts a new spectrum; any other
    // fragment out of sequence drops the spectrum being assembled, and so does one that
    // cannot belong to a well-formed spectrum (count 0, number not below the count, more
    // than 1024 values in all, fewer payload bytes than its values), the latter with a
    // trace line.
    virtual std::unique_ptr<Spectrum> parse(const CKivMessageInstance& message);

protected:
    Parser() = default;

private:
    void drop();

    std::unique_ptr<Spectrum> partial;
    uint8_t expectedFragment = 0;
};

// The parser of the Standard and Fieldbus programs.
class PRGStandardParser : public Parser {};

// The parser of the ExtSub program.
class PRGExtSubParser : public Parser {};

}  // namespace kivUtilities
