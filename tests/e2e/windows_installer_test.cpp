// The installer under wine: a silent install for the user, the installed
// program driven through a split and an assembly of its sample, and a
// silent uninstall that leaves nothing of it behind but the user's own files.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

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

DWORD RegistryNumber(const wchar_t* pszName)
{
    DWORD dwValue = 0;
    DWORD dwSize = sizeof dwValue;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, pszName, RRF_RT_REG_DWORD, nullptr, &dwValue, &dwSize) !=
        ERROR_SUCCESS)
        return 0;
    return dwValue;
}

// The folder a shortcut starts its program in.
std::wstring ShortcutWorkingFolder(const std::wstring& strShortcut)
{
    std::wstring strFolder;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t szFolder[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(strShortcut.c_str(), STGM_READ)) &&
                SUCCEEDED(link->GetWorkingDirectory(szFolder, MAX_PATH)))
                strFolder = szFolder;
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return strFolder;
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

// Where the installer puts the program, and its Start menu entry.
struct Installed {
    std::wstring strFolder;
    std::wstring strShortcut;
};

Installed Places()
{
    // The user's programs folder; wine 8 knows it only by its place.
    std::wstring strPrograms = KnownFolder(FOLDERID_UserProgramFiles);
    if (strPrograms.empty())
        strPrograms = KnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
    return {strPrograms + L"\\splitmerge", KnownFolder(FOLDERID_Programs) + L"\\" + kProduct + L".lnk"};
}

// Installs silently; then the installed program splits its sample and
// assembles it with the defaults, as a new user's first two clicks do.
void InstallAndRunTheSample(const Installed& at)
{
    ASSERT_FALSE(Exists(at.strFolder)) << "an earlier install is in the way";
    std::printf("code page %u\n", GetACP());
    ASSERT_EQ(RunAndWait(WindowsPath(WINDOWS_INSTALLER), L"/S"), 0);
    RunningProgram program(at.strFolder + L"\\splitmerge.exe", at.strFolder);
    ASSERT_TRUE(program.Window());
    program.Click(Control::cmdSplit);
    EXPECT_EQ(program.TakeMessageBox().strTitle, L"成功");
    program.Click(Control::cmdAssemble);
    EXPECT_EQ(program.TakeMessageBox().strTitle, L"成功");
    EXPECT_TRUE(program.Close());
}

void Uninstall(const Installed& at)
{
    // The uninstaller runs from a copy of itself and returns at once; the
    // uninstall entry goes last.
    ASSERT_EQ(RunAndWait(at.strFolder + L"\\uninstall.exe", L"/S"), 0);
    EXPECT_TRUE(WaitFor([] { return !KeyExists(); }, 30s)) << "the uninstall entry is left";
}

TEST(WindowsInstaller, InstallsForTheUserRunsAndUninstallsWithoutATrace)
{
    const Installed at = Places();
    ASSERT_NO_FATAL_FAILURE(InstallAndRunTheSample(at));
    for (const wchar_t* pszFile : {L"splitmerge.exe", L"sample.gif", L"uninstall.exe"})
        EXPECT_TRUE(Exists(at.strFolder + L"\\" + pszFile)) << "installed: " << pszFile;
    EXPECT_TRUE(Exists(at.strShortcut)) << "a Start menu entry under the product's name";
    EXPECT_EQ(ShortcutWorkingFolder(at.strShortcut), KnownFolder(FOLDERID_Documents))
        << "a bare output name lands in the user's documents";
    EXPECT_EQ(RegistryText(L"DisplayName"), kProduct);
    EXPECT_EQ(RegistryText(L"InstallLocation"), at.strFolder);
    // In KiB: the program and its uninstaller are some hundreds of them.
    EXPECT_GT(RegistryNumber(L"EstimatedSize"), 100u);
    EXPECT_LT(RegistryNumber(L"EstimatedSize"), 10000u);

    std::string bytSample, bytAssembled;
    EXPECT_TRUE(ReadFileBytes(at.strFolder + L"\\sample.gif", bytSample));
    EXPECT_TRUE(ReadFileBytes(at.strFolder + L"\\sample_a.gif", bytAssembled));
    EXPECT_TRUE(!bytSample.empty() && bytSample == bytAssembled);
    EXPECT_TRUE(Exists(at.strFolder + L"\\sample.gif.tpl"));
    EXPECT_TRUE(Exists(at.strFolder + L"\\sample.gif.006"));

    Uninstall(at);
    EXPECT_FALSE(Exists(at.strFolder)) << "the program's folder is left";
    EXPECT_FALSE(Exists(at.strShortcut));
}

// A user who assembled a film over sample_a.gif, split another picture under
// the sample's name or keeps a file of the set's form beside it keeps them:
// only what is byte for byte the sample's own goes.
TEST(WindowsInstaller, UninstallKeepsTheUsersFilesUnderTheSamplesNames)
{
    const Installed at = Places();
    ASSERT_NO_FATAL_FAILURE(InstallAndRunTheSample(at));
    auto path = [&](const wchar_t* pszName) { return at.strFolder + L"\\" + pszName; };
    std::string bytPiece;
    ASSERT_TRUE(ReadFileBytes(path(L"sample.gif.002"), bytPiece));
    bytPiece[20] ^= 1;
    const std::string bytFilm = "not the sample, the user's film";
    struct Kept {
        const wchar_t* pszName;
        std::string bytContent;
    };
    const Kept kept[] = {
        {L"sample_a.gif", bytFilm},
        {L"sample.gif.002", bytPiece},  // one byte of the data differs
        {L"sample.gif.007", "a piece past the sample's set"},
        {L"notes.txt", "the user's own"},
    };
    for (const Kept& file : kept)
        ASSERT_TRUE(WriteFileBytes(path(file.pszName), file.bytContent));

    Uninstall(at);
    for (const Kept& file : kept) {
        std::string bytNow;
        EXPECT_TRUE(ReadFileBytes(path(file.pszName), bytNow) && bytNow == file.bytContent)
            << "kept: " << std::string(file.pszName, file.pszName + wcslen(file.pszName));
    }
    for (const wchar_t* pszGone : {L"splitmerge.exe", L"uninstall.exe", L"sample.gif", L"sample.gif.tpl",
                                   L"sample.gif.000", L"sample.gif.001", L"sample.gif.003", L"sample.gif.006"})
        EXPECT_FALSE(Exists(path(pszGone))) << "left: "
                                            << std::string(pszGone, pszGone + wcslen(pszGone));
    EXPECT_FALSE(Exists(at.strShortcut));

    for (const Kept& file : kept)
        DeleteFileW(path(file.pszName).c_str());
    RemoveDirectoryW(at.strFolder.c_str());
}

}  // namespace
