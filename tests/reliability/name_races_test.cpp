// Another program puts a name where a piece is about to be opened: a hard
// link to one of the user's files where a new piece is made, a symbolic link
// to one where an old piece is rewritten in place. That file is neither
// written nor even opened.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "temp_dir.h"

namespace {

using engine::Access;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Pattern;
using testing_support::PieceRecord;
using testing_support::Slice;
using testing_support::TempDir;

// Runs action just before the first opening of name as access.
class RaceAtOpen : public FaultyAccess {
public:
    RaceAtOpen(std::string name, Access access, std::function<void()> action)
        : FaultyAccess(Op::Count, 0, engine::Fault::None), name_(std::move(name)), access_(access),
          action_(std::move(action)) {}
    engine::Status Open(engine::Handle folder, const std::string& name, Access access, engine::Handle& file) override {
        if (action_ && name == name_ && access == access_) std::exchange(action_, nullptr)();
        return FaultyAccess::Open(folder, name, access, file);
    }
    bool raced() const { return !action_; }

private:
    std::string name_;
    Access access_;
    std::function<void()> action_;
};

struct Race {
    const char* name;
    bool olderSet;  // a set of one-name pieces, rewritten in place
    Access access;
    void (*plant)(const TempDir& dir, const std::string& piece);
};

void PrintTo(const Race& c, std::ostream* os) { *os << c.name; }

class NameRace : public ::testing::TestWithParam<Race> {};

TEST_P(NameRace, TheFileItLeadsToIsNeitherWrittenNorOpened) {
    const Race& c = GetParam();
    TempDir dir;
    const auto mine = Pattern(5000, 9);
    dir.Write("mine", mine);
    dir.Write("src", Pattern(3000, 1));
    std::string error;
    if (c.olderSet) {
        ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1000)) << error;
    }
    dir.Write("src", Pattern(3000, 2));

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir / "mine").c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE), 0);
    RaceAtOpen race("src.001", c.access, [&] { c.plant(dir, dir / "src.001"); });
    {
        Installed installed(race);
        (void)engine::SplitFile(dir / "src", error, 1000);
    }
    char events[4096];
    const ssize_t seen = read(watch, events, sizeof events);
    close(watch);
    EXPECT_TRUE(race.raced()) << "the piece was never opened that way";
    EXPECT_LE(seen, 0) << "the file the name led to was opened";
    EXPECT_EQ(dir.Read("mine"), mine) << "the file the name led to was written";
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameRace,
    ::testing::Values(Race{"HardLinkAtANewPiece", false, Access::CreateNew,
                           [](const TempDir& dir, const std::string& piece) {
                               ASSERT_EQ(link((dir / "mine").c_str(), piece.c_str()), 0);
                           }},
                      Race{"SymbolicLinkAtAPieceRewrittenInPlace", true, Access::Write,
                           [](const TempDir& dir, const std::string& piece) {
                               ASSERT_EQ(unlink(piece.c_str()), 0);
                               ASSERT_EQ(symlink((dir / "mine").c_str(), piece.c_str()), 0);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// A link put at the template's name once it was checked, leading to a piece
// just written: the template is not named there.
TEST(TemplateRace, ALinkToAPieceMadeAtTheTemplatesNameMeanwhileIsRefused) {
    TempDir dir;
    const auto source = Pattern(3000, 5);
    dir.Write("src", source);
    FaultyAccess race(Op::Count, 0, engine::Fault::None);
    // The template's hidden file is the split's only one.
    race.Before(Op::CreateTemporary, 1,
                [&] { ASSERT_EQ(symlink("src.001", (dir / "src.tpl").c_str()), 0); });
    std::string error;
    {
        Installed installed(race);
        EXPECT_FALSE(engine::SplitFile(dir / "src", error, 1000));
    }
    EXPECT_EQ(error, engine::Describe(engine::Fault::NamesShareAFile, dir / "src.tpl"));
    EXPECT_EQ(dir.Read("src.001"), PieceRecord(Slice(source, 1000, 2000)));
    struct stat st {};
    ASSERT_EQ(lstat((dir / "src.tpl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the template took the name";
}

// A piece name that is a relative link into a subfolder is followed from
// the folder the split opened, not from that folder's path: another folder
// put at the path meanwhile receives nothing.
TEST(FolderRace, ALinkIntoASubfolderLeadsFromTheFolderOpenedNotFromItsPath) {
    TempDir dir;
    dir.MakeFolder("work");
    dir.MakeFolder("work/sub");
    const auto source = Pattern(3000, 4);
    dir.Write("work/src", source);
    ASSERT_EQ(symlink("sub/one", (dir / "work/src.001").c_str()), 0);
    RaceAtOpen race("src.000", Access::CreateNew, [&] {
        dir.Rename("work", "moved");
        dir.MakeFolder("work");
        dir.MakeFolder("work/sub");
    });
    std::string error;
    {
        Installed installed(race);
        EXPECT_TRUE(engine::SplitFile(dir / "work/src", error, 1000)) << error;
    }
    ASSERT_TRUE(race.raced());
    EXPECT_TRUE(dir.List("work/sub").empty()) << "the folder put at the path received a piece";
    ASSERT_TRUE(dir.Exists("moved/sub/one"));
    EXPECT_EQ(dir.Read("moved/sub/one"), PieceRecord(Slice(source, 1000, 2000)));
}

}  // namespace
