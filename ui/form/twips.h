#pragma once

#include <algorithm>

// The window's measurements are kept in twips (1/1440 inch), the unit the
// layout was drawn in. They were drawn for a font whose Chinese characters
// are 180 twips wide, twelve pixels at 96 dpi, where fifteen twips make one
// pixel.
namespace twips {

inline constexpr int kPerPixel = 15;
inline constexpr int kCharacter = 180;

// Twips to pixels for a default font whose Chinese characters are
// iCharacterPixels wide: the drawn sizes at twelve pixels, larger in the
// same proportion for a larger font, never smaller.
class Scale {
public:
    explicit Scale(int iCharacterPixels)
        : m_iCharacterPixels(std::max(iCharacterPixels, kCharacter / kPerPixel))
    {
    }

    int operator()(int iTwips) const { return iTwips * m_iCharacterPixels / kCharacter; }

private:
    int m_iCharacterPixels;
};

}  // namespace twips
