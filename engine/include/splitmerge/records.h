#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One piece: its bytes and lSize, which the split sets to their count and
// readers keep but never use.
struct FilePiece {
    std::vector<std::uint8_t> bytData;
    std::int32_t lSize = 0;
};

// What a template file holds. strFileName is UTF-8 in memory and GB18030 on
// disk, with "€" as the single byte 0x80 as Chinese Windows stores it.
struct SplitTemplate {
    std::int32_t lFileLength = 0;
    std::string strFileName;
    std::int16_t iPieceCount = 0;
    std::int32_t lFirstIndex = 0;
};

// Each call opens its file, writes or reads one record from the first byte and
// closes it again, through the same code as the split and the assembly: a
// written file holds exactly the record and is on the disk. On failure they
// return false and put the description in strErrMsg.
[[nodiscard]] bool WritePieceFile(const std::string& strFileName, const FilePiece& piece,
                                  std::string& strErrMsg) noexcept;
[[nodiscard]] bool WriteTemplateFile(const std::string& strFileName, const SplitTemplate& tpl,
                                     std::string& strErrMsg) noexcept;

// Readers check every size against the file's length before allocating.
[[nodiscard]] bool ReadPieceFile(const std::string& strFileName, FilePiece& piece,
                                 std::string& strErrMsg) noexcept;
[[nodiscard]] bool ReadTemplateFile(const std::string& strFileName, SplitTemplate& tpl,
                                    std::string& strErrMsg) noexcept;

}  // namespace engine
