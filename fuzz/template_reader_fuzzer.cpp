// Any bytes as a template file: the reader must not crash, must refuse files
// too short for the record they announce, must read the numbers where they
// stand, and a record it accepts must survive being written and read again.
#include <cstdint>
#include <string>

#include <splitmerge/engine.h>
#include "format_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    fuzz::WriteWhole("t.tpl", file);

    engine::SplitTemplate tpl;
    std::string error;
    const bool ok = engine::ReadTemplateFile("t.tpl", tpl, error);
    if (!ok) {
        if (error.empty()) fuzz::Broken("a refusal without a description");
        return 0;
    }
    fuzz::ModelTemplate model;
    if (!fuzz::ReadModelTemplate(file, model)) fuzz::Broken("a file too short for its record was accepted");
    const std::size_t pathBytes = model.pathBytes.size();
    if (tpl.lFileLength != model.fileLength || tpl.iPieceCount != model.pieceCount ||
        tpl.lFirstIndex != model.firstIndex)
        fuzz::Broken("a number was read from the wrong place");

    // What was read can be written back, to the same bytes, and reads the
    // same. The one exception: "€" is always written as Windows' 0x80, though
    // GB18030's A2 E3 reads as it too.
    if (!engine::WriteTemplateFile("again.tpl", tpl, error)) fuzz::Broken("an accepted record cannot be written back");
    std::string written;
    if (!fuzz::ReadWhole("again.tpl", written)) fuzz::Broken("the written record is gone");
    if (written != file.substr(0, 12 + pathBytes) && tpl.strFileName.find("€") == std::string::npos)
        fuzz::Broken("writing back gave other bytes");
    engine::SplitTemplate again;
    if (!engine::ReadTemplateFile("again.tpl", again, error) || again.strFileName != tpl.strFileName ||
        again.iPieceCount != tpl.iPieceCount || again.lFirstIndex != tpl.lFirstIndex ||
        again.lFileLength != tpl.lFileLength)
        fuzz::Broken("a written record reads differently");
    return 0;
}
