#include "user_dialogs.h"

#include <commdlg.h>

#include "program_dir.h"
#include "wide.h"

namespace {

bool IsFolder(const std::wstring& strFolder)
{
    const DWORD attributes = GetFileAttributesW(strFolder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part of a path, when that folder exists.
std::wstring ExistingFolderOf(std::u16string_view strFile)
{
    std::wstring strFolder = Wide(strFile);
    const std::size_t iSlash = strFolder.find_last_of(L"\\/");
    if (iSlash == std::wstring::npos)
        return {};
    strFolder.resize(iSlash);
    if (strFolder.empty() || strFolder.back() == L':')
        strFolder += L'\\';
    return IsFolder(strFolder) ? strFolder : std::wstring();
}

std::wstring ProfileFolder()
{
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (n == 0)
        return {};
    std::wstring strFolder(n, L'\0');
    // The first call counts the closing null and this one does not, so the resize drops it.
    strFolder.resize(GetEnvironmentVariableW(L"USERPROFILE", strFolder.data(), n));
    return strFolder;
}

bool SameFolder(const std::wstring& strA, const std::wstring& strB)
{
    wchar_t szA[MAX_PATH] = {}, szB[MAX_PATH] = {};
    const bool bFull = GetFullPathNameW(strA.c_str(), MAX_PATH, szA, nullptr) &&
                       GetFullPathNameW(strB.c_str(), MAX_PATH, szB, nullptr);
    std::wstring a = bFull ? szA : strA, b = bFull ? szB : strB;
    for (std::wstring* s : {&a, &b})
        while (s->size() > 3 && (s->back() == L'\\' || s->back() == L'/'))
            s->pop_back();
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Where a file was last chosen with either button, for this run.
std::wstring g_strLastFolder;

}  // namespace

std::wstring OpenFileDialog(HWND owner, std::u16string_view strFilterList,
                            std::u16string_view strNearFile)
{
    // The dialog takes the list with NULs between its parts and two at its end.
    std::wstring strFilter = Wide(strFilterList);
    for (wchar_t& ch : strFilter)
        if (ch == L'|')
            ch = L'\0';
    strFilter.append(2, L'\0');

    // The folder of the last choice; else beside the box's file, unless that
    // is the program's own folder, which the user never chose; else the profile.
    std::wstring strFolder = IsFolder(g_strLastFolder) ? g_strLastFolder : std::wstring();
    if (strFolder.empty()) {
        strFolder = ExistingFolderOf(strNearFile);
        if (!strFolder.empty() && SameFolder(strFolder, ProgramDir()))
            strFolder.clear();
    }
    if (strFolder.empty())
        strFolder = ProfileFolder();

    // Room for a long path, which a long-path-aware program may be given.
    std::wstring strFile(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = strFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = strFile.data();
    ofn.nMaxFile = static_cast<DWORD>(strFile.size());
    ofn.lpstrInitialDir = strFolder.empty() ? nullptr : strFolder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn))
        return {};
    strFile.resize(wcslen(strFile.c_str()));
    if (const std::size_t iSlash = strFile.find_last_of(L"\\/"); iSlash != std::wstring::npos)
        g_strLastFolder = strFile.substr(0, iSlash == 2 && strFile[1] == L':' ? 3 : iSlash);
    return strFile;
}

void MessageBoxOk(HWND owner, std::u16string_view strPrompt, std::u16string_view strTitle,
                  form::MessageIcon icon)
{
    const UINT uIcon = icon == form::MessageIcon::Information ? MB_ICONINFORMATION : MB_ICONERROR;
    MessageBoxW(owner, Wide(strPrompt).c_str(), Wide(strTitle).c_str(), MB_OK | uIcon);
}
