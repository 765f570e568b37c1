#include "win32_metrics.h"

#include "wide.h"

Win32Metrics::Win32Metrics(HWND window, HFONT font, UINT uDpi)
    : m_window(window), m_dc(GetDC(window)), m_oldFont(SelectObject(m_dc, font)), m_uDpi(uDpi)
{
    GetTextMetricsW(m_dc, &m_metrics);
}

Win32Metrics::~Win32Metrics()
{
    SelectObject(m_dc, m_oldFont);
    ReleaseDC(m_window, m_dc);
}

SIZE Win32Metrics::Extent(const std::wstring& strText) const
{
    SIZE size{};
    GetTextExtentPoint32W(m_dc, strText.c_str(), static_cast<int>(strText.size()), &size);
    return size;
}

int Win32Metrics::CharacterWidth() const { return Extent(L"文").cx; }

// A static control draws its caption in one line of the font's height.
form::Rect Win32Metrics::LabelSize(form::Control label) const
{
    const SIZE size = Extent(Wide(form::Row(label).caption));
    return {0, 0, static_cast<int>(size.cx), static_cast<int>(m_metrics.tmHeight)};
}

// The caption without its '&', with the button's edges and the room its
// focus rectangle takes on either side.
int Win32Metrics::ButtonCaptionWidth(form::Control button) const
{
    const int iEdges = 2 * (GetSystemMetricsForDpi(SM_CXEDGE, m_uDpi) + MulDiv(3, static_cast<int>(m_uDpi), 96));
    return static_cast<int>(Extent(Wide(form::ShownCaption(form::Row(button).caption))).cx) + iEdges;
}

// A group box draws its caption in the top line of the font's height.
int Win32Metrics::ContentTop(form::Control) const { return m_metrics.tmHeight; }

// An edit control draws its line at the top of what its sunken edge leaves.
int Win32Metrics::BoxLeastHeight() const
{
    return static_cast<int>(m_metrics.tmHeight) + 2 * GetSystemMetricsForDpi(SM_CYEDGE, m_uDpi);
}
