// Timestamp texts of every CsvParameters code, in two local time zones.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition/csv_writer.h"
#include "acquisition_test_util.h"

using namespace kivUtilities;
using namespace kivtest;

namespace {

constexpr const char* kUtc = "UTC0";
// Five hours behind UTC in March: the worked time falls on the day before.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// 2021-03-04 05:06:07.089 UTC.
constexpr uint64_t kWorkedUs = 1614834367089000ull;

struct UsCase {
    const char* zone;
    uint64_t microseconds;
    uint8_t code;
    const char* text;
};

const UsCase kUsCases[] = {
    // The worked values of every code.
    {kUtc, kWorkedUs, 0, "1614834367089"},
    {kUtc, kWorkedUs, 1, "1614834367089000"},
    {kUtc, kWorkedUs, 2, "Thu Mar  4 05:06:07 2021"},
    {kUtc, kWorkedUs, 3, "03/04/21 05:06:07.089"},
    {kUtc, kWorkedUs, 4, "03/04/2021 05:06:07.089"},
    {kUtc, kWorkedUs, 5, "04.03.21 05:06:07,089"},
    {kUtc, kWorkedUs, 6, "04.03.2021 05:06:07,089"},
    {kUtc, kWorkedUs, 7, "1614834367089000"},
    {kUtc, kWorkedUs, 255, "1614834367089000"},
    {kNewYork, kWorkedUs, 0, "1614834367089"},
    {kNewYork, kWorkedUs, 1, "1614834367089000"},
    {kNewYork, kWorkedUs, 2, "Thu Mar  4 00:06:07 2021"},
    {kNewYork, kWorkedUs, 3, "03/04/21 00:06:07.089"},
    {kNewYork, kWorkedUs, 6, "04.03.2021 00:06:07,089"},
    {kNewYork, kWorkedUs - 6 * 3600000000ull, 4, "03/03/2021 18:06:07.089"},
    {kNewYork, kWorkedUs - 6 * 3600000000ull, 5, "03.03.21 18:06:07,089"},
    // Summer time in the second zone.
    {kNewYork, 1625115600000000ull, 6, "01.07.2021 01:00:00,000"},
    // Millisecond rounding, halves up.
    {kUtc, 1499, 0, "1"},
    {kUtc, 1500, 0, "2"},
    {kUtc, 499, 0, "0"},
    {kUtc, 500, 0, "1"},
    {kUtc, 1499, 1, "1499"},
    // 999.6 ms past a second carries into the next second; the minute and day carry too.
    {kUtc, 1614834367999600ull, 3, "03/04/21 05:06:08.000"},
    {kUtc, 1614902399999500ull, 6, "05.03.2021 00:00:00,000"},
    {kUtc, 1614902399999499ull, 6, "04.03.2021 23:59:59,999"},
    {kNewYork, 1614834367999600ull, 4, "03/04/2021 00:06:08.000"},
    // Code 2 truncates to the second instead.
    {kUtc, 1614834367999600ull, 2, "Thu Mar  4 05:06:07 2021"},
    {kUtc, 1614834367005000ull, 5, "04.03.21 05:06:07,005"},
    {kUtc, 0, 6, "01.01.1970 00:00:00,000"},
    {kUtc, 0, 0, "0"},
    // Beyond what the C library converts: an empty cell, the plain numbers still exact.
    {kUtc, std::numeric_limits<uint64_t>::max(), 0, "18446744073709552"},
    {kUtc, std::numeric_limits<uint64_t>::max(), 1, "18446744073709551615"},
    {kUtc, std::numeric_limits<uint64_t>::max(), 9, "18446744073709551615"},
};

struct SecondsCase {
    const char* zone;
    int64_t seconds;
    uint8_t code;
    const char* text;
};

const SecondsCase kSecondsCases[] = {
    {kUtc, 2, 0, "2000"},
    {kUtc, 2, 1, "2000000"},
    {kUtc, 1614834367, 0, "1614834367000"},
    {kUtc, 1614834367, 1, "1614834367000000"},
    {kUtc, 1614834367, 2, "Thu Mar  4 05:06:07 2021"},
    {kUtc, 1614834367, 3, "03/04/21 05:06:07.000"},
    {kUtc, 1614834367, 4, "03/04/2021 05:06:07.000"},
    {kUtc, 1614834367, 5, "04.03.21 05:06:07,000"},
    {kUtc, 1614834367, 6, "04.03.2021 05:06:07,000"},
    {kUtc, 1614834367, 7, "1614834367"},
    {kUtc, -5, 200, "-5"},
    {kUtc, 0, 0, "0"},
    {kNewYork, 1614834367, 3, "03/04/21 00:06:07.000"},
    {kNewYork, 1614834367, 5, "04.03.21 00:06:07,000"},
    // Products beyond 64 bits are still written exactly.
    {kUtc, std::numeric_limits<int64_t>::max(), 1, "9223372036854775807000000"},
    {kUtc, std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808000"},
    // Times that the C library cannot convert: empty text.
    {kUtc, std::numeric_limits<int64_t>::max(), 3, ""},
    {kUtc, std::numeric_limits<int64_t>::min(), 6, ""},
    {kUtc, std::numeric_limits<int64_t>::max(), 2, ""},
    {kUtc, -1, 2, ""},
};

}  // namespace

TEST(TimestampText, MicrosecondFormOfEveryCodeInTwoZones) {
    for (const UsCase& c : kUsCases) {
        ScopedTimeZone zone(c.zone);
        CCsvWriter writer;
        writer.timestampFormat = c.code;
        EXPECT_EQ(c.text, writer.timestampUsToText(c.microseconds))
            << c.zone << " " << c.microseconds << " us, code " << int(c.code);
    }
}

TEST(TimestampText, SecondsFormOfEveryCodeInTwoZones) {
    for (const SecondsCase& c : kSecondsCases) {
        ScopedTimeZone zone(c.zone);
        CCsvWriter writer;
        writer.timestampFormat = c.code;
        EXPECT_EQ(c.text, writer.timestampToText(c.seconds)) << c.zone << " " << c.seconds << " s, code " << int(c.code);
    }
}

TEST(TimestampText, WriteTimestampIsTheTextAndTheSeparator) {
    ScopedTimeZone zone(kUtc);
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    CCsvWriter writer;
    writer.fileName = scratch.file("t.csv");
    ASSERT_EQ(Result(0), writer.open());
    for (uint8_t code : {0, 1, 3, 6, 9}) {
        writer.timestampFormat = code;
        writer.writeTimestamp(kWorkedUs + 500);
    }
    writer.close();
    EXPECT_EQ("1614834367090;1614834367089500;03/04/21 05:06:07.090;04.03.2021 05:06:07,090;1614834367089500;",
              readFile(writer.fileName));
}
