// An output replaced by an ordinary user keeps its permission bits, set-id
// bits too, which the kernel clears at that user's first write, and so does
// one written in place; what the old owner or group was granted is not
// handed to whoever owns the new file.
// As root each case runs the assembly as user 65534 (as_user.h); as anyone
// else as that user, and the cases that need another user's file are skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <splitmerge/engine.h>

#include "as_user.h"
#include "probe.h"
#include "temp_dir.h"

namespace {

using testing_support::Outcome;
using testing_support::Pattern;
using testing_support::RunAsOrdinaryUser;
using testing_support::TempDir;

struct ModeCase {
    const char* name;
    mode_t before;
    bool foreignOwner;  // the old output is root's
    bool foreignGroup;  // the old output's group is root's
    mode_t after;
    bool inPlace = false;  // in a folder the user may not write: the output is written into
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class KeptMode : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override {
        const ModeCase& c = GetParam();
        if ((c.foreignOwner || c.foreignGroup) && geteuid() != 0)
            GTEST_SKIP() << "only root can give the output another user's owner or group";
        if (const std::string why = testing_support::WhyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
        probe_ = reliability::ProbeIn(bin_);
    }
    TempDir bin_;
    std::string probe_;
};

TEST_P(KeptMode, TheReplacedOutputKeepsWhatItsOwnerMayKeep) {
    const ModeCase& c = GetParam();
    TempDir dir;
    const auto source = Pattern(30000, 5);
    dir.Write("src", source);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 10000)) << error;
    const std::string out = c.inPlace ? dir / "locked/out" : dir / "out";
    if (c.inPlace) {
        ASSERT_EQ(mkdir((dir / "locked").c_str(), 0755), 0);
    }
    dir.Write(c.inPlace ? "locked/out" : "out", Pattern(100, 6));
    // The user who assembles: 65534 under root, else this one.
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    const gid_t group = geteuid() == 0 ? 65534 : getegid();
    ASSERT_EQ(lchown(out.c_str(), c.foreignOwner ? 0 : user, c.foreignGroup ? 0 : group), 0);
    ASSERT_EQ(chmod(out.c_str(), c.before), 0);
    if (c.inPlace) {
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
    }

    const Outcome run = RunAsOrdinaryUser({probe_, "assemble", dir / "src.tpl", out});
    ASSERT_EQ(run.status, 0) << run.output;
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(dir.Read(c.inPlace ? "locked/out" : "out"), source);
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << "mode 0" << c.before << " became 0" << (st.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, KeptMode,
    ::testing::Values(ModeCase{"SetUserId", 04755, false, false, 04755},
                      ModeCase{"SetGroupId", 02750, false, false, 02750},
                      ModeCase{"Both", 06711, false, false, 06711},
                      ModeCase{"Plain", 0640, false, false, 0640},
                      ModeCase{"SetUserIdWrittenInPlace", 04755, false, false, 04755, true},
                      ModeCase{"SetGroupIdWrittenInPlace", 02750, false, false, 02750, true},
                      // Root's group cannot be kept: its bits and set-group-id go.
                      ModeCase{"AnotherGroup", 02775, false, true, 0705},
                      // Nor root as owner, in a folder the user may write: set-user-id goes.
                      ModeCase{"AnotherOwner", 04777, true, false, 0777},
                      ModeCase{"AnotherOwnerAndGroup", 06777, true, true, 0707}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
