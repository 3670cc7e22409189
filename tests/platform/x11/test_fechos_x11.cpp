// Close messages of the window system on a real X server (com_xvfb.sh: no
// window manager, and openbox), sent from another client the way tools and
// managers send them, stamped 0: the request to the manager that `wmctrl -c`
// sends (_NET_CLOSE_WINDOW to the root window) and the close a simple
// manager sends (WM_DELETE_WINDOW to the window). During a wait on a silent
// server each ends the wait within seconds, whichever window of the program
// it names (the one waiting, the main window a modal one blocks, the
// toolkit's group leader that a search by name finds first): the call is
// stopped, its connection closed, and no window closes, the manager's own
// close that may follow included. Outside a wait a close still closes.
// Esc and the close box that arrive while the wait paints a window (its
// countdown, a step of the call), which processes events without the
// cashier's, end it as well.
#include "platform/base/ParadaPedida.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/X11Windows.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

enum class Alvo { Espera, Bloqueada, Lider };

struct CasoFecho {
    const char *nome;
    const char *como; // pdv-fecha-x: "net" (as wmctrl -c) or "wm" (as a simple manager)
    Alvo alvo;
};

// The main window and, over it, the modal window whose handler waits (the
// closing over the sale screen).
struct Janelas {
    QWidget principal;
    QDialog fechamento{&principal};
    Janelas()
    {
        principal.setWindowTitle(QStringLiteral("Principal"));
        principal.resize(500, 400);
        principal.show();
        fechamento.setWindowTitle(QStringLiteral("Fechamento"));
        fechamento.setWindowModality(Qt::ApplicationModal);
        fechamento.resize(300, 200);
        fechamento.show();
        fechamento.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fechamento));
    }
};

xcb_connection_t *Conexao()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The toolkit's group leader, named on each window (WM_CLIENT_LEADER).
xcb_window_t Lider(const QWidget &w)
{
    xcb_connection_t *c = Conexao();
    const char nome[] = "WM_CLIENT_LEADER";
    xcb_intern_atom_reply_t *a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof nome - 1, nome), nullptr);
    if (!a)
        return 0;
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w.winId()), a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(a);
    xcb_window_t lider = 0;
    if (p && xcb_get_property_value_length(p) == 4)
        lider = *static_cast<xcb_window_t *>(xcb_get_property_value(p));
    std::free(p);
    return lider;
}

// Another client sends the close (the program the test runs beside).
bool Fecha(const char *como, xcb_window_t janela)
{
    return QProcess::execute(QStringLiteral(PDV_FECHA_X), {QString::fromLatin1(como), QString::number(janela)}) == 0;
}

class FechoSemCarimbo : public ::testing::TestWithParam<CasoFecho> {};

} // namespace

TEST_P(FechoSemCarimbo, TerminaAEsperaSemFecharJanela)
{
    ASSERT_NE(Conexao(), nullptr) << "not on an X server";
    const CasoFecho caso = GetParam();
    pdv::testnet::TestHttpServer calado;
    calado.setFallback([](const pdv::testnet::RecordedRequest &) {
        pdv::testnet::CannedResponse r;
        r.status = 504;
        r.delayMs = 600000;
        return r;
    });
    Janelas j;
    const xcb_window_t alvo = caso.alvo == Alvo::Espera      ? xcb_window_t(j.fechamento.winId())
                              : caso.alvo == Alvo::Bloqueada ? xcb_window_t(j.principal.winId())
                                                             : Lider(j.principal);
    ASSERT_NE(alvo, 0u);

    bool enviado = false;
    QElapsedTimer desdeOFecho;
    QTimer::singleShot(500, qApp, [&] {
        desdeOFecho.start();
        enviado = Fecha(caso.como, alvo);
    });
    std::atomic<int> tipo{-1};
    bool interrompida = false;
    try {
        ExecutaSemTravar([&] {
            pdv::net::HttpSettings conf;
            conf.totalTimeoutMs = 600000;
            pdv::net::HttpClient cliente(conf);
            try {
                cliente.get(calado.url(QStringLiteral("/cob")));
                tipo = -2;
            } catch (const pdv::net::NetError &e) {
                tipo = int(e.kind());
                throw;
            }
        });
    } catch (const EsperaInterrompida &) {
        interrompida = true;
    }
    EXPECT_TRUE(enviado);
    EXPECT_TRUE(interrompida);
    EXPECT_EQ(tipo.load(), int(pdv::net::NetError::Kind::Cancelled));
    // Far below the call's own limit (ten minutes).
    EXPECT_LT(desdeOFecho.elapsed(), 20000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calado.conexoesAbertas() == 0; }, 5000));
    // What a manager sends on after the request goes nowhere either.
    QTest::qWait(1500);
    EXPECT_TRUE(j.principal.isVisible());
    EXPECT_TRUE(j.fechamento.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Casos, FechoSemCarimbo,
                         ::testing::Values(CasoFecho{"PedidoAJanelaDaEspera", "net", Alvo::Espera},
                                           CasoFecho{"PedidoAJanelaBloqueada", "net", Alvo::Bloqueada},
                                           CasoFecho{"PedidoAoLider", "net", Alvo::Lider},
                                           CasoFecho{"FechoDaJanelaDaEspera", "wm", Alvo::Espera},
                                           CasoFecho{"FechoDaJanelaBloqueada", "wm", Alvo::Bloqueada}),
                         [](const auto &i) { return std::string(i.param.nome); });

