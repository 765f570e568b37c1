#include <QApplication>

#include "frmsplit.h"
#include "qt_chinese.h"
#include "qt_user_dialogs.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallQtChinese(app);  // without it Qt's own texts stay English

    QtUserDialogs dialogs;
    frmSplit window(dialogs, QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
