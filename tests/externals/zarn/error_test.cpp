#include "zarn/error.h"

#include <gtest/gtest.h>

#include "private/objectprivate.h"
#include "recording_trace.h"

namespace ruk {
namespace zarn {
namespace {

TEST(ErrorCodeName, EveryCodeOfTheTableAndTheUnknownOnes) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {1, "Unknown"},           {2, "InvalidObject"},        {3, "OperationFailed"},
        {4, "FileOpen"},          {5, "FileAlreadyOpen"},      {6, "FileAlreadyExists"},
        {7, "FileRead"},          {8, "FileWrite"},            {9, "FileInvalid"},
        {10, "FileNotFound"},     {11, "FileSaveFailed"},      {12, "FileLoadFailed"},
        {13, "FileRemove"},       {14, "ItemNotFound"},        {15, "CompressionFailed"},
        {16, "DecompressionFailed"}, {17, "InvalidDataSample"}, {18, "InvalidArguments"},
        {19, "DataTrackWrite"},   {20, "DataTrackSeek"},       {21, "DataTrackRead"},
        {0, "None"},              {22, "None"},                {-1, "None"},
        {1000, "None"},           {INT32_MIN, "None"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Error::codeName(c.code), c.name) << "code " << c.code;
    }
    // The enumerators carry the table's values.
    EXPECT_EQ(Error::InvalidArguments, 18);
    EXPECT_EQ(Error::DataTrackRead, 21);
    EXPECT_EQ(Error::None, 0);
}

TEST(ErrorValue, DefaultAndCodedForms) {
    const Error none;
    EXPECT_EQ(none.code(), 0);
    EXPECT_EQ(none.text(), "No error.");
    EXPECT_EQ(none.toString(), "Error( None : [No error.] )");
    EXPECT_TRUE(none.isValid());

    const Error coded(18, "x");
    EXPECT_EQ(coded.toString(), "Error( InvalidArguments : [x] )");
    EXPECT_EQ(Error(99, "odd").toString(), "Error( None : [odd] )");
}

TEST(ErrorValue, CopiesAreDeep) {
    Error original(5, "first");
    Error copy(original);
    Error assigned;
    assigned = original;
    original = Error(6, "second");
    EXPECT_EQ(copy.code(), 5);
    EXPECT_EQ(copy.text(), "first");
    EXPECT_EQ(assigned.code(), 5);
    EXPECT_EQ(original.code(), 6);
    EXPECT_NE(copy.objectPrivate(), original.objectPrivate());
    EXPECT_EQ(copy.objectPrivate()->name(), "ruk::zarn::Error");
}

class PlainPrivate : public ObjectPrivate {
public:
    PlainPrivate() { setName("ruk::zarn::Plain"); }
};

TEST(SetError, JoinsPartsWithSingleBlanksAndTraces) {
    testing::ScopedRecordingTrace trace;
    PlainPrivate p;
    EXPECT_EQ(p.lastError(), nullptr);

    const std::string path = "C:/data/run1";
    p.setError(Error::FileAlreadyOpen, ZARN_LOCATION("ruk::zarn::CorePrivate::newFile"),
               "File is already open [", path, "]");
    ASSERT_NE(p.lastError(), nullptr);
    EXPECT_EQ(p.lastError()->code(), Error::FileAlreadyOpen);
    EXPECT_EQ(p.lastError()->text(), "File is already open [ C:/data/run1 ]");

    ASSERT_EQ(trace.lines().size(), 1u);
    const testing::TraceLine& line = trace.lines()[0];
    EXPECT_EQ(line.level, 0);
    EXPECT_EQ(line.function, "ruk::zarn::CorePrivate::newFile");
    EXPECT_NE(line.file.find("error_test.cpp"), std::string::npos);
    EXPECT_GT(line.line, 0);
    EXPECT_EQ(line.text, "Error( FileAlreadyOpen : [File is already open [ C:/data/run1 ]] ) ");
}

TEST(SetError, SinglePartIsUsedUnchanged) {
    PlainPrivate p;
    p.setError(Error::InvalidArguments, Location(), std::string(" padded "));
    EXPECT_EQ(p.lastError()->text(), " padded ");
    EXPECT_EQ(ObjectPrivate::joinParts({"a", "", "b"}), "a  b");
    const char* missing = nullptr;
    p.setError(Error::InvalidArguments, Location(), "No path [", missing, "]");
    EXPECT_EQ(p.lastError()->text(), "No path [ (null) ]") << "a null text does not crash";
    EXPECT_EQ(ObjectPrivate::joinParts({}), "");
}

TEST(SetError, SecondErrorReplacesTheFirst) {
    testing::ScopedRecordingTrace trace;
    PlainPrivate p;
    p.setError(Error(Error::FileOpen, "one"), Location(), false);
    const Error* first = p.lastError();
    p.setError(Error(Error::FileRemove, "two"), Location(), false);
    EXPECT_EQ(p.lastError(), first) << "one last error per private, overwritten";
    EXPECT_EQ(p.lastError()->code(), Error::FileRemove);
    EXPECT_EQ(p.lastError()->text(), "two");
    EXPECT_TRUE(trace.lines().empty()) << "trace false writes no line";
}

TEST(SetError, CopiedPrivateKeepsItsOwnError) {
    PlainPrivate p;
    p.setError(Error(Error::FileOpen, "one"), Location(), false);
    PlainPrivate copy(p);
    p.setError(Error(Error::FileRemove, "two"), Location(), false);
    ASSERT_NE(copy.lastError(), nullptr);
    EXPECT_EQ(copy.lastError()->text(), "one");
    EXPECT_EQ(copy.name(), "ruk::zarn::Plain");
}

}  // namespace
}  // namespace zarn
}  // namespace ruk
