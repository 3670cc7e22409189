#include "platform/ui/X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pdv::ui {

namespace {

class ColormapPadrao : public QObject {
public:
    ColormapPadrao(xcb_connection_t *conexao, QObject *pai) : QObject(pai), m_conexao(conexao)
    {
        const xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(conexao)).data;
        m_visual = tela->root_visual;
        m_colormap = tela->default_colormap;
    }

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        // The native window exists once the widget is about to show; the
        // colormap must be set before it is first mapped.
        if (evento->type() != QEvent::Show && evento->type() != QEvent::WinIdChange)
            return false;
        auto *widget = qobject_cast<QWidget *>(objeto);
        if (!widget || !widget->isWindow() || !widget->testAttribute(Qt::WA_WState_Created))
            return false;
        const QWindow *janela = widget->windowHandle();
        if (!janela)
            return false;
        ajusta(static_cast<xcb_window_t>(janela->winId()));
        return false;
    }

private:
    void ajusta(xcb_window_t janela)
    {
        // Only a window of the default visual may share the default colormap
        // (a translucent window has a 32-bit visual and keeps its own).
        auto cookie = xcb_get_window_attributes(m_conexao, janela);
        xcb_get_window_attributes_reply_t *atributos = xcb_get_window_attributes_reply(m_conexao, cookie, nullptr);
        if (!atributos)
            return;
        const bool trocar = atributos->visual == m_visual && atributos->colormap != m_colormap;
        free(atributos);
        if (!trocar)
            return;
        const uint32_t valor = m_colormap;
        xcb_change_window_attributes(m_conexao, janela, XCB_CW_COLORMAP, &valor);
        xcb_flush(m_conexao);
    }

    xcb_connection_t *m_conexao;
    xcb_visualid_t m_visual = 0;
    xcb_colormap_t m_colormap = 0;
};

class TeclasParaModal : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override
    {
        if (tipo != "xcb_generic_event_t")
            return false;
        auto *evento = static_cast<xcb_generic_event_t *>(mensagem);
        const uint8_t codigo = evento->response_type & 0x7f;
        if (codigo != XCB_KEY_PRESS && codigo != XCB_KEY_RELEASE)
            return false;
        // A popup (a menu, a combo's list) keeps its own keys.
        if (QApplication::activePopupWidget())
            return false;
        QWindow *modal = QGuiApplication::modalWindow();
        if (!modal || !modal->isVisible() || !modal->handle())
            return false;
        auto *tecla = reinterpret_cast<xcb_key_press_event_t *>(evento);
        const auto destino = static_cast<xcb_window_t>(modal->winId());
        if (tecla->event == destino || !ehJanelaBloqueada(tecla->event, modal))
            return false;
        // Same event, now for the modal window: Qt handles it from there.
        tecla->event = destino;
        return false;
    }

private:
    // One of our top-level windows, other than the modal one, and not one
    // the modal window owns (those take keys of their own).
    static bool ehJanelaBloqueada(xcb_window_t id, const QWindow *modal)
    {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (!w->handle() || static_cast<xcb_window_t>(w->winId()) != id)
                continue;
            for (const QWindow *p = w->transientParent(); p; p = p->transientParent())
                if (p == modal)
                    return false;
            return w != modal;
        }
        return false;
    }
};

} // namespace

void installX11WindowFixes()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->property("pdvJanelasX11").toBool())
        return;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    app->setProperty("pdvJanelasX11", true);
    app->installEventFilter(new ColormapPadrao(x11->connection(), app));
    static TeclasParaModal teclas;
    app->installNativeEventFilter(&teclas);
}

bool focoEmOutroPrograma()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!r)
        return false;
    const xcb_window_t foco = r->focus;
    std::free(r);
    // No window, or the one under the pointer: nobody's in particular.
    if (foco == XCB_NONE || foco == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle() && xcb_window_t(w->winId()) == foco)
            return false;
    return true;
}

} // namespace pdv::ui
