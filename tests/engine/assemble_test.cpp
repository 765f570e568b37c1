// The assembly: which pieces it reads, what it writes, and that a failure
// never touches the output.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <splitmerge/engine.h>
#ifndef _WIN32
#include "system/posix/calls.h"
#endif
#include "temp_dir.h"

using namespace testing_support;
using engine::FilePiece;
using engine::SplitTemplate;

namespace {

// A folder with a source split into pieces, and verbs to tamper with them.
class Assembly : public ::testing::Test {
protected:
    void SplitSource(std::size_t length, std::int32_t unit) {
        source = Pattern(length);
        dir.Write("src", source);
        std::string error;
        ASSERT_TRUE(engine::SplitFile(dir / "src", error, unit)) << error;
    }

    void WriteTemplate(const std::string& name, const SplitTemplate& tpl) {
        std::string error;
        ASSERT_TRUE(engine::WriteTemplateFile(dir / name, tpl, error)) << error;
    }

    void WritePiece(const std::string& name, const Bytes& data, std::int32_t lSize) {
        std::string error;
        ASSERT_TRUE(engine::WritePieceFile(dir / name, FilePiece{data, lSize}, error)) << error;
    }

    bool Assemble(const std::string& out, const std::string& tpl = "src.tpl") {
        return engine::AssembleFile(dir / tpl, dir / out);
    }

    TempDir dir;
    Bytes source;
};

TEST_F(Assembly, RebuildsTheSourceByteForByte) {
    SplitSource(700, 300);
    ASSERT_TRUE(Assemble("out"));
    EXPECT_EQ(dir.Read("out"), source);
}

TEST_F(Assembly, ReadsPiecesFromTheFirstIndexOn) {
    const std::pair<std::int32_t, std::vector<const char*>> cases[] = {
        {5, {"p.005", "p.006", "p.007"}},
        {-2, {"p.-002", "p.-001", "p.000"}},
        {998, {"p.998", "p.999", "p.1000"}},
    };
    for (const auto& [first, names] : cases) {
        Bytes expected;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Bytes data = Pattern(i < 2 ? 12 : 10, static_cast<std::uint32_t>(first + 100));
            WritePiece(names[i], data, 0);
            expected.insert(expected.end(), data.begin(), data.end());
        }
        WriteTemplate("p.tpl", SplitTemplate{34, dir / "p", 3, first});
        ASSERT_TRUE(Assemble("out", "p.tpl")) << first;
        EXPECT_EQ(dir.Read("out"), expected) << first;
    }
}

TEST_F(Assembly, TakesOnlyTheElementCountFromEachPiece) {
    SplitSource(25, 10);
    // Trailing bytes and a wrong size field change nothing.
    Bytes padded = dir.Read("src.000");
    padded.insert(padded.end(), {1, 2, 3, 4, 5, 6, 7});
    dir.Write("src.000", padded);
    WritePiece("src.001", Bytes(source.begin() + 10, source.begin() + 20), 12345);
    ASSERT_TRUE(Assemble("out"));
    EXPECT_EQ(dir.Read("out"), source);
}

