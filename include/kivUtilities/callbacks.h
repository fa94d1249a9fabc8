// The host's callback types and their one-method listener interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kivUtilities/result.h"

namespace kivUtilities {

using TraceFunction = std::function<void(uint8_t level, const std::string& text)>;
using ProgressFunction = std::function<void(int8_t percent)>;
using WaitFunction = std::function<void()>;
using ErrorFunction = std::function<void(Result)>;
// Stored by ICore::setNotificationFunction and never called.
using NotificationFunction = std::function<void(uint32_t code, const std::string& text)>;

// ICore::setTraceListener does not take ownership, so the implementation must outlive its
// registration.
class ITraceListener {
public:
    virtual ~ITraceListener() = default;
    // The text is passed by reference; copy it if it is needed after the call returns.
    virtual void trace(uint8_t level, const std::string& text) = 0;
};

class IProgressListener {
public:
    virtual ~IProgressListener() = default;
    virtual void progress(int8_t percent) = 0;
};

class IWaiter {
public:
    virtual ~IWaiter() = default;
    virtual void wait() = 0;
};

class IErrorListener {
public:
    virtual ~IErrorListener() = default;
    // Takes the Result by reference, whereas ErrorFunction receives its own copy, so an
    // implementation that keeps it must copy it.
    virtual void error(const Result& result) = 0;
};

}  // namespace kivUtilities
