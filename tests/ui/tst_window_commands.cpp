// The four buttons over the real engine, with a fake in place of the dialogs.
#include <memory>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <splitmerge/engine.h>
#include "fake_dialogs.h"
#include "frmsplit.h"

// Drives a real frmSplit window through its boxes and buttons, so that splits and assemblies run
// on actual files in a temporary folder. FakeDialogs stands where the user would be: it hands out
// queued answers to file dialogs and records filter lists, starting files and messages. A test
// fills the boxes, clicks, then compares the recorded messages and the folder's listing with what
// it expects. The folder is emptied and the fake and the window are built anew before each row, so
// no row sees another's files or messages.
Q_DECLARE_METATYPE(MessageIcon)

namespace {

// Filter lists are label and pattern pairs joined by "|". They are compared as whole strings, so
// the order of the pairs counts too: the template list offers *.tpl before all files.
const QString kAllFiles = QStringLiteral("所有文件(*.*)|*.*");
const QString kTemplates = QStringLiteral("模版文件(*.tpl)|*.tpl|所有文件(*.*)|*.*");

// The engine's description of a fault, for strPath when it is given. The
// engine words its own texts, so they are asked for.
QString FaultText(engine::Fault kind, const QString& strPath = {})
{
    // The path goes in as file-name bytes, as the window is expected to pass it, and the text is
    // read back as UTF-8. A Chinese name therefore matches only where file names are encoded as
    // UTF-8.
    return QString::fromStdString(engine::Describe(kind, QFile::encodeName(strPath).toStdString()));
}

// The suffixes of the first n pieces.
QStringList Suffixes(int n)
{
    QStringList suffixes;
    // Numbers are padded to three digits, so Suffixes(3) gives 000, 001, 002.
    for (int i = 0; i < n; ++i)
        suffixes << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return suffixes;
}

}  // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every row. A _data slot runs before init(), so it
// must not touch m_window.
class WindowCommands : public QObject {
    Q_OBJECT

private:
    // The name must be that of a line edit in the window: findChild gives null for anything else,
    // and callers use the result at once.
    QLineEdit* Box(const char* pszName) const
    {
        return m_window->findChild<QLineEdit*>(QLatin1String(pszName));
    }
    // click() emits the button's signal before it returns, so callers can check messages and files
    // on the next line.
    void Click(const char* pszName) const
    {
        m_window->findChild<QPushButton*>(QLatin1String(pszName))->click();
    }

