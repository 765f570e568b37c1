// Template records as the split and the assembly use them: with a Status.
#pragma once

#include <string>
#include <vector>

#include "errors.h"
#include "records.h"

namespace engine {

// The record's bytes; fails (NotUtf8, InvalidName) when the path cannot be stored.
[[nodiscard]] Status EncodeTemplate(const SplitTemplate& tpl, std::vector<std::uint8_t>& bytes);

[[nodiscard]] Status WriteTemplate(const std::string& path, const SplitTemplate& tpl);
[[nodiscard]] Status ReadTemplate(const std::string& path, SplitTemplate& tpl);

}  // namespace engine
