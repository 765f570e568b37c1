#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The piece size box's text as the split takes it: a decimal integer with
// an optional sign and blanks around it, in ASCII or in the full-width forms
// a Chinese input method types (digits, signs, the ideographic space).
struct PieceSize {
    // TooLarge and Negative: an integer beyond the signed 32-bit range.
    enum class Outcome { Converted, NotInteger, TooLarge, Negative };

    Outcome outcome;
    std::int32_t lValue;  // 0 unless converted
};

PieceSize ConvertPieceSize(std::u16string_view strText);

// What the user is told when the text is refused (outcome not Converted);
// a number beyond 32 bits gets the engine's words for a size too large or
// negative, so one fault reads the same whichever side finds it.
std::u16string PieceSizeMessage(PieceSize::Outcome outcome);
