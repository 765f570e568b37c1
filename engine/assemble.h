#pragma once

#include <string>

namespace engine {

// Reads the template and every piece it names, then writes the pieces' data in
// order to strOutFile. The output is replaced atomically: on any failure it
// keeps exactly what it held before (or stays absent). True on success.
[[nodiscard]] bool AssembleFile(const std::string& strTemplateFile,
                                const std::string& strOutFile) noexcept;

}  // namespace engine
