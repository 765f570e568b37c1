/*
 * Starts a Windows program, finds its main window and operates it from another process through
 * window messages, then reads back what it shows. The constructor of RunningProgram starts the
 * process and waits for the window, which the other methods rely on. Texts are sent and so are in
 * place on return; clicks, keys and the request to close are posted, so a dialog they open does
 * not block the caller, who then picks it up with WaitForOwnedDialog or TakeMessageBox. Windows
 * that appear in their own time are polled for with WaitFor.
 */
#include "window_driver.h"

#include <cstdio>
#include <thread>

#include "window_ids.h"

namespace {

// Carries the wanted properties into the EnumWindows callback and the result back out. A null
// owner accepts any window, owned or not.
struct Search {
    DWORD dwProcess;
    const wchar_t* pszClass;
    HWND owner;
    HWND found;
};

// Returning TRUE goes on to the next window, FALSE ends the enumeration, so the first match is
// kept.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM lParam)
{
    auto& search = *reinterpret_cast<Search*>(lParam);
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(window, &dwProcess);
    if (dwProcess != search.dwProcess || ClassName(window) != search.pszClass || !IsWindowVisible(window))
        return TRUE;
    if (search.owner && GetWindow(window, GW_OWNER) != search.owner)
        return TRUE;
    search.found = window;
    return FALSE;
}

// Returns null when no visible window of the process matches, which lets callers use the result as
// a condition to wait for.
HWND FindWindowOf(DWORD dwProcess, const wchar_t* pszClass, HWND owner)
{
    Search search{dwProcess, pszClass, owner, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What draw paints into a bitmap of w by h pixels, as 32-bit colours.
std::vector<COLORREF> Pixels(int w, int h, const std::function<void(HDC screen, HDC memory)>& draw)
{
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory context, whose initial bitmap is
    // monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    draw(screen, memory);
    // Row by row from the top left, so two results of the same size can be compared index by
    // index.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<COLORREF> ScreenPixels(const RECT& rect)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    return Pixels(w, h, [&](HDC screen, HDC memory) { BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY); });
}

// The system icon drawn as a message box draws it, on the given background.
std::vector<COLORREF> IconPixels(LPCWSTR pszIcon, int w, int h, COLORREF background)
{
    return Pixels(w, h, [&](HDC, HDC memory) {
        // The background is painted first, since an icon leaves its transparent parts untouched.
        HBRUSH brush = CreateSolidBrush(background);
        const RECT all{0, 0, w, h};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, pszIcon), w, h, 0, nullptr, DI_NORMAL);
    });
}

BOOL CALLBACK CollectChild(HWND window, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    return TRUE;
}

// EnumChildWindows also visits the children of children.
std::vector<HWND> Children(HWND window)
{
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// Which system icon the box shows: the one whose drawing matches the
// pixels of its icon control. Under wine the control's id is 1088, under
// Windows 20, so it is found by its style.
BoxIcon IconOf(HWND box)
{
    for (HWND child : Children(box)) {
        // The type of a static control is a number in the low bits of its style, so it is masked
        // out before it is compared.
        if (ClassName(child) != L"Static" || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        if (!IsWindowVisible(child))
            return BoxIcon::None;
        RECT rect;
        GetWindowRect(child, &rect);
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        const std::vector<COLORREF> seen = ScreenPixels(rect);
        // An icon control without area has no pixels, and seen.front() below needs at least one.
        if (seen.empty())
            return BoxIcon::None;
        const std::pair<LPCWSTR, BoxIcon> candidates[] = {
            {IDI_INFORMATION, BoxIcon::Information}, {IDI_ERROR, BoxIcon::Error},
            {IDI_WARNING, BoxIcon::Other},          {IDI_QUESTION, BoxIcon::Other}};
        BoxIcon best = BoxIcon::None;
        // An icon of 32 by 32 has 1024 pixels, so the limit is 1024 / 20 + 1 = 52 and up to 51 may
        // differ. Each better candidate lowers the limit, so the closest one wins.
        std::size_t bestDiffer = seen.size() / 20 + 1;  // a match differs in under 5 %
        for (const auto& [pszIcon, icon] : candidates) {
            // The first pixel, in the top left corner, serves as the background colour for drawing
            // the candidates.
            const std::vector<COLORREF> drawn = IconPixels(pszIcon, w, h, seen.front());
            std::size_t nDiffer = 0;
            for (std::size_t i = 0; i < seen.size(); ++i)
                nDiffer += seen[i] != drawn[i];
            if (nDiffer < bestDiffer) {
                bestDiffer = nDiffer;
                best = icon;
            }
        }
        // A visible icon that matches no candidate is reported as Other, so that None keeps
        // meaning no icon.
        return best == BoxIcon::None ? BoxIcon::Other : best;
    }
    return BoxIcon::None;
}

}  // namespace

// The condition is tried before the clock is read, so it runs at least once even with a timeout of
// zero, and once more after the last sleep.
bool WaitFor(const std::function<bool()>& bDone, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!bDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring WindowText(HWND window)
{
    // Sent, so a control of another process answers with its own text.
    const auto n = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One character more than the length, for the terminating null that WM_GETTEXT writes. Its
    // answer leaves the null out, so the resize cuts it off again: "OK" needs 3 characters and
    // ends with 2.
    std::wstring strText(static_cast<std::size_t>(n) + 1, L'\0');
    strText.resize(static_cast<std::size_t>(
        SendMessageW(window, WM_GETTEXT, strText.size(), reinterpret_cast<LPARAM>(strText.data()))));
    return strText;
}

std::wstring ClassName(HWND window)
{
    // Zeroed, so a window that no longer exists gives an empty name.
    wchar_t szName[256] = {};
    GetClassNameW(window, szName, 256);
    return szName;
}

RECT RectIn(HWND window, HWND parent)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // A RECT is converted as two points, from the screen (null) to the client area of parent.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RunningProgram::RunningProgram(const std::wstring& strExe, const std::wstring& strWorkDir)
{
    // CreateProcessW may write into its command line, so it gets a modifiable string. The quotes
    // keep a path with blanks together as one argument.
    std::wstring strCommand = L"\"" + strExe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(strExe.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        strWorkDir.c_str(), &startup, &m_process))
        return;
    WaitForInputIdle(m_process.hProcess, 10000);
    // The lambda stores what it finds and returns it as the condition; m_window stays null if 20
    // seconds pass.
    WaitFor([&] { return (m_window = FindWindowOf(m_process.dwProcessId, SPLITMERGE_WINDOW_CLASS, nullptr)); },
            20s);
}

RunningProgram::~RunningProgram()
{
    if (!m_process.hProcess)
        return;
    // A wait of 0 only asks whether the process still runs. One that has ended by itself is not
    // terminated, just its handles are closed.
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 1);
        // Termination is not immediate, so its end is awaited before the handles are closed.
        WaitForSingleObject(m_process.hProcess, 5000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

HWND RunningProgram::Control(form::Control id) const
{
    // The control ids follow the order of form::Control from the first id on, so both must change
    // together.
    return GetDlgItem(m_window, SPLITMERGE_FIRST_CONTROL_ID + static_cast<int>(id));
}

void RunningProgram::SetText(form::Control box, const std::wstring& strText) const
{
    SendMessageW(Control(box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(strText.c_str()));
}

void RunningProgram::Click(form::Control button) const { PostMessageW(Control(button), BM_CLICK, 0, 0); }

HWND RunningProgram::Focus() const
{
    // GetFocus knows only the calling thread's own focus, so the other thread is asked this way.
    // If the call fails, the zeroed structure gives null.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(m_process.dwThreadId, &info);
    return info.hwndFocus;
}

void RunningProgram::PressKey(WORD wKey) const
{
    const HWND focus = Focus();
    const UINT uScan = MapVirtualKeyW(wKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16. Releasing also sets
    // bits 30 and 31, for a key that was down and is going up. Enter with scan code 0x1C gives
    // 0x001C0001 and then 0xC01C0001.
    PostMessageW(focus, WM_KEYDOWN, wKey, 1 | (uScan << 16));
    PostMessageW(focus, WM_KEYUP, wKey, 1 | (uScan << 16) | (3u << 30));
}

void RunningProgram::PressAltKey(wchar_t chKey) const
{
    // Alt held (bit 29) as TranslateMessage makes WM_SYSCHAR from the keys.
    PostMessageW(Focus(), WM_SYSCHAR, chKey, 1 | (1u << 29));
}

HWND RunningProgram::WaitForOwnedDialog(std::chrono::milliseconds timeout) const
{
    HWND dialog = nullptr;
    // #32770 is the system's class for dialogs, message boxes among them. The owner has to be the
    // main window, so other dialogs of the process are passed over.
    WaitFor([&] { return (dialog = FindWindowOf(m_process.dwProcessId, L"#32770", m_window)); }, timeout);
    return dialog;
}

MessageBoxSeen RunningProgram::TakeMessageBox(std::chrono::milliseconds timeout) const
{
    // This is also the answer when no box appears in time: empty texts, no icon and bOkOnly false.
    MessageBoxSeen seen{L"", L"", BoxIcon::None, false};
    const HWND box = WaitForOwnedDialog(timeout);
    if (!box)
        return seen;
    seen.strTitle = WindowText(box);
    // The prompt is the static control of id 0xFFFF.
    seen.strText = WindowText(GetDlgItem(box, 0xFFFF));
    int nButtons = 0;
    for (HWND child : Children(box))
        if (ClassName(child) == L"Button" && IsWindowVisible(child))
            ++nButtons;
    // Exactly one visible button, and that one must be OK.
    seen.bOkOnly = nButtons == 1 && GetDlgItem(box, IDOK) && IsWindowVisible(GetDlgItem(box, IDOK));
    // Drawn a moment after it is shown.
    WaitFor([&] { return (seen.icon = IconOf(box)) == BoxIcon::Information || seen.icon == BoxIcon::Error; },
            3s);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Waits until the box is gone, or the next call could find the same one again.
    WaitFor([&] { return !IsWindow(box); });
    return seen;
}

bool RunningProgram::Close()
{
    // Posted like a click on the close button; false means that the process still ran after 10
    // seconds.
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    return WaitForSingleObject(m_process.hProcess, 10000) == WAIT_OBJECT_0;
}

std::wstring WindowsPath(const std::string& strUnixPath)
{
    // Wine by default shows the root of the Unix file system as drive Z, so /home/a.gif becomes
    // Z:\home\a.gif.
    std::wstring strPath = L"Z:";
    // The first call only counts the characters needed, the second one converts. The length is
    // passed, so no terminating null is counted.
    const int n = MultiByteToWideChar(CP_UTF8, 0, strUnixPath.data(), static_cast<int>(strUnixPath.size()), nullptr, 0);
    std::wstring strRest(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, strUnixPath.data(), static_cast<int>(strUnixPath.size()), strRest.data(), n);
    for (wchar_t& ch : strRest)
        if (ch == L'/')
            ch = L'\\';
    return strPath + strRest;
}

TempFolder::TempFolder(const std::wstring& strName)
{
    wchar_t szTemp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, szTemp);
    // The process id and the tick count keep folders of different runs apart. GetTempPathW already
    // ends with a backslash.
    m_strPath = std::wstring(szTemp) + strName + L" " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64());
    if (!CreateDirectoryW(m_strPath.c_str(), nullptr))
        std::fprintf(stderr, "cannot make a temporary folder: error %lu\n", GetLastError());
}

TempFolder::~TempFolder()
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((m_strPath + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // Files go first, since RemoveDirectoryW takes only an empty folder; the entries for the
        // folder itself and its parent are skipped.
        do {
            const std::wstring strName = found.cFileName;
            if (strName != L"." && strName != L"..")
                DeleteFileW((m_strPath + L"\\" + strName).c_str());
        } while (FindNextFileW(search, &found));
        // Closed before the folder is removed, because an open search keeps the folder in use.
        FindClose(search);
    }
    RemoveDirectoryW(m_strPath.c_str());
}

bool WriteFileBytes(const std::wstring& strPath, const std::string& bytes)
{
    HANDLE file = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    // A write that stores fewer bytes than given counts as failed. An existing file has been
    // emptied by CREATE_ALWAYS at this point.
    const bool bOk = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr) &&
                     dwWritten == bytes.size();
    CloseHandle(file);
    return bOk;
}

bool ReadFileBytes(const std::wstring& strPath, std::string& bytes)
{
    HANDLE file = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD dwRead = 0;
    // An empty file succeeds without a read; otherwise all the bytes must arrive. The caller's
    // string is left alone only if the file cannot be opened.
    const bool bOk = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &dwRead, nullptr) &&
                                       dwRead == bytes.size());
    CloseHandle(file);
    return bOk;
}

bool UnderWine()
{
    // ntdll is loaded in every Windows process, so looking it up is enough; wine's own version
    // exports this extra function.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
