// Runs the split and the assembly once per failure point: the 1st, 2nd, ...
// call of each file operation fails, until a run gets through without
// reaching it. After every run the files on disk must be in a state the
// operation promises, and every descriptor must be closed.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using reliability::Differences;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Mode;
using reliability::Op;
using reliability::Snapshot;
using reliability::Take;
using testing_support::Bytes;
using testing_support::Concat;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::Pattern;
using testing_support::TempDir;

struct Injection {
    Op op;
    Fault fault;
    Mode mode = Mode::Error;
};

// Every fallible call the engine makes on files, each with a fault it can really meet.
const Injection kInjections[] = {
    {Op::OpenFolder, Fault::AccessDenied},
    {Op::OpenFolderIn, Fault::AccessDenied},
    {Op::Look, Fault::AccessDenied},
    {Op::ReadLink, Fault::ReadError},
    {Op::Open, Fault::AccessDenied},
    {Op::MayWrite, Fault::AccessDenied},
    {Op::NameFits, Fault::ReadError},
    {Op::FreeSpace, Fault::ReadError},
    {Op::Remove, Fault::AccessDenied},
    {Op::CreateTemporary, Fault::DiskFull},
    {Op::Publish, Fault::WriteError},
    {Op::FlushFolder, Fault::WriteError},
    {Op::Measure, Fault::ReadError},
    {Op::Read, Fault::ReadError},
    {Op::Write, Fault::DiskFull},
    {Op::Write, Fault::DiskFull, Mode::ShortWrite},
    {Op::CopyRange, Fault::ReadError},
    {Op::CopyRange, Fault::DiskFull},
    {Op::Truncate, Fault::FileTooLarge},
    {Op::KeepAttributes, Fault::AccessDenied},
    {Op::StartWriteBack, Fault::WriteError},  // advice only; the flush still decides
    {Op::Flush, Fault::WriteError},
    {Op::CanFlushVolume, Fault::ReadError},
    {Op::FlushVolume, Fault::WriteError},
    {Op::Close, Fault::WriteError},
};

std::string Label(const Injection& inj) {
    std::string s = reliability::Name(inj.op);
    if (inj.mode == Mode::ShortWrite) s += "(short)";
    if (inj.op == Op::CopyRange) s += inj.fault == Fault::ReadError ? "(read)" : "(write)";
    return s;
}

// An error in a call that moves data to disk must never end in success.
bool LosesDataIfIgnored(const FaultyAccess& fa, Op op) {
    switch (op) {
        case Op::Write:
        case Op::CopyRange:
        case Op::Truncate:
        case Op::Publish:
        case Op::Flush:
        case Op::FlushFolder:
        case Op::FlushVolume: return true;
        case Op::Close: return fa.failedWhileWriting();
        default: return false;
    }
}

// The file a failure is told about: a temporary file's failures name the
// file it was made for, those of opening the source's folder the source, and
// those of flushing a volume the folder.
std::string Culprit(const FaultyAccess& fa, const Injection& inj, const std::string& writing,
                    const std::string& source) {
    const bool opening = inj.op == Op::OpenFolder || inj.op == Op::Measure;
    const std::string within = fa.failedPath() + TempDir::kSeparator;
    if (opening && source.compare(0, within.size(), within) == 0) return source;
    // A volume is flushed through a file on it, and told with the file's folder.
    if (inj.op == Op::FlushVolume) return fa.failedPath().substr(0, fa.failedPath().find_last_of(TempDir::kSeparator));
    return fa.failedOnTemporary() ? writing : fa.failedPath();
}

// Whether the call that failed came after the new file got its name: the
// flush of its folder, which is then reported although the name is there.
bool AfterNaming(const FaultyAccess& fa, const Injection& inj, const std::string& folder) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(testing_support::NativePath(fa.failedPath()),
                                                  testing_support::NativePath(folder), error);
    return !error && same && inj.op == Op::FlushFolder;
}

struct Tally {
    int points = 0, failed = 0, tolerated = 0;
};

