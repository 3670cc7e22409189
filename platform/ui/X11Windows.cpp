#include "platform/ui/X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <vector>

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

// The last keys let go, as the X server stamped them: a press of the same
// key stamped alike is its repeat (ehRepeticao). Several, since Qt may read
// a held key's whole run before its windows get the first of them.
struct Soltura {
    xcb_keycode_t tecla = 0;
    xcb_timestamp_t quando = 0;
};
std::array<Soltura, 64> g_solturas;
std::size_t g_proximaSoltura = 0;

xcb_connection_t *ConexaoX11();

// Keys typed at a window a modal one has just come over, before the modal
// one has the keyboard: the toolkit hands each key to the window it last
// gave the keyboard to, and drops it there unseen (that window is blocked).
// Such keys wait here, in the order typed, and go back through the X server
// once the modal window has the keyboard; the keys after them follow them
// through the same line, so none overtakes another.
class TeclasParaModal : public QObject, public QAbstractNativeEventFilter {
public:
    TeclasParaModal()
    {
        m_passo.setInterval(10);
        QObject::connect(&m_passo, &QTimer::timeout, this, [this] { Solta(); });
    }

    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override
    {
        if (tipo != "xcb_generic_event_t")
            return false;
        auto *evento = static_cast<xcb_generic_event_t *>(mensagem);
        const uint8_t codigo = evento->response_type & 0x7f;
        if (codigo != XCB_KEY_PRESS && codigo != XCB_KEY_RELEASE)
            return false;
        auto *tecla = reinterpret_cast<xcb_key_press_event_t *>(evento);
        // One of ours, back from the server: as typed from here on.
        const bool devolvida = (evento->response_type & 0x80) && tecla->pad0 == kMarca;
        if (devolvida) {
            --m_emVolta;
            tecla->pad0 = 0;
            evento->response_type &= 0x7f;
        }
        // A popup (a menu, a combo's list) keeps its own keys.
        if (!QApplication::activePopupWidget() && (m_emVolta > 0 || !m_espera.empty() || !m_voltaram.empty() ||
                                                   (!m_forca && TecladoNaBloqueada()))) {
            // Waits its turn: ones back from the server come before the keys
            // typed after them.
            if (devolvida && !m_forca && TecladoNaBloqueada()) {
                m_voltaram.push_back(*tecla);
                Agenda();
                return true;
            }
            if (!devolvida) {
                m_espera.push_back(*tecla);
                Agenda();
                return true;
            }
        }
        // Seen here in the order Qt handles them, the ones it set aside
        // too (see ehRepeticao).
        if (codigo == XCB_KEY_RELEASE)
            Anota(tecla);
        if (QApplication::activePopupWidget())
            return false;
        QWindow *modal = QGuiApplication::modalWindow();
        if (!modal || !modal->isVisible() || !modal->handle())
            return false;
        const auto destino = static_cast<xcb_window_t>(modal->winId());
        if (tecla->event == destino || !ehJanelaBloqueada(tecla->event, modal))
            return false;
        // Same event, now for the modal window: Qt handles it from there.
        tecla->event = destino;
        return false;
    }

private:
    // Marks the keys this filter sent back through the server.
    static constexpr uint8_t kMarca = 0x5d;
    // The longest a key waits for the modal window to get the keyboard (a
    // window that never gets it: the key goes where it went before).
    static constexpr qint64 kMaiorEsperaMs = 1000;

    static void Anota(const xcb_key_press_event_t *solta)
    {
        g_solturas[g_proximaSoltura] = {solta->detail, solta->time};
        g_proximaSoltura = (g_proximaSoltura + 1) % g_solturas.size();
    }

    // The keyboard is still on a window a modal one blocks.
    static bool TecladoNaBloqueada()
    {
        QWindow *modal = QGuiApplication::modalWindow();
        QWindow *foco = QGuiApplication::focusWindow();
        if (!modal || !modal->isVisible() || !modal->handle() || !foco || foco == modal || !foco->handle())
            return false;
        return ehJanelaBloqueada(static_cast<xcb_window_t>(foco->winId()), modal);
    }

    void Agenda()
    {
        if (!m_passo.isActive()) {
            m_desde.start();
            m_passo.start();
        }
    }

