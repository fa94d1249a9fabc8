// The device's two level numberings and how they meet: passwords belong to security
// levels (the index of the login and password-change messages), access-rights values to
// access-rights levels 0 to 7 (the index of the access-rights messages). Security levels
// 1 to 4 belong to access-rights levels 0 to 3, 5 to 7 to 5 to 7; access-rights level 4
// has no security level. Constant functions and tables; usable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivUtilities {
namespace security {

constexpr uint16_t kHighestLevel = 7;
// The password and login fields of the device's messages.
constexpr size_t kPasswordFieldSize = 32;

constexpr bool isLoginLevel(uint16_t level) { return level <= kHighestLevel; }
constexpr bool isReadableAccessRightsLevel(uint16_t level) { return level <= kHighestLevel; }
// Access-rights level 4 belongs to no password and is never written.
constexpr bool isWritableAccessRightsLevel(uint16_t level) { return level <= kHighestLevel && level != 4; }
// Level 0 has no password of its own: its access-rights index would be 0xFFFF.
constexpr bool isPasswordLevel(uint16_t level) { return level >= 1 && level <= kHighestLevel; }

// The security level (index of the password-change message) of a writable access-rights level.
constexpr uint16_t securityLevelOfAccessRights(uint16_t accessRightsLevel) {
    return accessRightsLevel <= 3 ? static_cast<uint16_t>(accessRightsLevel + 1) : accessRightsLevel;
}
// The access-rights level of a password level.
constexpr uint16_t accessRightsLevelOfSecurity(uint16_t securityLevel) {
    return securityLevel <= 4 ? static_cast<uint16_t>(securityLevel - 1) : securityLevel;
}

// The access-rights levels that a session logged in at `loginLevel` writes from a file,
// in writing order; none for any level that may not write them.
inline std::vector<uint16_t> accessRightsLevelsForLogin(int16_t loginLevel) {
    switch (loginLevel) {
    case 1: return {0};
    case 2: return {0, 1};
    case 3: return {0, 1, 2};
    case 4: return {0, 1, 2, 3, 6};
    default: return {};
    }
}

}  // namespace security
}  // namespace kivUtilities