    // A file of iSize bytes that differ from their neighbours.
    QString MakeFile(const QString& strName, int iSize) const
    {
        QByteArray bytes(iSize, '\0');
        // Neighbours differ by 7 or 8 modulo 256. The i / 251 term keeps the pattern from
        // repeating every 256 bytes: byte 0 is 0 but byte 1024 is 4, so pieces joined in the wrong
        // order would not compare equal.
        for (int i = 0; i < iSize; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        QFile file(m_dir.filePath(strName));
        // QVERIFY returns without a value and cannot be used in a function that returns a path, so
        // a failed write ends the whole run.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != iSize)
            qFatal("cannot write the test file %s", qPrintable(file.fileName()));
        // The file is closed and its buffer flushed when it goes out of scope here, before the
        // caller lets the engine read it.
        return file.fileName();
    }
    QStringList Entries() const
    {
        // Bare names of files only, sorted, so that a test can compare the folder with a fixed
        // list.
        return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
    }
    static QByteArray Contents(const QString& strPath)
    {
        QFile file(strPath);
        // An unreadable file yields an empty array, so a comparison proves something only when one
        // side is known to hold bytes, as the 5000-byte source in assemble() does.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void PrepareSplit(const QString& strFile, const QString& strUnit)
    {
        // setText works on a read-only box as well; read-only stops typing, not the program.
        Box("txtFileName")->setText(strFile);
        Box("txtFileLength")->setText(strUnit);
    }
    void CheckOneMessage(const QString& strPrompt, const QString& strTitle, MessageIcon icon)
    {
        // The count comes first because the next lines index the first message. A failed
        // comparison leaves only this helper, so the calling test still runs on.
        QCOMPARE(m_dialogs.messages.size(), std::size_t{1});
        QCOMPARE(m_dialogs.messages[0].strPrompt, strPrompt);
        QCOMPARE(m_dialogs.messages[0].strTitle, strTitle);
        QCOMPARE(m_dialogs.messages[0].icon, icon);
    }

    QTemporaryDir m_dir;
    FakeDialogs m_dialogs;
    // The window works on m_dialogs itself, not on a copy, since the tests read its records after
    // a click. Declared last, the window is also destroyed first.
    std::unique_ptr<frmSplit> m_window;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The temporary folder is made once for the whole test object, so it is deleted and
        // recreated under the same path to start each row empty.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
        m_dialogs = FakeDialogs();
        // The test folder also serves as the program folder, so the default paths in the boxes
        // point into it.
        m_window = std::make_unique<frmSplit>(m_dialogs, m_dir.path());
    }
    void cleanup() { m_window.reset(); }

    void browse_data()
    {
        QTest::addColumn<QString>("strButton");
        QTest::addColumn<QString>("strBox");
        QTest::addColumn<QString>("strFilterList");
        QTest::addColumn<QString>("strChosen");  // empty: cancelled
        QTest::newRow("open, chosen") << u"cmdOpen"_qs << u"txtFileName"_qs << kAllFiles
                                      << u"/data/影片 1.avi"_qs;
        QTest::newRow("open, cancelled") << u"cmdOpen"_qs << u"txtFileName"_qs << kAllFiles
                                         << QString();
        QTest::newRow("select, chosen") << u"cmdSelect"_qs << u"txtTemplateName"_qs << kTemplates
                                        << u"/data/影片 1.avi.tpl"_qs;
        QTest::newRow("select, cancelled") << u"cmdSelect"_qs << u"txtTemplateName"_qs
                                           << kTemplates << QString();
    }
    void browse()
    {
        QFETCH(QString, strButton);
        QFETCH(QString, strBox);
        QFETCH(QString, strFilterList);
        QFETCH(QString, strChosen);

        const QString strBefore = Box(qPrintable(strBox))->text();
        m_dialogs.answers << strChosen;
        Click(qPrintable(strButton));

        QCOMPARE(m_dialogs.filterLists, QStringList({strFilterList}));
        QCOMPARE(m_dialogs.nearFiles, QStringList({strBefore}));  // opens beside the box's file
        // A cancelled dialog, played by an empty answer, must leave the box as it was. The chosen
        // paths need not exist, since browsing only stores the text.
        QCOMPARE(Box(qPrintable(strBox))->text(), strChosen.isEmpty() ? strBefore : strChosen);
        if (!strChosen.isEmpty())  // the cursor's end is the part a line edit shows
            QCOMPARE(Box(qPrintable(strBox))->cursorPosition(), strChosen.size());
        QVERIFY(m_dialogs.messages.empty());
        QCOMPARE(Entries(), QStringList());
    }

    // A path box the user looked at the start of shows its end, the file's
    // name, once the focus leaves it; the piece size box keeps its cursor.
    void pathBoxShowsItsEndWhenItLosesTheFocus()
    {
        // Qt gives keyboard focus only within an active window, so the window has to be shown and
        // active before the focus checks mean anything.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        for (const char* pszBox : {"txtOutputFile", "txtFileName", "txtFileLength"}) {
            QLineEdit* box = Box(pszBox);
            box->setText(u"/很长的/文件夹/名字/里面的/又一个文件夹/合并出来的文件.bin"_qs);
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            // setText leaves the cursor at the end, so it is moved to the start first; otherwise
            // the end position checked below would prove nothing.
            box->setCursorPosition(0);
            // txtTemplateName is not among the boxes tested, so every round makes a real change of
            // focus.
            Box("txtTemplateName")->setFocus();
            QTRY_VERIFY(!box->hasFocus());
            const bool bPath = qstrcmp(pszBox, "txtFileLength") != 0;
            QCOMPARE(box->cursorPosition(), bPath ? box->text().size() : 0);
        }
    }

