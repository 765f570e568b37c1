#include "piece_size.h"

#include <QRegularExpression>

namespace {

// Full-width digits, signs and spaces as their ASCII twins; everything else
// stays, so the conversion refuses what it refused before.
QString Halfwidth(QString strText)
{
    for (QChar& ch : strText) {
        const char16_t u = ch.unicode();
        if (u >= u'０' && u <= u'９')
            ch = QChar(u - u'０' + u'0');
        else if (u == u'－')
            ch = QLatin1Char('-');
        else if (u == u'＋')
            ch = QLatin1Char('+');
        else if (u == u'\u3000')
            ch = QLatin1Char(' ');
    }
    return strText;
}

}  // namespace

PieceSize ConvertPieceSize(const QString& strText)
{
    const QString strHalf = Halfwidth(strText);
    bool bConverted = false;
    const int iValue = strHalf.toInt(&bConverted, 10);
    if (bConverted)
        return {PieceSize::Outcome::Converted, iValue};
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    return {integer.match(strHalf).hasMatch() ? PieceSize::Outcome::OutOfRange
                                              : PieceSize::Outcome::NotInteger,
            0};
}
