// The exception classes and the common base of the listener directors, under the names
// the .NET host's binding module knows them by.
#pragma once

#include <exception>
#include <string>

namespace Swig {

// Empty base of every director.
class Director {};

class DirectorException : public std::exception {
public:
    explicit DirectorException(std::string message) : message_(std::move(message)) {}
    ~DirectorException() override = default;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Thrown by a director whose host callback is not connected.
class DirectorPureVirtualException : public DirectorException {
public:
    explicit DirectorPureVirtualException(const char* method)
        : DirectorException(std::string("Attempt to invoke pure virtual method ") + method) {}
};

}  // namespace Swig
