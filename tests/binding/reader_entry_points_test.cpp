// The reader entry points as the host meets them: the factories, the argument each form
// hands to its reader (defaults, empty functions, pointers unchanged), null arguments,
// exceptions thrown inside a reader, and the Tesmar setup value types.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

#include "acquisition/history_reader.h"
#include "entry_points.generated.h"
#include "host_callbacks.h"
#include "library_core.h"
#include "link/trace_capture.h"
#include "recording_readers.h"
#include "session/kiv.h"

using namespace kivtest;
namespace types = kivUtilities::binding::types;

namespace {

// The type of an entry point's parameter N, as its declaration gives it.
template <size_t N, typename R, typename... A>
std::tuple_element_t<N, std::tuple<A...>> parameter(R(KIV_BINDING_CALL*)(A...));

// The narrow numbers take the low bytes of the host's 4-byte word; the sample counts
// cross whole.
static_assert(std::is_same_v<decltype(parameter<2>(&CSharp_kivUtilities_IHistoryReader_read__SWIG_1)), uint16_t>);
// Parameter 0 is self, so index 2 here is the port that follows the address.
static_assert(std::is_same_v<decltype(parameter<2>(&CSharp_kivUtilities_IHistoryReader_read__SWIG_5)), uint16_t>);
// In the raw data forms index 1 is the session, which puts the one-byte number at index 2. The
// wide type of index 5 is checked separately below.
static_assert(std::is_same_v<decltype(parameter<2>(&CSharp_kivUtilities_IRawData_start__SWIG_0)), uint8_t>);
static_assert(std::is_same_v<decltype(parameter<2>(&CSharp_kivUtilities_ISpectrum_start__SWIG_3)), uint8_t>);
static_assert(std::is_same_v<decltype(parameter<5>(&CSharp_kivUtilities_IRawData_start__SWIG_0)), uint64_t>);
static_assert(std::is_same_v<decltype(parameter<5>(&CSharp_kivUtilities_IRawData_start__SWIG_7)), uint64_t>);
// The Tesmar forms take no numbers between the session and the file name, so the same count sits
// at index 3 instead of 5.
static_assert(std::is_same_v<decltype(parameter<3>(&CSharp_kivUtilities_IRawDataTesmar_start__SWIG_8)), uint64_t>);
// The call stands inside decltype and is not evaluated, so the null self is only there to name the
// return type.
static_assert(std::is_same_v<decltype(CSharp_kivUtilities_IRawData_numReceivedSamples(nullptr)), uint64_t>);

// This is 2^32 + 5, or 4294967301 in decimal. A count cut to 32 bits on its way through an entry
// point would arrive as 5, and the expected texts that spell out 4294967301 would not match.
constexpr uint64_t kWideCount = 0x100000005ull;

// The listener types from here on do nothing when called. The tests need only their addresses,
// which SetUp maps to labels so that a recorded call can say which object arrived.
struct Waiter : kivUtilities::IWaiter {
    void wait() override {}
};
struct Errors : kivUtilities::IErrorListener {
    void error(const kivUtilities::Result&) override {}
};
struct Progress : kivUtilities::IProgressListener {
    void progress(int8_t) override {}
};
// The three data listeners have different signatures but share the label "data", because each
// belongs to a different kind of reader and cannot be confused with the others in one recorded
// call.
struct RawListener : kivUtilities::IRawDataListener {
    void onRawData(int64_t, float) override {}
};
struct TesmarListener : kivUtilities::IRawDataTesmarListener {
    void onRawData(int64_t, float, float, float, float, uint8_t, uint8_t) override {}
};
struct SpectrumListener : kivUtilities::ISpectrumListener {
    void onSpectrum(float, float, const std::vector<float>&) override {}
};

// Holds one recorder for each reader interface plus one object of each kind that an entry point
// can be handed. A test passes these objects in, and the recorder's text of the call shows what
// came out on the other side. The tests that need the library's own readers create them separately
// and use only the arguments from here.
class ReaderEntryPointsTest : public ::testing::Test {
protected:
    // Gives each recorder the same table from address to label. An argument that was replaced or
    // copied on the way would have another address and so would not show up under its label.
    void SetUp() override {
        for (Recorder* r : recorders()) {
            // The key is kiv, the interface pointer that the cases pass, and not &session: the
            // address of a base part need not equal that of the whole object.
            r->names = {{kiv, "kiv"},
                        {&waiter, "waiter"},
                        {&errors, "errors"},
                        {&progress, "progress"},
                        {&rawListener, "data"},
                        {&tesmarListener, "data"},
                        {&spectrumListener, "data"},
                        {&csv, "csv"},
                        {&zarn, "zarn"},
                        {&coefficients, "coefficients"},
                        {&setup, "setup"}};
        }
    }
    // SetUp, clearCalls and noReaderCalled all walk this list. A recorder added to the fixture
    // must be added here too, or it gets no labels, keeps its old calls and is skipped when a test
    // asks whether a reader was reached.
    std::vector<Recorder*> recorders() { return {&history, &raw, &tesmar, &spectrum, &parameters}; }
    // Forgets raised exceptions and recorded calls, and nothing else: the lines in trace, the
    // string count and a recorder's fault stay as they are. Tests that set a fault must reset it
    // themselves.
    void clearCalls() {
        host.raised.clear();
        for (Recorder* r : recorders()) r->calls.clear();
    }
    // Looks at the five recorders rather than at the expected one alone, so a call that ended up
    // in the wrong reader counts as well.
    bool noReaderCalled() {
        for (Recorder* r : recorders())
            if (!r->calls.empty()) return false;
        return true;
    }

    // What a case did: the one call its reader recorded (or the count of them), and the
    // code of the Result it returned.
    struct Outcome {
        // Holds the recorded text only when there was exactly one call; otherwise it reads like "0
        // calls" or "2 calls", which fails the comparison with a message that tells what happened.
        std::string call;
        // Empty when the entry point returned null, which is also how the cases around void entry
        // points end.
        std::optional<uint32_t> code;
    };
    // Clears first, so that the count afterwards belongs to this call alone. takeResult reads the
    // code and deletes the returned Result, so the caller has nothing to free. An exception
    // reported to the host fails the test here, which makes this helper fit only for calls that
    // are meant to succeed.
    Outcome run(Recorder& reader, const std::function<void*()>& call) {
        clearCalls();
        Outcome outcome;
        outcome.code = takeResult(call());
        outcome.call = reader.calls.size() == 1 ? reader.calls[0] : std::to_string(reader.calls.size()) + " calls";
        EXPECT_TRUE(host.raised.empty());
        return outcome;
    }

