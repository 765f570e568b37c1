#include "piece_size.h"

#include <cstdint>
#include <limits>

#include <splitmerge/errors.h>
#include "utf8.h"

namespace {

// The blanks a number may stand between: ASCII white space and the
// ideographic space.
bool IsBlank(char16_t u)
{
    return (u >= u'\t' && u <= u'\r') || u == u' ' || u == u'\u3000';
}

// Full-width digits and signs as their ASCII twins; anything else is not
// part of a number.
char16_t Halfwidth(char16_t u)
{
    if (u >= u'０' && u <= u'９')
        return static_cast<char16_t>(u - u'０' + u'0');
    if (u == u'－')
        return u'-';
    if (u == u'＋')
        return u'+';
    return u;
}

}  // namespace

PieceSize ConvertPieceSize(std::u16string_view strText)
{
    constexpr PieceSize kNotInteger{PieceSize::Outcome::NotInteger, 0};
    std::size_t iBegin = 0, iEnd = strText.size();
    while (iBegin < iEnd && IsBlank(strText[iBegin]))
        ++iBegin;
    while (iEnd > iBegin && IsBlank(strText[iEnd - 1]))
        --iEnd;
    if (iBegin == iEnd)
        return kNotInteger;

    bool bNegative = false;
    const char16_t chSign = Halfwidth(strText[iBegin]);
    if (chSign == u'-' || chSign == u'+') {
        bNegative = chSign == u'-';
        ++iBegin;
    }
    if (iBegin == iEnd)
        return kNotInteger;

    // Counted in the negative range, which holds the one value more.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t llValue = 0;
    bool bInRange = true;
    for (std::size_t i = iBegin; i < iEnd; ++i) {
        const char16_t u = Halfwidth(strText[i]);
        if (u < u'0' || u > u'9')
            return kNotInteger;
        if (bInRange) {
            llValue = llValue * 10 - (u - u'0');
            bInRange = llValue >= kMin;
        }
    }
    if (!bInRange || (!bNegative && llValue == kMin))
        return {bNegative ? PieceSize::Outcome::Negative : PieceSize::Outcome::TooLarge, 0};
    return {PieceSize::Outcome::Converted, static_cast<std::int32_t>(bNegative ? llValue : -llValue)};
}

std::u16string PieceSizeMessage(PieceSize::Outcome outcome)
{
    switch (outcome) {
        case PieceSize::Outcome::TooLarge: return FromUtf8(engine::Describe(engine::Fault::Overflow));
        case PieceSize::Outcome::Negative: return FromUtf8(engine::Describe(engine::Fault::OutOfRange));
        default: return u"分割单位不是整数，请输入 1 到 2147483645 之间的字节数";
    }
}
