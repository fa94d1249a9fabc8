// CCsvWriter: the one way the library writes CSV files: an output file stream with the
// settings of one file, cell writers that put the column separator after every cell, and
// the timestamp texts of every CsvParameters code. Cells are written as given, never
// quoted or escaped (the peers that read these files expect them that way).
// The users set the fields directly and write header text, line ends and flushes into
// `stream` themselves. Used by one thread at a time; no lock.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kivUtilities/result.h"

namespace kivUtilities {

class CCsvWriter {
public:
    CCsvWriter() = default;
    // Closes as close does.
    ~CCsvWriter();
    CCsvWriter(const CCsvWriter&) = delete;
    CCsvWriter& operator=(const CCsvWriter&) = delete;

    // Creates or empties `fileName` and writes the byte order mark when `writeBom` is set;
    // ERR_FILE_OPEN with "File '<fileName>' could not be opened for writing." otherwise.
    Result open();
    // Closes unless the stream has already failed; a failed close sets the fail bit.
    void close();

    std::ostream& writeCell(const std::string& text);
    void writeInt(int32_t value);
    // The printf "%f" text of the value: six decimals, always a point.
    void writeFloat(float value);
    // timestampUsToText of the value.
    void writeTimestamp(uint64_t microseconds);
    void writeCells(const std::vector<std::string>& texts);

    // Seconds since 1970-01-01 UTC in the text of `timestampFormat`, in local time.
    std::string timestampToText(int64_t seconds) const;
    // Microseconds since 1970-01-01 UTC in the text of `timestampFormat`, in local time.
    // A date the C library cannot convert gives "" (codes 2 to 6).
    std::string timestampUsToText(uint64_t microseconds) const;

    std::ofstream stream;
    std::string columnSeparator = ";";
    std::string lineEnd = "\r\n";
    std::string decimalPoint = ".";
    std::string fileName;
    bool writeBom = false;
    uint8_t timestampFormat = 0;

private:
    void writeWithSeparator(const char* text, size_t length);
};

// The printf "%f" text of a double into `out` (at least kFixedTextCapacity bytes), NaN and
// infinity as glibc prints them; returns the length.
constexpr size_t kFixedTextCapacity = 330;
size_t formatFixed6(double value, char* out);

}  // namespace kivUtilities
