// Template records as the split and the assembly use them: with a Status.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include <splitmerge/errors.h>
#include <splitmerge/records.h>

namespace engine {

// The record's bytes; fails (NotUtf8, InvalidName) when the path cannot be stored.
[[nodiscard]] Status EncodeTemplate(const SplitTemplate& tpl, std::vector<std::uint8_t>& bytes);

// Written as a whole new file; a name that leads to notThis is refused.
[[nodiscard]] Status WriteTemplate(const std::string& path, const SplitTemplate& tpl,
                                   const struct stat* notThis = nullptr);
[[nodiscard]] Status ReadTemplate(const std::string& path, SplitTemplate& tpl);

}  // namespace engine
