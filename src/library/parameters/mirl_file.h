// CMirlFile: a .mirl parameter-set file in memory (header fields and typed blocks), its
// bytes, and reading and writing it on disk. A plain value used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_array.h"

namespace kivUtilities {

struct MirlBlock {
    uint16_t type = 0;
    ByteArray data;

    friend bool operator==(const MirlBlock& a, const MirlBlock& b) {
        return a.type == b.type && a.data == b.data;
    }
};

class CMirlFile {
public:
    static constexpr uint16_t kBlockReadFromDevice = 1;  // KivParameterRawMessagesReadFromDevice
    static constexpr uint16_t kBlockCreatedByLomtool = 3;  // KivParameterRawMessagesCreatedByLomtool
    static constexpr uint32_t kHeaderSize = 1300;
    static constexpr uint32_t kCreatorSize = 256;

    // Replaces the file at `path` (the file that a symbolic link there names), keeping its
    // permission bits, only once the new contents are completely on disk.
    uint32_t write(const std::string& path) const;
    // Creates the file at `path` complete or not at all: ERR_FILE_EXISTS when anything is
    // there already, also when it appears while the contents are being written. Where the
    // file system has neither hard links nor renames that keep an existing file, the file
    // shows under its name while it is written, and is removed again when that fails.
    uint32_t writeNew(const std::string& path) const;
    uint32_t read(const std::string& path);
    uint32_t setFromBinaryData(const ByteArray& bytes);
    ByteArray toBinaryData() const;
    std::vector<ByteArray> blocksOfType(uint16_t type) const;
    size_t countBlocksOfType(uint16_t type) const;

    void clear();

    std::string creator;
    uint16_t deviceTypeCode = 0;
    std::vector<MirlBlock> blocks;
};

}  // namespace kivUtilities
