// Steps that the stream start commands share: the announcement of the library's UDP
// monitoring port, and the Tesmar program's checks and subobject search (also the first
// step of the Tesmar configuration). Each runs inside a command's execute, on its task.
#pragma once

#include <cstdint>

#include "session/commands/abstract_kiv_cmd.h"

namespace kivUtilities {
namespace streamSteps {

constexpr uint16_t kSelectProtocol = 63;
constexpr uint16_t kSelectProtocolMarker = 0xB9FE;
constexpr uint16_t kSubobject = 30;  // MSG_SET_SUBOBJECT; requested as MSG_GET_SUBOBJECT (31)
constexpr uint16_t kSubobjectCount = 128;
constexpr uint32_t kTesmarRawSubobjectType = 7;
constexpr uint8_t kTesmarProgram = 4;
constexpr int32_t kNoSubobject = -1;

// Only on a connection with UDP monitoring: MSG_SELECT_PROTOCOL with the marker and the
// monitoring socket's local port (0 when it cannot be read), judged as ACK-only. 0 without
// UDP monitoring, when nothing is sent.
uint32_t announceMonitoringPort(CAbstractKivCmd& cmd);

// Program type 4 or "Incompatible firmware detected." and ERR_UNSUPPORTED_DEVICE_TYPE.
uint32_t checkTesmarProgram(CAbstractKivCmd& cmd, const char* location);

struct SubobjectSearch {
    int32_t found = kNoSubobject;     // first index of type 7
    int32_t lastFree = kNoSubobject;  // highest index answered with DoesNotExist
};

// Asks subobjects 0..127 in order until one of type 7. A DoesNotExist answer goes on with
// the next index; any other outcome that is no subobject record (no answer, another
// refusal, a record too short for its type) ends the search with its code, so that a
// sick link is not taken for a device without the subobject.
uint32_t searchTesmarSubobject(CAbstractKivCmd& cmd, const char* location, SubobjectSearch& search);

}  // namespace streamSteps
}  // namespace kivUtilities
