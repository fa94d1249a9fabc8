// The binding runtime as the host meets it through the entry points: argument errors,
// exceptions that never cross, empty callback stores, the directors and list edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <vector>

#include "binding/swig_runtime.h"

#include "host_callbacks.h"
#include "link/trace_capture.h"

using namespace kivtest;
namespace types = kivUtilities::binding::types;

namespace {

class BindingTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so every test starts with its own registered
    // callbacks and an empty list of raised exceptions.
    HostCallbacks host;

    // Expects exactly one exception since the list was last cleared and returns it. The check does
    // not stop the test, so an empty list yields a default Raised instead of a call to back() on
    // nothing. It does not clear the list; a test with several steps must do that between them.
    Raised only() {
        EXPECT_EQ(1u, host.raised.size());
        return host.raised.empty() ? Raised{} : host.raised.back();
    }
};

}  // namespace

// The vector holds one element throughout, so index 1 is the first bad one, and the size check
// after each case shows that a refused call changed nothing.
TEST_F(BindingTest, ListMemberErrorsReachTheHostAsArgumentExceptions) {
    auto* v = static_cast<types::FloatVector*>(CSharp_kivUtilities_new_FloatVector__SWIG_0());
    CSharp_kivUtilities_FloatVector_Add(v, 1.0f);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* kind;
        // An empty optional means the host received no text at all, which is not the same as an
        // empty text; the comparisons below keep the two apart.
        std::optional<std::string> message;
        std::optional<std::string> paramName;
    };
    // With size 1, GetRange at 2 is refused although its count is 0, and as an invalid range
    // without a parameter name. SetRange at 1 with a one-element source would end at 2, past the
    // end, and is reported against the index rather than the source.
    const Case cases[] = {
        {"getitem one past", [&] { CSharp_kivUtilities_FloatVector_getitem(v, 1); }, "ArgumentOutOfRange",
         std::nullopt, "index"},
        {"range past the end", [&] { CSharp_kivUtilities_FloatVector_GetRange(v, 2, 0); }, "Argument",
         "invalid range", ""},
        {"negative count", [&] { CSharp_kivUtilities_FloatVector_RemoveRange(v, 0, -1); }, "ArgumentOutOfRange",
         std::nullopt, "count"},
        {"negative capacity", [&] { CSharp_kivUtilities_new_FloatVector__SWIG_2(-1); }, "ArgumentOutOfRange",
         std::nullopt, "capacity"},
        {"set range past the end", [&] { CSharp_kivUtilities_FloatVector_SetRange(v, 1, v); }, "ArgumentOutOfRange",
         std::nullopt, "index"},
    };
    for (const Case& c : cases) {
        host.raised.clear();
        c.call();
        const Raised r = only();
        EXPECT_EQ(c.kind, r.kind) << c.what;
        EXPECT_EQ(c.message, r.message) << c.what;
        EXPECT_EQ(c.paramName, r.paramName) << c.what;
        EXPECT_EQ(1u, CSharp_kivUtilities_FloatVector_size(v)) << c.what;
    }
    CSharp_kivUtilities_delete_FloatVector(v);
}

TEST_F(BindingTest, EveryExceptionBecomesAHostException) {
    struct Case {
        std::function<void()> throwIt;
        const char* kind;
        std::optional<std::string> message;
    };
    // Several of these types are related: overflow_error is a runtime_error, and length_error and
    // out_of_range are both logic_errors, yet each has its own host kind. The conversion therefore
    // has to recognise the derived types before their bases, or an overflow would arrive as
    // "System". The 42 stands for anything not derived from std::exception, which has no text of
    // its own.
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "OutOfMemory", "std::bad_alloc"},
        {[] { throw std::length_error("vector::reserve"); }, "OutOfMemory", "vector::reserve"},
        {[] { throw Swig::DirectorPureVirtualException("m"); }, "InvalidOperation",
         "Attempt to invoke pure virtual method m"},
        {[] { throw std::out_of_range("Offset is out of range"); }, "IndexOutOfRange", "Offset is out of range"},
        {[] { throw std::overflow_error("o"); }, "Overflow", "o"},
        {[] { throw std::bad_cast(); }, "InvalidCast", "std::bad_cast"},
        {[] { throw std::runtime_error("r"); }, "System", "r"},
        {[] { throw 42; }, "System", "Unknown exception"},
    };
    for (const Case& c : cases) {
        host.raised.clear();
        try {
            c.throwIt();
        } catch (...) {
            // The function is given no exception object, only a name, so it has to be called
            // inside the handler, while the exception is still the current one.
            kivUtilities::binding::raiseCurrentException("test");
        }
        const Raised r = only();
        EXPECT_EQ(c.kind, r.kind) << c.kind;
        EXPECT_EQ(c.message, r.message) << c.kind;
    }

    host.raised.clear();
    // The same conversion through a real entry point: no callback was connected to this director,
    // so wait throws inside the library and the exception must stop at the entry point.
    void* waiter = CSharp_kivUtilities_new_IWaiter();
    CSharp_kivUtilities_IWaiter_wait(static_cast<types::IWaiter*>(waiter));
    const Raised r = only();
    EXPECT_EQ("InvalidOperation", r.kind) << "an unconnected director called through its entry point";
    EXPECT_EQ("Attempt to invoke pure virtual method kivUtilities::IWaiter::wait", r.message.value_or(""));
    CSharp_kivUtilities_delete_IWaiter(static_cast<types::IWaiter*>(waiter));
}

