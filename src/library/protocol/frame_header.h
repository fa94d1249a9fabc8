// nKIV::FrameHeader: the 4-byte head of every frame (u16 id, u16 index), the key by which
// requests and their answers are matched and messages are named in trace lines.
#pragma once

#include <cstdint>

namespace nKIV {

struct FrameHeader {
    uint16_t id = 0xFFFF;
    uint16_t index = 0xFFFF;
};

}  // namespace nKIV
