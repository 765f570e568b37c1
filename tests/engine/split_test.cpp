// The split: which pieces it writes, and every way it refuses or fails.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <splitmerge/engine.h>
#include "temp_dir.h"

using namespace testing_support;
using engine::Describe;
using engine::Fault;
using engine::SplitTemplate;

namespace {

constexpr const char* kTooSmall = "文件太小！";

// Strips the 10-byte header and the 4-byte size field, so the file must have at least those 14
// bytes; exactly 14 give empty data.
Bytes PieceData(const Bytes& file) {
    EXPECT_GE(file.size(), 14u);
    return Bytes(file.begin() + 10, file.end() - 4);
}

struct SplitCase {
    const char* name;
    std::size_t length;
    std::int32_t unit;
    std::vector<std::size_t> pieces;  // sizes on success
    std::optional<Fault> fault;       // the description on failure; none means too small
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name << " (" << c.length << " bytes at " << c.unit << ")"; }

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, WritesThePiecesOrNothing) {
    const SplitCase& c = GetParam();
    TempDir dir;
    const Bytes source = Pattern(c.length);
    dir.Write("src", source);
    // A marker, to show that a successful split leaves the caller's text alone.
    std::string error = "untouched";
    const bool ok = engine::SplitFile(dir / "src", error, c.unit);

    if (!c.pieces.empty()) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(error, "untouched");
        std::vector<std::string> expected = {"src"};
        Bytes joined;
        for (std::size_t k = 0; k < c.pieces.size(); ++k) {
            const std::string name = engine::PieceFileName("src", static_cast<std::int32_t>(k));
            expected.push_back(name);
            const Bytes data = PieceData(dir.Read(name));
            EXPECT_EQ(data.size(), c.pieces[k]) << name;
            joined.insert(joined.end(), data.begin(), data.end());
        }
        expected.push_back("src.tpl");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.List(), expected);
        // Sizes alone would not show swapped or repeated bytes; joining the data in index order
        // and comparing it with the source does.
        EXPECT_EQ(joined, source);
        SplitTemplate tpl;
        ASSERT_TRUE(engine::ReadTemplateFile(dir / "src.tpl", tpl, error)) << error;
        EXPECT_EQ(tpl.lFileLength, static_cast<std::int32_t>(c.length));
        EXPECT_EQ(tpl.strFileName, dir / "src");
        EXPECT_EQ(tpl.iPieceCount, static_cast<std::int16_t>(c.pieces.size()));
        EXPECT_EQ(tpl.lFirstIndex, 0);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.fault ? Describe(*c.fault) : kTooSmall);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"src"});
    }
}

using Sizes = std::vector<std::size_t>;

// The results fit one order of checks: a length no greater than unit + 1 is too small, and only
// then is the length divided by the unit. So 514 at 512 gives 512 + 2, and 1 byte at 0 is too
// small while 2 bytes reach the division by zero. 2147483647 + 1 overflows, 2147483646 + 1 does
// not. 40000 / -1 = -40000 lies below a short's -32768, and 32768 pieces are one more than its
// 32767.
INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    ::testing::Values(
        SplitCase{"OneByteOverUnitIsTooSmall", 513, 512, {}, {}},
        SplitCase{"TwoBytesOverUnit", 514, 512, Sizes{512, 2}, {}},
        SplitCase{"TwoFullPieces", 1024, 512, Sizes{512, 512}, {}},
        SplitCase{"OneByteLeftOver", 1025, 512, Sizes{512, 512, 1}, {}},
        SplitCase{"EmptySource", 0, 512, {}, {}},
        SplitCase{"EmptySourceUnitMinusOne", 0, -1, {}, {}},
        SplitCase{"ZeroUnitOneByte", 1, 0, {}, {}},
        SplitCase{"ZeroUnit", 2, 0, {}, Fault::DivisionByZero},
        SplitCase{"NegativeUnit", 100, -5, {}, Fault::OutOfRange},
        SplitCase{"NegativeUnitEmptySource", 0, -5, {}, Fault::OutOfRange},
        SplitCase{"NegativeUnitBelowShortRange", 40000, -1, {}, Fault::NegativeOverflow},
        SplitCase{"LargestUnit", 10, 2147483647, {}, Fault::Overflow},
        SplitCase{"MorePiecesThanShortHolds", 32768, 1, {}, Fault::TooManyPieces},
        SplitCase{"NearlyLargestUnit", 10, 2147483646, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitLimits, MostPiecesAndFourDigitSuffixes) {
    TempDir dir;
    dir.Write("src", Pattern(32767));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1)) << error;
    // 32767 one-byte pieces, plus the source and the template. Indexes start at 0, so the last
    // piece is 32766, with 10 + 1 + 4 = 15 bytes.
    EXPECT_EQ(dir.List().size(), 32767u + 2);
    EXPECT_EQ(dir.Read("src.32766").size(), 15u);
    EXPECT_EQ(PieceData(dir.Read("src.1000")), Bytes{Pattern(32767)[1000]});
}

TEST(SplitLimits, SourceOf2GiBIsRefusedBeforeAnythingIsOpened) {
    TempDir dir;
    dir.Write("src", Bytes{});
    dir.Resize("src", std::uint64_t{1} << 31);  // sparse: takes no disk
    std::string error;
    // 2^31 is one more than the template's signed 32-bit length can hold. At a unit of 2^30 it
    // would make only two pieces, so the refusal cannot come from the piece count.
    EXPECT_FALSE(engine::SplitFile(dir / "src", error, 1 << 30));
    EXPECT_EQ(error, Describe(Fault::FileTooLarge, dir / "src"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"src"});
}

