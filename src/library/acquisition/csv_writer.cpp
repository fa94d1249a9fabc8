/*
 * Turns cells and timestamps into the bytes of one CSV file. A caller sets the fields, calls open
 * and then writes cells, which all pass through writeWithSeparator into the shared stream. The
 * void writers report nothing themselves, so the stream's error bits are the record of a failed
 * write. Numbers are formatted by std::to_chars into stack buffers, which keeps their text
 * independent of the locale.
 */
#include "acquisition/csv_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/text_utilities.h"

namespace kivUtilities {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kStrftimeCapacity = 1000;

template <typename Integer>
std::string decimal(Integer value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// value times 10^zeros in decimal, exact for every int64_t (the product may not fit).
std::string scaledDecimal(int64_t value, size_t zeros) {
    // Without this case zero would come out as "0000" for three zeros. A negative value needs no
    // care: -5 with three zeros gives "-5000".
    if (value == 0) return "0";
    return decimal(value) + std::string(zeros, '0');
}

bool toLocalTime(int64_t seconds, std::tm& local) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    // Where time_t is narrower than 64 bits the cast can change the value; the round trip notices
    // that, and the date becomes an empty text instead of a wrong one.
    if (static_cast<int64_t>(time) != seconds) return false;
    return localtime_r(&time, &local) != nullptr;
}

std::string formatLocal(int64_t seconds, const char* pattern) {
    std::tm local{};
    if (!toLocalTime(seconds, local)) return std::string();
    char text[kStrftimeCapacity];
    const size_t length = std::strftime(text, sizeof text, pattern, &local);
    // strftime returns 0 when the text does not fit, so that case also ends in an empty string.
    return std::string(text, length);
}

// The strftime pattern of codes 3 to 6 and the mark before the milliseconds.
struct DatePattern {
    const char* pattern;
    char fractionMark;
};

constexpr DatePattern kDatePatterns[] = {
    {"%D %T", '.'},        // 3
    {"%m/%d/%Y %T", '.'},  // 4
    {"%d.%m.%y %T", ','},  // 5
    {"%d.%m.%Y %T", ','},  // 6
};

// Row order in kDatePatterns is part of the meaning of the codes: code 5 takes index 2. The range
// check comes first, so the subtraction cannot leave the table.
const DatePattern* datePattern(uint8_t code) {
    return code >= 3 && code <= 6 ? &kDatePatterns[code - 3] : nullptr;
}

// "<date text><mark><three digits>"; "" when the date cannot be converted.
std::string dateWithFraction(int64_t seconds, const DatePattern& date, unsigned milliseconds) {
    std::string text = formatLocal(seconds, date.pattern);
    if (text.empty()) return text;
    // Needs milliseconds below 1000, or the first character is no digit. 45 gives '0', '4', '5'.
    const char digits[4] = {date.fractionMark, static_cast<char>('0' + milliseconds / 100),
                            static_cast<char>('0' + milliseconds / 10 % 10), static_cast<char>('0' + milliseconds % 10)};
    text.append(digits, sizeof digits);
    return text;
}

}  // namespace

size_t formatFixed6(double value, char* out) {
    const char* special = nullptr;
    if (std::isnan(value))
        special = std::signbit(value) ? "-nan" : "nan";
    else if (std::isinf(value))
        special = std::signbit(value) ? "-inf" : "inf";
    // The text gets no terminating zero, here or below; callers must use the returned length.
    if (special) {
        const size_t length = std::strlen(special);
        std::memcpy(out, special, length);
        return length;
    }
    // Correctly rounded like glibc's printf; the largest double needs 309 digits, a point
    // and six decimals.
    return static_cast<size_t>(
        std::to_chars(out, out + kFixedTextCapacity, value, std::chars_format::fixed, 6).ptr - out);
}

CCsvWriter::~CCsvWriter() { close(); }

Result CCsvWriter::open() {
    // A file still open from an earlier open would make the new open fail while the old
    // file took the mark and every later cell.
    if (stream.is_open()) stream.close();
    // Binary mode lets line ends reach the file byte for byte, even where text mode would
    // translate them.
    stream.open(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream.is_open()) {
        stream.setstate(std::ios::failbit);
        return Result(ResultCode::ERR_FILE_OPEN, "File '" + fileName + "' could not be opened for writing.");
    }
    stream.clear();
    // The count leaves out the terminating zero of the array.
    if (writeBom) stream.write(kByteOrderMark, 3);
    return Result(0);
}

void CCsvWriter::close() {
    // A failed stream keeps its file open here; the next open or the stream's own destructor
    // releases it.
    if (stream.rdstate() & (std::ios::failbit | std::ios::badbit)) return;
    if (!stream.is_open()) return;
    stream.close();  // sets the fail bit itself when closing fails
}

// The last cell of a row gets a separator too: "a" and "b" with ";" give "a;b;".
void CCsvWriter::writeWithSeparator(const char* text, size_t length) {
    stream.write(text, static_cast<std::streamsize>(length));
    stream.write(columnSeparator.data(), static_cast<std::streamsize>(columnSeparator.size()));
}

std::ostream& CCsvWriter::writeCell(const std::string& text) {
    writeWithSeparator(text.data(), text.size());
    return stream;
}

void CCsvWriter::writeInt(int32_t value) {
    char text[16];
    writeWithSeparator(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

void CCsvWriter::writeFloat(float value) {
    char text[kFixedTextCapacity];
    writeWithSeparator(text, formatFixed6(static_cast<double>(value), text));
}

void CCsvWriter::writeTimestamp(uint64_t microseconds) {
    // Must name exactly the codes for which timestampUsToText returns the plain microseconds, or
    // the two would disagree.
    if (timestampFormat == 1 || timestampFormat >= 7) {
        // The common stream case, without a temporary string per row.
        char text[24];
        writeWithSeparator(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, microseconds).ptr - text));
        return;
    }
    const std::string text = timestampUsToText(microseconds);
    writeWithSeparator(text.data(), text.size());
}

void CCsvWriter::writeCells(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) writeWithSeparator(text.data(), text.size());
}

// For codes from 7 on this gives plain seconds, while timestampUsToText gives plain microseconds.
std::string CCsvWriter::timestampToText(int64_t seconds) const {
    switch (timestampFormat) {
        case 0: return scaledDecimal(seconds, 3);
        case 1: return scaledDecimal(seconds, 6);
        case 2: return timeAsString(seconds);
        default: break;
    }
    if (const DatePattern* date = datePattern(timestampFormat)) return dateWithFraction(seconds, *date, 0);
    return decimal(seconds);
}

// Codes 0 and 3 to 6 use the rounded milliseconds, code 2 cuts to the second. 1999600 gives "2000"
// for code 0, second 2 with fraction 000 for a date code, but second 1 for code 2.
std::string CCsvWriter::timestampUsToText(uint64_t microseconds) const {
    // Nearest millisecond, halves up; cannot overflow, the quotient is below 2^54.
    const uint64_t milliseconds = microseconds / 1000 + (microseconds % 1000 >= 500 ? 1 : 0);
    switch (timestampFormat) {
        case 0: return decimal(milliseconds);
        case 1: return decimal(microseconds);
        case 2: return timeAsString(static_cast<int64_t>(microseconds / 1000000));
        default: break;
    }
    if (const DatePattern* date = datePattern(timestampFormat))
        return dateWithFraction(static_cast<int64_t>(milliseconds / 1000), *date,
                                static_cast<unsigned>(milliseconds % 1000));
    return decimal(microseconds);
}

}  // namespace kivUtilities
