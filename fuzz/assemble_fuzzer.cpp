// A fuzzed template and up to 16 fuzzed pieces on disk, assembled over an
// existing output. Whatever the bytes: no crash, no temporary file left, the
// old output untouched on failure, and on success exactly the pieces' data.
#include <cctype>
#include <cstdint>
#include <string>

#include "engine.h"
#include "fuzz_support.h"

namespace {

const std::string kOldOutput = "the output as it was before";

// What the assembly must produce from the bundle: false when it must fail,
// unknown when the template names files outside the bundle that exist.
enum class Expect { Fail, Succeed, Unknown };

bool InBundle(const fuzz::Bundle& bundle, const std::string& base, std::int64_t suffix) {
    return base == "p" && suffix >= 0 && suffix < static_cast<std::int64_t>(bundle.pieces.size());
}

// A path written on Windows names no place here; its set lies beside the
// template (in this folder) under its last component.
bool WindowsForm(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    return drive || path.find('\\') != std::string::npos;
}

std::string LastComponent(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    if (cut != std::string::npos) return path.substr(cut + 1);
    return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

Expect Model(const fuzz::Bundle& bundle, std::string& output) {
    engine::SplitTemplate tpl;
    std::string error;
    if (!engine::ReadTemplateFile("t.tpl", tpl, error) || tpl.iPieceCount < 1) return Expect::Fail;
    std::string base = tpl.strFileName;
    std::string first;
    if (!InBundle(bundle, base, tpl.lFirstIndex) && !fuzz::ReadWhole(engine::PieceFileName(base, tpl.lFirstIndex), first) &&
        WindowsForm(base))
        base = LastComponent(base);
    for (std::int64_t i = 0; i < tpl.iPieceCount; ++i) {
        const std::int64_t suffix = std::int64_t{tpl.lFirstIndex} + i;
        if (suffix > INT32_MAX) return Expect::Fail;
        const std::string name = engine::PieceFileName(base, static_cast<std::int32_t>(suffix));
        std::string file;
        if (InBundle(bundle, base, suffix)) {
            file = bundle.pieces[static_cast<std::size_t>(suffix)];
        } else if (!fuzz::ReadWhole(name, file)) {
            return Expect::Fail;
        } else {
            return Expect::Unknown;
        }
        std::string data;
        std::int32_t lSize = 0;
        if (!fuzz::ModelPiece(file, data, lSize)) return Expect::Fail;
        output += data;
    }
    return Expect::Succeed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    static std::size_t lastPieces = 0;
    for (std::size_t k = 0; k < lastPieces; ++k) std::remove(engine::PieceFileName("p", static_cast<std::int32_t>(k)).c_str());
    const fuzz::Bundle bundle = fuzz::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::WriteWhole("t.tpl", bundle.templateFile);
    for (std::size_t k = 0; k < bundle.pieces.size(); ++k)
        fuzz::WriteWhole(engine::PieceFileName("p", static_cast<std::int32_t>(k)), bundle.pieces[k]);
    lastPieces = bundle.pieces.size();
    fuzz::WriteWhole("out", kOldOutput);
    const auto before = fuzz::ListFolder();

    const bool ok = engine::AssembleFile("t.tpl", "out");

    if (fuzz::ListFolder() != before) fuzz::Broken("the assembly left a file behind or removed one");
    std::string out;
    if (!fuzz::ReadWhole("out", out)) fuzz::Broken("the output is gone");
    if (!ok && out != kOldOutput) fuzz::Broken("a failed assembly changed the output");
    std::string expected;
    switch (Model(bundle, expected)) {
        case Expect::Fail:
            if (ok) fuzz::Broken("an assembly that cannot succeed reported success");
            break;
        case Expect::Succeed:
            if (!ok) fuzz::Broken("a complete set failed to assemble");
            if (out != expected) fuzz::Broken("the output is not the pieces' data in order");
            break;
        case Expect::Unknown: break;
    }
    return 0;
}
