// The piece size box's text to a number: ASCII and full-width spellings of
// one number give the same value; anything else is refused as before. And
// the words the user reads about a piece size, the window's and the engine's.
#include <QTest>

#include <splitmerge/errors.h>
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
                      kLarge = Outcome::TooLarge, kNegative = Outcome::Negative;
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

        row("above int32", u"2147483648"_qs, kLarge);
        row("full-width above int32", u"２１４７４８３６４８"_qs, kLarge);
        row("full-width below int32", u"－２１４７４８３６４９"_qs, kNegative);
        row("twenty full-width digits", u"\u3000９９９９９９９９９９９９９９９９９９９９"_qs, kLarge);
        row("twenty digits, negative", u"-99999999999999999999"_qs, kNegative);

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

    // One style for the program's own texts: what is wrong comes first, a
    // piece size's in the user's words, and none ends in a mark, since a
    // path may follow after "：". "文件太小！" is the system's own and left out.
    void messagesShareOneStyle_data()
    {
        using Outcome = PieceSize::Outcome;
        using engine::Fault;
        QTest::addColumn<QString>("strText");
        QTest::addColumn<bool>("bPieceSize");
        for (const Outcome outcome : {Outcome::NotInteger, Outcome::TooLarge, Outcome::Negative}) {
            const QString strText = QString::fromStdU16String(PieceSizeMessage(outcome));
            QTest::addRow("window: %s", qPrintable(strText)) << strText << true;
        }
        // Every kind after TooSmall, up to the first one past the last, which
        // has no text of its own (the compiler sees to every kind having one).
        const std::string strUnknown = engine::Describe(Fault(1 << 20));
        for (int i = int(Fault::TooSmall) + 1; engine::Describe(Fault(i)) != strUnknown; ++i) {
            const auto kind = Fault(i);
            const bool bPieceSize = kind == Fault::DivisionByZero || kind == Fault::OutOfRange ||
                                    kind == Fault::NegativeOverflow || kind == Fault::Overflow ||
                                    kind == Fault::TooManyPieces;
            const QString strText = QString::fromStdString(engine::Describe(kind));
            QTest::addRow("engine: %s", qPrintable(strText)) << strText << bPieceSize;
        }
    }
    void messagesShareOneStyle()
    {
        QFETCH(QString, strText);
        QFETCH(bool, bPieceSize);
        QVERIFY(!strText.isEmpty());
        for (const QString& strMark : {u"。"_qs, u"！"_qs, u"："_qs, u"，"_qs, u"."_qs})
            QVERIFY2(!strText.endsWith(strMark), qPrintable(strText));
        for (const QString& strWord : {u"除数"_qs, u"下标"_qs, u"越界"_qs, u"溢出"_qs})
            QVERIFY2(!strText.contains(strWord), qPrintable(strText));
        if (bPieceSize)
            QVERIFY2(strText.startsWith(u"分割单位"_qs), qPrintable(strText));
    }
};

QTEST_GUILESS_MAIN(PieceSizeText)
#include "tst_piece_size.moc"
