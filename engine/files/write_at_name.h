// Writing a piece at its name: an interrupted write leaves part of the file
// there, which is what pieces allow while no template describes them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// The same in steps, for content written elsewhere: OpenAtName opens the
// file and runs ready on it; then its content is written, from its first
// byte, by whoever holds it; then AfterWriting, and the file is finished
// (PieceFlush::Finished) in the folder given here, and closed.
struct AtName {
    const Folder* folder = nullptr;  // where its name is
    std::shared_ptr<const Folder> own;  // that folder, when links led elsewhere: it stays open with this
    std::uint64_t length = 0;
    std::optional<Facts> rewritten;  // the old file rewritten in place, as it was
    std::optional<Facts> replaced;   // the file this new one replaced, whose attributes it takes
    bool made = false;               // a new file, made at its name in folder
};
[[nodiscard]] Status OpenAtName(const Folder& folder, const std::string& name, const FileId* notThis,
                                std::uint64_t length, const WriteBody& ready, File& file, AtName& piece);
[[nodiscard]] Status AfterWriting(const File& file, const AtName& piece);
// The facts of the file OpenAtName opened, for its ready.
[[nodiscard]] Status MeasureAtName(const File& file, const AtName& piece, Facts& facts);

}  // namespace engine