// Pieces of one size but the last, which has no more, adding up to the
// template's length: anything else is not the set the template describes.
TEST_F(Assembly, ASetThatIsNotWhatItsTemplateSaysFailsBeforeTheOutputIsTouched) {
    struct Mismatch {
        const char* what;
        std::function<void()> apply;
        bool copied = false;  // assembled from a copy of the template made before
    };
    const Mismatch mismatches[] = {
        {"template longer", [&] { WriteTemplate("src.tpl", SplitTemplate{46, dir / "src", 5, 0}); }},
        {"template shorter", [&] { WriteTemplate("src.tpl", SplitTemplate{44, dir / "src", 5, 0}); }},
        {"negative length", [&] { WriteTemplate("src.tpl", SplitTemplate{-1, dir / "src", 5, 0}); }},
        // The record still fits its file: the byte behind the data is ignored.
        {"a piece's count made smaller",
         [&] {
             Bytes piece = dir.Read("src.001");
             piece[2] = 9;
             dir.Write("src.001", piece);
         }},
        {"a middle piece short, the sum kept",
         [&] {
             WritePiece("src.001", Bytes(source.begin() + 10, source.begin() + 15), 5);
             WritePiece("src.004", Bytes(source.begin() + 35, source.end()), 10);
         }},
        // Split again into fewer pieces: the older last piece is still there.
        {"re-split shorter",
         [&] {
             dir.Write("src", Pattern(35, 7));
             std::string error;
             ASSERT_TRUE(engine::SplitFile(dir / "src", error, 10)) << error;
         },
         true},
    };
    TempDir elsewhere;
    for (const Mismatch& m : mismatches) {
        SplitSource(45, 10);
        // A copy of the template elsewhere still names the pieces here.
        elsewhere.Write("src.tpl", dir.Read("src.tpl"));
        dir.Write("out", std::string("precious"));
        m.apply();
        const std::string tpl = m.copied ? elsewhere / "src.tpl" : dir / "src.tpl";
        const std::vector<std::string> before = dir.List();
        engine::Status why;
        EXPECT_FALSE(engine::AssembleFile(tpl, dir / "out", why)) << m.what;
        EXPECT_EQ(why.Describe(), engine::Describe(engine::Fault::SetMismatch, tpl)) << m.what;
        EXPECT_EQ(dir.Read("out"), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'})) << m.what;
        EXPECT_EQ(dir.List(), before) << m.what;
    }
}

TEST_F(Assembly, AMovedTemplateStillFindsThePieces) {
    SplitSource(50, 20);
    TempDir elsewhere;
    elsewhere.Write("moved.tpl", dir.Read("src.tpl"));
    ASSERT_TRUE(engine::AssembleFile(elsewhere / "moved.tpl", elsewhere / "out"));
    EXPECT_EQ(elsewhere.Read("out"), source);

    for (const char* piece : {"src.000", "src.001", "src.002"}) elsewhere.Write(piece, dir.Read(piece));
    for (const char* piece : {"src.000", "src.001", "src.002"}) dir.Remove(piece);
    EXPECT_FALSE(engine::AssembleFile(elsewhere / "moved.tpl", elsewhere / "out2"));
    EXPECT_FALSE(elsewhere.Exists("out2"));
}

TEST_F(Assembly, AFailureLeavesAnExistingOutputUntouchedAndCreatesNone) {
    SplitSource(70, 30);
    const Bytes piece002 = dir.Read("src.002");
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"missing last piece", [&] { dir.Remove("src.002"); }},
        {"truncated last piece", [&] { dir.Write("src.002", Bytes(piece002.begin(), piece002.end() - 1)); }},
        {"last piece a folder", [&] { dir.Remove("src.002"), dir.MakeFolder("src.002"); }},
        {"no pieces", [&] { WriteTemplate("src.tpl", SplitTemplate{70, dir / "src", 0, 0}); }},
        {"negative count", [&] { WriteTemplate("src.tpl", SplitTemplate{70, dir / "src", -3, 0}); }},
        {"suffix beyond 32 bits", [&] { WriteTemplate("src.tpl", SplitTemplate{70, dir / "src", 2, 2147483647}); }},
        {"truncated template", [&] { dir.Write("src.tpl", Bytes{1, 0, 0}); }},
        {"missing template", [&] { dir.Remove("src.tpl"); }},
    };
    const Bytes tpl = dir.Read("src.tpl");
    for (const Damage& d : damages) {
        dir.Write("out", std::string("precious"));
        d.apply();
        const std::vector<std::string> before = dir.List();
        EXPECT_FALSE(Assemble("out")) << d.what;
        EXPECT_FALSE(Assemble("absent")) << d.what;
        EXPECT_EQ(dir.Read("out"), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'})) << d.what;
        EXPECT_EQ(dir.List(), before) << d.what;  // no "absent", no temporary file
        if (dir.Exists("src.002")) dir.Remove("src.002");
        dir.Write("src.002", piece002);
        dir.Write("src.tpl", tpl);
    }
}

