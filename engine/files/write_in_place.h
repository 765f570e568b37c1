// Writing into an existing file where it is, which is not atomic: for a
// piece, whose rewrite costs less so than a new file, and for an output whose
// folder refuses a new file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "files/target.h"

namespace engine {

// Opens the file at target to write where it is, when it is still the file
// that was looked at and has no other name: then as is its facts, else file
// is closed and as empty.
[[nodiscard]] Status OpenInPlace(const Target& target, const FileId* notThis, const std::string& asked, File& file,
                                 std::optional<Facts>& as);
// What is left of rewriting a file in place once its content is written:
// cut to length, its set-id bits back where the write cleared them.
[[nodiscard]] Status CutAndKeep(const File& file, const Facts& was, std::uint64_t length);

// Writes into the file at target where it is, when it is still the file that
// was looked at and has no other name; file is then open, written and cut to
// length, for the caller to flush. taken is false when it is not such a file.
[[nodiscard]] Status WriteInPlace(const Target& target, const FileId* notThis, const std::string& asked,
                                  std::uint64_t length, const WriteBody& write, File& file, bool& taken);

}  // namespace engine