    // Texts that convert reach the engine as their value. Each row says what
    // that value does to a source of 2049 bytes: the pieces written and the
    // box shown, a refused size giving the description of its kind of fault.
    void splitUnit_data()
    {
        QTest::addColumn<QString>("strUnit");
        QTest::addColumn<QStringList>("pieces");  // suffixes written beside the source
        QTest::addColumn<QString>("strPrompt");   // empty: the split succeeds

        const QStringList none;
        // 2049 is 4 * 512 + 1, so the fifth piece holds a single byte. Likewise 700 and 1024 leave
        // remainders of 649 and 1 and need three pieces.
        QTest::newRow("512, five pieces") << u"512"_qs << Suffixes(5) << QString();
        QTest::newRow("blanks around 700") << u" 700 "_qs << Suffixes(3) << QString();
        QTest::newRow("plus sign") << u"+1024"_qs << Suffixes(3) << QString();
        QTest::newRow("full-width, as an input method types it")
            << u"\u3000５１２\u3000"_qs << Suffixes(5) << QString();
        QTest::newRow("full-width minus one")
            << u"－１"_qs << none << FaultText(engine::Fault::OutOfRange);
        // This row and the next mark the limit for a 2049-byte source: 2047 leaves two bytes for a
        // second piece and is accepted, while 2048 would leave one and is refused.
        QTest::newRow("2047, two pieces") << u"2047"_qs << Suffixes(2) << QString();
        QTest::newRow("2048, source too small") << u"2048"_qs << none << u"文件太小！"_qs;
        QTest::newRow("zero") << u"0"_qs << none << FaultText(engine::Fault::DivisionByZero);
        QTest::newRow("minus one") << u"-1"_qs << none << FaultText(engine::Fault::OutOfRange);
        // Both ends of the 32-bit range still convert, so the engine answers for them. One step
        // further out, the window answers by itself, as badUnitStartsNoSplit shows.
        QTest::newRow("int32 max") << u"2147483647"_qs << none << FaultText(engine::Fault::Overflow);
        QTest::newRow("int32 min") << u"-2147483648"_qs << none << FaultText(engine::Fault::OutOfRange);
    }
    void splitUnit()
    {
        QFETCH(QString, strUnit);
        QFETCH(QStringList, pieces);
        QFETCH(QString, strPrompt);

        PrepareSplit(MakeFile(u"源.bin"_qs, 2049), strUnit);
        Click("cmdSplit");

        QStringList expected{u"源.bin"_qs};
        for (const QString& strSuffix : pieces)
            expected << u"源.bin."_qs + strSuffix;
        // The template is written along with the pieces, so a refused size must leave the source
        // alone in the folder.
        if (!pieces.isEmpty())
            expected << u"源.bin.tpl"_qs;
        QCOMPARE(Entries(), expected);
        if (strPrompt.isEmpty())
            CheckOneMessage(u"文件分割成功！"_qs, u"成功"_qs, MessageIcon::Information);
        else
            CheckOneMessage(strPrompt, u"错误"_qs, MessageIcon::Error);
    }

    void splitPieces()
    {
        PrepareSplit(MakeFile(u"源.bin"_qs, 2049), u"512"_qs);
        Click("cmdSplit");
        CheckOneMessage(u"文件分割成功！"_qs, u"成功"_qs, MessageIcon::Information);
        // The names are spelled out here, which checks the numbering without relying on
        // Suffixes().
        QCOMPARE(Entries(),
                 QStringList({u"源.bin"_qs, u"源.bin.000"_qs, u"源.bin.001"_qs, u"源.bin.002"_qs,
                              u"源.bin.003"_qs, u"源.bin.004"_qs, u"源.bin.tpl"_qs}));
        // The split writes nothing back into the window.
        QCOMPARE(Box("txtTemplateName")->text(), m_dir.filePath(u"sample.gif.tpl"_qs));
    }

