// Template records as the split and the assembly use them: with a Status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <splitmerge/errors.h>
#include <splitmerge/record_types.h>

#include "files/file.h"
#include "files/folder.h"
#include "files/written_files.h"
#include "system/system.h"

namespace engine {

// The record's bytes; fails (NotUtf8, InvalidName) when the path cannot be stored.
[[nodiscard]] Status EncodeTemplate(const SplitTemplate& tpl, std::vector<std::uint8_t>& bytes);

// Replaces name in folder whole with tpl's record; a name that leads to
// notThis, or to one of the files written, is refused, up to the moment the
// record takes the name.
[[nodiscard]] Status WriteTemplate(const Folder& folder, const std::string& name, const SplitTemplate& tpl,
                                   const FileId* notThis, const WrittenFiles* written = nullptr);
[[nodiscard]] Status ReadTemplate(const std::string& path, SplitTemplate& tpl);
// The record of an open template file, measured as facts, from its position.
// With stored, the path's bytes go there too, and bytes that are none in this
// system's code page read as an empty path, for ChooseReading to read.
[[nodiscard]] Status ReadTemplate(const File& file, const Facts& facts, SplitTemplate& tpl,
                                  std::string* stored = nullptr);

}  // namespace engine
