#include "platform/ui/AtalhoImediato.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcutEvent>

namespace pdv::ui {

namespace {

class AtalhoImediato : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Shortcut)
            return false;
        auto *botao = qobject_cast<QAbstractButton *>(o);
        if (!botao)
            return false;
        const auto *se = static_cast<QShortcutEvent *>(e);
        // Only the button's own key (a shortcut of an action or another
        // object may reach it too), and only when it is the one answering.
        if (se->isAmbiguous() || botao->shortcut().isEmpty() || se->key() != botao->shortcut())
            return false;
        if (!botao->isEnabled() || !botao->isVisible())
            return false;
        botao->click();
        return true;
    }
};

} // namespace

void installAtalhosImediatos()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->property("pdvAtalhosImediatos").toBool())
        return;
    app->setProperty("pdvAtalhosImediatos", true);
    app->installEventFilter(new AtalhoImediato(app));
}

} // namespace pdv::ui
