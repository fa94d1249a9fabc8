// LinkTimings: the fixed time constants of a device connection, gathered in one value so
// that a test can shorten them at construction. The defaults are the devices' own.
// A plain value; each object copies the set it was built with.
#pragma once

namespace kivUtilities {

struct LinkTimings {
    int connectTimeoutMs = 3000;         // longest time of one connect attempt
    int reconnectPauseMs = 1000;         // pause after a failed attempt or a loss
    int closePauseMs = 1000;             // further wait after the device closed
    int pollSliceMs = 100;               // longest single wait of the worker thread
    int closeWaitMs = 5000;              // how long closing waits for a thread before it traces
    int writeTimeoutMs = 3000;           // longest wait for room to send one whole frame
    int initAttemptTimeoutMs = 1000;     // each initialisation request
    int fieldbusStateTries = 15;         // attempts at the fieldbus state request
};

}  // namespace kivUtilities
