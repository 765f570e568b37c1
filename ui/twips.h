#pragma once

#include <QRect>

// The window's measurements are kept in twips (1/1440 inch), the unit the
// layout was drawn in; at 96 dpi fifteen of them make one pixel.
namespace twips {

inline constexpr int kPerPixel = 15;

constexpr int ToPixels(int iTwips) { return iTwips / kPerPixel; }

inline QRect Rect(int iLeft, int iTop, int iWidth, int iHeight)
{
    return {ToPixels(iLeft), ToPixels(iTop), ToPixels(iWidth), ToPixels(iHeight)};
}

}  // namespace twips
