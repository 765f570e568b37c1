// The piece size box's text to a number: ASCII and full-width spellings of
// one number give the same value; anything else is refused as before.
#include <QTest>

#include "piece_size.h"

Q_DECLARE_METATYPE(PieceSize::Outcome)

class PieceSizeText : public QObject {
    Q_OBJECT

private slots:
    void convert_data()
    {
        using Outcome = PieceSize::Outcome;
        QTest::addColumn<QString>("strText");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("iValue");

        auto row = [](const char* pszName, const QString& strText, Outcome outcome, int iValue = 0) {
            QTest::newRow(pszName) << strText << outcome << iValue;
        };
        const Outcome kYes = Outcome::Converted, kNo = Outcome::NotInteger,
                      kRange = Outcome::OutOfRange;
        row("512", u"512"_qs, kYes, 512);
        row("full-width 512", u"５１２"_qs, kYes, 512);
        row("half and full mixed", u"５1２"_qs, kYes, 512);
        row("plus sign", u"+1024"_qs, kYes, 1024);
        row("full-width plus", u"＋１０２４"_qs, kYes, 1024);
        row("blanks around", u" 700 "_qs, kYes, 700);
        row("ideographic spaces around", u"\u3000７００\u3000"_qs, kYes, 700);
        row("leading zero", u"０５１２"_qs, kYes, 512);
        row("zero", u"０"_qs, kYes, 0);
        row("minus one", u"-1"_qs, kYes, -1);
        row("full-width minus one", u"－１"_qs, kYes, -1);
        row("int32 max", u"2147483647"_qs, kYes, 2147483647);
        row("full-width int32 max", u"２１４７４８３６４７"_qs, kYes, 2147483647);
        row("full-width int32 min", u"－２１４７４８３６４８"_qs, kYes, -2147483647 - 1);

        row("above int32", u"2147483648"_qs, kRange);
        row("full-width above int32", u"２１４７４８３６４８"_qs, kRange);
        row("full-width below int32", u"－２１４７４８３６４９"_qs, kRange);
        row("twenty full-width digits", u"\u3000９９９９９９９９９９９９９９９９９９９９"_qs, kRange);

        row("empty", QString(), kNo);
        row("ideographic space alone", u"\u3000"_qs, kNo);
        row("full-width sign alone", u"－"_qs, kNo);
        row("ideographic space inside", u"５\u3000１２"_qs, kNo);
        row("full-width full stop", u"１２．５"_qs, kNo);
        row("full-width comma", u"１，０２４"_qs, kNo);
        row("full-width unit", u"６４ｋ"_qs, kNo);
        row("hexadecimal", u"0x200"_qs, kNo);
        row("minus sign U+2212", u"\u22121"_qs, kNo);
        row("Arabic-Indic digits", u"\u0665\u0661\u0662"_qs, kNo);
        row("Chinese numerals", u"五百"_qs, kNo);
    }
    void convert()
    {
        QFETCH(QString, strText);
        QFETCH(PieceSize::Outcome, outcome);
        QFETCH(int, iValue);
        const PieceSize size = ConvertPieceSize(strText.toStdU16String());
        QCOMPARE(size.outcome, outcome);
        QCOMPARE(size.lValue, iValue);
    }
};

QTEST_GUILESS_MAIN(PieceSizeText)
#include "tst_piece_size.moc"
