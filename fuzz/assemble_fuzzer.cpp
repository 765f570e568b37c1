// A fuzzed template and up to 16 fuzzed pieces on disk, assembled over an
// existing output. Whatever the bytes: no crash, no temporary file left, the
// old output untouched on failure, and on success exactly the pieces' data,
// which only a set of the shape a split makes may have.
// The expected result comes from the files' bytes read by the format alone.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "format_model.h"
#include "fuzz_support.h"

namespace {

const std::string kOldOutput = "the output as it was before";

// Unknown: the template names a file outside the bundle that exists.
enum class Expect { Fail, Succeed, Unknown };

struct Identity {
    dev_t dev;
    ino_t ino;
};

// What a piece name leads to.
enum class Found { Missing, Unusable, Bundle, Foreign };

Found Look(const std::string& name, const std::vector<Identity>& bundle, std::string& bytes) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return errno == ENOENT ? Found::Missing : Found::Unusable;
    for (const Identity& id : bundle)
        if (id.dev == st.st_dev && id.ino == st.st_ino)
            return fuzz::ReadWhole(name, bytes) ? Found::Bundle : Found::Unusable;
    return Found::Foreign;
}

// A drive letter and colon at the start, or any backslash: a path written on
// Windows, which names no place here.
bool WindowsForm(const std::string& path) {
    const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return (letter && path[1] == ':') || path.find('\\') != std::string::npos;
}

// Its last component: after the last "\" or "/", or after the drive's colon.
std::string LastComponent(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    if (cut != std::string::npos) return path.substr(cut + 1);
    return WindowsForm(path) ? path.substr(2) : path;
}

// The template is "t.tpl" in the current folder, so a Windows-made set is
// looked for here under the path's last component, when its first piece is
// not where the path says.
Expect Model(const std::string& templateFile, const std::vector<Identity>& bundle, std::string& output) {
    fuzz::ModelTemplate tpl;
    std::string base;
    if (!fuzz::ReadModelTemplate(templateFile, tpl)) return Expect::Fail;
    // Where this system's reading of the path is no text or names no first
    // piece, the assembly reads it in the other code pages a Windows system
    // may have written; the model knows none of those, so it says nothing of
    // a path with a byte from 0x80 up that it cannot place.
    const bool otherReadings =
        std::any_of(tpl.pathBytes.begin(), tpl.pathBytes.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
    if (!fuzz::PathText(tpl.pathBytes, base)) return otherReadings ? Expect::Unknown : Expect::Fail;
    if (base.find('\0') != std::string::npos) return Expect::Fail;
    if (tpl.pieceCount < 1) return Expect::Fail;
    const std::int64_t last = std::int64_t{tpl.firstIndex} + tpl.pieceCount - 1;
    if (last > std::numeric_limits<std::int32_t>::max()) return Expect::Fail;

    std::string bytes;
    if (Look(fuzz::PieceName(base, tpl.firstIndex), bundle, bytes) == Found::Missing && WindowsForm(base))
        base = LastComponent(base);
    Expect expect = Expect::Succeed;
    std::vector<std::size_t> counts;
    for (std::int64_t suffix = tpl.firstIndex; suffix <= last; ++suffix) {
        switch (Look(fuzz::PieceName(base, static_cast<std::int32_t>(suffix)), bundle, bytes)) {
            case Found::Missing:
                if (suffix == tpl.firstIndex && otherReadings) return Expect::Unknown;
                return Expect::Fail;
            case Found::Unusable: return Expect::Fail;
            case Found::Foreign: expect = Expect::Unknown; continue;
            case Found::Bundle: break;
        }
        std::string data;
        std::int32_t lSize = 0;
        if (!fuzz::ModelPiece(bytes, data, lSize)) return Expect::Fail;
        output += data;
        counts.push_back(data.size());
    }
    if (expect == Expect::Unknown) return expect;
    // The set a split makes: one count but the last, which has no more, adding up to the template's length.
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (i + 1 < counts.size() ? counts[i] != counts[0] : counts[i] > counts[0]) return Expect::Fail;
    if (tpl.fileLength < 0 || output.size() != static_cast<std::size_t>(tpl.fileLength)) return Expect::Fail;
    return expect;
}

// How often the model could say, printed at exit: a model that always says
// "unknown" checks nothing.
std::uint64_t g_said[3];

void PrintSaid() {
    std::fprintf(stderr, "model: %llu must fail, %llu must succeed, %llu unknown\n",
                 static_cast<unsigned long long>(g_said[0]), static_cast<unsigned long long>(g_said[1]),
                 static_cast<unsigned long long>(g_said[2]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    static std::size_t lastPieces = 0;
    for (std::size_t k = 0; k < lastPieces; ++k) std::remove(fuzz::PieceName("p", static_cast<std::int32_t>(k)).c_str());
    fuzz::Bundle bundle = fuzz::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    bundle.templateFile = fuzz::WithKnownPath(bundle.templateFile);
    fuzz::WriteWhole("t.tpl", bundle.templateFile);
    std::vector<Identity> pieces;
    for (std::size_t k = 0; k < bundle.pieces.size(); ++k) {
        const std::string name = fuzz::PieceName("p", static_cast<std::int32_t>(k));
        fuzz::WriteWhole(name, bundle.pieces[k]);
        struct stat st {};
        if (stat(name.c_str(), &st) != 0) fuzz::Broken("a piece just written is gone");
        pieces.push_back(Identity{st.st_dev, st.st_ino});
    }
    lastPieces = bundle.pieces.size();
    fuzz::WriteWhole("out", kOldOutput);
    const auto before = fuzz::ListFolder();

    const bool ok = engine::AssembleFile("t.tpl", "out");

    if (fuzz::ListFolder() != before) fuzz::Broken("the assembly left a file behind or removed one");
    std::string out;
    if (!fuzz::ReadWhole("out", out)) fuzz::Broken("the output is gone");
    if (!ok && out != kOldOutput) fuzz::Broken("a failed assembly changed the output");
    std::string expected;
    const Expect expect = Model(bundle.templateFile, pieces, expected);
    static const bool printing = std::atexit(PrintSaid) == 0;
    (void)printing;
    g_said[static_cast<int>(expect)] += 1;
    switch (expect) {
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
