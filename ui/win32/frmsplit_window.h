#pragma once

#include <array>
#include <string>

#include <windows.h>

#include "frmsplit_form.h"

// The program's one window drawn by Win32: the shared control table made
// into child windows of the system's classes, laid out at the monitor's
// dpi in the system's message font, and answering the four buttons with
// the shared handlers.
class FrmSplitWindow final : private form::FormView {
public:
    FrmSplitWindow() = default;
    FrmSplitWindow(const FrmSplitWindow&) = delete;
    FrmSplitWindow& operator=(const FrmSplitWindow&) = delete;
    ~FrmSplitWindow() override;

    // Creates the window with its controls and defaults, hidden; false
    // when the system refuses.
    bool Create(HINSTANCE instance, const std::wstring& strProgramDir);
    HWND Handle() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls(HINSTANCE instance);
    // Font, icons, layout and window size for a dpi.
    void ApplyDpi(UINT uDpi, const RECT* suggested);
    void OnCommand(int iId, HWND from);
    // A path box's notification: it drops pasted quotes and, losing the
    // focus, shows the end of its path, where the file's name is.
    void OnBoxNotice(int iCode, HWND box);

    HWND ControlWindow(form::Control id) const { return m_controls[static_cast<std::size_t>(id)]; }

    std::u16string Text(form::Control box) const override;
    void SetText(form::Control box, std::u16string_view strText) override;
    std::u16string OpenFile(std::u16string_view strFilterList,
                            std::u16string_view strNearFile) override;
    void ShowMessage(std::u16string_view strPrompt, std::u16string_view strTitle,
                     form::MessageIcon icon) override;

    HWND m_hwnd = nullptr;
    std::array<HWND, form::kControlCount> m_controls{};
    HFONT m_font = nullptr;
    HICON m_icons[2] = {};
    HWND m_lastFocus = nullptr;  // given back when the window is activated again
};