    // Once the modal window has the keyboard (or waited long enough), the
    // waiting keys go back through the server, in order.
    void Solta()
    {
        if (m_emVolta > 0)
            return;
        if (m_voltaram.empty() && m_espera.empty()) {
            m_passo.stop();
            m_forca = false;
            return;
        }
        if (TecladoNaBloqueada() && m_desde.elapsed() < kMaiorEsperaMs)
            return;
        m_forca = TecladoNaBloqueada();
        xcb_connection_t *c = ConexaoX11();
        if (!c) {
            m_voltaram.clear();
            m_espera.clear();
            return;
        }
        for (auto *fila : {&m_voltaram, &m_espera}) {
            for (xcb_key_press_event_t k : *fila) {
                k.pad0 = kMarca;
                k.response_type &= 0x7f;
                xcb_send_event(c, 0, k.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&k));
                ++m_emVolta;
            }
            fila->clear();
        }
        xcb_flush(c);
        m_desde.start();
    }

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

    std::deque<xcb_key_press_event_t> m_voltaram, m_espera;
    int m_emVolta = 0;
    bool m_forca = false;
    QTimer m_passo;
    QElapsedTimer m_desde;
};

xcb_connection_t *ConexaoX11()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atomo(xcb_connection_t *conexao, const char *nome)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(conexao, xcb_intern_atom(conexao, 0, uint16_t(qstrlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}


// The one reader of the close messages, installed at the first listener
// and kept: the manager's close of a request taken may come after the
// listener went.
class FechosX11 : public QAbstractNativeEventFilter {
public:
    explicit FechosX11(xcb_connection_t *conexao) : m_conexao(conexao)
    {
        const xcb_setup_t *setup = xcb_get_setup(conexao);
        m_raiz = xcb_setup_roots_iterator(setup).data->root;
        m_base = setup->resource_id_base;
        m_mascaraIds = setup->resource_id_mask;
        m_protocolos = Atomo(conexao, "WM_PROTOCOLS");
        m_fechar = Atomo(conexao, "WM_DELETE_WINDOW");
        m_pedidoDeFechar = Atomo(conexao, "_NET_CLOSE_WINDOW");
        m_relogio.start();
        qApp->installNativeEventFilter(this);
    }

    static FechosX11 *Instancia()
    {
        static FechosX11 *f = nullptr;
        if (!f)
            if (xcb_connection_t *c = ConexaoX11())
                f = new FechosX11(c);
        return f;
    }

    void Entra(std::function<bool()> *ouve)
    {
        m_ouvintes.push_back(ouve);
        if (m_ouvintes.size() == 1)
            OuveARaiz(true);
    }
    void Sai(std::function<bool()> *ouve)
    {
        std::erase(m_ouvintes, ouve);
        if (m_ouvintes.empty())
            OuveARaiz(false);
    }

    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override
    {
        if (tipo != "xcb_generic_event_t")
            return false;
        auto *e = static_cast<xcb_generic_event_t *>(mensagem);
        switch (e->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY: {
            // The other windows' changes the root's selection brings (the
            // same layout up to the window): the toolkit never asked for them.
            auto *n = reinterpret_cast<xcb_configure_notify_event_t *>(e);
            return !m_daRaiz && n->event == m_raiz && n->window != m_raiz;
        }
        case XCB_CLIENT_MESSAGE:
            break;
        default:
            return false;
        }
        auto *c = reinterpret_cast<xcb_client_message_event_t *>(e);
        if (c->format != 32)
            return false;
        if (c->type == m_pedidoDeFechar && m_pedidoDeFechar) {
            // Read off the root: the manager, if any, has its own copy.
            if (!DoPrograma(c->window))
                return false;
            if (Ouvido())
                m_pedidos.insert(c->window, m_relogio.elapsed());
            return true;
        }
        if (c->type != m_protocolos || c->data.data32[0] != m_fechar || !m_fechar)
            return false;
        const auto pedido = m_pedidos.constFind(c->window);
        if (pedido != m_pedidos.cend()) {
            const bool recente = m_relogio.elapsed() - pedido.value() < kPedidoMs;
            m_pedidos.erase(pedido);
            if (recente)
                return true;
        }
        return Ouvido();
    }

private:
    // Any window this connection made: the toolkit's windows, and its own
    // (the group leader a search by name may find first).
    bool DoPrograma(xcb_window_t id) const { return (id & ~m_mascaraIds) == m_base; }

    // The manager passes a request on at once; a later close is another.
    static constexpr qint64 kPedidoMs = 3000;

    bool Ouvido()
    {
        for (auto o = m_ouvintes.rbegin(); o != m_ouvintes.rend(); ++o)
            if ((**o)())
                return true;
        return false;
    }

    // The requests to the manager go to the root window: heard while a
    // listener is there, the toolkit's own selection kept.
    void OuveARaiz(bool sim)
    {
        if (sim) {
            xcb_get_window_attributes_reply_t *a =
                xcb_get_window_attributes_reply(m_conexao, xcb_get_window_attributes(m_conexao, m_raiz), nullptr);
            if (!a)
                return;
            m_mascara = a->your_event_mask;
            std::free(a);
            m_daRaiz = (m_mascara & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
            if (m_daRaiz)
                return;
            m_acrescentada = true;
            const uint32_t mascara = m_mascara | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_conexao, m_raiz, XCB_CW_EVENT_MASK, &mascara);
        } else if (m_acrescentada) {
            m_acrescentada = false;
            xcb_change_window_attributes(m_conexao, m_raiz, XCB_CW_EVENT_MASK, &m_mascara);
        }
        xcb_flush(m_conexao);
    }

    xcb_connection_t *m_conexao;
    xcb_window_t m_raiz = 0;
    uint32_t m_base = 0, m_mascaraIds = 0;
    xcb_atom_t m_protocolos = 0, m_fechar = 0, m_pedidoDeFechar = 0;
    uint32_t m_mascara = 0;
    // The toolkit itself selected the root's substructure: its events are its own.
    bool m_daRaiz = false;
    bool m_acrescentada = false;
    std::vector<std::function<bool()> *> m_ouvintes;
    QHash<xcb_window_t, qint64> m_pedidos;
    QElapsedTimer m_relogio;
};

} // namespace

OuveFechosX11::OuveFechosX11(std::function<bool()> ouve) : m_ouve(std::move(ouve))
{
    if (FechosX11 *f = FechosX11::Instancia()) {
        f->Entra(&m_ouve);
        m_ativo = true;
    }
}

OuveFechosX11::~OuveFechosX11()
{
    if (m_ativo)
        if (FechosX11 *f = FechosX11::Instancia())
            f->Sai(&m_ouve);
}

void retomaEntradaAdiada()
{
    xcb_connection_t *c = ConexaoX11();
    if (!c)
        return;
    // A window of its own, never shown: nobody else hears of it.
    static xcb_connection_t *daConexao = nullptr;
    static xcb_window_t janela = 0;
    static xcb_atom_t tipo = 0;
    if (daConexao != c) {
        const xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        janela = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, janela, tela->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        tipo = Atomo(c, "_PDV_RETOMA_ENTRADA");
        daConexao = c;
    }
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = janela;
    m.type = tipo;
    // No event mask: the server gives it to the window's maker only. The
    // toolkit knows no such window and drops it once it has looked.
    xcb_send_event(c, 0, janela, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&m));
    xcb_flush(c);
}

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
    auto *teclas = new TeclasParaModal;
    teclas->setParent(app);
    app->installNativeEventFilter(teclas);
}

