// Below the seam: a signal interrupts a call, or another program takes a name
// or swaps a folder between two calls. The seam tries again, and the
// operation succeeds.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "system/posix/calls.h"
#include "temp_dir.h"

namespace {

using engine::posix::Calls;
using testing_support::Pattern;
using testing_support::TempDir;

enum class Call { Openat, Read, Writev, LinkOpenFile };

struct Interruption {
    const char* name;
    Call call;
    int error;
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

// Every other call of the chosen kind fails with the chosen error first.
class Interrupting : public Calls {
public:
    explicit Interrupting(const Interruption& c) : c_(c) {}
    int Openat(int dir, const char* path, int flags, mode_t mode) override {
        return Refused(Call::Openat) ? -1 : Calls::Openat(dir, path, flags, mode);
    }
    ssize_t Read(int fd, void* buf, size_t count) override {
        return Refused(Call::Read) ? -1 : Calls::Read(fd, buf, count);
    }
    ssize_t Writev(int fd, const iovec* iov, int count, off_t at) override {
        return Refused(Call::Writev) ? -1 : Calls::Writev(fd, iov, count, at);
    }
    int LinkOpenFile(int fd, int dir, const char* to) override {
        return Refused(Call::LinkOpenFile) ? -1 : Calls::LinkOpenFile(fd, dir, to);
    }
    int refused = 0;

private:
    bool Refused(Call call) {
        if (call != c_.call || (turn_++ % 2) != 0) return false;
        ++refused;
        errno = c_.error;
        return true;
    }
    const Interruption& c_;
    int turn_ = 0;
};

class Interrupted : public ::testing::TestWithParam<Interruption> {};

TEST_P(Interrupted, SplitAssembleAndResplitOverAnOutputStillWork) {
    TempDir dir;
    const auto old = Pattern(300000, 1), now = Pattern(300000, 2);
    dir.Write("src", old);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 100000)) << error;
    dir.Write("out", Pattern(10, 9));
    dir.Write("src", now);
    Interrupting calls(GetParam());
    engine::posix::SetCalls(&calls);
    const bool split = engine::SplitFile(dir / "src", error, 70000);
    const bool assembled = engine::AssembleFile(dir / "src.tpl", dir / "out");
    engine::posix::SetCalls(nullptr);
    EXPECT_TRUE(split) << error;
    EXPECT_TRUE(assembled);
    EXPECT_GT(calls.refused, 0);
    EXPECT_EQ(dir.Read("out"), now);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"out", "src", "src.000", "src.001", "src.002", "src.003",
                                                    "src.004", "src.tpl"}));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Interrupted,
    ::testing::Values(Interruption{"Open", Call::Openat, EINTR}, Interruption{"Read", Call::Read, EINTR},
                      Interruption{"Write", Call::Writev, EINTR},
                      // The name was taken meanwhile: another one.
                      Interruption{"NameTaken", Call::LinkOpenFile, EEXIST}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Another folder renamed over the one on the way between the look at its name
// and its opening: the folder opened is looked at again, and the whole
// output lands in the one folder that stands there then.
class SwappingFolder : public Calls {
public:
    explicit SwappingFolder(const TempDir& dir) : dir_(dir) {}
    int Openat(int dir, const char* path, int flags, mode_t mode) override {
        if (!swapped_ && (flags & O_DIRECTORY) && (flags & O_NOFOLLOW) && std::string(path) == "work") {
            swapped_ = true;
            if (rename((dir_ / "work").c_str(), (dir_ / "old").c_str()) != 0 ||
                mkdir((dir_ / "work").c_str(), 0755) != 0)
                ADD_FAILURE() << "cannot swap the folder";
        }
        return Calls::Openat(dir, path, flags, mode);
    }
    bool swapped_ = false;

private:
    const TempDir& dir_;
};

TEST(FolderOnTheWay, SwappedBetweenItsLookAndItsOpeningIsLookedAtAgain) {
    TempDir dir;
    dir.Write("src", Pattern(3000, 3));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1000)) << error;
    mkdir((dir / "work").c_str(), 0755);
    SwappingFolder calls(dir);
    engine::posix::SetCalls(&calls);
    const bool assembled = engine::AssembleFile(dir / "src.tpl", dir / "work/out");
    engine::posix::SetCalls(nullptr);
    EXPECT_TRUE(calls.swapped_);
    EXPECT_TRUE(assembled);
    EXPECT_EQ(dir.List("work"), std::vector<std::string>{"out"});
    EXPECT_EQ(dir.List("old"), std::vector<std::string>{});
    EXPECT_EQ(dir.Read("work/out"), Pattern(3000, 3));
}

}  // namespace
