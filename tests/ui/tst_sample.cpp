// The picture beside the program, and a newcomer's first split and assembly
// of it with the window's defaults.
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "fake_dialogs.h"
#include "frmsplit.h"

// Checks the sample picture as raw bytes and as a decoded image, then uses it as the input of a
// real split and assembly. The second test types nothing into the window, so the default paths
// under the temporary folder must lead from sample.gif to sample_a.gif.
class Sample : public QObject {
    Q_OBJECT

private slots:
    void pictureDecodes()
    {
        QFile file(QStringLiteral(SAMPLE_GIF));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() >= 2048);
        QVERIFY(bytes.startsWith("GIF89a"));

        QImage image;
        QVERIFY(image.loadFromData(bytes, "GIF"));
        QCOMPARE(image.size(), QSize(200, 140));
        // Counts distinct pixel values, so a picture that decodes to one flat colour fails.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours << image.pixel(x, y);
        QVERIFY(colours.size() >= 10);
    }

    void defaultsSplitAndAssembleTheSample()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(SAMPLE_GIF), dir.filePath(u"sample.gif"_qs)));

        FakeDialogs dialogs;
        frmSplit window(dialogs, dir.path());
        // Both clicks finish their work before returning, and assembly needs the pieces and
        // template that the split has just left in the folder.
        window.findChild<QPushButton*>(u"cmdSplit"_qs)->click();
        window.findChild<QPushButton*>(u"cmdAssemble"_qs)->click();

        QCOMPARE(dialogs.messages.size(), std::size_t{2});
        QCOMPARE(dialogs.messages[0].strPrompt, u"文件分割成功！"_qs);
        QCOMPARE(dialogs.messages[1].strPrompt, u"文件组合成功！"_qs);
        QFile original(dir.filePath(u"sample.gif"_qs));
        QFile rebuilt(dir.filePath(u"sample_a.gif"_qs));
        QVERIFY(original.open(QIODevice::ReadOnly) && rebuilt.open(QIODevice::ReadOnly));
        QCOMPARE(rebuilt.readAll(), original.readAll());
    }
};

QTEST_MAIN(Sample)
#include "tst_sample.moc"