TEST(SplitSource, FailuresNameTheSourceAndCreateNothing) {
    TempDir dir;
    dir.MakeFolder("folder");
#ifdef _WIN32
    // Windows names are UTF-16: no file has a name that is not UTF-8.
    const std::vector<std::string> made = {"folder"};
#else
    dir.Write("bad\xFF", Pattern(100));
    const std::vector<std::string> made = {"bad\xFF", "folder"};
#endif
    const std::pair<std::string, Fault> cases[] = {
        {dir / "missing", Fault::FileNotFound},
        {dir / "no/such", Fault::FolderNotFound},
        {dir / "folder", Fault::IsFolder},
#ifdef _WIN32
        {dir / "bad\xFF", Fault::InvalidName},
#else
        {dir / "bad\xFF", Fault::NotUtf8},
#endif
        {dir / std::string(300, 'x'), Fault::NameTooLong},
        {"", Fault::InvalidName},
    };
    for (const auto& [path, fault] : cases) {
        std::string error;
        EXPECT_FALSE(engine::SplitFile(path, error, 10)) << path;
        // A reason the engine adds stands on a line of its own.
        EXPECT_EQ(error.substr(0, error.find('\n')), Describe(fault, path)) << path;
    }
    EXPECT_EQ(dir.List(), made);
}

TEST(SplitOutput, APieceThatCannotBeWrittenStopsBeforeAnyPiece) {
    TempDir dir;
    dir.Write("src", Pattern(30));
    dir.MakeFolder("src.001");
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "src", error, 10));
    EXPECT_EQ(error, Describe(Fault::IsFolder, dir / "src.001"));
    // Piece 0 has nothing in its way, so its absence from the listing shows that the later names
    // are checked ahead of the first write.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"src", "src.001"}));
}

TEST(SplitOutput, ATemplatePathThatIsAFolderStopsBeforeAnyPiece) {
    TempDir dir;
    dir.Write("src", Pattern(30));
    dir.MakeFolder("src.tpl");
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "src", error, 10));
    EXPECT_EQ(error, Describe(Fault::IsFolder, dir / "src.tpl"));
    // Were the template's name tried only after the pieces, src.000 to src.002 would be listed
    // too.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"src", "src.tpl"}));
}

TEST(SplitOutput, SplittingAgainRewritesFromTheFirstByteAndLeavesHigherPieces) {
    TempDir dir;
    dir.Write("src", Pattern(50));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 10)) << error;
    const Bytes fifth = dir.Read("src.004");
    const Bytes shorter = Pattern(15, 2);
    dir.Write("src", shorter);
    // 15 bytes at 10 make two pieces, so src.000 and src.001 are rewritten while src.002 to
    // src.004 stay from the split of 50 bytes.
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 10)) << error;
    EXPECT_EQ(PieceData(dir.Read("src.000")), Bytes(shorter.begin(), shorter.begin() + 10));
    EXPECT_EQ(dir.Read("src.001").size(), 14u + 5);  // no tail of the older, longer piece
    EXPECT_EQ(dir.Read("src.004"), fifth);
    EXPECT_EQ(dir.Read("src.tpl").size(), 12u + (dir / "src").size());
}

TEST(SplitOutput, RelativePathsNameThePiecesRelativeToTheCurrentFolder) {
    TempDir dir;
    dir.Write("src", Pattern(25));
    std::string error;
    SplitTemplate tpl;
    bool ok = false, read = false;
    {
        // The current folder belongs to the whole process, so the change is kept to this block and
        // the results are carried out to be checked after it.
        InFolder here(dir.path());
        ok = engine::SplitFile("src", error, 10);
        read = engine::ReadTemplateFile("src.tpl", tpl, error);
    }
    ASSERT_TRUE(ok && read) << error;
    // The path is stored as given, not made absolute, so it leads to the source only from the same
    // current folder.
    EXPECT_EQ(tpl.strFileName, "src");
    EXPECT_TRUE(dir.Exists("src.002"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(_WIN32)
// The split needs little memory whatever the size; what it needs can still run out.
TEST(SplitMemory, RunningOutOfMemoryIsReportedNotACrash) {
    TempDir dir;
    dir.Write("src", Bytes{});
    dir.Resize("src", std::uint64_t{1} << 30);
    // The limit is set in a child, so that the parent keeps its memory and can tell a crash from a
    // reported error.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for small allocations, none for a buffer of a MiB.
        long pages = 0;
        // The first number in statm is the size of the process's address space in pages.
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // RLIMIT_AS also counts address space already in use, so the limit is the present size
        // plus 256 KiB: 5000 pages of 4096 bytes would give 20480000 + 262144 = 20742144. The 1
        // MiB buffer is four times the room added.
        const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 10);
        const rlimit limit{size, size};
        setrlimit(RLIMIT_AS, &limit);
        std::string error;
        const bool ok = engine::SplitFile(dir / "src", error, 1 << 20);
        // _exit skips exit handlers and destructors, so the child neither goes on to the remaining
        // tests nor removes the folder the parent still lists. Code 0 stands for the expected
        // failure.
        _exit(!ok && error == Describe(Fault::OutOfMemory) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An uncaught exception or a bad memory access ends the child by a signal, which makes
    // WIFEXITED false.
    ASSERT_TRUE(WIFEXITED(status)) << "the split crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"src"});
}
#endif

}  // namespace
