#pragma once

#include <cstdint>
#include <string_view>

// The piece size box's text as the split takes it: a decimal integer with
// an optional sign and blanks around it, in ASCII or in the full-width forms
// a Chinese input method types (digits, signs, the ideographic space).
struct PieceSize {
    enum class Outcome { Converted, NotInteger, OutOfRange };

    Outcome outcome;
    std::int32_t lValue;  // 0 unless converted
};

PieceSize ConvertPieceSize(std::u16string_view strText);

// What the user is told when the text is refused (outcome not Converted).
std::u16string_view PieceSizeMessage(PieceSize::Outcome outcome);
