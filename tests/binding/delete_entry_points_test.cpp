// Every delete entry point of the binding frees what the entry points that create its type
// handed out, and ignores null; the leak checker of the sanitizer build sees anything left.
// The list of delete entry points comes from the generated list of exported names, so a
// type added to the binding without a case here fails the coverage test.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "entry_points.generated.h"
#include "host_callbacks.h"
#include "library_core.h"
#include "link/trace_capture.h"
#include "session/kiv.h"

using namespace kivtest;
namespace types = kivUtilities::binding::types;

namespace {

// One round trip: an object made by create must be released by destroy. Several pairings may share
// a delete entry point, one for each way its type is handed out.
struct Pairing {
    std::string deleteName;
    std::function<void(void*)> destroy;
    // Used only as the label in failure messages, so it may say more than an entry point's name,
    // as in "new_IWaiter, connected".
    const char* creator;
    std::function<void*()> create;
};

// Wraps a typed delete entry point so that all of them fit one signature. T is deduced from the
// entry point's parameter, and the cast gives the void pointer that type back. This is correct
// only if create returned a pointer to that same type, which is why each pairing must match its
// creator with the right delete.
template <typename T>
std::function<void(void*)> deleter(void(KIV_BINDING_CALL* destroy)(T*)) {
    return [destroy](void* object) { destroy(static_cast<T*>(object)); };
}

// The delete entry point's name and the entry point itself, spelled once.
#define KIV_DELETE(type) "delete_" #type, deleter(&CSharp_kivUtilities_delete_##type)

// Returns the names with the common prefix removed, for example "delete_Result", which is the form
// KIV_DELETE produces, so the two sets can be compared directly. A list that cannot be opened
// gives an empty set rather than an error, and the caller has to check for that.
std::set<std::string> deleteEntryPointsOfTheTable() {
    std::set<std::string> names;
    std::ifstream list(KIV_EXPORTED_NAMES_FILE);
    const std::string prefix = "CSharp_kivUtilities_";
    // The 7 is the length of "delete_", so the first 27 characters are compared. compare stops at
    // the end of a shorter line and simply finds it unequal. The rest of a matching line becomes
    // the name, so the list needs one bare name per line.
    for (std::string line; std::getline(list, line);)
        if (line.compare(0, prefix.size() + 7, prefix + "delete_") == 0) names.insert(line.substr(prefix.size()));
    return names;
}

// A callback with nothing to do, there only so that a waiter can be deleted in its connected
// state.
void KIV_BINDING_CALL noWait() {}

class DeleteEntryPointsTest : public ::testing::Test {
protected:
    // Builds the table anew on each call; nothing is created until a create function runs. Many of
    // the lambdas hold this, or pointers taken from the fixture, so the result must not outlive
    // the test. When the binding gains a type or another way to hand one out, its pairing belongs
    // here.
    std::vector<Pairing> pairings() {
        // The entry points take the interface pointer, so the session is converted to it here,
        // where the compiler knows both types. The session belongs to the fixture and is never
        // passed to a delete entry point.
        auto* k = static_cast<types::IKiv*>(&session);
        // A borrowed pointer used for the ICore creators; it is not deleted by any pairing. Inside
        // this function the name hides the fixture member of the same name, and the lambdas
        // capture this local pointer.
        auto* core = static_cast<types::ICore*>(CSharp_kivUtilities_ICore_instance__SWIG_1());
        // For each type the constructors come first, followed by the other entry points that
        // return a new object the caller has to delete, such as disconnect, GetRange or
        // getitemcopy. Lambdas that need arguments take them from the fixture members.
        return {
            {KIV_DELETE(Result), "new_Result__SWIG_0", [] { return CSharp_kivUtilities_new_Result__SWIG_0(); }},
            {KIV_DELETE(Result), "new_Result__SWIG_1",
             [] { return CSharp_kivUtilities_new_Result__SWIG_1(5, "a text long enough to live on the heap"); }},
            {KIV_DELETE(Result), "new_Result__SWIG_2", [] { return CSharp_kivUtilities_new_Result__SWIG_2(5); }},
            {KIV_DELETE(Result), "new_Result__SWIG_3",
             [this] { return CSharp_kivUtilities_new_Result__SWIG_3(&result); }},
            {KIV_DELETE(Result), "IKiv_disconnect", [k] { return CSharp_kivUtilities_IKiv_disconnect(k); }},
            {KIV_DELETE(PairResultUint8), "new_PairResultUint8__SWIG_0",
             [] { return CSharp_kivUtilities_new_PairResultUint8__SWIG_0(); }},
            {KIV_DELETE(PairResultUint8), "new_PairResultUint8__SWIG_1",
             [this] { return CSharp_kivUtilities_new_PairResultUint8__SWIG_1(&result, 1); }},
            {KIV_DELETE(PairResultUint8), "new_PairResultUint8__SWIG_2",
             [this] { return CSharp_kivUtilities_new_PairResultUint8__SWIG_2(&pairU8); }},
            {KIV_DELETE(PairResultUint8), "IKiv_systemMode__SWIG_1",
             [k] { return CSharp_kivUtilities_IKiv_systemMode__SWIG_1(k); }},
            {KIV_DELETE(PairResultUint32), "new_PairResultUint32__SWIG_0",
             [] { return CSharp_kivUtilities_new_PairResultUint32__SWIG_0(); }},
            {KIV_DELETE(PairResultUint32), "new_PairResultUint32__SWIG_1",
             [this] { return CSharp_kivUtilities_new_PairResultUint32__SWIG_1(&result, 1); }},
            {KIV_DELETE(PairResultUint32), "new_PairResultUint32__SWIG_2",
             [this] { return CSharp_kivUtilities_new_PairResultUint32__SWIG_2(&pairU32); }},
            {KIV_DELETE(PairResultUint32), "IKiv_accessRights__SWIG_1",
             [k] { return CSharp_kivUtilities_IKiv_accessRights__SWIG_1(k, 1); }},
            {KIV_DELETE(PairResultKivInfoVector), "new_PairResultKivInfoVector__SWIG_0",
             [] { return CSharp_kivUtilities_new_PairResultKivInfoVector__SWIG_0(); }},
            {KIV_DELETE(PairResultKivInfoVector), "new_PairResultKivInfoVector__SWIG_1",
             [this] { return CSharp_kivUtilities_new_PairResultKivInfoVector__SWIG_1(&result, &infos); }},
            {KIV_DELETE(PairResultKivInfoVector), "new_PairResultKivInfoVector__SWIG_2",
             [this] { return CSharp_kivUtilities_new_PairResultKivInfoVector__SWIG_2(&pairInfos); }},
            {KIV_DELETE(FloatVector), "new_FloatVector__SWIG_0",
             [] { return CSharp_kivUtilities_new_FloatVector__SWIG_0(); }},
            {KIV_DELETE(FloatVector), "new_FloatVector__SWIG_1",
             [this] { return CSharp_kivUtilities_new_FloatVector__SWIG_1(&floats); }},
            {KIV_DELETE(FloatVector), "new_FloatVector__SWIG_2",
             [] { return CSharp_kivUtilities_new_FloatVector__SWIG_2(100); }},
            {KIV_DELETE(FloatVector), "FloatVector_GetRange",
             [this] { return CSharp_kivUtilities_FloatVector_GetRange(&floats, 1, 2); }},
            {KIV_DELETE(FloatVector), "FloatVector_Repeat",
             [] { return CSharp_kivUtilities_FloatVector_Repeat(1.0f, 50); }},
            {KIV_DELETE(StringVector), "new_StringVector__SWIG_0",
             [] { return CSharp_kivUtilities_new_StringVector__SWIG_0(); }},
            {KIV_DELETE(StringVector), "new_StringVector__SWIG_1",
             [this] { return CSharp_kivUtilities_new_StringVector__SWIG_1(&strings); }},
            {KIV_DELETE(StringVector), "new_StringVector__SWIG_2",
             [] { return CSharp_kivUtilities_new_StringVector__SWIG_2(10); }},
            {KIV_DELETE(StringVector), "StringVector_GetRange",
             [this] { return CSharp_kivUtilities_StringVector_GetRange(&strings, 0, 2); }},
            {KIV_DELETE(StringVector), "StringVector_Repeat",
             [] { return CSharp_kivUtilities_StringVector_Repeat("a text long enough to live on the heap", 3); }},
            {KIV_DELETE(KivInfoVector), "new_KivInfoVector__SWIG_0",
             [] { return CSharp_kivUtilities_new_KivInfoVector__SWIG_0(); }},
            {KIV_DELETE(KivInfoVector), "new_KivInfoVector__SWIG_1",
             [this] { return CSharp_kivUtilities_new_KivInfoVector__SWIG_1(&infos); }},
            {KIV_DELETE(KivInfoVector), "new_KivInfoVector__SWIG_2",
             [] { return CSharp_kivUtilities_new_KivInfoVector__SWIG_2(4); }},
            {KIV_DELETE(KivInfoVector), "KivInfoVector_GetRange",
             [this] { return CSharp_kivUtilities_KivInfoVector_GetRange(&infos, 0, 1); }},
            {KIV_DELETE(KivInfoVector), "KivInfoVector_Repeat",
             [this] { return CSharp_kivUtilities_KivInfoVector_Repeat(&infos[0], 2); }},
            {KIV_DELETE(CsvParameters), "new_CsvParameters__SWIG_0",
             [] { return CSharp_kivUtilities_new_CsvParameters__SWIG_0(); }},
            {KIV_DELETE(CsvParameters), "new_CsvParameters__SWIG_1",
             [] {
                 // The long header makes the object own heap memory, so a delete that released the
                 // object without destroying its members would be seen as a leak.
                 return CSharp_kivUtilities_new_CsvParameters__SWIG_1(";", ".", 0, 1,
                                                                      "a header long enough for the heap");
             }},
            {KIV_DELETE(CsvParameters), "new_CsvParameters__SWIG_2",
             [] { return CSharp_kivUtilities_new_CsvParameters__SWIG_2(";", ".", 0, 1); }},
            {KIV_DELETE(CsvParameters), "new_CsvParameters__SWIG_3",
             [] { return CSharp_kivUtilities_new_CsvParameters__SWIG_3(";", ".", 0); }},
            {KIV_DELETE(ZarnParameters), "new_ZarnParameters__SWIG_0",
             [] { return CSharp_kivUtilities_new_ZarnParameters__SWIG_0(); }},
            {KIV_DELETE(ZarnParameters), "new_ZarnParameters__SWIG_1",
             [] {
                 // Here the comment, the argument that the next overload omits, carries the long
                 // text.
                 return CSharp_kivUtilities_new_ZarnParameters__SWIG_1("n", "a", "c",
                                                                       "a comment long enough for the heap");
             }},
            {KIV_DELETE(ZarnParameters), "new_ZarnParameters__SWIG_2",
             [] {
                 // This overload takes no comment, so the long text moves to the name to keep a
                 // heap-owning member in the object.
                 return CSharp_kivUtilities_new_ZarnParameters__SWIG_2("a name long enough for the heap", "a", "c");
             }},
            {KIV_DELETE(IWaiter), "new_IWaiter", [] { return CSharp_kivUtilities_new_IWaiter(); }},
            {KIV_DELETE(IWaiter), "new_IWaiter, connected",
             [] {
                 // Deletes a director that has a callback stored, next to the pairing above that
                 // deletes one without. The wait itself is not called.
                 void* waiter = CSharp_kivUtilities_new_IWaiter();
                 CSharp_kivUtilities_IWaiter_director_connect(static_cast<types::IWaiter*>(waiter), noWait);
                 return waiter;
             }},
            {KIV_DELETE(ITraceListener), "new_ITraceListener", [] { return CSharp_kivUtilities_new_ITraceListener(); }},
            {KIV_DELETE(IProgressListener), "new_IProgressListener",
             [] { return CSharp_kivUtilities_new_IProgressListener(); }},
            {KIV_DELETE(IErrorListener), "new_IErrorListener", [] { return CSharp_kivUtilities_new_IErrorListener(); }},
            {KIV_DELETE(IRawDataListener), "new_IRawDataListener",
             [] { return CSharp_kivUtilities_new_IRawDataListener(); }},
            {KIV_DELETE(IRawDataTesmarListener), "new_IRawDataTesmarListener",
             [] { return CSharp_kivUtilities_new_IRawDataTesmarListener(); }},
            {KIV_DELETE(ISpectrumListener), "new_ISpectrumListener",
             [] { return CSharp_kivUtilities_new_ISpectrumListener(); }},
            {KIV_DELETE(IKiv), "IKiv_create", [] { return CSharp_kivUtilities_IKiv_create(); }},
            {KIV_DELETE(IKiv), "ICore_createKiv", [core] { return CSharp_kivUtilities_ICore_createKiv(core); }},
            {KIV_DELETE(IKiv_IpSettings), "new_IKiv_IpSettings",
             [] { return CSharp_kivUtilities_new_IKiv_IpSettings(); }},
            {KIV_DELETE(PairResultByteVector), "IKiv_readParameters__SWIG_3",
             [k] { return CSharp_kivUtilities_IKiv_readParameters__SWIG_3(k); }},
            {KIV_DELETE(PairResultString), "IKiv_objectName__SWIG_1",
             [k] { return CSharp_kivUtilities_IKiv_objectName__SWIG_1(k, 1); }},
            {KIV_DELETE(PairResultCounterMap), "IKiv_counterValues__SWIG_1",
             [k] { return CSharp_kivUtilities_IKiv_counterValues__SWIG_1(k); }},
            {KIV_DELETE(PairResultIpSettings), "IKiv_ipSettings__SWIG_3",
             [k] { return CSharp_kivUtilities_IKiv_ipSettings__SWIG_3(k); }},
            {KIV_DELETE(IDeviceScanner), "IDeviceScanner_create",
             [] { return CSharp_kivUtilities_IDeviceScanner_create(); }},
            {KIV_DELETE(IDeviceScanner), "ICore_createDeviceScanner",
             [core] { return CSharp_kivUtilities_ICore_createDeviceScanner(core); }},
            {KIV_DELETE(IDeviceScanner_KivInfo), "new_IDeviceScanner_KivInfo",
             [] { return CSharp_kivUtilities_new_IDeviceScanner_KivInfo(); }},
            {KIV_DELETE(IDeviceScanner_KivInfo), "KivInfoVector_getitemcopy",
             [this] { return CSharp_kivUtilities_KivInfoVector_getitemcopy(&infos, 0); }},
            {KIV_DELETE(IHistoryReader), "IHistoryReader_create",
             [] { return CSharp_kivUtilities_IHistoryReader_create(); }},
            {KIV_DELETE(IHistoryReader), "ICore_createKivHistoryReader",
             [core] { return CSharp_kivUtilities_ICore_createKivHistoryReader(core); }},
            {KIV_DELETE(IRawData), "IRawData_create__SWIG_0",
             [] { return CSharp_kivUtilities_IRawData_create__SWIG_0(1); }},
            {KIV_DELETE(IRawData), "IRawData_create__SWIG_1",
             [] { return CSharp_kivUtilities_IRawData_create__SWIG_1(); }},
            {KIV_DELETE(IRawData), "ICore_createKivRawData__SWIG_0",
             [core] { return CSharp_kivUtilities_ICore_createKivRawData__SWIG_0(core, 2); }},
            {KIV_DELETE(IRawData), "ICore_createKivRawData__SWIG_1",
             [core] { return CSharp_kivUtilities_ICore_createKivRawData__SWIG_1(core); }},
            {KIV_DELETE(IRawDataTesmar), "IRawDataTesmar_create__SWIG_0",
             [] { return CSharp_kivUtilities_IRawDataTesmar_create__SWIG_0(1); }},
            {KIV_DELETE(IRawDataTesmar), "IRawDataTesmar_create__SWIG_1",
             [] { return CSharp_kivUtilities_IRawDataTesmar_create__SWIG_1(); }},
            {KIV_DELETE(IRawDataTesmar), "ICore_createKivRawDataTesmar__SWIG_0",
             [core] { return CSharp_kivUtilities_ICore_createKivRawDataTesmar__SWIG_0(core, 1); }},
            {KIV_DELETE(IRawDataTesmar), "ICore_createKivRawDataTesmar__SWIG_1",
             [core] { return CSharp_kivUtilities_ICore_createKivRawDataTesmar__SWIG_1(core); }},
            {KIV_DELETE(ISpectrum), "ISpectrum_create", [] { return CSharp_kivUtilities_ISpectrum_create(); }},
            {KIV_DELETE(ISpectrum), "ICore_createSpectrum",
             [core] { return CSharp_kivUtilities_ICore_createSpectrum(core); }},
            {KIV_DELETE(IParametersTesmar), "IParametersTesmar_create",
             [] { return CSharp_kivUtilities_IParametersTesmar_create(); }},
            {KIV_DELETE(IParametersTesmar), "ICore_createParametersTesmar",
             [core] { return CSharp_kivUtilities_ICore_createParametersTesmar(core); }},
            {KIV_DELETE(IParametersTesmar_Setup), "new_IParametersTesmar_Setup",
             [] { return CSharp_kivUtilities_new_IParametersTesmar_Setup(); }},
            {KIV_DELETE(IParametersTesmar_Setup_Input), "new_IParametersTesmar_Setup_Input",
             [] { return CSharp_kivUtilities_new_IParametersTesmar_Setup_Input(); }},
            {KIV_DELETE(IParametersTesmar_Setup_Sensor), "new_IParametersTesmar_Setup_Sensor",
             [] { return CSharp_kivUtilities_new_IParametersTesmar_Setup_Sensor(); }},
        };
    }

