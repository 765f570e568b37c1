/*
 * Asks Windows for the running program's path and cuts it down to the folder.
 */
#include "program_dir.h"

#include <windows.h>

std::wstring ProgramDir()
{
    // The path may be longer than MAX_PATH in a long-path-aware program.
    std::wstring strPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, strPath.data(), static_cast<DWORD>(strPath.size()));
        if (n == 0)
            return {};
        // A count equal to the buffer's size means the path was cut short, so 260 characters
        // become 520.
        if (n < strPath.size()) {
            strPath.resize(n);
            break;
        }
        strPath.resize(strPath.size() * 2);
    }
    const std::size_t iSlash = strPath.find_last_of(L"\\/");
    if (iSlash == std::wstring::npos)
        return {};
    strPath.resize(iSlash);
    // A bare "D:" would mean that drive's current folder.
    if (!strPath.empty() && strPath.back() == L':')
        strPath += L'\\';
    return strPath;
}