// Outside a wait the close message is the window's, as before.
TEST(FechoForaDaEspera, FechaAJanela)
{
    ASSERT_NE(Conexao(), nullptr) << "not on an X server";
    Janelas j;
    ASSERT_TRUE(Fecha("wm", xcb_window_t(j.fechamento.winId())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !j.fechamento.isVisible(); }, 10000));
    EXPECT_TRUE(j.principal.isVisible());
}

namespace {

enum class Quando { Contagem, Passo };
enum class Pedido { Esc, Fecho };

struct CasoPintando {
    const char *nome;
    Quando quando;
    Pedido pedido;
};

// The Escape key's code in the server's keyboard map (0 when it has none).
xcb_keycode_t CodigoDoEsc(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int n = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapa =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(n)), nullptr);
    xcb_keycode_t esc = 0;
    if (mapa) {
        const xcb_keysym_t *s = xcb_get_keyboard_mapping_keysyms(mapa);
        for (int i = 0; i < n && !esc; ++i)
            for (int j = 0; j < mapa->keysyms_per_keycode; ++j)
                if (s[i * mapa->keysyms_per_keycode + j] == 0xff1b) // XK_Escape
                    esc = xcb_keycode_t(setup->min_keycode + i);
        std::free(mapa);
    }
    return esc;
}

struct EventoDeTecla {
    uint8_t tipo; // XCB_KEY_PRESS or XCB_KEY_RELEASE
    xcb_timestamp_t quando;
};

// Key events of `codigo` (0: the Escape key) sent to `janela` by another
// client, in order, as the keyboard sends them.
bool EnviaTeclas(xcb_window_t janela, xcb_keycode_t codigo, const std::vector<EventoDeTecla> &eventos)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    if (codigo == 0)
        codigo = CodigoDoEsc(c);
    bool ok = codigo != 0;
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const EventoDeTecla &e : eventos) {
        if (!ok)
            break;
        xcb_key_press_event_t k{};
        k.response_type = e.tipo;
        k.detail = codigo;
        k.time = e.quando;
        k.root = raiz;
        k.event = janela;
        k.same_screen = 1;
        const uint32_t mascara = e.tipo == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_generic_error_t *erro =
            xcb_request_check(c, xcb_send_event_checked(c, 0, janela, mascara, reinterpret_cast<const char *>(&k)));
        ok = !erro;
        std::free(erro);
    }
    xcb_disconnect(c);
    return ok;
}

// Esc pressed at `janela` by another client (the keyboard's Escape key).
bool TeclaEsc(xcb_window_t janela)
{
    return EnviaTeclas(janela, 0, {{XCB_KEY_PRESS, 0}, {XCB_KEY_RELEASE, 0}});
}

// What a window painted during the wait does (the status window's
// countdown): events processed without the user's for a moment, long
// enough for the X server's message to come in meanwhile.
void PintaSemEntrada()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 800) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
}

class PedidoEnquantoPinta : public ::testing::TestWithParam<CasoPintando> {};

} // namespace