    // Declared first, and therefore constructed before and destroyed after the other members, so
    // the callbacks are registered for as long as any of them exists.
    HostCallbacks host;
    TraceCapture trace;
    // Declared before the session, so that it is constructed first and outlives it.
    LibraryCore core;
    // Nothing here connects the session. The IKiv creators must hand out a result object all the
    // same, since a null one fails the test.
    kivUtilities::CKiv session;
    // The pairs below are initialised from this object, and pairInfos from infos as well. Members
    // are initialised in declaration order, so these have to stay ahead of the pairs. The long
    // text makes every copy of the result own heap memory too.
    types::Result result{1, "a text long enough to live on the heap"};
    types::PairU8 pairU8{result, 2};
    types::PairU32 pairU32{result, 3};
    // Needs at least one element: GetRange, Repeat and getitemcopy all read the one at index 0.
    types::KivInfoVector infos = std::vector<types::KivInfo>(3);
    types::PairKivInfos pairInfos{result, infos};
    // GetRange(1, 2) reads indexes 1 and 2, so three elements are the fewest that keep it in
    // range.
    types::FloatVector floats{1.0f, 2.0f, 3.0f};
    // GetRange(0, 2) copies both, one long text and one short.
    types::StringVector strings{"a text long enough to live on the heap", "b"};
};

}  // namespace