// Walks every injection (or those of the calls only() picks) through run();
// check() judges each run. Prints one line per walk.
void Walk(const std::string& title, const std::function<void(TempDir&)>& setup,
          const std::function<bool(TempDir&, std::string&)>& run,
          const std::function<void(TempDir&, const Snapshot&, const FaultyAccess&, const Injection&, bool,
                                   const std::string&)>& check,
          const std::function<bool(Op)>& only = {}) {
    Tally total;
    std::string line;
    for (const Injection& inj : kInjections) {
        if (only && !only(inj.op)) continue;
        Tally t;
        for (int n = 1; n < 100000; ++n) {
            TempDir dir;
            setup(dir);
            const Snapshot before = Take(dir.path());
            FaultyAccess fa(inj.op, n, inj.fault, inj.mode);
            std::string message;
            bool ok = false;
            {
                Installed installed(fa);
                ok = run(dir, message);
            }
            if (!fa.injected()) {
                // Past the last call of this kind: the run must be a clean success.
                SCOPED_TRACE(title + ": " + Label(inj) + " never reached");
                EXPECT_TRUE(ok) << message;
                check(dir, before, fa, inj, ok, message);
                break;
            }
            SCOPED_TRACE(title + ": " + Label(inj) + " #" + std::to_string(n) + " on " + fa.failedPath());
            ++t.points;
            ++(ok ? t.tolerated : t.failed);
            EXPECT_TRUE(fa.openFiles().empty()) << "left open: " << fa.openFiles().front();
            if (ok) {
                EXPECT_FALSE(LosesDataIfIgnored(fa, inj.op)) << "a failed write was reported as success";
            } else {
                EXPECT_EQ(fa.opensAfterFailure(), 0) << "the operation went on after the failure";
            }
            check(dir, before, fa, inj, ok, message);
            if (::testing::Test::HasFailure()) return;
        }
        line += " " + Label(inj) + " " + std::to_string(t.points);
        total.points += t.points;
        total.failed += t.failed;
        total.tolerated += t.tolerated;
    }
    std::printf("[ walk     ] %s: %d failure points (%d failed cleanly, %d harmless and completed):%s\n",
                title.c_str(), total.points, total.failed, total.tolerated, line.c_str());
    EXPECT_GT(total.failed, 0);
}

// ---------------------------------------------------------------------------
// The split: three pieces over a MiB, copied through the buffers, and a small
// one read ahead; assembled, the large ones are opened again and copied and
// the small one is kept from the check.

constexpr std::int32_t kUnit = (1 << 20) + 1;
const Bytes kSource = Pattern(3 * std::size_t{kUnit} + 3000, 7);
// Assembled, this one is long enough to start write-back on the way.
constexpr std::int32_t kLargeUnit = 3 << 20;
const Bytes kLargeSource = Pattern(3 * std::size_t{kLargeUnit} + 3000, 8);

Bytes SourcePiece(std::size_t first, std::size_t count) {
    return testing_support::PieceRecord(testing_support::Slice(kSource, first, first + count));
}

Bytes TemplateRecord(const std::string& path, std::int16_t count) {
    return Concat({Le32(static_cast<std::uint32_t>(kSource.size())), Le16(static_cast<std::uint16_t>(path.size())),
                   Bytes(path.begin(), path.end()), Le16(static_cast<std::uint16_t>(count)), Le32(0)});
}

struct SplitSetup {
    const char* name;
    bool olderSet;  // the folder already holds a set of other lengths from an earlier split
};

void PrintTo(const SplitSetup& c, std::ostream* os) { *os << c.name; }

class SplitWalk : public ::testing::TestWithParam<SplitSetup> {};

