// Which reading of a template's stored path the assembly names the pieces by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <splitmerge/errors.h>

namespace engine {

// strFileName, this system's own reading of stored ("" when stored is none
// in its code page), while its first piece exists; otherwise the one other
// reading (text/stored_path_readings.h) whose first piece exists at that path
// or, for a path of the other system, beside the template. Two such readings
// are an error, not a guess; none leaves strFileName as it was.
[[nodiscard]] Status ChooseReading(const std::string& templatePath, std::string_view stored, std::int32_t firstIndex,
                                   std::string& strFileName);

}  // namespace engine
