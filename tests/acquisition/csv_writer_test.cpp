#include "acquisition/csv_writer.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

class CsvWriterFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.ok()); }
    // Opens `name` in the scratch directory with the mark.
    void openWriter(CCsvWriter& writer, const std::string& name = "out.csv") {
        writer.fileName = scratch.file(name);
        writer.writeBom = true;
        ASSERT_EQ(Result(0), writer.open());
    }
    std::string closeAndRead(CCsvWriter& writer) {
        writer.close();
        return readFile(writer.fileName);
    }

    ScratchDirectory scratch;
};

}  // namespace

TEST_F(CsvWriterFile, StartsWithTheByteOrderMarkOnlyWhenAsked) {
    CCsvWriter withMark;
    openWriter(withMark, "mark.csv");
    withMark.writeCell("a");
    EXPECT_EQ(kBom + "a;", closeAndRead(withMark));

    CCsvWriter plain;
    plain.fileName = scratch.file("plain.csv");
    ASSERT_EQ(Result(0), plain.open());
    plain.writeCell("a");
    EXPECT_EQ("a;", closeAndRead(plain));
}

TEST_F(CsvWriterFile, AnExistingFileIsEmptiedOnOpen) {
    const std::string path = scratch.file("old.csv");
    { std::ofstream(path) << "old content that must go\n"; }
    CCsvWriter writer;
    writer.fileName = path;
    writer.writeBom = true;
    ASSERT_EQ(Result(0), writer.open());
    EXPECT_EQ(kBom, closeAndRead(writer));
}

TEST_F(CsvWriterFile, MissingDirectoryFailsWithTheTextAndTheWriterOpensAgainLater) {
    CCsvWriter writer;
    writer.fileName = scratch.file("no/such/dir/out.csv");
    EXPECT_EQ(Result(ResultCode::ERR_FILE_OPEN, "File '" + writer.fileName + "' could not be opened for writing."),
              writer.open());
    EXPECT_EQ(0x84000001u, ResultCode::ERR_FILE_OPEN);
    EXPECT_TRUE(writer.stream.fail());
    writer.close();  // a failed stream: nothing to close, nothing breaks

    writer.fileName = "";
    EXPECT_EQ(ResultCode::ERR_FILE_OPEN, writer.open().code());

    openWriter(writer, "later.csv");
    writer.writeInt(1);
    EXPECT_EQ(kBom + "1;", closeAndRead(writer));
}

TEST_F(CsvWriterFile, ReopeningWhileOpenMovesToTheNewFile) {
    CCsvWriter writer;
    openWriter(writer, "first.csv");
    writer.writeCell("one");
    openWriter(writer, "second.csv");
    writer.writeCell("two");
    EXPECT_EQ(kBom + "two;", closeAndRead(writer));
    EXPECT_EQ(kBom + "one;", readFile(scratch.file("first.csv")));
}

TEST_F(CsvWriterFile, CellsCarryTheSeparatorAndAreNeverQuoted) {
    CCsvWriter writer;
    writer.columnSeparator = "<|>";
    openWriter(writer);
    writer.writeCell("a;b \"c\"");
    writer.writeInt(-5);
    writer.writeInt(0);
    writer.writeInt(std::numeric_limits<int32_t>::min());
    writer.writeCells({"x", "", "y<|>z"});
    writer.stream << writer.lineEnd;
    writer.writeCells({});
    writer.writeFloat(0.1f);
    writer.stream << writer.lineEnd;
    EXPECT_EQ(kBom + "a;b \"c\"<|>-5<|>0<|>-2147483648<|>x<|><|>y<|>z<|>\r\n0.100000<|>\r\n", closeAndRead(writer));
}

TEST_F(CsvWriterFile, FloatsAreTheSixDecimalPrintfTextWhateverTheDecimalPoint) {
    const float values[] = {0.1f,
                            0.0f,
                            -0.0f,
                            1.0f,
                            -1.5f,
                            0.0000005f,
                            0.0000015f,
                            0.0000025f,
                            123456.789f,
                            16777217.0f,
                            3.14159265f,
                            -2.5e-7f,
                            1e-45f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN()};
    CCsvWriter writer;
    writer.decimalPoint = ",";
    openWriter(writer);
    std::string expected = kBom;
    for (float value : values) {
        writer.writeFloat(value);
        char text[128];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
        expected += std::string(text) + ";";
    }
    EXPECT_EQ(expected, closeAndRead(writer));
    EXPECT_EQ(kBom + "0.100000;0.000000;-0.000000;1.000000;-1.500000;", expected.substr(0, 3 + 47));
}

TEST(CsvWriter, FixedTextMatchesPrintfForDoubles) {
    const double values[] = {0.5e-6, 1.5e-6, 2.5e-6, 0.1, 1e300, -1e-300, 5e-324, 2.0000005, 999999.9999995};
    for (double value : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", value);
        char text[kFixedTextCapacity];
        EXPECT_EQ(std::string(expected), std::string(text, formatFixed6(value, text))) << value;
    }
    char text[kFixedTextCapacity];
    const size_t length = formatFixed6(-std::numeric_limits<double>::max(), text);
    EXPECT_EQ(1u + 309u + 7u, length);
}

TEST_F(CsvWriterFile, WriteErrorsStayInTheStreamState) {
    CCsvWriter writer;
    writer.fileName = "/dev/full";
    ASSERT_EQ(Result(0), writer.open());
    for (int i = 0; i < 10; ++i) writer.writeCell(std::string(4096, 'x'));
    writer.stream.flush();
    EXPECT_TRUE(writer.stream.bad() || writer.stream.fail());
    writer.close();  // already failed: nothing happens
}