TEST_P(SplitWalk, EveryFailureLeavesWrittenPiecesAndNoTemplateOverThem) {
    const bool older = GetParam().olderSet;
    const std::vector<std::string> pieces = {"src.000", "src.001", "src.002", "src.003"};
    const auto setup = [older](TempDir& dir) {
        dir.Write("src", kSource);
        if (!older) return;
        dir.Write("src.000", Pattern(kUnit + 100, 1));  // longer than the new piece: must be cut
        dir.Write("src.001", Pattern(100, 2));
        dir.Write("src.002", Pattern(3000, 3));
        dir.Write("src.003", Pattern(50, 4));
        dir.Write("src.004", Pattern(50, 5));  // beyond the new count: stays as it was
        dir.Write("src.tpl", Pattern(200, 6));
    };
    const auto run = [](TempDir& dir, std::string& message) { return engine::SplitFile(dir / "src", message, kUnit); };
    const auto check = [&pieces](TempDir& dir, const Snapshot& before, const FaultyAccess& fa, const Injection& inj,
                                 bool ok, const std::string& message) {
        std::vector<Bytes> expected;
        for (std::size_t k = 0; k < pieces.size(); ++k)
            expected.push_back(SourcePiece(k * kUnit, std::min<std::size_t>(kUnit, kSource.size() - k * kUnit)));
        const Snapshot after = Take(dir.path());
        EXPECT_EQ(after.at("src"), before.at("src")) << "the source changed";
        if (ok) {
            for (std::size_t i = 0; i < pieces.size(); ++i)
                EXPECT_EQ(after.at(pieces[i]).content, reliability::AsString(expected[i])) << pieces[i];
            EXPECT_EQ(after.at("src.tpl").content, reliability::AsString(TemplateRecord(dir / "src", 4)));
            return;
        }
        EXPECT_EQ(message, Describe(inj.fault, Culprit(fa, inj, dir / "src.tpl", dir / "src")));
        const auto& written = fa.openedForWriting();
        if (written.empty()) {
            // Refused before any piece: at most the older template is gone,
            // and the first piece, removed before its successor was made.
            Snapshot old = before;
            if (!after.count("src.tpl")) old.erase("src.tpl");
            if (!after.count(pieces[0])) old.erase(pieces[0]);
            EXPECT_EQ(Differences(old, after), "") << "a split refused before writing changed the folder";
            return;
        }
        // Past the checks the older template is gone first, so whatever the
        // pieces hold now, no template describes them. The new one appears
        // only whole, and only a failed flush of its folder can leave it.
        if (after.count("src.tpl")) {
            EXPECT_TRUE(AfterNaming(fa, inj, dir.path())) << "a template is left over pieces of a failed split";
            EXPECT_EQ(after.at("src.tpl").content, reliability::AsString(TemplateRecord(dir / "src", 4)));
        }
        // Pieces are written in order; all but the one that failed are complete.
        ASSERT_LE(written.size(), pieces.size() + 1);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string& name = pieces[i];
            const bool touched = i < written.size();
            if (touched) {
                EXPECT_EQ(written[i], dir / name) << "written out of order";
            }
            if (touched && i + 1 == written.size()) continue;  // the last one opened may be partly written
            // The one after it may be gone: an older piece is removed before its successor is made.
            if (i == written.size() && !after.count(name)) continue;
            if (touched) {
                ASSERT_TRUE(after.count(name)) << name << " was written and is gone";
                EXPECT_EQ(after.at(name).content, reliability::AsString(expected[i])) << name << " is incomplete";
            } else {
                EXPECT_EQ(after.count(name), before.count(name)) << name;
                if (before.count(name)) {
                    EXPECT_EQ(after.at(name), before.at(name)) << name << " changed though not reached";
                }
            }
        }
        // Nothing else appears, and nothing beyond the new count is touched.
        for (const auto& [path, entry] : after) {
            EXPECT_TRUE(before.count(path) || std::count(pieces.begin(), pieces.end(), path) || path == "src.tpl")
                << "unexpected " << path;
        }
        if (before.count("src.004")) {
            EXPECT_EQ(after.at("src.004"), before.at("src.004"));
        }
    };
    Walk(std::string("split, ") + GetParam().name, setup, run, check);
}

