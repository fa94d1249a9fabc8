/*
 * Checks the exact text and level of the lines that the KIV_TRACE macros deliver, and the text
 * that trace::describeFailure builds. Each macro case runs through a lambda, then its one line is
 * taken from the fixture's recorder and compared with a pattern. The source line number in that
 * text shifts whenever the file is edited, so patterns hold '#' in its place and matchesWithNumber
 * accepts a run of digits there.
 */
#include "core/trace.h"

#include <gtest/gtest.h>

#include <cctype>

#include "core_fixture.h"

namespace kivUtilities {
namespace {

using testing::CoreFixture;

class TraceLineTest : public CoreFixture {};

// True when `text` is `pattern` with its one '#' replaced by a decimal number.
bool matchesWithNumber(const std::string& text, const std::string& pattern) {
    // The pattern must contain a '#': without one, head would be the whole pattern and hash + 1
    // would wrap to 0, making tail the whole pattern as well.
    const std::string::size_type hash = pattern.find('#');
    const std::string head = pattern.substr(0, hash);
    const std::string tail = pattern.substr(hash + 1);
    // The + 1 demands at least one digit, so "(line )" fails. It also keeps head and tail from
    // overlapping and the subtractions below from wrapping.
    if (text.size() < head.size() + tail.size() + 1) return false;
    if (text.compare(0, head.size(), head) != 0) return false;
    if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
    // The cast is needed because std::isdigit is undefined for negative char values other than
    // EOF.
    for (std::string::size_type i = head.size(); i < text.size() - tail.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

TEST_F(TraceLineTest, EachLineFormHasItsLayout) {
    // This comes before the cases because even the kVerbose line has to reach the recorder.
    core->setTraceLevel(3);
    registerRecorder();
    struct Case {
        std::function<void()> produce;
        uint8_t level;
        const char* pattern;
    };
    // Spaces at either end of a pattern are part of the layout and are compared exactly.
    const Case cases[] = {
        {[] { KIV_TRACE(trace::kWarning, "CUdpSocket::connect", "retry"); }, trace::kWarning,
         "CUdpSocket::connect (line #) - retry "},
        {[] { KIV_TRACE(trace::kError, "nKIV::plain", "no marker"); }, trace::kError,
         "nKIV::plain (line #) - no marker "},
        {[] { KIV_TRACE_ERROR("kivUtilities::CKiv::connect", "failed"); }, trace::kError,
         "[E R R O R] kivUtilities::CKiv::connect (line #) - failed"},
        {[] { KIV_TRACE_ERROR_CODE("CKivCommStack::blockingTcpSend", ResultCode::ERR_NOT_CONNECTED); },
         trace::kError, "[E R R O R] CKivCommStack::blockingTcpSend (line #) - ERR_NOT_CONNECTED"},
        {[] { KIV_TRACE_HOST(trace::kVerbose, "192.168.1.5", "CTcpSocket::write", "12 bytes"); }, trace::kVerbose,
         "[192.168.1.5] CTcpSocket::write (line #) - 12 bytes"},
        {[] { KIV_TRACE_RESULT(trace::kError, "CNetworkUtils::broadcastAddressesOfNetworkInterfaces",
                               resultCodeName(ResultCode::ERR_APICALL_FAILED)); },
         trace::kError, " CNetworkUtils::broadcastAddressesOfNetworkInterfaces-#: ERR_APICALL_FAILED"},
    };
    for (const Case& c : cases) {
        c.produce();
        // One line per round also requires take() to empty the recorder, or the second case would
        // see two.
        const std::vector<testing::DeliveredLine> lines = recorder.take();
        ASSERT_EQ(lines.size(), 1u) << c.pattern;
        EXPECT_EQ(lines[0].level, c.level) << c.pattern;
        EXPECT_TRUE(matchesWithNumber(lines[0].text, c.pattern))
            << "'" << lines[0].text << "' does not match " << c.pattern;
    }
}

TEST(TraceFailureText, FailingResultIsRenderedWithCodeNameAndText) {
    EXPECT_EQ(trace::describeFailure(ResultCode::ERR_FILE_OPEN, "no such file"),
              "Error code: ERR_FILE_OPEN Error text: 'no such file'");
    // This code is passed as a bare number and comes out in hexadecimal instead of as a name.
    EXPECT_EQ(trace::describeFailure(0x8000002B, ""), "Error code: 0x8000002B Error text: ''");
}

}  // namespace
}  // namespace kivUtilities
