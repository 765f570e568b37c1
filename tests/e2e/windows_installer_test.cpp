// The installer under wine: a silent install for the user, the installed
// program driven through a split and an assembly of its sample, and a
// silent uninstall that leaves nothing of it behind.
#include <string>

#include <gtest/gtest.h>
#include <shlobj.h>

#include "frmsplit_texts.h"
#include "window_driver.h"

namespace {

using form::Control;

const std::wstring kProduct = L"澄岚文件分割合并工具";
const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\splitmerge";

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR pszPath = nullptr;
    std::wstring strPath;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &pszPath)))
        strPath = pszPath;
    CoTaskMemFree(pszPath);
    return strPath;
}

bool Exists(const std::wstring& strPath) { return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring RegistryText(const wchar_t* pszName)
{
    wchar_t szValue[1024] = {};
    DWORD dwSize = sizeof szValue;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, pszName, RRF_RT_REG_SZ, nullptr, szValue, &dwSize) != ERROR_SUCCESS)
        return {};
    return szValue;
}

bool KeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Runs a program with arguments and waits for it; its exit code, or -1.
int RunAndWait(const std::wstring& strProgram, const std::wstring& strArguments)
{
    std::wstring strCommand = L"\"" + strProgram + L"\" " + strArguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(strProgram.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD dwCode = 0;
    GetExitCodeProcess(process.hProcess, &dwCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(dwCode);
}

TEST(WindowsInstaller, InstallsForTheUserRunsAndUninstallsWithoutATrace)
{
    // The user's programs folder; wine 8 knows it only by its place.
    std::wstring strPrograms = KnownFolder(FOLDERID_UserProgramFiles);
    if (strPrograms.empty())
        strPrograms = KnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
    const std::wstring strFolder = strPrograms + L"\\" + kProduct;
    const std::wstring strShortcut = KnownFolder(FOLDERID_Programs) + L"\\" + kProduct + L".lnk";
    ASSERT_FALSE(Exists(strFolder)) << "an earlier install is in the way";

    ASSERT_EQ(RunAndWait(WindowsPath(WINDOWS_INSTALLER), L"/S"), 0);
    for (const wchar_t* pszFile : {L"splitmerge.exe", L"sample.gif", L"uninstall.exe"})
        EXPECT_TRUE(Exists(strFolder + L"\\" + pszFile)) << "installed: " << pszFile;
    EXPECT_TRUE(Exists(strShortcut)) << "a Start menu entry under the product's name";
    EXPECT_EQ(RegistryText(L"DisplayName"), kProduct);
    EXPECT_EQ(RegistryText(L"InstallLocation"), strFolder);

    {
        RunningProgram program(strFolder + L"\\splitmerge.exe", strFolder);
        ASSERT_TRUE(program.Window());
        EXPECT_EQ(WindowText(program.Window()), std::wstring(texts::kTitle.begin(), texts::kTitle.end()));
        EXPECT_EQ(program.Text(Control::txtFileName), strFolder + L"\\sample.gif");
        program.Click(Control::cmdSplit);
        EXPECT_EQ(program.TakeMessageBox().strTitle, L"成功");
        program.Click(Control::cmdAssemble);
        EXPECT_EQ(program.TakeMessageBox().strTitle, L"成功");
        std::string bytSample, bytAssembled;
        EXPECT_TRUE(ReadFileBytes(strFolder + L"\\sample.gif", bytSample));
        EXPECT_TRUE(ReadFileBytes(strFolder + L"\\sample_a.gif", bytAssembled));
        EXPECT_TRUE(!bytSample.empty() && bytSample == bytAssembled);
        EXPECT_TRUE(program.Close());
    }

    // The uninstaller runs from a copy of itself and returns at once.
    ASSERT_EQ(RunAndWait(strFolder + L"\\uninstall.exe", L"/S"), 0);
    EXPECT_TRUE(WaitFor([&] { return !Exists(strFolder); }, 30s)) << "the program's folder is left";
    EXPECT_FALSE(Exists(strShortcut));
    // Its last step, after the folder has gone.
    EXPECT_TRUE(WaitFor([] { return !KeyExists(); }, 30s)) << "the uninstall entry is left";
}

}  // namespace
