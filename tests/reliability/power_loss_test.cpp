// The power cut at every call of a split and of an assembly, with the disk
// modelled as a FUSE file system and as any other: whatever part of the
// unflushed writes the disk kept, what it holds then assembles to the old
// file, to the new one, or not at all, never to a mixture; and once the call
// returned true, to the new one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "power_loss.h"
#include "temp_dir.h"

namespace {

using reliability::Installed;
using reliability::PowerLoss;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

// The source of 3 * 102400 + 500 = 307700 bytes splits into three full pieces and one of 500.
constexpr std::int32_t kUnit = 100 << 10;  // pieces opened again for the copy
// Old and new content have the same length and differ only in the pattern, so a mixture of their
// pieces would have the right size and only comparing the bytes reveals it.
const Bytes kOld = Pattern(3 * kUnit + 500, 1);
const Bytes kNew = Pattern(3 * kUnit + 500, 2);
const Bytes kOldOutput = Pattern(5000, 3);

// Assembles into a folder of its own, so that judging one disk state adds nothing to the folder
// under test. An assembly that fails gives nullopt, which the judges tell apart from wrong
// content.
std::optional<Bytes> Assembled(const TempDir& dir) {
    TempDir probe;
    if (!engine::AssembleFile(dir / "src.tpl", probe / "out")) return std::nullopt;
    return probe.Read("out");
}

// For setup only: a failure throws, so that a case never runs on a half-made set. SplitAgain is
// the operation under test and returns its failure instead, since a cut may well cause one.
void Split(const TempDir& dir, const Bytes& content) {
    dir.Write("src", content);
    std::string error;
    if (!engine::SplitFile(dir / "src", error, kUnit)) throw std::runtime_error(error);
}

bool SplitAgain(const TempDir& dir) {
    std::string error;
    return engine::SplitFile(dir / "src", error, kUnit);
}

struct CutCase {
    const char* name;
    bool fuse;
    std::function<void(TempDir&)> setup;
    std::function<bool(TempDir&)> op;
    // What the disk holds is acceptable; finished: the call returned true before the cut.
    std::function<void(TempDir&, bool finished)> judge;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PowerCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PowerCut, LeavesTheOldFileTheNewOneOrNothingThatAssembles) {
    const CutCase& c = GetParam();
    int points = 0;
    // Each round starts from a fresh folder and cuts one call later, until the operation runs to
    // its end uncut. With 40 calls, rounds 1 to 40 are cut and round 41 finishes, leaving points
    // at 40.
    for (int n = 1; n < 10000; ++n) {
        TempDir dir;
        c.setup(dir);
        PowerLoss disk(dir.path(), n, c.fuse);
        bool ok = false;
        {
            // Installed only around the operation: setup has run before it, and Restore and the
            // judge's own assembly come after its scope ends.
            Installed installed(disk);
            ok = c.op(dir);
        }
        const bool finished = !disk.cut();
        // After a cut either result is accepted; only an uncut call has to return true.
        EXPECT_TRUE(!finished || ok) << "the call failed without a cut";
        for (int state = 0; state < PowerLoss::kStates; ++state) {
            disk.Restore(state);
            SCOPED_TRACE(std::string(c.name) +
                         (finished ? ": power cut after the call returned" : ": power cut at call " + std::to_string(n)) +
                         ", disk state " + std::to_string(state));
            c.judge(dir, finished);
            // An ASSERT in a judge leaves only the judge, so the failure is looked up here to stop
            // at the first bad state.
            if (::testing::Test::HasFailure()) break;
        }
        if (::testing::Test::HasFailure() || finished) break;
        ++points;
    }
    std::printf("[ power    ] %s: cut at %d points, %d states of the disk at each\n", c.name, points,
                PowerLoss::kStates);
    // Guards against an empty pass: if the operation's calls did not reach the disk model, the
    // first round would finish with no points.
    EXPECT_GT(points, 10);
}

// For a split with no older set: before the call returns, a set that does not assemble is fine,
// but one that does must give the new content.
void NewOrNothing(TempDir& dir, bool finished) {
    const auto out = Assembled(dir);
    if (finished) {
        ASSERT_TRUE(out.has_value()) << "done, yet the disk's set does not assemble";
        EXPECT_EQ(*out, kNew);
    } else if (out) {
        EXPECT_EQ(*out, kNew) << "the disk's set assembles to a mixture";
    }
}

void OldNewOrNothing(TempDir& dir, bool finished) {
    const auto out = Assembled(dir);
    if (finished) {
        ASSERT_TRUE(out.has_value()) << "done, yet the disk's set does not assemble";
        EXPECT_EQ(*out, kNew) << (*out == kOld ? "the old file" : "a mixture");
    } else if (out) {
        EXPECT_TRUE(*out == kOld || *out == kNew) << "the disk's set assembles to a mixture";
    }
}

// Stricter than the split's judges: the output must be whole, old or new, in every state, and the
// set must still assemble, as an assembly only reads it.
void OldOrNewOutput(TempDir& dir, bool finished) {
    const Bytes out = dir.Read("out");
    if (finished) EXPECT_EQ(out, kNew) << "done, yet the disk holds another output";
    else EXPECT_TRUE(out == kOldOutput || out == kNew) << "a mixed output of " << out.size() << " bytes";
    const auto set = Assembled(dir);
    EXPECT_TRUE(set && *set == kNew) << "the set changed";
}

// Where the file system renames in steps, the output's name may also lead
// nowhere for a moment, with the old output beside it under a hidden name.
bool OldOutputBeside(const TempDir& dir) {
    for (const std::string& name : dir.List())
        if (name.rfind(".splitmerge-", 0) == 0 && dir.Read(name) == kOldOutput) return true;
    return false;
}

bool HiddenLeft(const TempDir& dir) {
    for (const std::string& name : dir.List())
        if (name.rfind(".splitmerge-", 0) == 0) return true;
    return false;
}

void OldOrNewOutputOrOldBeside(TempDir& dir, bool finished) {
    if (finished) {
        EXPECT_FALSE(HiddenLeft(dir)) << "done, yet the old output is still beside the new one";
    }
    if (!finished && !dir.Exists("out")) {
        EXPECT_TRUE(OldOutputBeside(dir)) << "no output, and the old one is not beside it";
        const auto set = Assembled(dir);
        EXPECT_TRUE(set && *set == kNew) << "the set changed";
        return;
    }
    OldOrNewOutput(dir, finished);
}

std::vector<CutCase> Cases() {
    std::vector<CutCase> cases;
    for (bool fuse : {false, true}) {
        cases.push_back({fuse ? "FreshSplitOnFuse" : "FreshSplit", fuse,
                         [](TempDir& dir) { dir.Write("src", kNew); }, SplitAgain, NewOrNothing});
        // The template's folder is flushed, but not the one the pieces are in.
        cases.push_back({fuse ? "TemplateInAnotherFolderOnFuse" : "TemplateInAnotherFolder", fuse,
                         [](TempDir& dir) {
                             dir.Write("src", kNew);
                             std::filesystem::create_directory(dir / "elsewhere");
                             std::filesystem::create_symlink("elsewhere/src.tpl", dir / "src.tpl");
                         },
                         SplitAgain, NewOrNothing});
        cases.push_back({fuse ? "SameSizeResplitOnFuse" : "SameSizeResplit", fuse,
                         [](TempDir& dir) {
                             Split(dir, kOld);
                             dir.Write("src", kNew);
                         },
                         SplitAgain, OldNewOrNothing});
        cases.push_back({fuse ? "AssemblyOverAnOutputOnFuse" : "AssemblyOverAnOutput", fuse,
                         [](TempDir& dir) {
                             Split(dir, kNew);
                             dir.Write("out", kOldOutput);
                         },
                         [](TempDir& dir) { return engine::AssembleFile(dir / "src.tpl", dir / "out"); },
                         fuse ? OldOrNewOutputOrOldBeside : OldOrNewOutput});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Disks, PowerCut, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