// The setters copy from a pointer the host supplies. A null one must be reported before the
// assignment, so the pair keeps its old member: code 7 in the first half, two elements in the
// second.
TEST_F(BindingTest, NullValuesOfPairSettersRaiseArgumentNullAndChangeNothing) {
    auto* result = static_cast<types::Result*>(CSharp_kivUtilities_new_Result__SWIG_2(7));
    auto* pair = static_cast<types::PairU8*>(CSharp_kivUtilities_new_PairResultUint8__SWIG_1(result, 3));
    CSharp_kivUtilities_PairResultUint8_first_set(pair, nullptr);
    EXPECT_EQ("Attempt to dereference null kivUtilities::Result", only().message.value_or(""));
    EXPECT_EQ(7u, pair->first.code());

    host.raised.clear();
    auto* infos = static_cast<types::PairKivInfos*>(CSharp_kivUtilities_new_PairResultKivInfoVector__SWIG_0());
    // Two elements are put in first, so that a setter which cleared the vector before noticing the
    // null would show in the size.
    infos->second.resize(2);
    CSharp_kivUtilities_PairResultKivInfoVector_second_set(infos, nullptr);
    EXPECT_EQ("Attempt to dereference null std::vector< kivUtilities::IDeviceScanner::KivInfo >",
              only().message.value_or(""));
    EXPECT_EQ(2u, infos->second.size());
    CSharp_kivUtilities_delete_PairResultKivInfoVector(infos);
    CSharp_kivUtilities_delete_PairResultUint8(pair);
    CSharp_kivUtilities_delete_Result(result);
}

TEST_F(BindingTest, KivInfoVectorKeepsListSemantics) {
    auto* v = static_cast<types::KivInfoVector*>(CSharp_kivUtilities_new_KivInfoVector__SWIG_0());
    types::KivInfo a, b;
    a.hostname = "a";
    b.hostname = "b";
    CSharp_kivUtilities_KivInfoVector_Add(v, &a);
    // Index 1 equals the size at this point, so the insertion is an append and is allowed. The
    // list is then a, b, and the reversal makes it b, a.
    CSharp_kivUtilities_KivInfoVector_Insert(v, 1, &b);
    CSharp_kivUtilities_KivInfoVector_Reverse__SWIG_0(v);
    // Unlike getitem, this returns a separate object that the caller owns, hence the delete below.
    auto* copy = static_cast<types::KivInfo*>(CSharp_kivUtilities_KivInfoVector_getitemcopy(v, 0));
    EXPECT_EQ("b", copy->hostname);
    delete copy;
    EXPECT_EQ(&(*v)[1], CSharp_kivUtilities_KivInfoVector_getitem(v, 1)) << "getitem lends the element itself";
    EXPECT_TRUE(host.raised.empty());
    // The size is 2, so 2 would be the last valid insertion position and 3 is the first one
    // refused.
    CSharp_kivUtilities_KivInfoVector_Insert(v, 3, &a);
    EXPECT_EQ("index", only().paramName.value_or(""));
    host.raised.clear();
    CSharp_kivUtilities_KivInfoVector_Add(v, nullptr);
    EXPECT_EQ("kivUtilities::IDeviceScanner::KivInfo const & type is null", only().message.value_or(""));
    EXPECT_EQ(2u, CSharp_kivUtilities_KivInfoVector_size(v));
    CSharp_kivUtilities_delete_KivInfoVector(v);
}