// Written over, the template or piece would leave the set unable to assemble again.
TEST_F(Assembly, RefusesAnOutputThatIsItsTemplateOrOneOfItsPiecesAlsoThroughALink) {
    SplitSource(70, 30);
    std::vector<const char*> outs = {"src.tpl", "src.002"};
#ifndef _WIN32
    ASSERT_EQ(symlink("src.tpl", (dir / "to-template").c_str()), 0);
    ASSERT_EQ(symlink("src.001", (dir / "to-piece").c_str()), 0);
    outs.insert(outs.end(), {"to-template", "to-piece"});
#endif
    const std::vector<std::string> names = {"src.tpl", "src.000", "src.001", "src.002"};
    std::vector<Bytes> before;
    for (const std::string& name : names) before.push_back(dir.Read(name));
    for (const char* out : outs) {
        engine::Status why;
        EXPECT_FALSE(engine::AssembleFile(dir / "src.tpl", dir / out, why)) << out;
        EXPECT_EQ(why.fault(), engine::Fault::OutputIsInput) << out << ": " << why.Describe();
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(dir.Read(names[i]), before[i]) << out;
    }
    ASSERT_TRUE(Assemble("out"));
    EXPECT_EQ(dir.Read("out"), source);
}

#ifndef _WIN32
// Windows' counterparts are its attributes and access lists (tests/win32).
TEST_F(Assembly, ReplacesALongerFileAndKeepsItsPermissionBits) {
    SplitSource(40, 15);
    dir.Write("out", Pattern(10000, 5));
    ASSERT_EQ(chmod((dir / "out").c_str(), 0640), 0);
    ASSERT_TRUE(Assemble("out"));
    EXPECT_EQ(dir.Read("out"), source);
    struct stat st {};
    ASSERT_EQ(stat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t mask = umask(027);
    const bool ok = Assemble("fresh");
    umask(mask);
    ASSERT_TRUE(ok);
    ASSERT_EQ(stat((dir / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less the umask
}

TEST_F(Assembly, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    SplitSource(40, 15);
    mkdir((dir / "real").c_str(), 0755);
    dir.Write("real/target", std::string("old"));
    ASSERT_EQ(symlink("real/target", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("real/new", (dir / "dangling").c_str()), 0);
    ASSERT_TRUE(Assemble("link"));
    ASSERT_TRUE(Assemble("dangling"));
    struct stat st {};
    ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Read("real/target"), source);
    EXPECT_EQ(dir.Read("real/new"), source);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"dangling", "link", "real", "src", "src.000", "src.001",
                                                    "src.002", "src.tpl"}));
}

#endif

TEST_F(Assembly, OtherHardLinksKeepTheOldContent) {
    SplitSource(40, 15);
    dir.Write("out", std::string("old"));
    dir.HardLink("out", "other");
    ASSERT_TRUE(Assemble("out"));
    EXPECT_EQ(dir.Read("out"), source);
    EXPECT_EQ(dir.Read("other"), Bytes({'o', 'l', 'd'}));
}

TEST_F(Assembly, AnOutputThatCannotBeCreatedFails) {
    SplitSource(40, 15);
    dir.MakeFolder("folder");
    EXPECT_FALSE(Assemble("folder"));
    EXPECT_FALSE(Assemble("no/such/out"));
    EXPECT_FALSE(engine::AssembleFile(dir / "src.tpl", ""));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder", "src", "src.000", "src.001", "src.002", "src.tpl"}));
    EXPECT_TRUE(dir.List("folder").empty());
}

#ifndef _WIN32

TEST_F(Assembly, WritesIntoADeviceInsteadOfReplacingIt) {
    // A null device of the test's own: a regression that renames over it
    // replaces this node, never the system's /dev/null.
    if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root (" << std::strerror(errno) << ")";
    const int probe = open((dir / "null").c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) GTEST_SKIP() << "the temporary folder's file system opens no devices (" << std::strerror(errno) << ")";
    close(probe);
    struct stat before {};
    ASSERT_EQ(lstat((dir / "null").c_str(), &before), 0);
    SplitSource(40, 15);
    ASSERT_TRUE(Assemble("null"));
    struct stat after {};
    ASSERT_EQ(lstat((dir / "null").c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"null", "src", "src.000", "src.001", "src.002", "src.tpl"}));
}

