#pragma once

#include <string>

#include <splitmerge/errors.h>

namespace engine {

// Checks the template and every piece it names, then writes the pieces' data
// in order as the new content of strOutFile. On any failure the output keeps
// what it held before (or stays absent). True on success.
[[nodiscard]] bool AssembleFile(const std::string& strTemplateFile, const std::string& strOutFile) noexcept;

// The same, with the reason of a failure in why.
[[nodiscard]] bool AssembleFile(const std::string& strTemplateFile, const std::string& strOutFile,
                                Status& why) noexcept;

}  // namespace engine
