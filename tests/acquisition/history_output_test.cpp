// The history outputs' tables: the flag names of a flag word, the flag word of an entry
// and the Zarn physical dimension of a unit text.
#include <gtest/gtest.h>

#include "acquisition/history_reader.h"

using namespace kivUtilities;

// Checks three static functions of CHistoryReader against fixed tables, with no device, session or
// file involved.
TEST(HistoryOutputTables, FlagNamesInTableOrderAndUnnamedBitsLeftOut) {
    struct Case {
        uint32_t flags;
        const char* text;
    };
    // Names follow the bits from the lowest up: 0x11000 is 0x1000 and 0x10000, hence IsWarning
    // before ParameterChanged. Bits without a name add no separator either.
    const Case cases[] = {
        {0x0, ""},
        {0x1, "InternalError"},
        {0x11000, "IsWarning | ParameterChanged"},
        {0x80 | 0x400 | 0x800 | 0x4000 | 0x8000 | 0x80000, ""},
        {0x7F | 0x300 | 0x3000 | 0x70000,
         "InternalError | CalcFailed | RPMOutside | RPMInstable | NoTeachIn | NoTeachReference1 | NoTeachReference2 | "
         "DisabledByEmphasis1 | DisabledByEmphasis2 | IsWarning | IsDamage | ParameterChanged | BaselineChanged | "
         "IsLevelValue"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, CHistoryReader::flagsToText(c.flags)) << std::hex << c.flags;
}

TEST(HistoryOutputTables, TheFlagWordTakesStatusFlagsOnlyFromAStatusEntry) {
    CKivHistoryEntryObject entry;
    // These status flags count only once isStatus is set. Until then baselineChanged alone gives
    // 0x20000; afterwards 0x2003, 0x10000, 0x20000 and 0x40000 add up to 0x72003.
    entry.statusFlags = 0x2003;
    entry.baselineChanged = true;
    EXPECT_EQ(0x20000u, CHistoryReader::flagsWord(entry));
    entry.isStatus = true;
    entry.isLevelValue = true;
    entry.parameterChanged = true;
    EXPECT_EQ(0x72003u, CHistoryReader::flagsWord(entry));
}

TEST(HistoryOutputTables, PhysicalDimensionOfAUnitText) {
    struct Case {
        const char* unit;
        int32_t dimension;
    };
    // The whole text must match, so mm/s gives 0. The superscript two counts only as the UTF-8
    // pair C2 B2, not as a single B2 byte.
    const Case cases[] = {{"m/s\xC2\xB2", 1}, {"m/s", 2}, {"m", 3}, {"rpm", 4}, {"Hz", 5}, {"s", 6},
                          {"mm/s", 0}, {"m/s\xB2", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.dimension, CHistoryReader::physicalDimension(c.unit)) << c.unit;
}
