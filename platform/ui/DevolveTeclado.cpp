#include "platform/ui/DevolveTeclado.h"
#include "platform/ui/X11Windows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace pdv::ui {

namespace {

constexpr const char *kAbridor = "pdvAbridorDoDialogo";

// Dialogs and modal windows; menus, combo lists and tool tips keep the
// keyboard business of their own.
bool ehDialogo(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    case Qt::Dialog:
    case Qt::Sheet:
        return true;
    default:
        return w->isModal();
    }
}

// `w` is `dono` or a window it owns (opened on it).
bool pertenceA(const QWidget *w, const QWidget *dono)
{
    for (; w; w = w->parentWidget())
        if (w == dono)
            return true;
    return false;
}

bool podeReceber(const QWidget *w)
{
    return w && w->isVisible() && !w->isMinimized() && w->isEnabled();
}

class DevolveTecladoFiltro : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        const QEvent::Type tipo = evento->type();
        if (tipo != QEvent::Show && tipo != QEvent::Hide)
            return false;
        // Shown or hidden by the window system (minimized, restored): the
        // user moved the keyboard himself.
        if (evento->spontaneous() || !objeto->isWidgetType())
            return false;
        auto *dialogo = static_cast<QWidget *>(objeto);
        if (!ehDialogo(dialogo))
            return false;
        if (tipo == QEvent::Show)
            lembraAbridor(dialogo);
        else
            devolve(dialogo);
        return false;
    }

private:
    static void lembraAbridor(QWidget *dialogo)
    {
        QWidget *abridor = QApplication::activeWindow();
        if (abridor == dialogo || !podeReceber(abridor))
            abridor = dialogo->parentWidget() ? dialogo->parentWidget()->window() : nullptr;
        dialogo->setProperty(kAbridor, QVariant::fromValue(QPointer<QWidget>(abridor)));
    }

    static void devolve(QWidget *dialogo)
    {
        const QPointer<QWidget> abridor = qvariant_cast<QPointer<QWidget>>(dialogo->property(kAbridor));
        dialogo->setProperty(kAbridor, QVariant());
        // A dialog that did not have the keyboard leaves it where it is.
        QWidget *ativa = QApplication::activeWindow();
        if (ativa && ativa != dialogo)
            return;
        QWidget *destino = abridor.data();
        // Another modal window still on screen blocks the opener (or is it).
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != dialogo && modal->isVisible()) {
            if (!pertenceA(destino, modal))
                destino = modal;
        }
        if (!podeReceber(destino) || destino == dialogo)
            return;
        // Asked at once, while the dialog's own unmap is the last request
        // the window system has: a window that opens right after takes the
        // keyboard after this one. Left to another program's window that
        // took it meanwhile.
        ativaJanelaDoPrograma(destino);
    }
};

} // namespace

QWidget *AbridorDoDialogo(const QWidget *dialogo)
{
    if (!dialogo)
        return nullptr;
    if (QWidget *abridor = qvariant_cast<QPointer<QWidget>>(dialogo->property(kAbridor)).data())
        return abridor;
    return dialogo->parentWidget() ? dialogo->parentWidget()->window() : nullptr;
}

void installDevolveTeclado()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->property("pdvDevolveTeclado").toBool())
        return;
    app->setProperty("pdvDevolveTeclado", true);
    app->installEventFilter(new DevolveTecladoFiltro(app));
}

} // namespace pdv::ui
