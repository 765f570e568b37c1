#include "enter_clicks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Qt lets Enter click a push button only when the button is a default or an
// auto-default one, which would make it the window's default button; so the
// key is taken before the button sees it.
class EnterClicks final : public QObject {
public:
    explicit EnterClicks(QPushButton& button) : QObject(&button), m_button(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // Holding the key down clicks once.
        if (!key->isAutoRepeat())
            m_button.click();
        return true;
    }

private:
    QPushButton& m_button;
};

}  // namespace

void ClickOnEnter(QPushButton& button)
{
    button.installEventFilter(new EnterClicks(button));
}
