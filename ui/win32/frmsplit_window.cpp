#include "frmsplit_window.h"

#include "pasted_path.h"

#include <commctrl.h>

#include "form_layout.h"
#include "frmsplit_texts.h"
#include "user_dialogs.h"
#include "wide.h"
#include "win32_metrics.h"
#include "window_ids.h"

namespace {

using form::Control;
using form::Kind;

// A fixed border, a title bar with the close box only.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kWindowExStyle = 0;

int ControlId(Control id) { return SPLITMERGE_FIRST_CONTROL_ID + static_cast<int>(id); }

// Undoes ControlId: with the base of 100, id 103 gives index 3. The range is checked before the
// table is read, and id is written only when the answer is true.
bool IsHandlerButton(int iId, form::Control& id)
{
    const int i = iId - SPLITMERGE_FIRST_CONTROL_ID;
    if (i < 0 || i >= form::kControlCount || form::Row(Control(i)).kind != Kind::Button)
        return false;
    id = Control(i);
    return true;
}

const wchar_t* ClassOf(Kind kind)
{
    switch (kind) {
    case Kind::Frame:
    case Kind::Button:
        return WC_BUTTONW;
    case Kind::Label:
        return WC_STATICW;
    case Kind::Box:
        return WC_EDITW;
    }
    return nullptr;
}

DWORD StyleOf(const form::ControlRow& row)
{
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    switch (row.kind) {
    case Kind::Frame:
        return kChild | BS_GROUPBOX;
    case Kind::Label:
        // SS_NOPREFIX draws an '&' in a label as itself instead of underlining the next character.
        return kChild | SS_LEFT | SS_NOPREFIX;
    case Kind::Box:
        return kChild | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | (row.bReadOnly ? ES_READONLY : 0);
    case Kind::Button:
        return kChild | WS_TABSTOP | BS_PUSHBUTTON;
    }
    return kChild;
}

}  // namespace

// The window goes first, because its controls draw with m_font and do not own it. m_hwnd is null
// once WM_DESTROY has been handled, so a window the user has closed is not destroyed a second
// time.
FrmSplitWindow::~FrmSplitWindow()
{
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    if (m_font)
        DeleteObject(m_font);
    for (HICON icon : m_icons)
        if (icon)
            DestroyIcon(icon);
}

bool FrmSplitWindow::Create(HINSTANCE instance, const std::wstring& strProgramDir)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class background may be a system colour's index plus one in place of a real brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = SPLITMERGE_WINDOW_CLASS;
    if (!RegisterClassExW(&windowClass))
        return false;

    const std::wstring strTitle = Wide(texts::kTitle);
    // The last argument reaches WindowProc in WM_NCCREATE, which sets m_hwnd before this call
    // returns. The size stays zero for now, since the dpi can be asked only of an existing window.
    if (!CreateWindowExW(kWindowExStyle, SPLITMERGE_WINDOW_CLASS, strTitle.c_str(), kWindowStyle,
                         CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this))
        return false;
    CreateControls(instance);
    ApplyDpi(GetDpiForWindow(m_hwnd), nullptr);
    // The view is handed over only after the controls exist, because Text and SetText work on
    // their handles.
    form::Form_Load(*this, FromWide(strProgramDir), u'\\');
    // Nothing has had the focus yet, so the first activation puts it on the first control in tab
    // order.
    m_lastFocus = ControlWindow(form::TabOrder().front());
    return true;
}

void FrmSplitWindow::CreateControls(HINSTANCE instance)
{
    // The dialog manager moves through the controls in the order they were
    // made: the boxes and buttons in tab order, each box after its label so
    // a screen reader names it by the label, and the frames at the bottom,
    // where they are drawn under the controls they hold.
    auto make = [&](form::Control id) {
        const form::ControlRow& row = form::Row(id);
        const std::wstring strCaption = Wide(row.caption);
        // For a child window the menu argument carries the control's id, which comes back in
        // WM_COMMAND. Place and size stay zero until ApplyDpi.
        m_controls[static_cast<std::size_t>(id)] = CreateWindowExW(
            row.kind == Kind::Box ? WS_EX_CLIENTEDGE : 0, ClassOf(row.kind), strCaption.c_str(),
            StyleOf(row), 0, 0, 0, 0, m_hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(id))), instance, nullptr);
    };
    for (form::Control id : form::TabOrder()) {
        if (form::Row(id).kind == Kind::Box)
            make(form::LabelOf(id));
        make(id);
    }
    for (const form::ControlRow& row : form::Controls())
        if (row.kind == Kind::Frame)
            make(row.id);
}

