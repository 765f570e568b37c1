// What a path becomes at the system call: long-path form, never a device,
// never a stream of a file.
#include <windows.h>

#include <gtest/gtest.h>

#include "system/win32/system_path.h"
#include "temp_dir.h"

using engine::Fault;

namespace {

// A name is a device whatever its letter case and whatever follows its first dot, so "NUL.tar.gz"
// is NUL. Dots or spaces left behind the name do not save it, and the superscript digit in COM¹
// counts as a digit.
TEST(DeviceNames, AreTheOnesWin32OpensInEveryFolder) {
    for (const wchar_t* name : {L"CON", L"con", L"Nul.txt", L"AUX", L"prn.tpl", L"COM1", L"com9.log", L"LPT3",
                                L"COM\u00B9", L"CONIN$", L"conout$", L"CON .txt", L"NUL.tar.gz", L"nul..", L"AUX "})
        EXPECT_TRUE(engine::win32::IsDeviceName(name)) << std::wstring(name).size();
    // Near misses that must stay usable as file names: COM takes a single digit from 1 to 9, so
    // COM0 and COM10 pass; LPT without a digit is no device, and ".nul" has nothing before its
    // dot.
    for (const wchar_t* name : {L"CONSOLE", L"COM0", L"COM10", L"NULL", L"xCON", L"con_", L"LPT", L"", L".nul",
                                L"数据.bin", L"CON1"})
        EXPECT_FALSE(engine::win32::IsDeviceName(name)) << std::wstring(name).size();
}

// One path and what becomes of it. The name also ends the test's own name, so it must be unique
// and hold letters, digits and underscores alone.
struct PathCase {
    const char* name;
    std::string path;
    Fault fault;
    // An empty text skips the comparison; the refused rows leave it so.
    std::wstring expected;  // the whole converted path, when it does not depend on the current folder
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SystemPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SystemPath, IsLongFormOrRefused) {
    const PathCase& c = GetParam();
    // A mark to tell by: a refusal must leave the caller's string as it was.
    std::wstring out = L"untouched";
    const engine::Status s = engine::win32::SystemPath(c.path, out);
    EXPECT_EQ(s.fault(), c.fault) << s.Describe();
    if (c.fault != Fault::None) {
        // The refusal carries the path as the caller gave it, not a converted form.
        EXPECT_EQ(s.path(), c.path);
        EXPECT_EQ(out, L"untouched");
    } else if (!c.expected.empty()) {
        EXPECT_EQ(out, c.expected);
    }
}

// In "C:/data/./x/../a.bin" the slashes turn, "." drops out and "x/.." cancels before the prefix
// goes on. A path that already has the prefix keeps its "..", as Windows folds nothing behind it.
// The colon after a drive letter is allowed; a later one would name a stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemPath,
    ::testing::Values(
        PathCase{"drive", "C:\\data\\a.bin", Fault::None, L"\\\\?\\C:\\data\\a.bin"},
        PathCase{"slashes_and_dots_folded", "C:/data/./x/../a.bin", Fault::None, L"\\\\?\\C:\\data\\a.bin"},
        PathCase{"chinese", "D:\\数据\\文件.bin", Fault::None, L"\\\\?\\D:\\\u6570\u636E\\\u6587\u4EF6.bin"},
        PathCase{"unc", "\\\\server\\share\\a.bin", Fault::None, L"\\\\?\\UNC\\server\\share\\a.bin"},
        PathCase{"already_long", "\\\\?\\C:\\a\\..\\b", Fault::None, L"\\\\?\\C:\\a\\..\\b"},
        PathCase{"device_leaf", "C:\\data\\nul.txt", Fault::DeviceName, L""},
        PathCase{"device_alone", "CON", Fault::DeviceName, L""},
        PathCase{"device_form", "\\\\.\\PhysicalDrive0", Fault::DeviceName, L""},
        PathCase{"stream", "C:\\data\\a.bin:hidden", Fault::InvalidName, L""},
        PathCase{"stream_relative", "a.bin::$DATA", Fault::InvalidName, L""},
        PathCase{"empty", "", Fault::InvalidName, L""},
        PathCase{"not_utf8", "C:\\a\xFF.bin", Fault::InvalidName, L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemPathRelative, StandsInTheCurrentFolder) {
    std::wstring out;
    ASSERT_TRUE(engine::win32::SystemPath("数据.bin", out).ok());
    wchar_t here[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, here), 0u);
    std::wstring folder = here;
    // A drive's root comes back with its backslash, "C:\", other folders without one.
    if (!folder.ends_with(L'\\')) folder += L'\\';
    EXPECT_EQ(out, L"\\\\?\\" + folder + L"\u6570\u636E.bin");
}

// Folders nested past 260 characters, with Chinese names: Win32 without the
// long form refuses them.
TEST(SystemPathLong, ReachesFilesBeyondTheOldLimit) {
    testing_support::TempDir dir;
    std::string path = dir.path();
    // Each turn adds one level, as CreateDirectoryW makes no missing parents. The length is that
    // of the converted path in UTF-16 units: one of these names has 19, though it takes 57 bytes
    // in UTF-8.
    for (std::wstring folder; folder.size() < 300;) {
        path += "\\分割合并测试用的一个相当长的文件夹名字";
        ASSERT_TRUE(engine::win32::SystemPath(path, folder).ok());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    }
    std::wstring file;
    ASSERT_TRUE(engine::win32::SystemPath(path + "\\数据.bin", file).ok());
    EXPECT_GT(file.size(), 260u);
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD wrote = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &wrote, nullptr));
    CloseHandle(h);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 3u);
}

}  // namespace