// list.AddRange(list): the insertion must not read the elements it has just moved away.
TEST_F(BindingTest, AddRangeOfAListOntoItselfKeepsEveryItem) {
    // Both storage forms of a string are covered: one that fits inside the object and two that own
    // heap memory. Reading a moved-from or freed element would lose or corrupt the long texts
    // first.
    const std::vector<std::string> texts = {"short", "a text well beyond any small-string buffer, #1",
                                            "a text well beyond any small-string buffer, #2"};
    std::vector<std::string> twice = texts;
    twice.insert(twice.end(), texts.begin(), texts.end());

    auto* strings = static_cast<types::StringVector*>(CSharp_kivUtilities_new_StringVector__SWIG_0());
    for (const std::string& t : texts) CSharp_kivUtilities_StringVector_Add(strings, t.c_str());
    CSharp_kivUtilities_StringVector_AddRange(strings, strings);
    ASSERT_EQ(twice.size(), CSharp_kivUtilities_StringVector_size(strings));
    for (size_t i = 0; i < twice.size(); ++i)
        EXPECT_EQ(twice[i], HostCallbacks::take(CSharp_kivUtilities_StringVector_getitem(
                                strings, static_cast<int32_t>(i)))) << i;
    CSharp_kivUtilities_delete_StringVector(strings);

    auto* infos = static_cast<types::KivInfoVector*>(CSharp_kivUtilities_new_KivInfoVector__SWIG_0());
    for (const std::string& t : texts) {
        types::KivInfo info;
        info.hostname = t;
        // A second text field, different from the hostname, shows that whole elements are
        // duplicated and not just one member.
        info.serialNumber = "1 1 " + t;
        CSharp_kivUtilities_KivInfoVector_Add(infos, &info);
    }
    CSharp_kivUtilities_KivInfoVector_AddRange(infos, infos);
    ASSERT_EQ(twice.size(), CSharp_kivUtilities_KivInfoVector_size(infos));
    for (size_t i = 0; i < twice.size(); ++i) {
        const auto* info =
            static_cast<const types::KivInfo*>(CSharp_kivUtilities_KivInfoVector_getitem(infos, static_cast<int32_t>(i)));
        EXPECT_EQ(twice[i], info->hostname) << i;
        EXPECT_EQ("1 1 " + twice[i], info->serialNumber) << i;
    }
    CSharp_kivUtilities_delete_KivInfoVector(infos);

    // Floats have no move step that could empty them, but growing the vector can still free the
    // storage the source range points into.
    auto* floats = static_cast<types::FloatVector*>(CSharp_kivUtilities_new_FloatVector__SWIG_0());
    for (float f : {1.5f, -2.0f}) CSharp_kivUtilities_FloatVector_Add(floats, f);
    CSharp_kivUtilities_FloatVector_AddRange(floats, floats);
    EXPECT_EQ((types::FloatVector{1.5f, -2.0f, 1.5f, -2.0f}), *floats);
    CSharp_kivUtilities_delete_FloatVector(floats);
    EXPECT_TRUE(host.raised.empty());
}

// A capacity whose allocation fails reaches the host as OutOfMemory and leaves nothing
// behind (the sanitizer build's leak check sees a vector that was not freed).
TEST_F(BindingTest, CapacityWhoseAllocationFailsLeaksNothing) {
    namespace list = kivUtilities::binding::list;
    // Static, so that the hook below can write to it without a capture.
    static size_t asked;
    // The hook receives the requested capacity and throws in place of a real failed allocation, so
    // a small capacity of 5 is enough to reach the failure path.
    list::beforeReserve = [](size_t capacity) {
        asked = capacity;
        throw std::bad_alloc();
    };
    // Removes the hook however the test body is left. If it stayed installed, later tests that
    // reserve would fail with bad_alloc.
    struct Restore {
        ~Restore() { list::beforeReserve = nullptr; }
    } restore;
    const std::pair<const char*, std::function<void*()>> cases[] = {
        {"FloatVector", [] { return CSharp_kivUtilities_new_FloatVector__SWIG_2(5); }},
        {"StringVector", [] { return CSharp_kivUtilities_new_StringVector__SWIG_2(5); }},
        {"KivInfoVector", [] { return CSharp_kivUtilities_new_KivInfoVector__SWIG_2(5); }},
    };
    for (const auto& c : cases) {
        host.raised.clear();
        // Reset for each case, so that the 5 checked below must come from this constructor and not
        // from the previous one.
        asked = 0;
        EXPECT_EQ(nullptr, c.second()) << c.first;
        EXPECT_EQ(5u, asked) << c.first;
        const Raised r = only();
        EXPECT_EQ("OutOfMemory", r.kind) << c.first;
        EXPECT_EQ("std::bad_alloc", r.message.value_or("")) << c.first;
    }
}

