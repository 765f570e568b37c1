#pragma once

#include <cstdint>
#include <string>

namespace engine {

// strPath + "." + the number in at least three digits (7 -> "007", -7 -> "-007",
// 1000 -> "1000").
std::string PieceFileName(const std::string& strPath, std::int32_t lNumber);

// strPath + ".tpl".
std::string TemplateFileName(const std::string& strPath);

}  // namespace engine