    // One row of a forms table. The entryPoint text is used only in failure messages, so it may
    // carry a remark such as "nulls" and does not choose what is called; call does that.
    struct DefaultCase {
        const char* entryPoint;
        const char* expected;
        // False for the void entry points. Their lambdas use the comma operator to run the call
        // and then yield nullptr, which lets them share the std::function type with the forms that
        // return a Result.
        bool returnsResult;
        std::function<void*()> call;
    };
    // Runs the rows in order against one recorder. The expectations are non-fatal, so a wrong row
    // is reported under its name and the remaining rows still run.
    void check(Recorder& reader, const std::vector<DefaultCase>& cases) {
        for (const DefaultCase& c : cases) {
            const Outcome o = run(reader, c.call);
            EXPECT_EQ(c.expected, o.call) << c.entryPoint;
            if (c.returnsResult) {
                // A code compared with an empty optional is unequal, so a null Result fails here
                // too. Since run deletes what it was given, the pointer must also be a heap object
                // and not the address of the recorder's own answer.
                EXPECT_EQ(reader.answer.code(), o.code) << c.entryPoint << ": the reader's Result as a heap copy";
            }
        }
    }

    // Counts trace lines that contain the name followed by " (line". The suffix closes the name,
    // so that a name which is only the beginning of a longer one does not pick up the longer one's
    // lines.
    size_t tracedLinesNaming(const std::string& entryPoint) {
        size_t n = 0;
        for (const TraceCapture::Line& line : trace.lines())
            n += line.text.find(entryPoint + " (line") != std::string::npos;
        // The comparison binds tighter than +=, so each line added 0 or 1 to n, however often the
        // name occurs in it.
        return n;
    }

    // Declared first, so it is constructed before the other members and destroyed after them. The
    // callbacks are therefore registered during the whole life of the session and the recorders.
    HostCallbacks host;
    TraceCapture trace;
    kivUtilities::CKiv session;
    // The session as the entry points take it. The cases pass this pointer and SetUp uses it as a
    // key, so both sides agree on the address.
    types::IKiv* const kiv = &session;
    Waiter waiter;
    Errors errors;
    Progress progress;
    RawListener rawListener;
    TesmarListener tesmarListener;
    SpectrumListener spectrumListener;
    kivUtilities::CsvParameters csv;
    kivUtilities::ZarnParameters zarn;
    std::vector<int16_t> coefficients{1, -2, 3};
    types::Setup setup;
    // These functions have empty bodies but do hold a callable. That is the difference the
    // expected texts rely on: "fn" for a function that was passed, "empty" for one that the entry
    // point filled in by itself.
    kivUtilities::WaitFunction wait = [] {};
    kivUtilities::ErrorFunction error = [](kivUtilities::Result) {};
    kivUtilities::ProgressFunction progressFunction = [](int8_t) {};
    types::RawDataFunction rawData = [](int64_t, float) {};
    types::RawDataTesmarFunction tesmarData = [](int64_t, float, float, float, float, uint8_t, uint8_t) {};
    types::SpectrumFunction spectrumData = [](float, float, const float*, uint16_t) {};

    // The test doubles that stand behind self. Each is passed as its interface pointer, so the
    // entry point reaches it by virtual calls, just as it reaches a reader of the library.
    RecordingHistoryReader history;
    RecordingRawData raw;
    RecordingRawDataTesmar tesmar;
    RecordingSpectrum spectrum;
    RecordingParametersTesmar parameters;
};

}  // namespace