#endif

TEST(RoundTrip, EverySizeAroundThePieceBoundariesComesBack) {
    TempDir dir;
    // Units around the MiB of the engine's buffers, below and above it, read
    // ahead with leftovers or copied, come few to a file.
    constexpr std::int32_t kMiB = 1 << 20;
    for (const std::int32_t unit : {1, 2, 3, 7, 64, 4096, 70000, kMiB - 3, kMiB, kMiB + 1}) {
        for (const std::size_t extra : {2u, 3u, 5u}) {
            for (const std::size_t pieces : {1u, 2u, 3u, 10u}) {
                if (unit >= kMiB - 3 && pieces == 10u) continue;
                const std::size_t length = static_cast<std::size_t>(unit) * pieces + extra - 1;
                if (length > 32767u * static_cast<std::size_t>(unit) || length < static_cast<std::size_t>(unit) + 2)
                    continue;
                const Bytes data = Pattern(length, static_cast<std::uint32_t>(length));
                dir.Write("f", data);
                std::string error;
                ASSERT_TRUE(engine::SplitFile(dir / "f", error, unit)) << length << "/" << unit << ": " << error;
                ASSERT_TRUE(engine::AssembleFile(dir / "f.tpl", dir / "g")) << length << "/" << unit;
                ASSERT_EQ(dir.Read("g"), data) << length << "/" << unit;
            }
        }
    }
}

TEST(RoundTrip, PiecesLargerThanOneWriteComeBack) {
    TempDir dir;
    const Bytes data = Pattern((std::size_t{5} << 20) + 123, 11);
    dir.Write("f", data);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "f", error, (1 << 21) + 7)) << error;
    ASSERT_TRUE(engine::AssembleFile(dir / "f.tpl", dir / "g"));
    EXPECT_EQ(dir.Read("g"), data);
}

#ifndef _WIN32
// Writes at most a few bytes a call, the way a slow pipe or a signal can.
class ShortWrites : public engine::posix::Calls {
public:
    ssize_t Writev(int fd, const iovec* iov, int count, off_t at) override {
        ++calls;
        iovec first = iov[0];
        first.iov_len = std::min<std::size_t>(first.iov_len, 1 + calls % 7919);
        return Calls::Writev(fd, &first, count > 0 ? 1 : 0, at);
    }
    long calls = 0;
};

TEST(RoundTrip, ShortWritesComeBack) {
    TempDir dir;
    std::string error;
    const Bytes small = Pattern(40000, 12);
    dir.Write("s", small);
    ShortWrites access;
    engine::posix::SetCalls(&access);
    const bool split = engine::SplitFile(dir / "s", error, 9000);
    const bool assembled = engine::AssembleFile(dir / "s.tpl", dir / "t");
    engine::posix::SetCalls(nullptr);
    ASSERT_TRUE(split && assembled) << error;
    EXPECT_GT(access.calls, 10);
    EXPECT_EQ(dir.Read("t"), small);
}
#endif

TEST(RoundTrip, ChineseAndOddNamesComeBack) {
    TempDir dir;
    // "𠀀" is not in Windows' Chinese code page: refused there (tests/win32).
#ifdef _WIN32
    for (const std::string name : {"数据.bin", "with space", "a.b.c", "-dash", "ends."}) {
#else
    for (const std::string name : {"数据.bin", "with space", "a.b.c", "-dash", "ends.", "𠀀"}) {
#endif
        const Bytes data = Pattern(1000, static_cast<std::uint32_t>(name.size()));
        dir.Write(name, data);
        std::string error;
        ASSERT_TRUE(engine::SplitFile(dir / name, error, 300)) << name << ": " << error;
        ASSERT_TRUE(engine::AssembleFile(dir / (name + ".tpl"), dir / (name + ".out"))) << name;
        EXPECT_EQ(dir.Read(name + ".out"), data) << name;
    }
}

}  // namespace
