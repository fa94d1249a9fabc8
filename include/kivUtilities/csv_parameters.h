// kivUtilities::CsvParameters: the layout that a host asks of the CSV files the readers
// write. A value type; copies are deep and independent.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kivUtilities {

class CsvParameters {
public:
    CsvParameters() = default;
    CsvParameters(std::string separator, std::string decimalMark, uint8_t timestampCode,
                  bool flagsAsText = false, std::string header = std::string())
        : columnSeparator(std::move(separator)),
          decimalPoint(std::move(decimalMark)),
          timestampFormat(timestampCode),
          flagsAsHumanReadableText(flagsAsText),
          headerContent(std::move(header)) {}

    // Written after every cell.
    std::string columnSeparator = ";";
    // Decimal mark of history values; the writer's own number cells always use a point.
    std::string decimalPoint = ".";
    // Timestamp text: 0 milliseconds, 1 microseconds, 2 ctime text, 3 "%D %T.mmm",
    // 4 "%m/%d/%Y %T.mmm", 5 "%d.%m.%y %T,mmm", 6 "%d.%m.%Y %T,mmm", 7 to 255 the raw number.
    uint8_t timestampFormat = 0;
    // History flags as names instead of a number.
    bool flagsAsHumanReadableText = false;
    // Free text written at the top of the file.
    std::string headerContent;
};

}  // namespace kivUtilities