INSTANTIATE_TEST_SUITE_P(Folders, SplitWalk,
                         ::testing::Values(SplitSetup{"IntoAnEmptyFolder", false},
                                           SplitSetup{"OverAnOlderSetOfOtherLengths", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The assembly: a set made by the split, an output in its own folder.

struct AssembleSetup {
    const char* name;
    const char* output;  // relative to the test folder
    std::function<void(TempDir&)> prepare;
    bool large = false;  // the set of kLargeSource, walked through the calls that move its data
};

void PrintTo(const AssembleSetup& c, std::ostream* os) { *os << c.name; }

class AssembleWalk : public ::testing::TestWithParam<AssembleSetup> {};

TEST_P(AssembleWalk, EveryFailureLeavesTheOutputAsItWasAndNoTemporaryFile) {
    const AssembleSetup& param = GetParam();
    const auto setup = [&param](TempDir& dir) {
        dir.Write("src", param.large ? kLargeSource : kSource);
        std::string error;
        if (!engine::SplitFile(dir / "src", error, param.large ? kLargeUnit : kUnit)) throw std::runtime_error(error);
        dir.MakeFolder("out");
        param.prepare(dir);
    };
    const auto run = [&param](TempDir& dir, std::string&) {
        return engine::AssembleFile(dir / "src.tpl", dir / param.output);
    };
    const auto check = [&param](TempDir& dir, const Snapshot& before, const FaultyAccess& fa, const Injection& inj,
                                bool ok, const std::string&) {
        const Snapshot after = Take(dir.path());
        std::string where = param.output;
        if (before.count(where) && before.at(where).kind == 'l') where = "target/result";
        const std::string folder = dir / where.substr(0, where.find('/'));
        if (!ok && !AfterNaming(fa, inj, folder)) {
            EXPECT_EQ(Differences(before, after), "") << "a failed assembly changed the folder";
            return;
        }
        // The new content at the output (or where its link points), with its old permissions.
        if (where != param.output) {
            EXPECT_EQ(after.at(param.output), before.at(param.output)) << "the link was replaced";
        }
        ASSERT_TRUE(after.count(where)) << Differences(before, after);
        EXPECT_EQ(after.at(where).content, reliability::AsString(param.large ? kLargeSource : kSource));
        if (before.count(where)) {
            EXPECT_EQ(after.at(where).mode, before.at(where).mode);
        }
        Snapshot rest = after;
        rest.erase(where);
        Snapshot old = before;
        old.erase(where);
        EXPECT_EQ(Differences(old, rest), "") << "something besides the output changed";
    };
    // The large set differs only in how much data moves; its other calls are the small one's.
    const auto dataCalls = [](Op op) {
        return op == Op::Write || op == Op::CopyRange || op == Op::StartWriteBack || op == Op::Flush;
    };
    Walk(std::string("assembly, ") + param.name, setup, run, check,
         param.large ? std::function<bool(Op)>(dataCalls) : std::function<bool(Op)>());
}

// An output with permission bits of its own, which its successor keeps.
void ExistingOutput(TempDir& dir) {
    dir.Write("out/result", Pattern(300, 9));
#ifndef _WIN32
    chmod((dir / "out/result").c_str(), 0640);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, AssembleWalk,
    ::testing::Values(AssembleSetup{"ToANewFile", "out/result", [](TempDir&) {}},
                      AssembleSetup{"ToANewFileLongEnoughForWriteBehind", "out/result", [](TempDir&) {}, true},
                      AssembleSetup{"OverAnExistingFile", "out/result", ExistingOutput}),
    [](const auto& info) { return std::string(info.param.name); });

// wine makes no symbolic links.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Links, AssembleWalk,
    ::testing::Values(AssembleSetup{"ThroughASymbolicLink", "out/result",
                                    [](TempDir& dir) {
                                        dir.MakeFolder("target");
                                        dir.Write("target/result", Pattern(300, 9));
                                        if (symlink("../target/result", (dir / "out/result").c_str()) != 0)
                                            throw std::runtime_error("symlink failed");
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
