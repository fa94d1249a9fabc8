// hlException: the error that the hash classes raise (a failed self-test, an unreadable
// file). It stays inside the firmware-image code, which turns it into an empty result.
// A plain value; copies are independent.
#pragma once

#include <exception>
#include <string>

namespace kivUtilities {

class hlException : public std::exception {
public:
    static constexpr int kFileError = 1;
    static constexpr int kTestError = 2;

    hlException(int errorNumber, std::string errorMessage)
        : errorNumber_(errorNumber), errorMessage_(std::move(errorMessage)) {}

    int errorNumber() const { return errorNumber_; }
    const std::string& errorMessage() const { return errorMessage_; }
    const char* what() const noexcept override { return errorMessage_.c_str(); }

private:
    int errorNumber_;
    std::string errorMessage_;
};

}  // namespace kivUtilities
