#include "path_box_end.h"

#include <QEvent>
#include <QLineEdit>

namespace {

class EndOnFocusOut final : public QObject {
public:
    explicit EndOnFocusOut(QLineEdit& box) : QObject(&box), m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_box && event->type() == QEvent::FocusOut)
            m_box.setCursorPosition(static_cast<int>(m_box.text().size()));
        return false;
    }

private:
    QLineEdit& m_box;
};

}  // namespace

void ShowEndOnFocusOut(QLineEdit& box)
{
    box.installEventFilter(new EndOnFocusOut(box));
}