TEST_P(PedidoEnquantoPinta, TerminaAEsperaEmSegundos)
{
    ASSERT_NE(Conexao(), nullptr) << "not on an X server";
    const CasoPintando caso = GetParam();
    Janelas j;
    const auto xid = xcb_window_t(j.fechamento.winId());
    bool enviado = false;
    QElapsedTimer desdeOPedido;
    const auto pedeEPinta = [&] {
        desdeOPedido.start();
        enviado = caso.pedido == Pedido::Esc ? TeclaEsc(xid) : Fecha("wm", xid);
        PintaSemEntrada();
    };
    int vezes = 0;
    // The second count: the call has been waited for a second.
    const ContagemDaEspera contagem([&] {
        if (caso.quando == Quando::Contagem && ++vezes == 2)
            pedeEPinta();
    });
    // A call of 30 s that ends at once when told to stop.
    const bool inteira = ExecutaSemTravar([&] {
        QElapsedTimer t;
        t.start();
        bool pediu = false;
        while (t.elapsed() < 30000 && !pdv::ParadaPedida()) {
            if (caso.quando == Quando::Passo && !pediu && t.elapsed() > 1000) {
                pediu = true;
                NaLinhaDaTela(pedeEPinta);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_TRUE(enviado);
    EXPECT_FALSE(inteira);
    ASSERT_TRUE(desdeOPedido.isValid());
    EXPECT_LT(desdeOPedido.elapsed(), 10000);
    EXPECT_TRUE(j.fechamento.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Casos, PedidoEnquantoPinta,
                         ::testing::Values(CasoPintando{"EscNaContagem", Quando::Contagem, Pedido::Esc},
                                           CasoPintando{"FechoNaContagem", Quando::Contagem, Pedido::Fecho},
                                           CasoPintando{"EscNumPasso", Quando::Passo, Pedido::Esc},
                                           CasoPintando{"FechoNumPasso", Quando::Passo, Pedido::Fecho}),
                         [](const auto &i) { return std::string(i.param.nome); });

namespace {

// The events the X server sends for a key held down: its press, then pairs
// of a release and a press stamped alike (the repeats), then its release.
bool TeclaSegurada(xcb_window_t janela, xcb_keycode_t codigo, xcb_timestamp_t inicio, int repeticoes)
{
    std::vector<EventoDeTecla> eventos{{XCB_KEY_PRESS, inicio}};
    xcb_timestamp_t t = inicio;
    for (int i = 0; i < repeticoes; ++i) {
        t += 40;
        eventos.push_back({XCB_KEY_RELEASE, t});
        eventos.push_back({XCB_KEY_PRESS, t});
    }
    eventos.push_back({XCB_KEY_RELEASE, t + 40});
    return EnviaTeclas(janela, codigo, eventos);
}

// The presses of Esc a window gets, and how many of them are new (not a
// repeat of a key held down), as the program's windows tell them.
class ContaEsc : public QWidget {
public:
    int novas = 0;
    int repeticoes = 0;
    int soltas = 0; // releases of Esc, repeats' or not

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            ++(pdv::ui::ehRepeticao(e) ? repeticoes : novas);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            ++soltas;
    }
};

struct CasoSegurada {
    const char *nome;
    bool pintando; // the events come while a window paints (user input set aside)
};

class TeclaSeguradaAdiada : public ::testing::TestWithParam<CasoSegurada> {};

} // namespace

// Esc held down across a wait's end: its repeats are repeats, whether they
// came while the screen painted (set aside by the event loop and looked at
// again later) or not. A repeat taken for a new press answered the messages
// that came after the wait (what became of the sale, the change) unseen.
TEST_P(TeclaSeguradaAdiada, RepeticoesContinuamRepeticoes)
{
    ASSERT_NE(Conexao(), nullptr) << "not on an X server";
    // As the program starts.
    pdv::ui::installX11WindowFixes();
    const CasoSegurada caso = GetParam();
    ContaEsc janela;
    janela.setWindowTitle(QStringLiteral("Segurada"));
    janela.resize(200, 100);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &janela || janela.isActiveWindow(); }, 5000));
    janela.setFocus();
    const xcb_keycode_t esc = CodigoDoEsc(Conexao());
    ASSERT_NE(esc, 0);
    ASSERT_TRUE(TeclaSegurada(xcb_window_t(janela.winId()), esc, 100000, 5));
    if (caso.pintando)
        PintaSemEntrada();
    pdv::ui::retomaEntradaAdiada();
    // Its last release read too: one left unread as the window goes makes
    // Qt mark the next press of the key, in the next case, a repeat.
    EXPECT_TRUE(QTest::qWaitFor([&] { return janela.novas + janela.repeticoes == 6 && janela.soltas == 6; }, 5000))
        << janela.soltas << " releases";
    EXPECT_EQ(janela.novas, 1);
    EXPECT_EQ(janela.repeticoes, 5);
}

INSTANTIATE_TEST_SUITE_P(Casos, TeclaSeguradaAdiada,
                         ::testing::Values(CasoSegurada{"ComATelaParada", false},
                                           CasoSegurada{"EnquantoPinta", true}),
                         [](const auto &i) { return std::string(i.param.nome); });
