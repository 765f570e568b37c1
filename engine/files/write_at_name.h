// Writing a piece at its name: an interrupted write leaves part of the file
// there, which is what pieces allow while no template describes them.
#pragma once

#include <cstdint>
#include <string>

#include <splitmerge/errors.h>
#include "files/durability.h"
#include "files/file.h"
#include "files/folder.h"

namespace engine {

// Makes write's bytes (length of them) the content of name in folder. An old
// file with no other name is rewritten where it is; any other is removed and
// a new one made at the name, so that other names (a hard-linked backup)
// keep their bytes. A symbolic link at name keeps pointing where it did; the
// file it leads to is written. A name that leads to notThis is refused.
[[nodiscard]] Status WriteAtName(const Folder& folder, const std::string& name, const FileId* notThis,
                                 std::uint64_t length, PieceFlush& flush, const WriteBody& write);

}  // namespace engine
