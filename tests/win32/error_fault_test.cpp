// Win32 failures provoked for real, as the faults the user is told.
#include <windows.h>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "system/win32/error_fault.h"
#include "system/win32/system_path.h"

using engine::Fault;

namespace {

// Opens path as the engine would for writing; the failure as a Status.
engine::Status OpenToWrite(const std::string& path) {
    std::wstring wide;
    if (engine::Status s = engine::win32::SystemPath(path, wide); !s.ok()) return s;
    // OPEN_ALWAYS creates a missing file, so a missing name at the end of the path is no failure
    // here; only what stands before it can be missing.
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return engine::win32::PathFailure(GetLastError(), path, true);
    CloseHandle(h);
    return engine::Status();
}

TEST(ErrorFault, NamesWhatIsMissing) {
    testing_support::TempDir dir;
    dir.Write("file", "x");
    EXPECT_EQ(OpenToWrite(dir / "no/such/a.bin").fault(), Fault::FolderNotFound);
    EXPECT_EQ(OpenToWrite(dir / "file/a.bin").fault(), Fault::NotAFolder);
    // Windows gives ERROR_PATH_NOT_FOUND for this as for a missing folder, so the code alone can't
    // tell them apart; here even the direct parent, file/deeper, doesn't exist.
    EXPECT_EQ(OpenToWrite(dir / "file/deeper/a.bin").fault(), Fault::NotAFolder);
    std::wstring wide;
    ASSERT_TRUE(engine::win32::SystemPath(dir / "none", wide).ok());
    // Asks for attributes because OpenToWrite would create the file.
    ASSERT_EQ(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    const engine::Status missing = engine::win32::PathFailure(GetLastError(), dir / "none", false);
    EXPECT_EQ(missing.fault(), Fault::FileNotFound);
    EXPECT_EQ(missing.error(), ERROR_FILE_NOT_FOUND);
}

TEST(ErrorFault, FolderOpenedAsAFile) {
    testing_support::TempDir dir;
    // Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW refuses a folder with ERROR_ACCESS_DENIED,
    // the code a lack of permission gives too.
    EXPECT_EQ(OpenToWrite(dir.path()).fault(), Fault::IsFolder);
}

}  // namespace