// The frees themselves are not asserted: without a leak checker the test shows only that the calls
// survive and raise nothing.
TEST_F(DeleteEntryPointsTest, EachDeleteFreesWhatItsCreatorsHandOutAndIgnoresNull) {
    for (const Pairing& p : pairings()) {
        void* object = p.create();
        // Stops at a null object, because destroy ignores null and the pairing would otherwise
        // pass without having freed anything.
        ASSERT_NE(nullptr, object) << p.creator;
        p.destroy(object);
        // A null after the real object: it must neither crash nor raise a host exception.
        p.destroy(nullptr);
    }
    // Checked once for the whole table, so an exception raised by a creator fails the test as well
    // as one raised by a delete.
    EXPECT_TRUE(host.raised.empty());
}

// Compares the two sets in both directions, since either can fall behind the other.
TEST_F(DeleteEntryPointsTest, EveryDeleteOfTheTableHasACreatorHere) {
    const std::set<std::string> table = deleteEntryPointsOfTheTable();
    // With an empty table the first loop below would have nothing to check, and the missing list
    // would show only as a misleading failure for each covered name.
    ASSERT_FALSE(table.empty()) << "no names in " << KIV_EXPORTED_NAMES_FILE;
    // A set, so the many pairings that share a delete entry point count once, and count() below is
    // either 0 or 1.
    std::set<std::string> covered;
    for (const Pairing& p : pairings()) covered.insert(p.deleteName);
    // The direction that catches a type added to the binding without a pairing: its delete name is
    // in the list but not among the covered ones.
    for (const std::string& name : table) EXPECT_EQ(1u, covered.count(name)) << name << " is never exercised";
    // The opposite direction: a delete entry point used here but absent from the exported names,
    // so either the export list or the pairing is out of date.
    for (const std::string& name : covered) EXPECT_EQ(1u, table.count(name)) << name << " is not in the table";
}
