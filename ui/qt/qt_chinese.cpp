#include "qt_chinese.h"

#include <cstring>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts of Qt's own widgets that its Chinese translation leaves in English:
// the file dialog's type column.
class MissingQtTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* pszContext, const char* pszSource, const char*,
                      int) const override
    {
        struct Text {
            const char* pszContext;
            const char* pszSource;
            const char16_t* pszChinese;
        };
        static constexpr Text kTexts[] = {
            {"QAbstractFileIconProvider", "Folder", u"文件夹"},
            {"QAbstractFileIconProvider", "File", u"文件"},
            {"QAbstractFileIconProvider", "Drive", u"驱动器"},
            {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
            {"QAbstractFileIconProvider", "Unknown", u"未知"},
        };
        for (const Text& text : kTexts)
            if (std::strcmp(text.pszContext, pszContext) == 0 &&
                std::strcmp(text.pszSource, pszSource) == 0)
                return QString::fromUtf16(text.pszChinese);
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

bool InstallQtChinese(QCoreApplication& app)
{
    // What widgets format, the file dialog's type names and its sizes and
    // dates (through FileListFormats) follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // Searched after Qt's translation, which is installed later: should Qt's
    // catalogue come to hold these texts, its own words win.
    QCoreApplication::installTranslator(new MissingQtTexts(&app));

    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
