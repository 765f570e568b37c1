/*
 * Wraps the system's file-open dialog and message box for callers holding UTF-16 views.
 * OpenFileDialog turns the filter list into the system's form, picks a starting folder and returns
 * the choice as an ordinary string. Both calls return only once the user has answered.
 */
#include "user_dialogs.h"

#include <commdlg.h>

#include "wide.h"

namespace {

// The folder part of a path, when that folder exists.
std::wstring ExistingFolderOf(std::u16string_view strFile)
{
    std::wstring strFolder = Wide(strFile);
    const std::size_t iSlash = strFolder.find_last_of(L"\\/");
    if (iSlash == std::wstring::npos)
        return {};
    strFolder.resize(iSlash);
    // "\a.txt" leaves nothing and "C:\a.txt" leaves "C:", and the backslash turns either into a
    // root.
    if (strFolder.empty() || strFolder.back() == L':')
        strFolder += L'\\';
    const DWORD attributes = GetFileAttributesW(strFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return strFolder;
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

}  // namespace

std::wstring OpenFileDialog(HWND owner, std::u16string_view strFilterList,
                            std::u16string_view strNearFile)
{
    // The dialog takes the list with NULs between its parts and two at its end.
    std::wstring strFilter = Wide(strFilterList);
    for (wchar_t& ch : strFilter)
        if (ch == L'|')
            ch = L'\0';
    // The first null closes the last part and the second the list, so "a|b" ends as a, null, b,
    // null, null.
    strFilter.append(2, L'\0');

    std::wstring strFolder = ExistingFolderOf(strNearFile);
    if (strFolder.empty())
        strFolder = ProfileFolder();

    // Room for a long path, which a long-path-aware program may be given.
    std::wstring strFile(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = strFilter.c_str();
    ofn.nFilterIndex = 1;
    // The buffer is all nulls, so the dialog starts without a file name.
    ofn.lpstrFile = strFile.data();
    ofn.nMaxFile = static_cast<DWORD>(strFile.size());
    ofn.lpstrInitialDir = strFolder.empty() ? nullptr : strFolder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Cancel and failure both give an empty text.
    if (!GetOpenFileNameW(&ofn))
        return {};
    strFile.resize(wcslen(strFile.c_str()));
    return strFile;
}

void MessageBoxOk(HWND owner, std::u16string_view strPrompt, std::u16string_view strTitle,
                  form::MessageIcon icon)
{
    const UINT uIcon = icon == form::MessageIcon::Information ? MB_ICONINFORMATION : MB_ICONERROR;
    MessageBoxW(owner, Wide(strPrompt).c_str(), Wide(strTitle).c_str(), MB_OK | uIcon);
}
