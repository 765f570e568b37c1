#pragma once

#include <string>

#include <splitmerge/record_types.h>

namespace engine {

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
