// The session's security operations: login and logout, password change, access rights
// read and written one by one or from a file, and the reset of the security settings.
// Called on the host's thread, one at a time; the login state is read and written only
// on that thread, before a command is built or after its run has returned.
#include <memory>
#include <utility>
#include <vector>

#include "core/trace.h"
#include "session/commands/kiv_cmd_login.h"
#include "session/commands/kiv_cmd_logout.h"
#include "session/commands/kiv_cmd_read_access_rights.h"
#include "session/commands/kiv_cmd_set_password.h"
#include "session/commands/kiv_cmd_write_access_rights.h"
#include "session/commands/security_levels.h"
#include "session/kiv.h"

namespace kivUtilities {
namespace {

const char* const kSetAccessRights = "kivUtilities::CKiv::setAccessRights";
constexpr uint32_t kAllRights = 0xFFFFFFFF;

}  // namespace

Result CKiv::login(uint16_t level, const std::string& password, WaitFunction wait) {
    return admitted([&] {
        CSecretText secret(password);
        auto command = std::make_shared<CKivCmdLogin>(stack_.get(), level, secret);
        setupCommand(command.get());
        std::shared_ptr<CAbstractKivCmd> held = command;
        const uint32_t r = runCommandSynchronous(held, std::move(wait));
        if (r != 0) {
            KIV_TRACE(trace::kError, "kivUtilities::CKiv::login", "Login failed: " + std::to_string(r));
            return Result(r);
        }
        loginLevel_ = static_cast<int16_t>(level);
        loginPassword_ = std::move(secret);
        return Result(0);
    });
}

Result CKiv::logout(WaitFunction wait) {
    return admitted([&] {
        auto command = std::make_shared<CKivCmdLogout>(stack_.get());
        setupCommand(command.get());
        resetLoginState();
        std::shared_ptr<CAbstractKivCmd> held = command;
        return Result(runCommandSynchronous(held, std::move(wait)));
    });
}

std::pair<Result, uint32_t> CKiv::accessRights(uint16_t level, WaitFunction wait) {
    uint32_t value = 0;
    const Result result = admitted([&] {
        auto command = std::make_shared<CKivCmdReadAccessRights>(stack_.get(), level);
        setupCommand(command.get());
        std::shared_ptr<CAbstractKivCmd> held = command;
        const uint32_t r = runCommandSynchronous(held, std::move(wait));
        if (r == 0) value = command->accessRights;
        return Result(r);
    });
    return {result, result.code() == 0 ? value : 0u};
}

Result CKiv::setAccessRights(uint16_t level, uint32_t accessRights, WaitFunction wait) {
    return admitted([&] { return writeAccessRights(level, accessRights, 0, 100, std::move(wait)); });
}

Result CKiv::writeAccessRights(uint16_t level, uint32_t accessRights, int32_t progressStart, int32_t progressEnd,
                               WaitFunction wait) {
    auto command = std::make_shared<CKivCmdWriteAccessRights>(stack_.get(), loginPassword_, level, accessRights);
    setupCommand(command.get());
    command->progressStart = progressStart;
    command->progressEnd = progressEnd;
    std::shared_ptr<CAbstractKivCmd> held = command;
    return Result(runCommandSynchronous(held, std::move(wait)));
}

Result CKiv::setPassword(uint16_t level, const std::string& password, WaitFunction wait) {
    return admitted([&] { return runSetPassword(level, password, 0, 100, std::move(wait)); });
}

Result CKiv::runSetPassword(uint16_t level, const std::string& password, int32_t progressStart, int32_t progressEnd,
                            WaitFunction wait) {
    CSecretText secret(password);
    auto command = std::make_shared<CKivCmdSetPassword>(stack_.get(), loginPassword_, secret, level);
    setupCommand(command.get());
    command->progressStart = progressStart;
    command->progressEnd = progressEnd;
    std::shared_ptr<CAbstractKivCmd> held = command;
    const uint32_t r = runCommandSynchronous(held, std::move(wait));
    // The device holds the new password as soon as it acknowledged it, even when the
    // return to Supervise failed afterwards: from then on only that one is accepted.
    if (command->changeAcknowledged && static_cast<int16_t>(level) == loginLevel_) loginPassword_ = std::move(secret);
    return Result(r);
}

Result CKiv::resetSecuritySettings(WaitFunction wait) {
    return admitted([&] {
        if (loginLevel_ != 4) return Result(ResultCode::ERR_ACCESS_RIGHTS);
        struct Step {
            uint16_t level;  // a security level for the passwords, an access-rights level for the values
            int32_t start, end;
        };
        static const Step kPasswords[] = {{4, 0, 5}, {3, 6, 10}, {2, 11, 15}, {1, 16, 20}, {5, 21, 25}, {6, 26, 30}};
        static const Step kRights[] = {{3, 31, 40}, {2, 41, 50}, {1, 51, 60}, {0, 61, 70}, {5, 71, 80}, {6, 81, 100}};
        for (const Step& step : kPasswords) {
            const Result r = runSetPassword(step.level, std::string(), step.start, step.end, wait);
            if (r.code() != 0) return r;
        }
        for (const Step& step : kRights) {
            const Result r = writeAccessRights(step.level, kAllRights, step.start, step.end, wait);
            if (r.code() != 0) return r;
        }
        return Result(0);
    });
}

Result CKiv::setAccessRights(const std::string& fileName, WaitFunction wait) {
    return admitted([&] {
        const std::vector<uint16_t> levels = security::accessRightsLevelsForLogin(loginLevel_);
        // A session that may write no level from a file is told so, not that the file was written.
        if (levels.empty()) {
            KIV_TRACE_ERROR_CODE(kSetAccessRights, ResultCode::ERR_ACCESS_RIGHTS);
            return Result(ResultCode::ERR_ACCESS_RIGHTS);
        }
        return setAccessRights(levels, fileName, std::move(wait));
    });
}

Result CKiv::setAccessRights(uint16_t level, const std::string& fileName, WaitFunction wait) {
    return admitted([&] { return setAccessRights(std::vector<uint16_t>{level}, fileName, std::move(wait)); });
}

std::pair<Result, AccessRightsMap> CKiv::parseFileForAccessRights(const std::string& fileName) {
    return parseAccessRightsFile(fileName, "kivUtilities::CKiv::parseFileForAccessRights");
}

Result CKiv::setAccessRights(const std::vector<uint16_t>& levels, const std::string& fileName, WaitFunction wait) {
    if (levels.empty()) return Result(0);
    const std::pair<Result, AccessRightsMap> parsed = parseFileForAccessRights(fileName);
    if (parsed.first.code() != 0) {
        KIV_TRACE_ERROR_CODE(kSetAccessRights, parsed.first.code());
        return parsed.first;
    }
    // The whole list is checked before the first write: a bad level leaves nothing half done.
    if (const uint32_t refused = checkAccessRightsLevels(levels, parsed.second, kSetAccessRights))
        return Result(refused);
    const int32_t step = 100 / static_cast<int32_t>(levels.size());
    int32_t start = 0;
    for (uint16_t level : levels) {
        const Result r = writeAccessRights(level, parsed.second.at(level), start, start + step, wait);
        // Only 0 is a written level; a cancelled write (1) is not.
        if (r.code() != 0) {
            KIV_TRACE_ERROR_CODE(kSetAccessRights, r.code());
            return r;
        }
        start += step;
    }
    reportProgress(100);
    return Result(0);
}

}  // namespace kivUtilities
