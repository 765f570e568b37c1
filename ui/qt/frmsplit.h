#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class UserDialogs;

// The program's one window: a split frame above an assemble frame, each with
// a path box and a browse button, and a start button that runs the engine.
// Controls carry their names as object names, so tests find them.
class frmSplit : public QWidget {
    Q_OBJECT

public:
    // strProgramDir is the folder the default sample paths are built in.
    frmSplit(UserDialogs& dialogs, const QString& strProgramDir, QWidget* parent = nullptr);

private:
    void CreateControls();
    void ApplyStyle();
    void LayOut();
    void SetTabOrder();
    void Form_Load(const QString& strProgramDir);

    void cmdOpen_Click();
    void cmdSelect_Click();
    void cmdSplit_Click();
    void cmdAssemble_Click();

    UserDialogs& m_dialogs;

    // Label1[i] is the label of index i.
    QLabel* Label1[4] = {};

    QGroupBox* fraSplit = nullptr;
    QLineEdit* txtFileName = nullptr;
    QPushButton* cmdOpen = nullptr;
    QLineEdit* txtFileLength = nullptr;
    QPushButton* cmdSplit = nullptr;

    QGroupBox* fraAssemble = nullptr;
    QLineEdit* txtTemplateName = nullptr;
    QPushButton* cmdSelect = nullptr;
    QLineEdit* txtOutputFile = nullptr;
    QPushButton* cmdAssemble = nullptr;
};
