// The payloads that carry passwords: the login field and the password-change record.
// Every buffer built here holds a password; callers wipe it (wipeBytes) once it is sent.
// Stateless; callable from any thread.
#pragma once

#include <cstdint>

#include "core/byte_array.h"
#include "session/commands/secret_text.h"

namespace kivUtilities {

class CAbstractKivCmd;

namespace security {

// The 32-byte login payload: the password's bytes, zero-filled (no terminating zero for
// 32 bytes). The password must not be longer than 32 bytes.
ByteArray loginPayload(const CSecretText& password);

// The 68-byte password-change payload: current password, new password (zero-filled
// fields of 32 bytes) and the access-rights value, u32 little-endian.
ByteArray changePasswordPayload(const CSecretText& oldPassword, const CSecretText& newPassword,
                                uint32_t accessRights);
// The same with the new-password field that leaves the password alone and writes only
// the access-rights value: first byte 0xFF, 31 zero bytes.
ByteArray writeAccessRightsPayload(const CSecretText& oldPassword, uint32_t accessRights);

// The password-change exchange of a command: Setup mode, progress 30, message 48 at
// `securityLevel` with `payload`, progress 60, the acknowledgement judged (only ACK 0),
// then Supervise mode, which is sent also after a refusal. Returns the refusal's code,
// else the code of a failed mode switch, else 0; `acknowledged` tells whether the device
// took the change, since it keeps the change even when the last mode switch fails.
// Error lines carry `function` and the code's name; `payload` is wiped on return.
uint32_t sendPasswordChange(CAbstractKivCmd& command, const char* function, uint16_t securityLevel,
                            ByteArray payload, bool& acknowledged);

// Wipes a buffer when the scope ends, on every path out of a command.
class CWipeOnExit {
public:
    explicit CWipeOnExit(ByteArray& bytes) : bytes_(bytes) {}
    ~CWipeOnExit() { wipeBytes(bytes_); }
    CWipeOnExit(const CWipeOnExit&) = delete;
    CWipeOnExit& operator=(const CWipeOnExit&) = delete;

private:
    ByteArray& bytes_;
};

}  // namespace security
}  // namespace kivUtilities