TEST_F(BindingTest, TraceDirectorHandsTheLineItselfToTheHost) {
    void* listener = CSharp_kivUtilities_new_ITraceListener();
    // Static because the callback is a plain function pointer: the unary plus converts the lambda,
    // which is possible only without captures.
    static std::string received;
    static uint32_t level;
    CSharp_kivUtilities_ITraceListener_director_connect(
        static_cast<types::ITraceListener*>(listener), +[](uint32_t l, const char* text) {
            level = l;
            received = text;
        });
    // Many calls, so that a host text made for each line would show up as a count in the check
    // below.
    for (int i = 0; i < 1000; ++i)
        CSharp_kivUtilities_ITraceListener_trace(static_cast<types::ITraceListener*>(listener), 2, "line");
    EXPECT_EQ("line", received);
    EXPECT_EQ(2u, level);
    EXPECT_EQ(0, host.strings) << "no host text is made, so none is left for the host to free";
    CSharp_kivUtilities_delete_ITraceListener(static_cast<types::ITraceListener*>(listener));
}

// Uses TEST and not the fixture, whose HostCallbacks member would fill the stores. Each entry
// point here needs a callback that is absent: it must return a neutral value (null or 0.0f) and
// write one trace line at level 0 in its place.
TEST(BindingWithoutCallbacks, EmptyStoresAreNeverCalledAndTheEntryPointFallsBack) {
    registerNoCallbacks();
    TraceCapture trace;
    // The null text is an argument error, so no object is created and there is nothing to delete
    // for this call.
    EXPECT_EQ(nullptr, CSharp_kivUtilities_new_Result__SWIG_1(1, nullptr));
    auto* result = static_cast<types::Result*>(CSharp_kivUtilities_new_Result__SWIG_0());
    EXPECT_EQ(nullptr, CSharp_kivUtilities_Result_text(result)) << "no string callback: a null text";
    auto* v = static_cast<types::FloatVector*>(CSharp_kivUtilities_new_FloatVector__SWIG_0());
    // The vector is empty, so index 5 is out of range; with no callback to raise the error, the
    // caller gets 0.0f.
    EXPECT_EQ(0.0f, CSharp_kivUtilities_FloatVector_getitem(v, 5));
    void* waiter = CSharp_kivUtilities_new_IWaiter();
    CSharp_kivUtilities_IWaiter_wait(static_cast<types::IWaiter*>(waiter));
    // The line is made of the message, a space and the parameter name. Here the name is empty,
    // which leaves the trailing space; in the index case below the message is empty, which leaves
    // two spaces before "index".
    EXPECT_EQ(1u, trace.count(0, "no host argument exception callback registered for: null string "));
    EXPECT_EQ(1u, trace.count(0, "no host string callback registered; a text result is returned as null"));
    EXPECT_EQ(1u, trace.count(0, "no host argument exception callback registered for:  index"));
    EXPECT_EQ(1u, trace.count(0, "no host exception callback registered for: Attempt to invoke pure virtual method "
                                 "kivUtilities::IWaiter::wait"));
    CSharp_kivUtilities_delete_IWaiter(static_cast<types::IWaiter*>(waiter));
    CSharp_kivUtilities_delete_FloatVector(v);
    CSharp_kivUtilities_delete_Result(result);
}

TEST_F(BindingTest, RegisteringAgainReplacesTheCallbacks) {
    {
        // Registers its own callbacks over those of the fixture, and its scope ends before the
        // fixture's list is checked.
        HostCallbacks second;
        CSharp_kivUtilities_new_Result__SWIG_3(nullptr);
        ASSERT_EQ(1u, second.raised.size());
        EXPECT_EQ("kivUtilities::Result const & type is null", second.raised[0].message.value_or(""));
    }
    EXPECT_TRUE(host.raised.empty()) << "the first registration's callbacks are not called any more";
    HostCallbacks::current = &host;  // the second registration's destructor cleared the stores
}