    // A text that does not convert starts no split; the box says whether it
    // is no integer, or an integer too large or too far below zero for 32 bits.
    void badUnitStartsNoSplit_data()
    {
        QTest::addColumn<QString>("strUnit");
        QTest::addColumn<QString>("strPrompt");

        const QString kNoInteger = u"分割单位不是整数，请输入 1 到 2147483645 之间的字节数"_qs;
        const QString kTooLarge = u"分割单位太大，请输入 1 到 2147483645 之间的字节数"_qs;
        const QString kNegative = u"分割单位是负数，请输入 1 到 2147483645 之间的字节数"_qs;
        QTest::newRow("empty") << QString() << kNoInteger;
        QTest::newRow("blank") << u" "_qs << kNoInteger;
        QTest::newRow("letters") << u"abc"_qs << kNoInteger;
        // The rows from here to the grouped number are texts that a looser conversion might take,
        // as a leading number, a floating-point value, a hexadecimal one or one with separators.
        QTest::newRow("number and unit") << u"64k"_qs << kNoInteger;
        QTest::newRow("fraction") << u"12.5"_qs << kNoInteger;
        QTest::newRow("exponent") << u"1e3"_qs << kNoInteger;
        QTest::newRow("hexadecimal") << u"0x200"_qs << kNoInteger;
        QTest::newRow("grouped") << u"1,024"_qs << kNoInteger;
        QTest::newRow("full-width fraction") << u"５１２．５"_qs << kNoInteger;
        QTest::newRow("sign alone") << u"-"_qs << kNoInteger;
        QTest::newRow("blank inside") << u"5 12"_qs << kNoInteger;
        QTest::newRow("above int32") << u"2147483648"_qs << kTooLarge;
        QTest::newRow("below int32") << u"-2147483649"_qs << kNegative;
        QTest::newRow("plus sign, above int32") << u"+2147483648"_qs << kTooLarge;
        // Twenty digits exceed 64 bits as well, so the answer "too large" cannot come from
        // converting to a wider integer and comparing.
        QTest::newRow("blanks around, far above") << u" 99999999999999999999 "_qs << kTooLarge;
        QTest::newRow("full-width, above int32") << u"２１４７４８３６４８"_qs << kTooLarge;
    }
    void badUnitStartsNoSplit()
    {
        QFETCH(QString, strUnit);
        QFETCH(QString, strPrompt);
        PrepareSplit(MakeFile(u"源.bin"_qs, 2000), strUnit);
        Click("cmdSplit");

        CheckOneMessage(strPrompt, u"错误"_qs, MessageIcon::Error);
        QCOMPARE(Entries(), QStringList({u"源.bin"_qs}));
        // The text stays exactly as typed, blanks included, so the user can correct it.
        QCOMPARE(Box("txtFileLength")->text(), strUnit);
    }

