// UTF-8 checks for the texts that go into a Zarn file. The schema's string fields must
// hold valid UTF-8, or the file cannot be parsed again, so every text is repaired before
// it is put into a message. Plain functions without state.
#pragma once

#include <string>

namespace ruk {
namespace zarn {

bool isValidUtf8(const std::string& text);

// `text` with every ill-formed part replaced by U+FFFD, one replacement per maximal
// ill-formed subpart (the Unicode standard's recommended practice). Valid text is
// returned unchanged.
std::string repairUtf8(const std::string& text);

}  // namespace zarn
}  // namespace ruk
