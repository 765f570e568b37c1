// A folder anyone may add to, where only owners remove (/tmp and the like):
// another user may leave links and empty files there at the names a split or
// an assembly will write. The engine follows its own links and so must keep
// the kernel's rule itself, whatever the machine's fs.protected_* settings:
// another user's link there is not followed, and another user's file there
// is not written into, unless that user owns the folder. As root, the
// victim runs as user 65534 and the other user's names belong to uid 4343.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <splitmerge/engine.h>

#include "as_user.h"
#include "probe.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using reliability::Differences;
using reliability::Take;
using testing_support::Outcome;
using testing_support::Pattern;
using testing_support::RunAsOrdinaryUser;
using testing_support::TempDir;

constexpr uid_t kVictim = 65534;
constexpr uid_t kOther = 4343;

void Own(const std::string& path, uid_t user) {
    if (lchown(path.c_str(), user, user) != 0) throw std::runtime_error("lchown failed: " + path);
}

// shared/ is sticky and writable by all, owned by root; mine/ is the
// victim's own folder with a file the victim may write.
void Prepare(TempDir& dir) {
    mkdir((dir / "shared").c_str(), 0755);
    chmod((dir / "shared").c_str(), 01777);
    mkdir((dir / "mine").c_str(), 0755);
    dir.Write("mine/precious", Pattern(50, 9));
    Own(dir / "mine", kVictim);
    Own(dir / "mine/precious", kVictim);
    dir.Write("shared/src", Pattern(30, 4));
    Own(dir / "shared/src", kVictim);
}

void OthersLink(TempDir& dir, const std::string& at, const std::string& to = "mine/precious") {
    if (symlink((dir / to).c_str(), (dir / at).c_str()) != 0) throw std::runtime_error("symlink failed");
    Own(dir / at, kOther);
}

// The victim's own set in mine/, which only the victim may read.
void PrivateSet(TempDir& dir) {
    dir.Write("mine/secret", Pattern(30, 6));
    std::string error;
    if (!engine::SplitFile(dir / "mine/secret", error, 10)) throw std::runtime_error(error);
    for (const char* name : {"secret", "secret.000", "secret.001", "secret.002", "secret.tpl"}) {
        Own(dir / ("mine/" + std::string(name)), kVictim);
        chmod((dir / ("mine/" + std::string(name))).c_str(), 0600);
    }
}

// An assembly into shared/out, which the other user may read.
std::function<std::vector<std::string>(TempDir&)> AssembleArgs(const std::string& tpl) {
    return [tpl](TempDir& dir) { return std::vector<std::string>{"assemble", dir / tpl, dir / "shared/out"}; };
}

