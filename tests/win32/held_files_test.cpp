// Files another program holds open, as Windows keeps them from being written
// or replaced: a piece held is found before a re-split changes anything, and
// an output held is neither replaced nor written in place.
#include <windows.h>

#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "system/win32/system_path.h"
#include "temp_dir.h"

using engine::Describe;
using engine::Fault;
using namespace testing_support;

namespace {

// Holds path open with share, closed at the end of the scope.
class HeldOpen {
public:
    HeldOpen(const std::string& path, DWORD share) {
        std::wstring wide;
        if (engine::win32::SystemPath(path, wide).ok())
            h_ = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~HeldOpen() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

constexpr std::int32_t kUnit = 1000;

class HeldFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("src", Pattern(5000, 1));
        std::string error;
        ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    }
    TempDir dir;
};

// An editor that holds its document lets others read it, not write it.
TEST_F(HeldFiles, APieceHeldIsFoundBeforeAReSplitChangesAnything) {
    const Bytes tpl = dir.Read("src.tpl"), first = dir.Read("src.000");
    HeldOpen editor(dir / "src.003", FILE_SHARE_READ);
    ASSERT_TRUE(editor.held());
    dir.Write("src", Pattern(5000, 2));
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "src", error, kUnit));
    EXPECT_EQ(error, Describe(Fault::InUse, dir / "src.003"));
    EXPECT_EQ(dir.Read("src.tpl"), tpl);
    EXPECT_EQ(dir.Read("src.000"), first);
}

// A program that keeps a file open and lets others write it, but not remove
// or rename over it: the rename is refused as a folder's refusal would be,
// and the output must still not be written in place.
TEST_F(HeldFiles, AnOutputHeldIsInUseAndNotWrittenInPlace) {
    dir.Write("out", std::string("old"));
    HeldOpen log(dir / "out", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(log.held());
    engine::Status why;
    EXPECT_FALSE(engine::AssembleFile(dir / "src.tpl", dir / "out", why));
    EXPECT_EQ(why.Describe(), Describe(Fault::InUse, dir / "out"));
    EXPECT_EQ(dir.Read("out"), Bytes({'o', 'l', 'd'}));
}

}  // namespace