    // The box's path goes to the engine as file-name bytes, and the engine's
    // message comes back unchanged: each row's text is the description of
    // its fault for the path it names.
    void failedSplitShowsEngineText_data()
    {
        QTest::addColumn<QString>("strFile");  // in the test folder; empty: the empty path
        QTest::addColumn<int>("iSize");        // -1: no such file
        QTest::addColumn<QString>("strPrompt");
        // m_dir exists from construction and init() recreates it under the same path, so the paths
        // built into the expected texts below stay valid although this slot runs earlier.
        QTest::newRow("too small") << u"小.bin"_qs << 300 << u"文件太小！"_qs;
        QTest::newRow("missing, Chinese name")
            << u"没有 这个.bin"_qs << -1
            << FaultText(engine::Fault::FileNotFound, m_dir.filePath(u"没有 这个.bin"_qs));
        QTest::newRow("folder missing")
            << u"没有的文件夹/源.bin"_qs << -1
            << FaultText(engine::Fault::FolderNotFound, m_dir.filePath(u"没有的文件夹/源.bin"_qs));
        QTest::newRow("empty path") << QString() << -1 << FaultText(engine::Fault::InvalidName);
    }
    void failedSplitShowsEngineText()
    {
        QFETCH(QString, strFile);
        QFETCH(int, iSize);
        QFETCH(QString, strPrompt);
        // filePath() of an empty name would name the test folder, so the empty path is passed on
        // as it is.
        const QString strPath = strFile.isEmpty() ? QString() : m_dir.filePath(strFile);
        if (iSize >= 0)
            MakeFile(strFile, iSize);
        // Taken after the source is made, so the later comparison shows only what the split itself
        // added.
        const QStringList before = Entries();

        PrepareSplit(strPath, u"512"_qs);
        Click("cmdSplit");
        CheckOneMessage(strPrompt, u"错误"_qs, MessageIcon::Error);
        QCOMPARE(Entries(), before);
        QCOMPARE(Box("txtFileName")->text(), strPath);
        QCOMPARE(Box("txtFileLength")->text(), u"512"_qs);
    }

    void earlierFailureNeverReachesSuccess()
    {
        // One window serves both splits: 300 bytes are too few for a unit of 512, 3000 are enough.
        // The second message must carry nothing over from the first.
        PrepareSplit(MakeFile(u"小.bin"_qs, 300), u"512"_qs);
        Click("cmdSplit");
        PrepareSplit(MakeFile(u"大.bin"_qs, 3000), u"512"_qs);
        Click("cmdSplit");

        QCOMPARE(m_dialogs.messages.size(), std::size_t{2});
        QCOMPARE(m_dialogs.messages[0].strPrompt, u"文件太小！"_qs);
        QCOMPARE(m_dialogs.messages[1].strPrompt, u"文件分割成功！"_qs);
        QCOMPARE(m_dialogs.messages[1].strTitle, u"成功"_qs);
        QCOMPARE(m_dialogs.messages[1].icon, MessageIcon::Information);
    }

    void assemble_data()
    {
        QTest::addColumn<QString>("strBreak");  // what to spoil after the split
        QTest::addColumn<bool>("bSucceeds");
        QTest::newRow("intact") << QString() << true;
        QTest::newRow("template missing") << u"数据.bin.tpl"_qs << false;
        // 5000 bytes in units of 1024 make pieces 000 to 004, so this takes one from the middle.
        QTest::newRow("piece missing") << u"数据.bin.002"_qs << false;
    }
    void assemble()
    {
        QFETCH(QString, strBreak);
        QFETCH(bool, bSucceeds);

        const QString strSource = MakeFile(u"数据.bin"_qs, 5000);
        PrepareSplit(strSource, u"1024"_qs);
        Click("cmdSplit");
        QCOMPARE(m_dialogs.messages.size(), std::size_t{1});
        // Drops the split's own message, so that CheckOneMessage below counts only what the
        // assembly says.
        m_dialogs.messages.clear();
        if (!strBreak.isEmpty())
            QVERIFY(QFile::remove(m_dir.filePath(strBreak)));

        const QString strOut = m_dir.filePath(u"输出 文件.bin"_qs);
        // The split does not fill in the template box, so the path is set by hand.
        Box("txtTemplateName")->setText(strSource + u".tpl"_qs);
        Box("txtOutputFile")->setText(strOut);
        Click("cmdAssemble");

        if (bSucceeds) {
            CheckOneMessage(u"文件组合成功！"_qs, u"成功"_qs, MessageIcon::Information);
            QCOMPARE(Contents(strOut), Contents(strSource));
        } else {
            CheckOneMessage(u"组合错误"_qs, u"错误"_qs, MessageIcon::Error);
            // A failed assembly must not leave an incomplete output file behind.
            QVERIFY(!QFile::exists(strOut));
        }
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(WindowCommands)
#include "tst_window_commands.moc"
