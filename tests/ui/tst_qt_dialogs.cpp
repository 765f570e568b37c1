// The real dialog layer: filter lists turned into Qt's, modal message boxes
// and the one reused file dialog, answered from a timer as a person would.
#include <chrono>
#include <functional>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "name_filters.h"
#include "qt_chinese.h"
#include "qt_user_dialogs.h"

Q_DECLARE_METATYPE(MessageIcon)
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Answers the first modal dialog of type T that comes up with act, which
// should close it. A dialog that comes up after the deadline, or that act
// leaves open, is rejected at once: the test then fails where it checks
// ok() instead of waiting in exec() for CTest's timeout.
template <typename T>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(T*)> act,
                         std::chrono::milliseconds deadline = std::chrono::seconds(5))
        : m_act(std::move(act)), m_deadline(deadline)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }

    bool ok() const { return m_strFault.isEmpty(); }
    QString fault() const { return m_strFault; }

private:
    void Poll()
    {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        auto* dialog = qobject_cast<T*>(modal);
        if (!dialog)
            m_strFault = u"another kind of dialog came up: "_qs + modal->metaObject()->className();
        else if (m_deadline.hasExpired())
            m_strFault = u"the dialog came up after the deadline"_qs;
        else {
            m_timer.stop();
            m_strFault.clear();
            m_act(dialog);
            if (!dialog->isVisible())
                return;
            m_strFault = u"the answer left the dialog open"_qs;
        }
        m_timer.stop();
        modal->reject();
    }

    std::function<void(T*)> m_act;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    QString m_strFault = u"no dialog came up"_qs;
};

// The width of the window icon and the three buttons in the style's own
// title bar, when it has them all.
int TitleBarButtonsWidth(const QWidget& window)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.titleBarFlags = Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint;
    const QStyle* style = window.style();
    bar.rect = QRect(0, 0, 600, style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window));
    int iWidth = 0;
    for (QStyle::SubControl button : {QStyle::SC_TitleBarSysMenu, QStyle::SC_TitleBarMinButton,
                                      QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarCloseButton})
        iWidth += style->subControlRect(QStyle::CC_TitleBar, &bar, button, &window).width();
    return iWidth;
}

const QString kAllFiles = QStringLiteral("所有文件(*.*)|*.*");
const QString kTemplates = QStringLiteral("模版文件(*.tpl)|*.tpl|所有文件(*.*)|*.*");

}  // namespace

class QtDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InstallQtChinese(*qApp)); }

    void nameFilters_data()
    {
        QTest::addColumn<QString>("strFilterList");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all files") << kAllFiles << QStringList({u"所有文件(*.*) (*)"_qs});
        QTest::newRow("templates, then all")
            << kTemplates << QStringList({u"模版文件(*.tpl) (*.tpl)"_qs, u"所有文件(*.*) (*)"_qs});
        QTest::newRow("several patterns")
            << u"图片|*.gif;*.png"_qs << QStringList({u"图片 (*.gif *.png)"_qs});
        QTest::newRow("description without pattern")
            << u"文本|*.txt|孤单"_qs << QStringList({u"文本 (*.txt)"_qs});
        QTest::newRow("empty") << QString() << QStringList();
    }
    void nameFilters()
    {
        QFETCH(QString, strFilterList);
        QFETCH(QStringList, expected);
        QCOMPARE(QtNameFilters(strFilterList), expected);
    }

    // A modal box with the prompt, the title, the icon and one OK button,
    // wide enough for its whole title beside the title bar's buttons even
    // when the prompt is short.
    void messageBox_data()
    {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<QString>("strTitle");
        QTest::addColumn<QString>("strPrompt");
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::newRow("information") << MessageIcon::Information << u"成功"_qs
                                     << u"文件分割成功！"_qs << QMessageBox::Information;
        QTest::newRow("error, one-character prompt")
            << MessageIcon::Error << u"错误"_qs << u"错"_qs << QMessageBox::Critical;
        QTest::newRow("title longer than the prompt")
            << MessageIcon::Error << u"一个比提示长得多的标题，盒子要跟着它变宽"_qs << u"短"_qs
            << QMessageBox::Critical;
    }
    void messageBox()
    {
        QFETCH(MessageIcon, icon);
        QFETCH(QString, strTitle);
        QFETCH(QString, strPrompt);
        QFETCH(QMessageBox::Icon, qtIcon);

        QWidget owner;
        QtUserDialogs dialogs;
        QString strText, strShownTitle, strOk;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        qsizetype nButtons = 0;
        int iWidth = 0, iNeeded = 0;
        bool bModal = false, bOwned = false;
        const ModalAnswer<QMessageBox> answer([&](QMessageBox* box) {
            strText = box->text();
            strShownTitle = box->windowTitle();
            shownIcon = box->icon();
            nButtons = box->buttons().size();
            bModal = box->isModal();
            bOwned = box->parentWidget() == &owner;
            iWidth = box->width();
            iNeeded = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                          .horizontalAdvance(box->windowTitle()) +
                      TitleBarButtonsWidth(*box);
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                strOk = ok->text();
                ok->click();
            } else {
                box->reject();
            }
        });
        dialogs.ShowMessage(owner, strPrompt, strTitle, icon);

        QVERIFY2(answer.ok(), qPrintable(answer.fault()));
        QCOMPARE(strText, strPrompt);
        QCOMPARE(strShownTitle, strTitle);
        QCOMPARE(shownIcon, qtIcon);
        QCOMPARE(nButtons, 1);
        QCOMPARE(strOk, u"确定"_qs);
        QVERIFY(bModal);
        QVERIFY(bOwned);
        QVERIFY2(iWidth >= iNeeded, qPrintable(u"%1 < %2"_qs.arg(iWidth).arg(iNeeded)));
    }

    // A dialog the test did not answer as planned is closed at once, so the
    // call that showed it returns and the test fails there.
    void unansweredDialogIsClosed_data()
    {
        QTest::addColumn<int>("iDeadline");  // milliseconds
        QTest::addColumn<bool>("bCloses");   // whether the answer closes the box
        QTest::addColumn<QString>("strFault");
        QTest::newRow("after the deadline") << 0 << true << u"the dialog came up after the deadline"_qs;
        QTest::newRow("left open") << 5000 << false << u"the answer left the dialog open"_qs;
    }
    void unansweredDialogIsClosed()
    {
        QFETCH(int, iDeadline);
        QFETCH(bool, bCloses);
        QFETCH(QString, strFault);

        QWidget owner;
        QtUserDialogs dialogs;
        int iAnswered = 0;
        const ModalAnswer<QMessageBox> answer(
            [&](QMessageBox* box) {
                ++iAnswered;
                if (bCloses)
                    box->accept();
            },
            std::chrono::milliseconds(iDeadline));
        dialogs.ShowMessage(owner, u"提示"_qs, u"错误"_qs, MessageIcon::Error);
        QCOMPARE(answer.fault(), strFault);
        QCOMPARE(iAnswered, bCloses ? 0 : 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // One dialog serves both buttons: it keeps its folder between uses, takes
    // each use's filters and hands back the chosen file's full path.
    void fileDialogIsReused()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"没有点"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QWidget owner;
        QtUserDialogs dialogs;
        QFileDialog* first = nullptr;
        QStringList filters;
        QString strTitle;
        const ModalAnswer<QFileDialog> firstUse([&](QFileDialog* dialog) {
            first = dialog;
            filters = dialog->nameFilters();
            strTitle = dialog->windowTitle();
            dialog->setDirectory(dir.path());
            dialog->selectFile(u"没有点"_qs);
            static_cast<QDialog*>(dialog)->accept();  // as the Open button does
        });
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles), dir.filePath(u"没有点"_qs));
        QVERIFY2(firstUse.ok(), qPrintable(firstUse.fault()));
        QCOMPARE(first->parentWidget(), &owner);
        QCOMPARE(filters, QStringList({u"所有文件(*.*) (*)"_qs}));
        QCOMPARE(strTitle, u"打开"_qs);

        QString strFolder;
        QFileDialog* second = nullptr;
        const ModalAnswer<QFileDialog> secondUse([&](QFileDialog* dialog) {
            second = dialog;
            strFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            dialog->reject();
        });
        QCOMPARE(dialogs.OpenFile(owner, kTemplates), QString());
        QVERIFY2(secondUse.ok(), qPrintable(secondUse.fault()));
        QCOMPARE(second, first);
        QCOMPARE(strFolder, QDir(dir.path()).absolutePath());
        QCOMPARE(filters, QStringList({u"模版文件(*.tpl) (*.tpl)"_qs, u"所有文件(*.*) (*)"_qs}));

        const ModalAnswer<QFileDialog> thirdUse([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            dialog->reject();
        });
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles), QString());
        QVERIFY2(thirdUse.ok(), qPrintable(thirdUse.fault()));
        QCOMPARE(filters, QStringList({u"所有文件(*.*) (*)"_qs}));
    }

    // The file dialog lists types, sizes and dates in Chinese whatever the
    // system's locale.
    void fileListInChinese_data()
    {
        QTest::addColumn<QString>("strEntry");  // a folder when it ends in /
        QTest::addColumn<int>("iBytes");
        QTest::addColumn<QString>("strType");   // empty: whatever the system's MIME data says
        QTest::addColumn<QString>("strSize");
        QTest::newRow("folder") << u"子文件夹/"_qs << 0 << u"文件夹"_qs << QString();
        QTest::newRow("30-byte file") << u"三十.bin"_qs << 30 << QString() << u"30 字节"_qs;
        QTest::newRow("empty file") << u"空"_qs << 0 << QString() << u"0 字节"_qs;
    }
    void fileListInChinese()
    {
        QFETCH(QString, strEntry);
        QFETCH(int, iBytes);
        QFETCH(QString, strType);
        QFETCH(QString, strSize);

        QTemporaryDir dir;
        const QString strPath = dir.filePath(strEntry);
        if (strEntry.endsWith(u'/')) {
            QVERIFY(QDir().mkdir(strPath));
        } else {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(iBytes, 'x')), qint64{iBytes});
        }

        QWidget owner;
        QtUserDialogs dialogs;
        QAbstractProxyModel* proxy = nullptr;
        const ModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
            dialog->setDirectory(dir.path());
            proxy = dialog->proxyModel();
            dialog->reject();
        });
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles), QString());
        QVERIFY2(answer.ok(), qPrintable(answer.fault()));
        QVERIFY(proxy);

        // What the dialog's list shows for the entry, once Qt has read it.
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        QVERIFY(files);
        const QModelIndex entry = proxy->mapFromSource(files->index(QDir::cleanPath(strPath)));
        auto shown = [&](int iColumn) { return entry.siblingAtColumn(iColumn).data().toString(); };
        QTRY_VERIFY(!shown(3).isEmpty());

        if (!strType.isEmpty())
            QCOMPARE(shown(2), strType);
        QCOMPARE(shown(1), strSize);
        const QDateTime modified = QFileInfo(strPath).lastModified();
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        QCOMPARE(shown(3), chinese.toString(modified, QLocale::ShortFormat));
        if (QLocale::system().language() != QLocale::Chinese)
            QVERIFY(shown(3) != QLocale::system().toString(modified, QLocale::ShortFormat));
    }
};

QTEST_MAIN(QtDialogs)
#include "tst_qt_dialogs.moc"