bool ehRepeticao(const QKeyEvent *tecla)
{
    if (tecla->isAutoRepeat())
        return true;
    if (tecla->type() == QEvent::KeyRelease || tecla->nativeScanCode() == 0)
        return false;
    return std::any_of(g_solturas.begin(), g_solturas.end(), [tecla](const Soltura &s) {
        return s.tecla != 0 && tecla->nativeScanCode() == s.tecla && tecla->timestamp() == s.quando;
    });
}

bool focoEmOutroPrograma()
{
    xcb_connection_t *c = ConexaoX11();
    if (!c)
        return false;
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!r)
        return false;
    const xcb_window_t foco = r->focus;
    std::free(r);
    // No window, the one under the pointer or the root (where the server
    // puts it when the focused window goes, with no window manager):
    // nobody's in particular.
    if (foco == XCB_NONE || foco == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    // The window manager's own check window (openbox parks the keyboard
    // there when no window has it) is nobody's either.
    const xcb_atom_t verificacao = Atomo(c, "_NET_SUPPORTING_WM_CHECK");
    for (auto t = xcb_setup_roots_iterator(xcb_get_setup(c)); t.rem; xcb_screen_next(&t)) {
        if (t.data->root == foco)
            return false;
        if (!verificacao)
            continue;
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, t.data->root, verificacao, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool doGerenciador = p && p->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(p) == 4 &&
                                   *static_cast<xcb_window_t *>(xcb_get_property_value(p)) == foco;
        std::free(p);
        if (doGerenciador)
            return false;
    }
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle() && xcb_window_t(w->winId()) == foco)
            return false;
    // A window that shows nothing (where a window manager parks the keyboard
    // when no window has it) is nobody's either.
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, foco), nullptr);
    const bool mostra = a && a->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
    std::free(a);
    return mostra;
}

void ativaJanelaDoPrograma(QWidget *janela)
{
    if (!janela || focoEmOutroPrograma())
        return;
    janela->activateWindow();
}

void passaTecladoAntesDeFechar(QWidget *janela)
{
    xcb_connection_t *c = ConexaoX11();
    if (!c || !janela || !janela->isVisible() || !janela->window()->windowHandle() || focoEmOutroPrograma())
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(janela->window()->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace pdv::ui
