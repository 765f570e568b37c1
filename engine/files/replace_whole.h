// Replacing a file whole: its name holds the old file or the whole new one,
// never a part, whenever the process dies or the power goes.
#pragma once

#include <cstdint>
#include <string>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "files/target.h"
#include "files/written_files.h"

namespace engine {

// Makes write's bytes the content of target: a new file in its folder,
// flushed, then given the name, and the folder flushed (replace_order.h).
// Where the new file has a hidden name while it is written, hidden files
// that killed runs left in the folder are removed first (leftovers.h). The old file's
// owner, group and permissions carry over; a symbolic link that led to it
// keeps pointing there. A name that leads to notThis, even one made while
// writing, is refused (SameAsSource, told as asked), and so is one that
// leads to a file of written (NamesShareAFile). folderRefused is set when the
// folder would not take a new file or the new name.
[[nodiscard]] Status ReplaceWhole(const Target& target, const FileId* notThis, const std::string& asked,
                                  const WriteBody& write, bool* folderRefused = nullptr,
                                  const WrittenFiles* written = nullptr);

}  // namespace engine
