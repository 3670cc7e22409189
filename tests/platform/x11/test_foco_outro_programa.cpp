// The keyboard on a window of another program (the question of the program
// started again, which the cashier is answering) stays there when this
// program's wait ends and its screen takes its focus back, or when one of its
// dialogs closes: on a real X server (com_xvfb.sh: no window manager, and
// openbox). Once that window is gone the screen takes the keyboard again.
#include "platform/ui/DevolveTeclado.h"
#include "platform/ui/X11Windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_window_t FocoNoServidor(xcb_connection_t *c)
{
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t f = r ? r->focus : XCB_NONE;
    std::free(r);
    return f;
}

// A window of another client, shown and given the keyboard as a program
// started again shows its question.
class OutroPrograma {
public:
    OutroPrograma() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_janela = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_janela, tela->root, 300, 300, 300, 120, 1,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, tela->root_visual, 0, nullptr);
        const char titulo[] = "Pergunta do outro programa";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_janela, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof titulo - 1, titulo);
        xcb_map_window(m_c, m_janela);
        xcb_flush(m_c);
    }
    ~OutroPrograma() { xcb_disconnect(m_c); }
    OutroPrograma(const OutroPrograma &) = delete;
    OutroPrograma &operator=(const OutroPrograma &) = delete;

    // Viewable (a window manager maps it in its frame first) and focused.
    bool TomaOTeclado()
    {
        return QTest::qWaitFor(
            [&] {
                xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_janela), nullptr);
                const bool visivel = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                if (!visivel)
                    return false;
                if (FocoNoServidor(m_c) != m_janela) {
                    PedeOTeclado();
                    return false;
                }
                // Kept: a window manager may still be finishing its own
                // choice for the new window.
                QTest::qWait(700);
                return FocoNoServidor(m_c) == m_janela;
            },
            20000);
    }
    bool TemOTeclado() { return FocoNoServidor(m_c) == m_janela; }
    void Some()
    {
        xcb_destroy_window(m_c, m_janela);
        xcb_flush(m_c);
    }

private:
    // As a program asks for it: of the window manager (as a pager asks,
    // which openbox grants) and of the server.
    void PedeOTeclado()
    {
        xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const char nome[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t *a =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof nome - 1, nome), nullptr);
        if (a) {
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = m_janela;
            ev.type = a->atom;
            ev.data.data32[0] = 2;
            ev.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_c, 0, tela->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&ev));
            std::free(a);
        }
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, m_janela, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    xcb_connection_t *m_c;
    xcb_window_t m_janela = 0;
};

// The sale screen with its code field, the keyboard on it.
struct Tela {
    QWidget janela;
    QLineEdit *codigo = new QLineEdit(&janela);
    QLineEdit *outro = new QLineEdit(&janela);
    Tela()
    {
        auto *l = new QVBoxLayout(&janela);
        l->addWidget(outro);
        l->addWidget(codigo);
        janela.setWindowTitle(QStringLiteral("Vendas"));
        janela.resize(500, 300);
        janela.show();
        janela.activateWindow();
        outro->setFocus();
    }
};

xcb_connection_t *Conexao()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A property of `w` changed: the toolkit reads the server's time off its
// notification.
void MostraOPresente(QWidget &w)
{
    xcb_connection_t *c = Conexao();
    const char valor[] = "1";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w.winId()), XCB_ATOM_WM_COMMAND, XCB_ATOM_STRING, 8,
                        sizeof valor - 1, valor);
    xcb_flush(c);
    QTest::qWait(300);
}

// Long enough for an activation asked of the server (or of the manager) to
// have moved the keyboard.
void DaTempo()
{
    QTest::qWait(1500);
}

} // namespace

TEST(FocoDeOutroPrograma, AEsperaQueTerminaNaoTiraOTecladoEDeixaOFocoNaPropriaJanela)
{
    ASSERT_NE(Conexao(), nullptr) << "not on an X server";
    Tela t;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.janela));
    OutroPrograma outro;
    ASSERT_TRUE(outro.TomaOTeclado());
    ASSERT_TRUE(pdv::ui::focoEmOutroPrograma());

    // The wait over: the screen puts its focus on the code field, its
    // windows' events (the status window's countdown) read up to now.
    MostraOPresente(t.janela);
    pdv::ui::ativaJanelaDoPrograma(&t.janela);
    t.codigo->setFocus(Qt::OtherFocusReason);
    DaTempo();
    EXPECT_TRUE(outro.TemOTeclado()) << "the other program's question lost the keyboard";
    EXPECT_FALSE(t.janela.isActiveWindow());
    EXPECT_EQ(t.janela.focusWidget(), t.codigo);

    // The question answered and gone: the screen takes the keyboard again,
    // on its code field.
    outro.Some();
    ASSERT_TRUE(QTest::qWaitFor([] { return !pdv::ui::focoEmOutroPrograma(); }, 10000));
    // The toolkit stamps its request with the last server time it saw, and
    // the server ignores one older than the other client's focus: an event
    // of its own window (as any key the cashier types) brings it up to date.
    MostraOPresente(t.janela);
    pdv::ui::ativaJanelaDoPrograma(&t.janela);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&t.janela));
    EXPECT_TRUE(t.codigo->hasFocus());
}

TEST(FocoDeOutroPrograma, ODialogoQueFechaNaoTiraOTecladoDeOutroPrograma)
{
    ASSERT_NE(Conexao(), nullptr) << "not on an X server";
    pdv::ui::installDevolveTeclado();
    Tela t;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.janela));
    // A message of the closing, shown over the screen, with the keyboard.
    QDialog mensagem(&t.janela);
    mensagem.setWindowTitle(QStringLiteral("Atenção"));
    mensagem.resize(300, 100);
    mensagem.show();
    mensagem.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mensagem));
    OutroPrograma outro;
    ASSERT_TRUE(outro.TomaOTeclado());
    // The toolkit and the window manager have both seen the keyboard go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mensagem.isActiveWindow(); }, 10000));
    DaTempo();

    // It closes by itself while the cashier answers the other program.
    MostraOPresente(t.janela);
    mensagem.hide();
    DaTempo();
    EXPECT_TRUE(outro.TemOTeclado()) << "the other program's question lost the keyboard";
    outro.Some();
}
