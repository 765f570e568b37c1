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
#include <QPointer>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>

#include "name_filters.h"
#include "qt_chinese.h"
#include "qt_user_dialogs.h"

Q_DECLARE_METATYPE(MessageIcon)
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Answers the first modal dialog of type T that comes up with act, which
// should close it. Any other modal dialog (one that comes up after the
// deadline, one that comes up while act runs) is rejected at once, and so is
// the dialog when act leaves it open: the test then fails where it checks
// ok(), instead of waiting in exec() for CTest's timeout.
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

    bool ok() const { return m_bAnswered && m_strFault.isEmpty(); }
    QString fault() const
    {
        return m_bAnswered || !m_strFault.isEmpty() ? m_strFault : u"no dialog came up"_qs;
    }

private:
    void Poll()
    {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal == m_answering)
            return;  // nothing up, or act still at work on it
        auto* dialog = qobject_cast<T*>(modal);
        if (!dialog || m_bAnswered || m_deadline.hasExpired()) {
            Fail(!dialog       ? u"a dialog of another kind came up: "_qs +
                                     QString::fromLatin1(modal->metaObject()->className())
                 : m_bAnswered ? u"a second dialog came up"_qs
                               : u"the dialog came up after the deadline"_qs);
            modal->reject();
            return;
        }
        m_bAnswered = true;
        m_answering = dialog;
        // From a timer of its own: Qt fires no timer again while its slot
        // runs, and this one must keep watching while act does.
        QTimer::singleShot(0, &m_timer, [this, dialog = QPointer<T>(dialog)] {
            if (dialog)
                m_act(dialog);
            m_answering = nullptr;
            if (dialog && dialog->isVisible()) {
                Fail(u"the answer left the dialog open"_qs);
                dialog->reject();
            }
            m_timer.stop();
        });
    }
    void Fail(const QString& strWhy)
    {
        if (m_strFault.isEmpty())
            m_strFault = strWhy;
    }

    std::function<void(T*)> m_act;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    QPointer<QDialog> m_answering;
    bool m_bAnswered = false;
    QString m_strFault;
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
    void initTestCase()
    {
        QVERIFY(InstallQtChinese(*qApp));
        // Qt's file dialog keeps its columns and folders in the user's
        // settings; a fresh place for them, so no run sees an earlier one's.
        QVERIFY(m_settings.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
    }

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

    // One dialog serves both buttons: it takes each use's filters and hands
    // back the chosen file's full path.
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
            // selectFile leaves the file name box alone while it has the focus.
            if (QWidget* focus = dialog->focusWidget())
                focus->clearFocus();
            dialog->selectFile(u"没有点"_qs);
            static_cast<QDialog*>(dialog)->accept();  // as the Open button does
        });
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles, dir.filePath(u"没有点"_qs)),
                 dir.filePath(u"没有点"_qs));
        QVERIFY2(firstUse.ok(), qPrintable(firstUse.fault()));
        QCOMPARE(first->parentWidget(), &owner);
        QCOMPARE(filters, QStringList({u"所有文件(*.*) (*)"_qs}));
        QCOMPARE(strTitle, u"打开"_qs);

        QFileDialog* second = nullptr;
        const ModalAnswer<QFileDialog> secondUse([&](QFileDialog* dialog) {
            second = dialog;
            filters = dialog->nameFilters();
            dialog->reject();
        });
        QCOMPARE(dialogs.OpenFile(owner, kTemplates, dir.filePath(u"没有点.tpl"_qs)), QString());
        QVERIFY2(secondUse.ok(), qPrintable(secondUse.fault()));
        QCOMPARE(second, first);
        QCOMPARE(filters, QStringList({u"模版文件(*.tpl) (*.tpl)"_qs, u"所有文件(*.*) (*)"_qs}));

        const ModalAnswer<QFileDialog> thirdUse([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            dialog->reject();
        });
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles, QString()), QString());
        QVERIFY2(thirdUse.ok(), qPrintable(thirdUse.fault()));
        QCOMPARE(filters, QStringList({u"所有文件(*.*) (*)"_qs}));
    }

    // Before the user has picked a file, the dialog opens beside the box's
    // file, unless that is the program's own folder, and else in the home
    // folder; whatever the last use showed.
    void startFolderBeforeAPick_data()
    {
        QTest::addColumn<QString>("strNearFile");  // in the test folder; empty: the empty text
        QTest::addColumn<QString>("strFolder");    // in the test folder; empty: the home folder
        QTest::newRow("existing file") << u"源 文件.bin"_qs << u"."_qs;
        QTest::newRow("file yet to be made") << u"源 文件.bin.tpl"_qs << u"."_qs;
        QTest::newRow("file in a subfolder") << u"子文件夹/源.bin"_qs << u"子文件夹"_qs;
        QTest::newRow("folder missing") << u"没有的文件夹/源.bin"_qs << QString();
        QTest::newRow("empty box") << QString() << QString();
        QTest::newRow("program's folder") << u"程序/sample.gif"_qs << QString();
        QTest::newRow("program's folder through a link") << u"链接/sample.gif"_qs << QString();
    }
    void startFolderBeforeAPick()
    {
        QFETCH(QString, strNearFile);
        QFETCH(QString, strFolder);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkdir(u"子文件夹"_qs) && root.mkdir(u"程序"_qs));
        QVERIFY(QFile::link(dir.filePath(u"程序"_qs), dir.filePath(u"链接"_qs)));
        QFile file(dir.filePath(u"源 文件.bin"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QWidget owner;
        QtUserDialogs dialogs(dir.filePath(u"程序"_qs));
        // A first use that shows another folder, so the second cannot pass by
        // staying where it was.
        const QString strOther = strFolder.isEmpty() ? file.fileName() : QString();
        const QString strNear = strNearFile.isEmpty() ? QString() : dir.filePath(strNearFile);
        QStringList shown;
        for (const QString& strUse : {strOther, strNear}) {
            const ModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
                shown << dialog->directory().absolutePath();
                dialog->reject();
            });
            QCOMPARE(dialogs.OpenFile(owner, kAllFiles, strUse), QString());
            QVERIFY2(answer.ok(), qPrintable(answer.fault()));
        }
        const QString strExpected = strFolder.isEmpty()
                                        ? QDir::homePath()
                                        : QDir(dir.filePath(strFolder)).absolutePath();
        QVERIFY(shown.value(0) != strExpected);
        QCOMPARE(shown.value(1), strExpected);
    }

    // Once a file is picked, with either button, the dialog opens in its
    // folder, whatever the boxes name and after a cancel too, until that
    // folder is gone.
    void startFolderAfterAPick()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkdir(u"选过"_qs) && root.mkdir(u"框里"_qs));
        const QString strPicked = dir.filePath(u"选过/图片.gif"_qs);
        const QString strNear = dir.filePath(u"框里/源.bin"_qs);
        for (const QString& strPath : {strPicked, strNear}) {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QWidget owner;
        QtUserDialogs dialogs;
        QString strShown;
        const ModalAnswer<QFileDialog> pick([&](QFileDialog* dialog) {
            strShown = dialog->directory().absolutePath();
            if (QWidget* focus = dialog->focusWidget())
                focus->clearFocus();
            dialog->selectFile(strPicked);
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles, strNear), strPicked);
        QVERIFY2(pick.ok(), qPrintable(pick.fault()));
        QCOMPARE(strShown, QDir(dir.filePath(u"框里"_qs)).absolutePath());

        const QString strPickedFolder = QDir(dir.filePath(u"选过"_qs)).absolutePath();
        const QString strNearFolder = QDir(dir.filePath(u"框里"_qs)).absolutePath();
        struct Use {
            const char* pszWhy;
            const QString& strFilters;
            QString strExpected;
        };
        const Use uses[] = {{"the other button", kTemplates, strPickedFolder},
                            {"after a cancel", kAllFiles, strPickedFolder},
                            {"its folder removed", kTemplates, strNearFolder}};
        for (const Use& use : uses) {
            if (use.strExpected == strNearFolder)
                QVERIFY(QDir(strPickedFolder).removeRecursively());
            const ModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
                strShown = dialog->directory().absolutePath();
                dialog->reject();
            });
            QCOMPARE(dialogs.OpenFile(owner, use.strFilters, strNear), QString());
            QVERIFY2(answer.ok(), qPrintable(answer.fault()));
            QVERIFY2(strShown == use.strExpected,
                     qPrintable(u"%1: %2, not %3"_qs.arg(QLatin1StringView(use.pszWhy), strShown,
                                                        use.strExpected)));
        }
    }

    // The details list shows every column whole, the header's words and each
    // entry's size, type and date, beside a name that keeps some room, at
    // Qt's default font and at 14 pt; nothing is pushed out of sight.
    void fileListColumnsFit_data()
    {
        QTest::addColumn<int>("iPoints");  // 0: Qt's default font
        QTest::newRow("default font") << 0;
        QTest::newRow("14 pt") << 14;
    }
    void fileListColumnsFit()
    {
        QFETCH(int, iPoints);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"照片"_qs));
        const QString strLong = u"2026年12月 项目会议的完整录像（第一部分，未剪辑版本）.mp4"_qs;
        const QList<QPair<QString, qint64>> files = {{strLong, 1503238553},
                                                     {strLong + u".000"_qs, 314572814},
                                                     {strLong + u".tpl"_qs, 245},
                                                     {u"说明.txt"_qs, 30},
                                                     {u"没有点"_qs, 0}};
        for (const auto& [strName, llBytes] : files) {
            QFile file(dir.filePath(strName));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(llBytes));  // sparse
        }

        const QFont defaultFont = QApplication::font();
        if (iPoints > 0) {
            QFont font = defaultFont;
            font.setPointSize(iPoints);
            QApplication::setFont(font);
        }
        QWidget owner;
        QtUserDialogs dialogs;
        QStringList faults;
        const ModalAnswer<QFileDialog> answer([&](QFileDialog* dialog) {
            dialog->setViewMode(QFileDialog::Detail);
            auto* details = dialog->findChild<QTreeView*>();
            if (!details) {
                faults << u"no details list"_qs;
                dialog->reject();
                return;
            }
            QHeaderView* header = details->header();
            auto* view = static_cast<QAbstractItemView*>(details);
            auto faultsNow = [&] {
                QStringList now;
                for (int iColumn = 1; iColumn <= 3; ++iColumn) {
                    const int iNeeded = std::max(view->sizeHintForColumn(iColumn),
                                                 header->sectionSizeHint(iColumn));
                    if (header->sectionSize(iColumn) < iNeeded)
                        now << u"column %1: %2 < %3"_qs.arg(iColumn)
                                   .arg(header->sectionSize(iColumn))
                                   .arg(iNeeded);
                }
                const int iEnd = header->sectionViewportPosition(3) + header->sectionSize(3);
                if (iEnd > details->viewport()->width())
                    now << u"the date ends at %1, beyond %2"_qs.arg(iEnd).arg(details->viewport()->width());
                const int iCharacters =
                    header->sectionSize(0) / details->fontMetrics().horizontalAdvance(QChar(u'文'));
                if (iCharacters < 12)
                    now << u"the name has room for %1 characters"_qs.arg(iCharacters);
                return now;
            };
            // Qt reads the folder in the background, then sizes the columns
            // and the dialog in events of their own.
            if (!QTest::qWaitFor([&] {
                    return details->model()->rowCount(details->rootIndex()) == files.size() + 1;
                }))
                faults << u"the folder was not read"_qs;
            (void)QTest::qWaitFor([&] { return faultsNow().isEmpty(); });
            faults << faultsNow();
            dialog->reject();
        });
        const QString strShown = dialogs.OpenFile(owner, kAllFiles, dir.filePath(u"没有点"_qs));
        QApplication::setFont(defaultFont);
        QCOMPARE(strShown, QString());
        QVERIFY2(answer.ok(), qPrintable(answer.fault()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_qs)));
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
        QCOMPARE(dialogs.OpenFile(owner, kAllFiles, QString()), QString());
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

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(QtDialogs)
#include "tst_qt_dialogs.moc"