// Create calls this without a rectangle, WM_DPICHANGED with the one Windows suggests. The font is
// made first because the layout is measured in it. At 144 dpi the character width given to the
// layout is 12 * 144 / 96 = 18 pixels.
void FrmSplitWindow::ApplyDpi(UINT uDpi, const RECT* suggested)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, uDpi);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    // The controls keep using the handle they are given, so they all get the new font before the
    // old one is deleted. They need no redraw here, as the whole window is invalidated at the end.
    for (HWND control : m_controls)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (m_font)
        DeleteObject(m_font);
    m_font = font;

    const int iIconSizes[2][2] = {{SM_CXSMICON, SM_CYSMICON}, {SM_CXICON, SM_CYICON}};
    for (int i = 0; i < 2; ++i) {
        // The icon file's image nearest the size the system asks at this dpi.
        auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                   GetSystemMetricsForDpi(iIconSizes[i][0], uDpi),
                                                   GetSystemMetricsForDpi(iIconSizes[i][1], uDpi), 0));
        // When loading fails, the earlier icon stays in use and owned. Otherwise the window gets
        // the new one before the old is destroyed.
        if (icon) {
            SendMessageW(m_hwnd, WM_SETICON, i == 0 ? ICON_SMALL : ICON_BIG, reinterpret_cast<LPARAM>(icon));
            if (m_icons[i])
                DestroyIcon(m_icons[i]);
            m_icons[i] = icon;
        }
    }

    // Twelve pixels a character at 96 dpi, in proportion at another.
    const form::FormLayout layout =
        form::LayOut(Win32Metrics(m_hwnd, m_font, uDpi), MulDiv(12, static_cast<int>(uDpi), 96));
    for (const form::ControlRow& row : form::Controls()) {
        const form::Rect r = layout.InWindow(row.id);
        // SWP_NOZORDER keeps the stacking CreateControls set up, which is also the Tab order.
        SetWindowPos(ControlWindow(row.id), nullptr, r.iLeft, r.iTop, r.iWidth, r.iHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The layout gives the client area only, so the border and title bar are added around it.
    RECT frame{0, 0, layout.iClientWidth, layout.iClientHeight};
    AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, uDpi);
    // A suggested rectangle supplies only the position, the size being the one computed here.
    // Without it SWP_NOMOVE makes the zeros count for nothing and leaves the window where the
    // system put it.
    const UINT uFlags = SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE);
    SetWindowPos(m_hwnd, nullptr, suggested ? suggested->left : 0, suggested ? suggested->top : 0,
                 frame.right - frame.left, frame.bottom - frame.top, uFlags);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

// Messages that come before WM_NCCREATE or after WM_DESTROY find no object in the user data and
// get the default handling. WM_NCCREATE itself goes on to OnMessage, whose default branch already
// needs m_hwnd.
LRESULT CALLBACK FrmSplitWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<FrmSplitWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (auto* self = reinterpret_cast<FrmSplitWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
        return self->OnMessage(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT FrmSplitWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == EN_KILLFOCUS)
            OnBoxNotice(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        else
            OnCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_ACTIVATE:
        // A plain window keeps no focus of its own across a switch to
        // another window or a message box; the dialog manager's rule.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(m_hwnd, focus))
                m_lastFocus = focus;
        } else if (m_lastFocus) {
            SetFocus(m_lastFocus);
        }
        return 0;
    case WM_DPICHANGED:
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY: {
        const HWND hwnd = m_hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        m_hwnd = nullptr;
        PostQuitMessage(0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

void FrmSplitWindow::OnCommand(int iId, HWND from)
{
    form::Control id{};
    // Outside a dialog box no button becomes the default as it takes the
    // focus, so Windows' dialog manager turns Enter into IDOK: the focused
    // button takes it as a click, as Space. (Wine's clicks the button itself
    // and sends no IDOK.)
    if (iId == IDOK && !from) {
        // The parent is checked because a control of another window could have an id in the same
        // range. BM_CLICK makes the button send its own WM_COMMAND, which comes back here with its
        // handle and reaches the switch.
        if (IsHandlerButton(GetDlgCtrlID(GetFocus()), id) && GetParent(GetFocus()) == m_hwnd)
            SendMessageW(GetFocus(), BM_CLICK, 0, 0);
        return;
    }
    // Id and sender must both match, so a command without a control's handle is dropped. Esc comes
    // as IDCANCEL, which is 2 and gives index -98, so it ends here too.
    if (!IsHandlerButton(iId, id) || from != ControlWindow(id))
        return;
    switch (id) {
    case Control::cmdOpen:
        form::cmdOpen_Click(*this);
        break;
    case Control::cmdSplit:
        form::cmdSplit_Click(*this);
        break;
    case Control::cmdSelect:
        form::cmdSelect_Click(*this);
        break;
    case Control::cmdAssemble:
        form::cmdAssemble_Click(*this);
        break;
    default:
        break;
    }
}

std::u16string FrmSplitWindow::Text(form::Control box) const
{
    const HWND control = ControlWindow(box);
    // The length leaves out the closing null, hence the + 1. It may also exceed the real length,
    // so the text is cut to the count actually copied.
    std::wstring strText(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    strText.resize(static_cast<std::size_t>(GetWindowTextW(control, strText.data(), static_cast<int>(strText.size()))));
    return FromWide(strText);
}

namespace {

void ShowEnd(HWND box)
{
    const int iLength = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, iLength, iLength);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

}  // namespace

void FrmSplitWindow::OnBoxNotice(int iCode, HWND box)
{
    if (box == ControlWindow(Control::txtFileLength) || GetParent(box) != m_hwnd)
        return;
    if (iCode == EN_KILLFOCUS) {
        ShowEnd(box);
        return;
    }
    std::wstring strText(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    strText.resize(static_cast<std::size_t>(GetWindowTextW(box, strText.data(), static_cast<int>(strText.size()))));
    const std::u16string strBare = form::WithoutQuotes(FromWide(strText));
    if (strBare.size() != strText.size()) {
        SetWindowTextW(box, Wide(strBare).c_str());
        ShowEnd(box);
    }
}

void FrmSplitWindow::SetText(form::Control box, std::u16string_view strText)
{
    SetWindowTextW(ControlWindow(box), Wide(strText).c_str());
    ShowEnd(ControlWindow(box));
}

std::u16string FrmSplitWindow::OpenFile(std::u16string_view strFilterList, std::u16string_view strNearFile)
{
    return FromWide(OpenFileDialog(m_hwnd, strFilterList, strNearFile));
}

void FrmSplitWindow::ShowMessage(std::u16string_view strPrompt, std::u16string_view strTitle,
                                 form::MessageIcon icon)
{
    MessageBoxOk(m_hwnd, strPrompt, strTitle, icon);
}
