#pragma once

// Drives the Windows program from outside, as a person would with the
// mouse and keyboard: starts it, finds its window by class and process,
// types into boxes, clicks buttons, and reads the boxes it shows.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "control_table.h"

using namespace std::chrono_literals;

// Calls bDone until it is true or the time is up; false then.
bool WaitFor(const std::function<bool()>& bDone, std::chrono::milliseconds timeout = 10s);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
// The window's rectangle in the client coordinates of parent.
RECT RectIn(HWND window, HWND parent);

enum class BoxIcon { None, Information, Error, Other };

struct MessageBoxSeen {
    std::wstring strTitle;
    std::wstring strText;
    BoxIcon icon;
    bool bOkOnly;  // one button, OK
};

class RunningProgram {
public:
    // Starts strExe with strWorkDir as its current folder and waits for its
    // window; Window() is null when none came.
    RunningProgram(const std::wstring& strExe, const std::wstring& strWorkDir);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    HWND Window() const { return m_window; }
    HWND Control(form::Control id) const;
    DWORD ProcessId() const { return m_process.dwProcessId; }

    void SetText(form::Control box, const std::wstring& strText) const;
    std::wstring Text(form::Control id) const { return WindowText(Control(id)); }
    // Posted, since a sent click would wait for the message box it opens.
    void Click(form::Control button) const;
    // The key as the keyboard gives it to the control that has the focus.
    void PressKey(WORD wKey) const;
    void PressAltKey(wchar_t chKey) const;
    HWND Focus() const;

    // A dialog of class #32770 that the window owns, once it is shown.
    HWND WaitForOwnedDialog(std::chrono::milliseconds timeout = 10s) const;
    // The message box the window shows next, read and closed with OK.
    MessageBoxSeen TakeMessageBox(std::chrono::milliseconds timeout = 20s) const;

    // Closes the window as its close box does; true when the process ended.
    bool Close();

private:
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

// The Windows form of a path the build gives in Linux form.
std::wstring WindowsPath(const std::string& strUnixPath);

// A folder of its own under the temporary folder, removed with its files.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& strName);
    ~TempFolder();
    const std::wstring& Path() const { return m_strPath; }
    std::wstring operator/(const std::wstring& strName) const { return m_strPath + L"\\" + strName; }

private:
    std::wstring m_strPath;
};

bool WriteFileBytes(const std::wstring& strPath, const std::string& bytes);
bool ReadFileBytes(const std::wstring& strPath, std::string& bytes);

// True under wine, whose dialogs differ from Windows' in places.
bool UnderWine();
