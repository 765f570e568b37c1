#include "assemble.h"

#include <limits>
#include <vector>

#include "atomic_output.h"
#include "byte_arena.h"
#include "naming.h"
#include "records.h"

namespace engine {
namespace {

bool Assemble(const std::string& templateFile, const std::string& outFile) {
    std::string message;  // the assembly reports no text; the readers need somewhere to put it
    SplitTemplate tpl;
    if (!ReadTemplateFile(templateFile, tpl, message)) return false;
    if (tpl.iPieceCount < 1) return false;

    // Every piece is in memory before the output is touched.
    ByteArena arena;
    std::vector<iovec> runs(static_cast<std::size_t>(tpl.iPieceCount));
    for (std::int32_t i = 0; i < tpl.iPieceCount; ++i) {
        const std::int64_t suffix = std::int64_t{tpl.lFirstIndex} + i;
        if (suffix > std::numeric_limits<std::int32_t>::max()) return false;
        FilePiece piece;
        const std::string name = PieceFileName(tpl.strFileName, static_cast<std::int32_t>(suffix));
        if (!ReadPieceFile(name, arena, piece, message)) return false;
        runs[static_cast<std::size_t>(i)] = {const_cast<std::uint8_t*>(piece.bytData.data()), piece.bytData.size()};
    }
    return ReplaceAtomically(outFile, runs.data(), static_cast<int>(runs.size())) == 0;
}

}  // namespace

bool AssembleFile(const std::string& strTemplateFile, const std::string& strOutFile) noexcept {
    try {
        return Assemble(strTemplateFile, strOutFile);
    } catch (...) {
        return false;  // bad_alloc: memory ran out while the pieces were held
    }
}

}  // namespace engine
