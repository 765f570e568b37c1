#pragma once

#include <windows.h>

#include "form_layout.h"

// The shared layout's measures in the window's font, as GDI draws it.
class Win32Metrics final : public form::LayoutMetrics {
public:
    Win32Metrics(HWND window, HFONT font, UINT uDpi);
    ~Win32Metrics() override;
    Win32Metrics(const Win32Metrics&) = delete;
    Win32Metrics& operator=(const Win32Metrics&) = delete;

    int CharacterWidth() const override;
    form::Rect LabelSize(form::Control label) const override;
    int ButtonCaptionWidth(form::Control button) const override;
    int ContentTop(form::Control frame) const override;
    int BoxLeastHeight() const override;

private:
    SIZE Extent(const std::wstring& strText) const;

    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_oldFont;
    TEXTMETRICW m_metrics{};
    UINT m_uDpi;
};