struct SharedCase {
    const char* name;
    std::function<void(TempDir&)> plant;  // the other user's names
    std::function<std::vector<std::string>(TempDir&)> args;
    std::function<std::string(TempDir&)> message;
    std::function<std::string(TempDir&)> changes;  // what may differ afterwards, as Differences prints it
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> SplitArgs(TempDir& dir) { return {"split", dir / "shared/src", "10"}; }

class SharedFolder : public ::testing::TestWithParam<SharedCase> {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "only root can make names of two other users";
        if (const std::string why = testing_support::WhyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
        probe_ = reliability::ProbeIn(bin_);
    }
    TempDir bin_;
    std::string probe_;
};

TEST_P(SharedFolder, AnotherUsersNameIsNeitherFollowedNorWrittenInto) {
    const SharedCase& c = GetParam();
    TempDir dir;
    Prepare(dir);
    c.plant(dir);
    const auto before = Take(dir.path());
    std::vector<std::string> argv = c.args(dir);
    argv.insert(argv.begin(), probe_);
    const Outcome out = RunAsOrdinaryUser(argv);
    EXPECT_EQ(out.status, 1) << "the operation did not fail: " << out.output;
    EXPECT_EQ(out.output, c.message(dir));
    EXPECT_EQ(dir.Read("mine/precious"), Pattern(50, 9)) << "the victim's own file was written through the link";
    EXPECT_EQ(Differences(before, Take(dir.path())), c.changes(dir));
}

INSTANTIATE_TEST_SUITE_P(
    TwoUsers, SharedFolder,
    ::testing::Values(
        SharedCase{"LinkAtAPiece", [](TempDir& dir) { OthersLink(dir, "shared/src.001"); }, SplitArgs,
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/src.001"); },
                   [](TempDir&) { return std::string(); }},
        // Its pieces would hand the victim's own file to the other user.
        SharedCase{"LinkAtTheSource",
                   [](TempDir& dir) {
                       std::filesystem::remove(dir / "shared/src");
                       OthersLink(dir, "shared/src");
                   },
                   SplitArgs, [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/src"); },
                   [](TempDir&) { return std::string(); }},
        SharedCase{"LinkAtTheTemplate", [](TempDir& dir) { OthersLink(dir, "shared/src.tpl"); }, SplitArgs,
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/src.tpl"); },
                   [](TempDir&) { return std::string(); }},
        // An empty file anyone may write, waiting for the victim's data.
        SharedCase{"EmptyFileAtAPiece",
                   [](TempDir& dir) {
                       dir.Write("shared/src.000", std::string());
                       chmod((dir / "shared/src.000").c_str(), 0666);
                       Own(dir / "shared/src.000", kOther);
                   },
                   SplitArgs, [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/src.000"); },
                   [](TempDir&) { return std::string(); }},
        // Found before the pieces ahead of it are written.
        SharedCase{"EmptyFileAtALaterPiece",
                   [](TempDir& dir) {
                       dir.Write("shared/src.002", std::string());
                       chmod((dir / "shared/src.002").c_str(), 0666);
                       Own(dir / "shared/src.002", kOther);
                   },
                   SplitArgs, [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/src.002"); },
                   [](TempDir&) { return std::string(); }},
        // The link stands for a folder on the way to the output.
        SharedCase{"LinkOnTheWayToTheOutput",
                   [](TempDir& dir) {
                       std::string error;
                       if (!engine::SplitFile(dir / "shared/src", error, 10)) throw std::runtime_error(error);
                       if (symlink((dir / "mine").c_str(), (dir / "shared/box").c_str()) != 0)
                           throw std::runtime_error("symlink failed");
                       Own(dir / "shared/box", kOther);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "shared/src.tpl", dir / "shared/box/out"};
                   },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/box/out"); },
                   [](TempDir&) { return std::string(); }},
        // The reads: each would copy the victim's own set into shared/out.
        SharedCase{"LinkAtTheTemplateRead",
                   [](TempDir& dir) {
                       PrivateSet(dir);
                       OthersLink(dir, "shared/x.tpl", "mine/secret.tpl");
                   },
                   AssembleArgs("shared/x.tpl"),
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/x.tpl"); },
                   [](TempDir&) { return std::string(); }},
        // The other user's own template names a piece that is their link.
        SharedCase{"LinkAtAPieceRead",
                   [](TempDir& dir) {
                       PrivateSet(dir);
                       std::string error;
                       if (!engine::WriteTemplateFile(dir / "shared/y.tpl", {10, dir / "shared/y", 1, 0}, error))
                           throw std::runtime_error(error);
                       Own(dir / "shared/y.tpl", kOther);
                       OthersLink(dir, "shared/y.000", "mine/secret.000");
                   },
                   AssembleArgs("shared/y.tpl"),
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/y.000"); },
                   [](TempDir&) { return std::string(); }},
        SharedCase{"LinkOnTheWayToTheTemplateRead",
                   [](TempDir& dir) {
                       PrivateSet(dir);
                       OthersLink(dir, "shared/box", "mine");
                   },
                   AssembleArgs("shared/box/secret.tpl"),
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/box/secret.tpl"); },
                   [](TempDir&) { return std::string(); }},
        SharedCase{"LinkAtTheOutput",
                   [](TempDir& dir) {
                       std::string error;
                       if (!engine::SplitFile(dir / "shared/src", error, 10)) throw std::runtime_error(error);
                       OthersLink(dir, "shared/out");
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "shared/src.tpl", dir / "shared/out"};
                   },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "shared/out"); },
                   [](TempDir&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
