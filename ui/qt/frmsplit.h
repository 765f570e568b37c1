#pragma once

#include <array>

#include <QWidget>

#include "frmsplit_form.h"

class UserDialogs;

// The program's one window drawn by Qt: the shared control table made into
// widgets, whose texts the shared handlers read and write. Controls carry
// their names as object names, so tests find them.
class frmSplit : public QWidget, private form::FormView {
    Q_OBJECT

public:
    // strProgramDir is the folder the default sample paths are built in.
    frmSplit(UserDialogs& dialogs, const QString& strProgramDir, QWidget* parent = nullptr);

private:
    void CreateControls();
    void ApplyStyle();
    void LayOut();
    void SetTabOrder();

    QWidget* Widget(form::Control id) const { return m_controls[static_cast<std::size_t>(id)]; }

    std::u16string Text(form::Control box) const override;
    void SetText(form::Control box, std::u16string_view strText) override;
    std::u16string OpenFile(std::u16string_view strFilterList,
                            std::u16string_view strNearFile) override;
    void ShowMessage(std::u16string_view strPrompt, std::u16string_view strTitle,
                     form::MessageIcon icon) override;

    UserDialogs& m_dialogs;
    std::array<QWidget*, form::kControlCount> m_controls{};
};
