// Any bytes as a piece file: the reader must not crash, must accept exactly
// the files that hold a whole record, and must give back the record's bytes.
#include <cstdint>
#include <string>

#include <splitmerge/engine.h>
#include "format_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    fuzz::WriteWhole("piece", file);

    engine::FilePiece piece;
    std::string error;
    const bool ok = engine::ReadPieceFile("piece", piece, error);

    std::string expected;
    std::int32_t lSize = 0;
    const bool whole = fuzz::ModelPiece(file, expected, lSize);
    if (ok != whole) fuzz::Broken(ok ? "a damaged piece file was accepted" : "a whole piece record was refused");
    if (!ok && error.empty()) fuzz::Broken("a refusal without a description");
    if (ok) {
        const std::string got(reinterpret_cast<const char*>(piece.bytData.data()), piece.bytData.size());
        if (got != expected) fuzz::Broken("the piece's bytes differ from the file's");
        if (piece.lSize != lSize) fuzz::Broken("lSize differs from the file's");
    }
    return 0;
}
