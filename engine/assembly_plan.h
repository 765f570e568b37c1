// What the assembly's check found out about a set, for the copy that follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <splitmerge/errors.h>
#include <splitmerge/naming.h>

#include "files/file.h"
#include "files/folder.h"
#include "files/read_at_name.h"
#include "text/paths.h"

namespace engine {

// What the check saw of a piece that is opened again for the copy.
struct Seen {
    FileId id;
    std::uint64_t size;
    Stamp modified;
    Stamp changed;
};

inline Seen SeenOf(const Facts& facts) { return Seen{facts.id, facts.size, facts.modified, facts.changed}; }

inline bool Unchanged(const Seen& seen, const Facts& now) {
    return seen.id == now.id && seen.size == now.size && seen.modified == now.modified && seen.changed == now.changed;
}

struct Piece {
    std::uint32_t count;
    bool kept;  // its data is in Plan::kept
};

struct Plan {
    Folder folder;     // holds the pieces
    std::string base;  // the path the piece names are built from
    std::int32_t firstIndex = 0;
    std::vector<Piece> pieces;
    std::vector<Seen> seen;  // one per piece that is not kept, in order
    std::vector<std::uint8_t> kept;
    std::uint64_t length = 0;
    Folder templateFolder;
    std::string templateName;  // in templateFolder
    // Held, with the first piece, until the output is named: no split of the set meanwhile.
    File templateFile;
    File firstPiece;
    Seen templateSeen{};           // the template as it was read
    std::optional<FileId> output;  // the file at the output's name when the plan was made
    bool outputIsInput = false;    // the output is the template or one of the pieces

    // Piece i's path, counted from 0, as messages tell it.
    std::string PathOf(std::size_t i) const { return PieceFileName(base, firstIndex + static_cast<std::int32_t>(i)); }
    Status Open(std::size_t i, File& file, Facts& facts) const {
        const std::string path = PathOf(i);
        return OpenToRead(folder, LeafOf(path), path, file, facts);
    }
};

}  // namespace engine