// The higher numbers of the CSV ladder leave out one more trailing argument each: __SWIG_1 fills
// in an empty header, __SWIG_2 also false, __SWIG_3 also 0, __SWIG_4 also '.', and __SWIG_5 also
// ';'. The values passed ('x', 'y', 3) differ from these defaults, so a swapped or ignored
// argument shows. The flag is passed once as 2 and once as 1, and both must arrive as true. Null
// sessions, waiters and progress listeners are passed on as null and are not refused.
TEST_F(ReaderEntryPointsTest, HistoryFormsPassTheirArgumentsAndTheEntryPointsDefaults) {
    // Converted to the interface once, so the rows hand over the same self. The lambdas capture it
    // by reference and run inside check, while it is still in scope.
    auto* h = static_cast<types::IHistoryReader*>(&history);
    check(history,
          {
              {"read__SWIG_6", "readWaiter(kiv,waiter)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_6(h, kiv, &waiter); }},
              {"read__SWIG_6 nulls", "readWaiter(null,null)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_6(h, nullptr, nullptr); }},
              {"read__SWIG_5", "readAddressWaiter('10.0.0.1',3000,waiter)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_5(h, "10.0.0.1", 3000, &waiter); }},
              {"read__SWIG_3", "read(kiv,fn)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_3(h, kiv, &wait); }},
              {"read__SWIG_4", "read(kiv,empty)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_4(h, kiv); }},
              {"read__SWIG_0", "readAddress('a',3000,fn)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_0(h, "a", 3000, &wait); }},
              {"read__SWIG_1", "readAddress('a',3000,empty)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_1(h, "a", 3000); }},
              {"read__SWIG_2", "readAddress('a',3321,empty)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_2(h, "a"); }},
              {"writeToCsvFile__SWIG_6", "csvSettings('p',csv)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_6(h, "p", &csv); }},
              {"writeToCsvFile__SWIG_0", "csv('p','x','y',3,true,'H')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_0(h, "p", "x", "y", 3, 2, "H"); }},
              {"writeToCsvFile__SWIG_1", "csv('p','x','y',3,true,'')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_1(h, "p", "x", "y", 3, 1); }},
              {"writeToCsvFile__SWIG_2", "csv('p','x','y',3,false,'')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_2(h, "p", "x", "y", 3); }},
              {"writeToCsvFile__SWIG_3", "csv('p','x','y',0,false,'')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_3(h, "p", "x", "y"); }},
              {"writeToCsvFile__SWIG_4", "csv('p','x','.',0,false,'')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_4(h, "p", "x"); }},
              {"writeToCsvFile__SWIG_5", "csv('p',';','.',0,false,'')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_5(h, "p"); }},
              {"writeToCsvFile__SWIG_0 empty texts", "csv('','','',0,false,'')", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_0(h, "", "", "", 0, 0, ""); }},
              {"writeToZarnFile", "zarn('z',zarn)", true,
               [&] { return CSharp_kivUtilities_IHistoryReader_writeToZarnFile(h, "z", &zarn); }},
              {"setProgressFunction", "progressFunction(fn)", false,
               [&] { return CSharp_kivUtilities_IHistoryReader_setProgressFunction(h, &progressFunction), nullptr; }},
              {"setProgressListener", "progressListener(progress)", false,
               [&] { return CSharp_kivUtilities_IHistoryReader_setProgressListener(h, &progress), nullptr; }},
              {"setProgressListener null", "progressListener(null)", false,
               [&] { return CSharp_kivUtilities_IHistoryReader_setProgressListener(h, nullptr), nullptr; }},
              {"cancel", "cancel()", false, [&] { return CSharp_kivUtilities_IHistoryReader_cancel(h), nullptr; }},
          });
}

// The forms that take functions and those that take listeners reach different overloads, which the
// leading word of the expected text tells apart. Dropping trailing arguments stays within one
// overload: __SWIG_4, __SWIG_5 and __SWIG_6 all arrive as "function", with none, one and two empty
// functions at the end. The "nulls" row shows that a null session and a null waiter go through
// unchanged, along with a count of 0.
TEST_F(ReaderEntryPointsTest, RawDataFormsReachTheirOverloadWithEmptyFunctionsForTheOmittedOnes) {
    auto* r = static_cast<types::IRawData*>(&raw);
    check(raw,
          {
              {"start__SWIG_9", "listener(kiv,3,20000,data,errors,waiter)", true,
               [&] {
                   // The listener form passes three plain pointers, so the labels data, errors and
                   // waiter in the expected text prove both their identity and their order.
                   return CSharp_kivUtilities_IRawData_start__SWIG_9(r, kiv, 3, 20000, &rawListener, &errors, &waiter);
               }},
              {"start__SWIG_8", "fileListener(kiv,3,20000,'f',errors,waiter)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_8(r, kiv, 3, 20000, "f", &errors, &waiter); }},
              {"start__SWIG_7", "countedWaiter(kiv,3,20000,'f',4294967301,waiter)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_7(r, kiv, 3, 20000, "f", kWideCount, &waiter); }},
              {"start__SWIG_7 nulls", "countedWaiter(null,3,20000,'f',0,null)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_7(r, nullptr, 3, 20000, "f", 0, nullptr); }},
              {"start__SWIG_4", "function(kiv,3,20000,fn,fn,fn)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_4(r, kiv, 3, 20000, &rawData, &error, &wait); }},
              {"start__SWIG_5", "function(kiv,3,20000,fn,fn,empty)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_5(r, kiv, 3, 20000, &rawData, &error); }},
              {"start__SWIG_6", "function(kiv,3,20000,fn,empty,empty)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_6(r, kiv, 3, 20000, &rawData); }},
              {"start__SWIG_2", "file(kiv,3,20000,'f',fn,fn)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_2(r, kiv, 3, 20000, "f", &error, &wait); }},
              {"start__SWIG_3", "file(kiv,3,20000,'f',fn,empty)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_3(r, kiv, 3, 20000, "f", &error); }},
              {"start__SWIG_0", "main(kiv,3,20000,'f',4294967301,fn)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_0(r, kiv, 3, 20000, "f", kWideCount, &wait); }},
              {"start__SWIG_1", "main(kiv,3,20000,'f',4294967301,empty)", true,
               [&] { return CSharp_kivUtilities_IRawData_start__SWIG_1(r, kiv, 3, 20000, "f", kWideCount); }},
              {"stop__SWIG_2", "stopWaiter(waiter)", true,
               [&] { return CSharp_kivUtilities_IRawData_stop__SWIG_2(r, &waiter); }},
              {"stop__SWIG_0", "stop(fn)", true, [&] { return CSharp_kivUtilities_IRawData_stop__SWIG_0(r, &wait); }},
              {"stop__SWIG_1", "stop(empty)", true, [&] { return CSharp_kivUtilities_IRawData_stop__SWIG_1(r); }},
              {"setCSVParameters", "csvParameters(csv)", false,
               [&] { return CSharp_kivUtilities_IRawData_setCSVParameters(r, &csv), nullptr; }},
              {"setZarnParameters", "zarnParameters(zarn)", false,
               [&] { return CSharp_kivUtilities_IRawData_setZarnParameters(r, &zarn), nullptr; }},
          });
    // The getters return plain numbers and not a heap Result, so they cannot go through check.
    // They are compared with the recorder's own fields, which keeps the expected values in one
    // place.
    EXPECT_EQ(raw.received, CSharp_kivUtilities_IRawData_numReceivedSamples(r));
    // The recorder's answer crosses as a number, and true must arrive as exactly 1.
    EXPECT_EQ(1u, CSharp_kivUtilities_IRawData_isStarted(r));
    EXPECT_EQ(raw.format, CSharp_kivUtilities_IRawData_fileFormat(r));
}

// Differs from the raw data table in two ways. There are no numbers between the session and what
// follows it, and the suffixes 7 and 8 change places: here __SWIG_7 takes the two listeners and
// __SWIG_8 the sample count, while for IRawData it is the other way round. Copying rows from one
// table to the other would therefore pair the wrong call and text.
TEST_F(ReaderEntryPointsTest, TesmarFormsReachTheirOverloadInTheTesmarOrder) {
    auto* t = static_cast<types::IRawDataTesmar*>(&tesmar);
    check(tesmar,
          {
              {"start__SWIG_9", "listener(kiv,data,errors,waiter)", true,
               [&] {
                   // The Tesmar listener has its own type with more values per sample, so it
                   // cannot be replaced by the one used for raw data.
                   return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_9(t, kiv, &tesmarListener, &errors, &waiter);
               }},
              {"start__SWIG_8", "countedWaiter(kiv,'f',4294967301,waiter)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_8(t, kiv, "f", kWideCount, &waiter); }},
              {"start__SWIG_7", "fileListener(kiv,'f',errors,waiter)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_7(t, kiv, "f", &errors, &waiter); }},
              {"start__SWIG_4", "function(kiv,fn,fn,fn)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_4(t, kiv, &tesmarData, &error, &wait); }},
              {"start__SWIG_5", "function(kiv,fn,fn,empty)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_5(t, kiv, &tesmarData, &error); }},
              {"start__SWIG_6", "function(kiv,fn,empty,empty)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_6(t, kiv, &tesmarData); }},
              {"start__SWIG_2", "file(kiv,'f',fn,fn)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_2(t, kiv, "f", &error, &wait); }},
              {"start__SWIG_3", "file(kiv,'f',fn,empty)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_3(t, kiv, "f", &error); }},
              {"start__SWIG_0", "main(kiv,'f',4294967301,fn)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_0(t, kiv, "f", kWideCount, &wait); }},
              {"start__SWIG_1", "main(kiv,'f',4294967301,empty)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_1(t, kiv, "f", kWideCount); }},
              {"stop__SWIG_2", "stopWaiter(waiter)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_stop__SWIG_2(t, &waiter); }},
              {"stop__SWIG_0", "stop(fn)", true,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_stop__SWIG_0(t, &wait); }},
              {"stop__SWIG_1", "stop(empty)", true, [&] { return CSharp_kivUtilities_IRawDataTesmar_stop__SWIG_1(t); }},
              {"setCSVParameters", "csvParameters(csv)", false,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_setCSVParameters(t, &csv), nullptr; }},
              {"setZarnParameters", "zarnParameters(zarn)", false,
               [&] { return CSharp_kivUtilities_IRawDataTesmar_setZarnParameters(t, &zarn), nullptr; }},
          });
    // Same getters as for raw data, but through separate entry points, so they need their own
    // check against this recorder.
    EXPECT_EQ(tesmar.received, CSharp_kivUtilities_IRawDataTesmar_numReceivedSamples(t));
    EXPECT_EQ(1u, CSharp_kivUtilities_IRawDataTesmar_isStarted(t));
    EXPECT_EQ(tesmar.format, CSharp_kivUtilities_IRawDataTesmar_fileFormat(t));
}

// The settings come in pairs in which __SWIG_0 passes the wait function and __SWIG_1 leaves it
// out. Most pairs use a different value in each row, so a constant cannot satisfy both. The -4
// shows that the resolution keeps its sign, and 12.5 and 0.25 are exact in binary, so their texts
// do not depend on rounding.
TEST_F(ReaderEntryPointsTest, SpectrumAndTesmarSetupFormsPassAnEmptyWaitWhenLeftOut) {
    auto* s = static_cast<types::ISpectrum*>(&spectrum);
    check(spectrum,
          {
              {"setFirFilter__SWIG_0", "firFilter(coefficients,fn)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setFirFilter__SWIG_0(s, &coefficients, &wait); }},
              {"setFirFilter__SWIG_1", "firFilter(coefficients,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setFirFilter__SWIG_1(s, &coefficients); }},
              {"setFrequencyResolution__SWIG_0", "frequencyResolution(-4,fn)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setFrequencyResolution__SWIG_0(s, -4, &wait); }},
              {"setFrequencyResolution__SWIG_1", "frequencyResolution(4,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setFrequencyResolution__SWIG_1(s, 4); }},
              {"setStartFrequency__SWIG_0", "startFrequency(12.5,fn)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setStartFrequency__SWIG_0(s, 12.5f, &wait); }},
              {"setStartFrequency__SWIG_1", "startFrequency(0.25,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setStartFrequency__SWIG_1(s, 0.25f); }},
              {"setFftMode__SWIG_0", "fftMode(2,fn)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setFftMode__SWIG_0(s, 2, &wait); }},
              {"setFftMode__SWIG_1", "fftMode(1,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setFftMode__SWIG_1(s, 1); }},
              {"setIntegration__SWIG_0", "integration(2,fn)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setIntegration__SWIG_0(s, 2, &wait); }},
              {"setIntegration__SWIG_1", "integration(1,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_setIntegration__SWIG_1(s, 1); }},
              {"start__SWIG_3", "listener(kiv,2,data,errors,waiter)", true,
               [&] {
                   // The function form and the listener form of start both take the small number
                   // after the session; "listener" and "main" in the expected texts show which
                   // overload was reached.
                   return CSharp_kivUtilities_ISpectrum_start__SWIG_3(s, kiv, 2, &spectrumListener, &errors, &waiter);
               }},
              {"start__SWIG_0", "main(kiv,2,fn,fn,fn)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_start__SWIG_0(s, kiv, 2, &spectrumData, &error, &wait); }},
              {"start__SWIG_1", "main(kiv,2,fn,fn,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_start__SWIG_1(s, kiv, 2, &spectrumData, &error); }},
              {"start__SWIG_2", "main(kiv,2,fn,empty,empty)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_start__SWIG_2(s, kiv, 2, &spectrumData); }},
              {"stop__SWIG_2", "stopWaiter(waiter)", true,
               [&] { return CSharp_kivUtilities_ISpectrum_stop__SWIG_2(s, &waiter); }},
              {"stop__SWIG_0", "stop(fn)", true, [&] { return CSharp_kivUtilities_ISpectrum_stop__SWIG_0(s, &wait); }},
              {"stop__SWIG_1", "stop(empty)", true, [&] { return CSharp_kivUtilities_ISpectrum_stop__SWIG_1(s); }},
          });
    // The last row of the table left "stop(empty)" in the recorder. It must go, because the
    // comparison below is with the whole list of calls.
    clearCalls();
    EXPECT_EQ(1.25f, CSharp_kivUtilities_ISpectrum_frequencyResolution(s, 3));
    EXPECT_EQ(2.5f, CSharp_kivUtilities_ISpectrum_bandWidth(s, 3));
    // The returned numbers alone would not show that the argument 3 was passed on, nor that the
    // two queries were not swapped; the recorded texts do both.
    EXPECT_EQ((std::vector<std::string>{"resolutionOf(3)", "bandWidthOf(3)"}), spectrum.calls);
    // This is 2^32 + 3, so a return value cut to 32 bits would give 3 and fail.
    EXPECT_EQ(0x100000003ull, CSharp_kivUtilities_ISpectrum_numReceivedSamples(s));
    EXPECT_EQ(1u, CSharp_kivUtilities_ISpectrum_isStarted(s));

    auto* p = static_cast<types::IParametersTesmar*>(&parameters);
    // writeToDevice follows the same pattern as the reader forms, with a waiter, a function or
    // nothing. For setIEPE the flag 2 must arrive as true and 0 as false, and the index -1 must
    // arrive unchanged: the entry point passes it on and leaves the judgement to the object.
    check(parameters,
          {
              {"writeToDevice__SWIG_2", "writeWaiter(kiv,waiter)", true,
               [&] { return CSharp_kivUtilities_IParametersTesmar_writeToDevice__SWIG_2(p, kiv, &waiter); }},
              {"writeToDevice__SWIG_0", "write(kiv,fn)", true,
               [&] { return CSharp_kivUtilities_IParametersTesmar_writeToDevice__SWIG_0(p, kiv, &wait); }},
              {"writeToDevice__SWIG_1", "write(kiv,empty)", true,
               [&] { return CSharp_kivUtilities_IParametersTesmar_writeToDevice__SWIG_1(p, kiv); }},
              {"setIEPE", "setIEPE(3,true)", false,
               [&] { return CSharp_kivUtilities_IParametersTesmar_setIEPE(p, 3, 2), nullptr; }},
              {"setIEPE false", "setIEPE(-1,false)", false,
               [&] { return CSharp_kivUtilities_IParametersTesmar_setIEPE(p, -1, 0), nullptr; }},
              {"setup", "setup(setup)", false,
               [&] { return CSharp_kivUtilities_IParametersTesmar_setup(p, &setup), nullptr; }},
          });
}

// Rows with several nulls fix the order of the checks: the leftmost one is reported, and only that
// one. With both the file name and the wait function null, __SWIG_0 reports "null string"; with
// only the wait function null, it reports the WaitFunction. Sessions and waiters do not appear as
// faults here, since null is an allowed value for them.
TEST_F(ReaderEntryPointsTest, TheFirstNullArgumentRaisesAndTheReaderIsNotCalled) {
    auto* h = static_cast<types::IHistoryReader*>(&history);
    auto* r = static_cast<types::IRawData*>(&raw);
    auto* t = static_cast<types::IRawDataTesmar*>(&tesmar);
    auto* s = static_cast<types::ISpectrum*>(&spectrum);
    auto* p = static_cast<types::IParametersTesmar*>(&parameters);
    // The beginning of the message for a function that is passed by value. Texts use "null string"
    // instead, and objects passed by reference name their type followed by "const & type is null".
    // The host sees these texts, so they are compared in full.
    const std::string null = "Attempt to dereference null kivUtilities::";
    struct Case {
        const char* entryPoint;
        // A std::string and not a const char*, because some rows build the message by appending a
        // type name to the common beginning.
        std::string message;
        std::function<void*()> call;
    };
    const Case cases[] = {
        {"IRawData_start__SWIG_0 fileName", "null string",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_0(r, kiv, 1, 100, nullptr, 5, &wait); }},
        {"IRawData_start__SWIG_0 wait", null + "WaitFunction",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_0(r, kiv, 1, 100, "f", 5, nullptr); }},
        {"IRawData_start__SWIG_0 both", "null string",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_0(r, kiv, 1, 100, nullptr, 5, nullptr); }},
        {"IRawData_start__SWIG_4 all three", null + "IRawData::RawDataFunction",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_4(r, kiv, 1, 100, nullptr, nullptr, nullptr); }},
        {"IRawData_start__SWIG_4 error and wait", null + "ErrorFunction",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_4(r, kiv, 1, 100, &rawData, nullptr, nullptr); }},
        {"IRawData_start__SWIG_3 fileName", "null string",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_3(r, kiv, 1, 100, nullptr, nullptr); }},
        {"IRawData_stop__SWIG_0", null + "WaitFunction",
         [&] { return CSharp_kivUtilities_IRawData_stop__SWIG_0(r, nullptr); }},
        {"IRawData_setCSVParameters", "kivUtilities::CsvParameters const & type is null",
         [&] { return CSharp_kivUtilities_IRawData_setCSVParameters(r, nullptr), nullptr; }},
        {"IRawDataTesmar_start__SWIG_6", null + "IRawDataTesmar::RawDataTesmarFunction",
         [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_6(t, kiv, nullptr); }},
        {"IRawDataTesmar_start__SWIG_8", "null string",
         [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_8(t, kiv, nullptr, 1, &waiter); }},
        {"IRawDataTesmar_setZarnParameters", "kivUtilities::ZarnParameters const & type is null",
         [&] { return CSharp_kivUtilities_IRawDataTesmar_setZarnParameters(t, nullptr), nullptr; }},
        {"IHistoryReader_writeToCsvFile__SWIG_6", "kivUtilities::CsvParameters const & type is null",
         [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_6(h, "p", nullptr); }},
        {"IHistoryReader_writeToCsvFile__SWIG_6 both", "null string",
         [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_6(h, nullptr, nullptr); }},
        {"IHistoryReader_writeToCsvFile__SWIG_0 decimal point and header", "null string",
         [&] {
             // Two texts are null here with a valid number and flag between them; the loop below
             // accepts a single report only.
             return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_0(h, "p", ";", nullptr, 0, 0, nullptr);
         }},
        {"IHistoryReader_writeToZarnFile", "kivUtilities::ZarnParameters const & type is null",
         [&] { return CSharp_kivUtilities_IHistoryReader_writeToZarnFile(h, "z", nullptr); }},
        {"IHistoryReader_read__SWIG_0 address and wait", "null string",
         [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_0(h, nullptr, 1, nullptr); }},
        {"IHistoryReader_read__SWIG_3 wait", null + "WaitFunction",
         [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_3(h, kiv, nullptr); }},
        {"IHistoryReader_setProgressFunction", null + "ProgressFunction",
         [&] { return CSharp_kivUtilities_IHistoryReader_setProgressFunction(h, nullptr), nullptr; }},
        {"ISpectrum_setFirFilter__SWIG_1", "std::vector< std::int16_t > const & type is null",
         [&] { return CSharp_kivUtilities_ISpectrum_setFirFilter__SWIG_1(s, nullptr); }},
        {"ISpectrum_setFirFilter__SWIG_0 both", "std::vector< std::int16_t > const & type is null",
         [&] { return CSharp_kivUtilities_ISpectrum_setFirFilter__SWIG_0(s, nullptr, nullptr); }},
        {"ISpectrum_start__SWIG_0", null + "ISpectrum::SpectrumFunction",
         [&] { return CSharp_kivUtilities_ISpectrum_start__SWIG_0(s, kiv, 1, nullptr, &error, &wait); }},
        {"ISpectrum_setIntegration__SWIG_0", null + "WaitFunction",
         [&] { return CSharp_kivUtilities_ISpectrum_setIntegration__SWIG_0(s, 1, nullptr); }},
        {"IParametersTesmar_setup", "kivUtilities::IParametersTesmar::Setup const & type is null",
         [&] { return CSharp_kivUtilities_IParametersTesmar_setup(p, nullptr), nullptr; }},
        {"IParametersTesmar_writeToDevice__SWIG_0", null + "WaitFunction",
         [&] { return CSharp_kivUtilities_IParametersTesmar_writeToDevice__SWIG_0(p, kiv, nullptr); }},
    };
    // Each row starts from an empty record, so the one entry expected in raised belongs to its own
    // call.
    for (const Case& c : cases) {
        clearCalls();
        // For the void entry points this holds by the way the lambda is written; the checks on
        // raised and on the recorders carry those rows.
        EXPECT_EQ(nullptr, c.call()) << c.entryPoint;
        // Fatal, because the lines below read raised[0], which must not be touched when the list
        // is empty.
        ASSERT_EQ(1u, host.raised.size()) << c.entryPoint;
        EXPECT_EQ("ArgumentNull", host.raised[0].kind) << c.entryPoint;
        EXPECT_EQ(c.message, host.raised[0].message.value_or("<none>")) << c.entryPoint;
        // The host receives a null parameter name, not an empty text; the optional keeps the two
        // apart.
        EXPECT_EQ(std::nullopt, host.raised[0].paramName) << c.entryPoint;
        // The refusal has to come before the call. Had the reader been reached first, its record
        // would not be empty even though the returned pointer is null.
        EXPECT_TRUE(noReaderCalled()) << c.entryPoint;
    }
}

// Repeats the null argument on the library's own classes, where the state of the object can be
// read back: first a reader from the factory, then a history reader whose stored function is
// visible.
TEST_F(ReaderEntryPointsTest, ANullArgumentLeavesARealReaderAsItWas) {
    // The factories reach the core through the loader that this object installs, so it must exist
    // before the first create call.
    LibraryCore core;
    auto* reader = static_cast<types::IRawData*>(CSharp_kivUtilities_IRawData_create__SWIG_1());
    ASSERT_NE(nullptr, reader);
    EXPECT_EQ(nullptr, CSharp_kivUtilities_IRawData_start__SWIG_0(reader, kiv, 1, 100, nullptr, 5, &wait));
    EXPECT_EQ(0u, CSharp_kivUtilities_IRawData_isStarted(reader)) << "nothing started";
    EXPECT_EQ(0u, CSharp_kivUtilities_IRawData_numReceivedSamples(reader));
    CSharp_kivUtilities_delete_IRawData(reader);
    // Drops the report caused by the null file name, so that the count of 1 below refers to the
    // null progress function alone.
    host.raised.clear();

    // A local object that hides the fixture's recorder of the same name. The concrete class is
    // used because its progressFunction member can be examined directly.
    kivUtilities::CHistoryReader history;
    int calls = 0;
    // Counts through a reference to the local variable, so the count is reached even if the reader
    // stores a copy of the function.
    kivUtilities::ProgressFunction counting = [&calls](int8_t) { ++calls; };
    CSharp_kivUtilities_IHistoryReader_setProgressFunction(&history, &counting);
    // The order matters: a function is set first, then null is passed. Only then can the test tell
    // a refusal that leaves the reader alone from one that clears the stored function.
    CSharp_kivUtilities_IHistoryReader_setProgressFunction(&history, nullptr);
    ASSERT_EQ(1u, host.raised.size());
    EXPECT_EQ("Attempt to dereference null kivUtilities::ProgressFunction", host.raised[0].message.value_or(""));
    ASSERT_TRUE(history.progressFunction) << "the reader keeps the function it had";
    // Being non-empty is not enough to show that it is the same function, so it is called once and
    // the counter must go from 0 to 1.
    history.progressFunction(5);
    EXPECT_EQ(1, calls);
}

// Uses readers from the factories with a session that the test never connects. Their refusals must
// come back as error Results owned by the caller, unlike the null arguments above, which return
// null and raise an exception in the host.
TEST_F(ReaderEntryPointsTest, TheLibrarysReadersRefuseWithoutADeviceAndEachRefusalIsAHeapResult) {
    LibraryCore core;
    // These locals hide the recorders of the same names, so the rows below work on the library's
    // objects.
    auto* history = static_cast<types::IHistoryReader*>(CSharp_kivUtilities_IHistoryReader_create());
    auto* raw = static_cast<types::IRawData*>(CSharp_kivUtilities_IRawData_create__SWIG_1());
    auto* tesmar = static_cast<types::IRawDataTesmar*>(CSharp_kivUtilities_IRawDataTesmar_create__SWIG_1());
    auto* spectrum = static_cast<types::ISpectrum*>(CSharp_kivUtilities_ISpectrum_create());
    auto* parameters = static_cast<types::IParametersTesmar*>(CSharp_kivUtilities_IParametersTesmar_create());
    // Stops the test before the rows use a reader that was not created.
    ASSERT_TRUE(history && raw && tesmar && spectrum && parameters);
    // The path lies in a directory that is not expected to exist, so a form that went ahead and
    // opened its file would leave nothing behind. The string must outlive the table, since file
    // points into it.
    const std::string noFile = "/nonexistent-directory/never-written.csv";
    const char* const file = noFile.c_str();
    struct Case {
        const char* entryPoint;
        std::function<void*()> call;
    };
    // One row passes a null session and the others that take a session pass the unconnected one,
    // so both ways of having no device are covered. The two write forms take no session: they run
    // on a reader whose reads have been refused.
    const Case cases[] = {
        {"IHistoryReader_read__SWIG_4",
         [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_4(history, nullptr); }},
        {"IHistoryReader_read__SWIG_3",
         [&] { return CSharp_kivUtilities_IHistoryReader_read__SWIG_3(history, kiv, &wait); }},
        {"IHistoryReader_writeToCsvFile__SWIG_5",
         [&] { return CSharp_kivUtilities_IHistoryReader_writeToCsvFile__SWIG_5(history, file); }},
        {"IHistoryReader_writeToZarnFile",
         [&] { return CSharp_kivUtilities_IHistoryReader_writeToZarnFile(history, file, &zarn); }},
        {"IRawData_start__SWIG_1",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_1(raw, kiv, 1, 100, file, 5); }},
        {"IRawData_start__SWIG_6",
         [&] { return CSharp_kivUtilities_IRawData_start__SWIG_6(raw, kiv, 1, 100, &rawData); }},
        {"IRawDataTesmar_start__SWIG_1",
         [&] { return CSharp_kivUtilities_IRawDataTesmar_start__SWIG_1(tesmar, kiv, file, 5); }},
        {"ISpectrum_start__SWIG_2",
         [&] { return CSharp_kivUtilities_ISpectrum_start__SWIG_2(spectrum, kiv, 1, &spectrumData); }},
        {"IParametersTesmar_writeToDevice__SWIG_1",
         [&] { return CSharp_kivUtilities_IParametersTesmar_writeToDevice__SWIG_1(parameters, kiv); }},
    };
    // The Result is handled by hand here, because takeResult would give only the code and the test
    // asks isError. Each one is deleted through the entry point once it has been examined, as the
    // host would do.
    for (const Case& c : cases) {
        auto* result = static_cast<types::Result*>(c.call());
        ASSERT_NE(nullptr, result) << c.entryPoint;
        EXPECT_TRUE(result->isError()) << c.entryPoint;
        CSharp_kivUtilities_delete_Result(result);
    }
    // An ifstream opens for reading and does not create the file, so the check itself cannot
    // produce what it looks for.
    EXPECT_FALSE(std::ifstream(noFile).good());
    // A refused start must leave the reader stopped, so that the host may try again and is not
    // told of a measurement that does not run.
    EXPECT_EQ(0u, CSharp_kivUtilities_IRawData_isStarted(raw));
    EXPECT_EQ(0u, CSharp_kivUtilities_IRawDataTesmar_isStarted(tesmar));
    EXPECT_EQ(0u, CSharp_kivUtilities_ISpectrum_isStarted(spectrum));
    // Checked after the rows and the getters, so it covers them together: a refusal is an ordinary
    // return value and raises nothing.
    EXPECT_TRUE(host.raised.empty());
    // The factories hand over ownership, so each reader is given back through the delete entry
    // point of its own interface.
    CSharp_kivUtilities_delete_IParametersTesmar(parameters);
    CSharp_kivUtilities_delete_ISpectrum(spectrum);
    CSharp_kivUtilities_delete_IRawDataTesmar(tesmar);
    CSharp_kivUtilities_delete_IRawData(raw);
    CSharp_kivUtilities_delete_IHistoryReader(history);
}

// Each row makes a recorder throw from inside the call. The exception must not cross into the
// host: the entry point catches it, reports it through a callback, writes a trace line and returns
// null or zero.
TEST_F(ReaderEntryPointsTest, AnExceptionInsideAReaderReachesTheHostAndTheEntryPointReturnsItsDefault) {
    auto* h = static_cast<types::IHistoryReader*>(&history);
    auto* r = static_cast<types::IRawData*>(&raw);
    auto* t = static_cast<types::IRawDataTesmar*>(&tesmar);
    auto* s = static_cast<types::ISpectrum*>(&spectrum);
    auto* p = static_cast<types::IParametersTesmar*>(&parameters);
    struct Case {
        const char* entryPoint;
        Recorder* reader;
        // Installed in the recorder just for the row's own call. It throws instead of returning,
        // so the entry point has no value from the reader to pass on.
        std::function<void()> fault;
        const char* kind;
        const char* message;
        // Makes the call and tells whether the default came back. The forms that return a Result
        // give null and the numeric getters give 0. The void ones have nothing to compare and
        // yield true, so for them the report and the trace line are the test.
        std::function<bool()> returnedDefault;
    };
    // Derived from std::exception, so its what() text must reach the host unchanged, under the
    // kind "System".
    const auto runtimeError = [] { throw std::runtime_error("start broke"); };
    // An int has no what(), so the entry point can only report the fixed text "Unknown exception".
    // This row type shows that the catch is not limited to std::exception.
    const auto notAnException = [] { throw 7; };
    // Also a std::exception, but expected under its own kind "OutOfMemory". A handler for the
    // general type placed before the one for std::bad_alloc would report it as "System" instead.
    const auto outOfMemory = [] { throw std::bad_alloc(); };
    // The rows mix forms that return a Result, an integer, a float or nothing, because the default
    // differs with the return type. In the __SWIG_9 row the three listener pointers are null,
    // which does not stop the call: the reader is reached and throws.
    const Case cases[] = {
        {"IRawData_start__SWIG_0", &raw, runtimeError, "System", "start broke",
         [&] { return !CSharp_kivUtilities_IRawData_start__SWIG_0(r, kiv, 1, 100, "f", 5, &wait); }},
        {"IRawData_start__SWIG_9", &raw, notAnException, "System", "Unknown exception",
         [&] { return !CSharp_kivUtilities_IRawData_start__SWIG_9(r, kiv, 1, 100, nullptr, nullptr, nullptr); }},
        {"IRawData_numReceivedSamples", &raw, runtimeError, "System", "start broke",
         [&] { return CSharp_kivUtilities_IRawData_numReceivedSamples(r) == 0; }},
        {"IRawData_isStarted", &raw, notAnException, "System", "Unknown exception",
         [&] { return CSharp_kivUtilities_IRawData_isStarted(r) == 0; }},
        {"IRawData_fileFormat", &raw, runtimeError, "System", "start broke",
         [&] { return CSharp_kivUtilities_IRawData_fileFormat(r) == 0; }},
        {"IRawDataTesmar_start__SWIG_8", &tesmar, runtimeError, "System", "start broke",
         [&] { return !CSharp_kivUtilities_IRawDataTesmar_start__SWIG_8(t, kiv, "f", 1, nullptr); }},
        {"IHistoryReader_read__SWIG_2", &history, outOfMemory, "OutOfMemory", "std::bad_alloc",
         [&] { return !CSharp_kivUtilities_IHistoryReader_read__SWIG_2(h, "a"); }},
        {"IHistoryReader_cancel", &history, notAnException, "System", "Unknown exception",
         [&] { return CSharp_kivUtilities_IHistoryReader_cancel(h), true; }},
        {"ISpectrum_bandWidth", &spectrum, runtimeError, "System", "start broke",
         [&] { return CSharp_kivUtilities_ISpectrum_bandWidth(s, 1) == 0.0f; }},
        {"ISpectrum_stop__SWIG_1", &spectrum, notAnException, "System", "Unknown exception",
         [&] { return !CSharp_kivUtilities_ISpectrum_stop__SWIG_1(s); }},
        {"IParametersTesmar_setup", &parameters, runtimeError, "System", "start broke",
         [&] { return CSharp_kivUtilities_IParametersTesmar_setup(p, &setup), true; }},
    };
    for (const Case& c : cases) {
        clearCalls();
        // Set after clearCalls and immediately before the call, so that only the row's own reader
        // throws.
        c.reader->fault = c.fault;
        EXPECT_TRUE(c.returnedDefault()) << c.entryPoint;
        // Removed before the fatal check below, which can leave the test, and before later rows
        // use the same recorder.
        c.reader->fault = nullptr;
        ASSERT_EQ(1u, host.raised.size()) << c.entryPoint;
        EXPECT_EQ(c.kind, host.raised[0].kind) << c.entryPoint;
        EXPECT_EQ(c.message, host.raised[0].message.value_or("<none>")) << c.entryPoint;
        // clearCalls leaves trace alone, but each entry point is listed once in the table, so one
        // line is the right count for its own exception. A second row for the same entry point
        // would need another way of counting.
        EXPECT_EQ(1u, tracedLinesNaming(std::string("CSharp_kivUtilities_") + c.entryPoint)) << c.entryPoint;
    }
}

// Creates two readers per factory, checks their file format where they have one, and destroys
// them. At the end the same factories are tried with a library that cannot be loaded.
TEST_F(ReaderEntryPointsTest, FactoriesGiveNewReadersWithTheFileFormatAskedFor) {
    LibraryCore core;
    struct Case {
        const char* entryPoint;
        std::function<void*()> create;
        std::function<void(void*)> destroy;
        // Empty for the readers that have no file format; fileFormat is null in the same rows, so
        // the two must be set together.
        std::optional<uint32_t> format;
        std::function<uint32_t(void*)> fileFormat;
    };
    // The factories return void*, so the helpers convert the pointer back to the interface before
    // they pass it as self.
    const auto rawFormat = [](void* p) {
        return CSharp_kivUtilities_IRawData_fileFormat(static_cast<types::IRawData*>(p));
    };
    const auto tesmarFormat = [](void* p) {
        return CSharp_kivUtilities_IRawDataTesmar_fileFormat(static_cast<types::IRawDataTesmar*>(p));
    };
    const auto deleteRaw = [](void* p) { CSharp_kivUtilities_delete_IRawData(static_cast<types::IRawData*>(p)); };
    const auto deleteTesmar = [](void* p) {
        CSharp_kivUtilities_delete_IRawDataTesmar(static_cast<types::IRawDataTesmar*>(p));
    };
    // The forms with an argument must give the format asked for, 2 for raw data and 1 for Tesmar.
    // The forms without one must give 0, so neither requested value can be mistaken for the
    // default.
    const Case cases[] = {
        {"IHistoryReader_create", CSharp_kivUtilities_IHistoryReader_create,
         [](void* p) { CSharp_kivUtilities_delete_IHistoryReader(static_cast<types::IHistoryReader*>(p)); },
         std::nullopt, nullptr},
        {"IRawData_create__SWIG_0", [] { return CSharp_kivUtilities_IRawData_create__SWIG_0(2); }, deleteRaw, 2u,
         rawFormat},
        {"IRawData_create__SWIG_1", CSharp_kivUtilities_IRawData_create__SWIG_1, deleteRaw, 0u, rawFormat},
        {"IRawDataTesmar_create__SWIG_0", [] { return CSharp_kivUtilities_IRawDataTesmar_create__SWIG_0(1); },
         deleteTesmar, 1u, tesmarFormat},
        {"IRawDataTesmar_create__SWIG_1", CSharp_kivUtilities_IRawDataTesmar_create__SWIG_1, deleteTesmar, 0u,
         tesmarFormat},
        {"ISpectrum_create", CSharp_kivUtilities_ISpectrum_create,
         [](void* p) { CSharp_kivUtilities_delete_ISpectrum(static_cast<types::ISpectrum*>(p)); }, std::nullopt,
         nullptr},
        {"IParametersTesmar_create", CSharp_kivUtilities_IParametersTesmar_create,
         [](void* p) { CSharp_kivUtilities_delete_IParametersTesmar(static_cast<types::IParametersTesmar*>(p)); },
         std::nullopt, nullptr},
    };
    // Both objects are alive at the same time when their addresses are compared. Were the first
    // destroyed before the second was created, the allocator could reuse its address and the
    // comparison would mean nothing.
    for (const Case& c : cases) {
        void* first = c.create();
        void* second = c.create();
        ASSERT_NE(nullptr, first) << c.entryPoint;
        EXPECT_NE(first, second) << c.entryPoint << ": a new object each time";
        // Guards the call as well as the comparison: without a format there is no fileFormat
        // function to call.
        if (c.format) {
            EXPECT_EQ(*c.format, c.fileFormat(first)) << c.entryPoint;
        }
        // Destroyed through the row's own function, since each interface has a separate delete
        // entry point.
        c.destroy(first);
        c.destroy(second);
    }
    EXPECT_TRUE(host.raised.empty());

    // Replaces the loader installed by core with one whose openLibrary gives null, so the
    // factories must return null instead of a reader. The objects are destroyed in reverse order
    // and each sets an empty loader, so nothing stays installed after the test.
    LibraryCore unreachable(false);
    for (const Case& c : cases) EXPECT_EQ(nullptr, c.create()) << c.entryPoint << " without a core";
}

// Goes through a sensor and an input by way of their getters and setters alone, except for one
// look at the isIEPE field. Each new value differs from the default that was read before it, so a
// setter that did nothing would be noticed.
TEST(TesmarSetupEntryPoints, ASensorStartsAtTheDefaultsAndTheSettersStoreTheirValue) {
    // These tests do not use the fixture, so the callbacks are registered here for the length of
    // the test.
    HostCallbacks host;
    auto* sensor = static_cast<types::SetupSensor*>(CSharp_kivUtilities_new_IParametersTesmar_Setup_Sensor());
    EXPECT_EQ(2u, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_mode_get(sensor));
    const float scale = CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_scale_get(sensor);
    EXPECT_EQ(245.166f, scale);
    // 245.166 has no exact binary form. The float nearest to it, widened to double, differs from
    // the nearest double, so the two are unequal if the value really is held as a float.
    EXPECT_NE(245.166, static_cast<double>(scale)) << "245.166 as a float, not as a double";
    EXPECT_EQ(0.0f, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_offset_get(sensor));
    EXPECT_EQ(0u, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_get(sensor));

    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_mode_set(sensor, 3);
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_scale_set(sensor, 490.5f);
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_offset_set(sensor, -1.25f);
    // Passes 2 to show that a nonzero number is turned into a bool: the field reads true, and the
    // getter below gives 1 and not 2.
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_set(sensor, 2);
    EXPECT_EQ(3u, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_mode_get(sensor));
    EXPECT_EQ(490.5f, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_scale_get(sensor));
    EXPECT_EQ(-1.25f, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_offset_get(sensor));
    EXPECT_TRUE(sensor->isIEPE);
    EXPECT_EQ(1u, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_get(sensor));
    // Setting 0 afterwards shows that the flag can be cleared again and not only set.
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_set(sensor, 0);
    EXPECT_EQ(0u, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_get(sensor));

    auto* input = static_cast<types::SetupInput*>(CSharp_kivUtilities_new_IParametersTesmar_Setup_Input());
    EXPECT_EQ(0u, CSharp_kivUtilities_IParametersTesmar_Setup_Input_mode_get(input));
    // The largest 32-bit value must come back unchanged, so the mode is neither range-checked nor
    // passed through a narrower type.
    CSharp_kivUtilities_IParametersTesmar_Setup_Input_mode_set(input, 0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, CSharp_kivUtilities_IParametersTesmar_Setup_Input_mode_get(input));

    // Setters of a value type ignore a null self.
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_mode_set(nullptr, 1);
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_scale_set(nullptr, 1.0f);
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_offset_set(nullptr, 1.0f);
    CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_set(nullptr, 1);
    CSharp_kivUtilities_IParametersTesmar_Setup_Input_mode_set(nullptr, 1);
    // Covers the whole test so far, including the five calls with a null self. They are ignored
    // silently, unlike a null argument to a reader, which raises ArgumentNull.
    EXPECT_TRUE(host.raised.empty());

    // These two numbers are the lengths of the arrays inside a setup, which the next test fills
    // with two inputs and four sensors.
    EXPECT_EQ(2, CSharp_kivUtilities_IParametersTesmar_Setup_Input_Count_get());
    EXPECT_EQ(4, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_Count_get());
    CSharp_kivUtilities_delete_IParametersTesmar_Setup_Input(input);
    CSharp_kivUtilities_delete_IParametersTesmar_Setup_Sensor(sensor);
}

// The host passes an array as a pointer to its first element, with no length. The setter copies a
// fixed number of elements into the setup, and the getter returns the address of the setup's own
// array.
TEST(TesmarSetupEntryPoints, TheArrayMembersAreCopiedInWholeAndLentFromSelf) {
    auto* setup = static_cast<types::Setup*>(CSharp_kivUtilities_new_IParametersTesmar_Setup());
    // Two elements, as many as the setter copies; a shorter source array would be read past its
    // end. The same goes for the four sensors below.
    types::SetupInput inputs[2];
    inputs[0].mode = 5;
    inputs[1].mode = 6;
    types::SetupSensor sensors[4];
    // Gives each sensor its own values, so that a skipped or misplaced element shows. Sensor 3,
    // for example, gets mode 3, scale 13 and isIEPE true, since 3 % 2 is 1.
    for (uint32_t i = 0; i < 4; ++i) {
        sensors[i].mode = i;
        sensors[i].scale = 10.0f + static_cast<float>(i);
        sensors[i].isIEPE = i % 2 == 1;
    }
    CSharp_kivUtilities_IParametersTesmar_Setup_input_set(setup, inputs);
    CSharp_kivUtilities_IParametersTesmar_Setup_sensor_set(setup, sensors);
    // Changes the last element of each source after the copy. If the setup only kept the pointers,
    // mode 6 would now read 99 and scale 13 would read 99.
    inputs[1].mode = 99;
    sensors[3].scale = 99.0f;

    // The pointer is lent: it stays valid only as long as setup exists and must not be deleted on
    // its own.
    auto* lentInputs = static_cast<types::SetupInput*>(CSharp_kivUtilities_IParametersTesmar_Setup_input_get(setup));
    auto* lentSensors = static_cast<types::SetupSensor*>(CSharp_kivUtilities_IParametersTesmar_Setup_sensor_get(setup));
    EXPECT_EQ(setup->input, lentInputs) << "the array inside self, not a copy";
    EXPECT_EQ(setup->sensor, lentSensors);
    EXPECT_EQ(5u, lentInputs[0].mode);
    EXPECT_EQ(6u, lentInputs[1].mode) << "copied, not referred to";
    // Reads each element through the single-sensor getters, which shows that a pointer to an array
    // element serves as self. The last one must still give scale 13, although its source was set
    // to 99.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(i, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_mode_get(&lentSensors[i]));
        EXPECT_EQ(10.0f + static_cast<float>(i),
                  CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_scale_get(&lentSensors[i]));
        EXPECT_EQ(i % 2, CSharp_kivUtilities_IParametersTesmar_Setup_Sensor_isIEPE_get(&lentSensors[i]));
    }
    // The reverse direction: the write goes through the lent pointer, and the next line reads the
    // field directly from setup.
    CSharp_kivUtilities_IParametersTesmar_Setup_Input_mode_set(&lentInputs[0], 7);
    EXPECT_EQ(7u, setup->input[0].mode) << "a setter through the lent pointer changes self";
    // Frees both arrays along with the setup, because they are part of it; the lent pointers are
    // not to be used after this.
    CSharp_kivUtilities_delete_IParametersTesmar_Setup(setup);
}
