// A station on the shop's database on a Firebird server whose server stops
// during a sale and starts again (a server of the test's own, killed as a
// crash kills it): the program started as main() starts it, the sale typed
// and closed from the keyboard, its NFC-e authorized by the loopback
// authority. The loss is said once, nothing after it goes on as if the
// database were there, the station waits for the server on screen, and when
// it is back the station sells again, the open sale back as a start leaves
// it, the interrupted NFC-e completed. A server that does not come back in
// time is said once, and the program asked to end.
#include "tests/sale/apoio_programa.h"
#include "tests/support/ServidorQueVolta.h"
#include "tests/support/TeclaDoSistema.h"
#include "tests/support/TelaFechamento.h"

#include "core/screens/FrmAtencao.h"
#include "core/screens/FrmEsperaConexao.h"
#include "core/screens/USelEmp.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/screens/ItensVenda.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <ostream>

using namespace venda_teste;
using namespace sefaz_venda;

namespace {

const QStringList kCodigos{QStringLiteral("7891234000071"), QStringLiteral("7891234000149")};

class ServidorVolta : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The cashier's register period of today; receipts of this register are NFC-e.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
        Executa(QStringLiteral("UPDATE CAIXA SET ST = 0 WHERE COD_CAI = 1"));
        // The shop's file served by the server, both connections on it.
        ServidorQueVolta::ServeNoServidor(servidor, base->path(), [this](const auto &...a) { GravaIni(a...); }, &nome);
        if (nome.isEmpty())
            return;
        esperaAntes = TDM::EsperaConexaoMs;
    }
    void TearDown() override
    {
        DefineObservadorEmissao(nullptr);
        TDM::EsperaConexaoMs = esperaAntes;
        NFCeNoPrograma::TearDown();
    }

    // A value of the server's database (another station's connection).
    QString NoServidor(const QString &sql) { return ServidorQueVolta::LeNoServidor(nome, sql); }

    // While the wait for the server is on screen: what it says, `naEspera`
    // run on it, and the server started again after `ms`.
    void VoltaDuranteAEspera(int ms, const std::function<void(TfrmEsperaConexao *)> &naEspera = {})
    {
        ServidorQueVolta::QuandoEsperar(servidor, ms, [this, naEspera](TfrmEsperaConexao *w) {
            ++esperas;
            mensagensAntesDaVolta = prompt.textos(PromptKind::Atencao);
            textoEspera = w->lblMensagem->text();
            if (naEspera)
                naEspera(w);
        });
    }

    // The sale screen from the main window's button, the codes typed;
    // `naVenda` runs there, then the screen is left.
    void NaTelaDeVenda(TFrmPadraoVidODo *janela, const std::function<void(TFrmVendasCaixa *)> &naVenda)
    {
        bool rodou = false;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            ASSERT_TRUE(t);
            rodou = true;
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            naVenda(t);
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
        janela->btnEcf->click();
        EXPECT_TRUE(rodou);
    }

    static void Digita(TFrmVendasCaixa *t, const QStringList &codigos)
    {
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        for (const QString &c : codigos) {
            QTest::keyClicks(t->edtCodBarra, c);
            QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        }
    }

    // F5, cash 100,00 typed on the closing, `antesDeConfirmar` run, PageDown.
    void Fecha(TFrmVendasCaixa *t, const std::function<void()> &antesDeConfirmar = {})
    {
        QTimer::singleShot(0, [&] {
            QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
            ASSERT_TRUE(f);
            ValorNaFormaFechamento(f, 1, QStringLiteral("100"));
            f->btnOK->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            if (antesDeConfirmar)
                antesDeConfirmar();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
    }

    // The station back after the loss (or losses): a message said, and no
    // wait for the server on screen.
    void EsperaAVolta()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.textos(PromptKind::Atencao).isEmpty() &&
                                     !qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget()),
                                 60000);
    }

    // The message of the connection back over the open sale `venda`, naming
    // the codes read without it.
    static QString VoltaComAVenda(int venda, const QStringList &lidos)
    {
        return QStringLiteral("A conexão com o banco de dados voltou.\rA venda %1 está aberta como estava, com os "
                              "itens já registrados: confira e continue.\r")
                   .arg(venda) +
               (lidos.size() == 1 ? QStringLiteral("Lido sem conexão e não registrado: %1. Leia-o de novo.")
                                  : QStringLiteral("Lidos sem conexão e não registrados: %1. Leia-os de novo."))
                   .arg(lidos.join(QStringLiteral(", ")));
    }

    // What was said that tells of a failure after the loss: a follow-up
    // error, a change or a print as if nothing happened.
    static QStringList EmCascata(const QStringList &mensagens)
    {
        QStringList r;
        for (const QString &m : mensagens)
            if (m.startsWith(QLatin1String("Troco")) || m.contains(QLatin1String("rro ao")) ||
                m.contains(QLatin1String("parametros")) || m.contains(QLatin1String("Conexão com o Servidor")))
                r << m;
        return r;
    }

    pdv::test::ServidorPrivado servidor;
    QString nome;
    int esperaAntes = 0;
    int esperas = 0;
    QStringList mensagensAntesDaVolta;
    QString textoEspera;
};

// Forwards every prompt to the fixture's, running `antes` first: the server
// killed while a given message is on screen.
class PromptComGatilho : public PromptService {
public:
    explicit PromptComGatilho(std::function<void(const PromptRequest &)> antes)
        : m_antes(std::move(antes)), m_base(PromptService::install(this))
    {
    }
    ~PromptComGatilho() override { PromptService::install(m_base); }
    PromptAnswer ask(const PromptRequest &r) override
    {
        if (m_antes)
            m_antes(r);
        return m_base->ask(r);
    }
    void beep() override { m_base->beep(); }

private:
    std::function<void(const PromptRequest &)> m_antes;
    PromptService *m_base;
};

// The attention messages whose text `mostra` picks shown in the program's
// own attention window (the other prompts are the fixture's); `naMensagem`
// runs while one is up. A message a fault leaves up is closed, so that the
// test ends.
class MensagemNaJanela : public PromptService {
public:
    MensagemNaJanela(std::function<bool(const QString &)> mostra, std::function<void(TfrmAtencao *)> naMensagem)
        : m_mostra(std::move(mostra)), m_naMensagem(std::move(naMensagem)), m_base(PromptService::install(this))
    {
    }
    ~MensagemNaJanela() override { PromptService::install(m_base); }
    PromptAnswer ask(const PromptRequest &r) override
    {
        if (r.kind != PromptKind::Atencao || !m_mostra(r.texto) || frmAtencao.isNull())
            return m_base->ask(r);
        try {
            m_base->ask(r); // recorded as any message
        } catch (const PromptIndisponivel &) {
        }
        ++vezes;
        QPointer<TfrmAtencao> janela = frmAtencao.data();
        QTimer::singleShot(0, janela, [this, janela] {
            m_naMensagem(janela);
            if (janela && janela->isVisible()) {
                ficouAberta = true;
                janela->reject();
            }
        });
        janela->Atencao(r.texto, r.texto2, r.fechaAuto, r.fonte);
        return {PromptButton::Ok, {}};
    }
    void beep() override { m_base->beep(); }

    int vezes = 0;
    bool ficouAberta = false;

private:
    std::function<bool(const QString &)> m_mostra;
    std::function<void(TfrmAtencao *)> m_naMensagem;
    PromptService *m_base;
};

// What a code read on a message in the real window left: the message's
// text, whether the code's Enter closed it, the note, whether Enter alone
// then closed it.
struct CodigoNaMensagem {
    QString texto, nota;
    bool abertaNoCodigo = false, fechadaNoEnter = false;

    void Le(TfrmAtencao *m, const QString &codigo)
    {
        auto *ok = m->findChild<QPushButton *>(QStringLiteral("btnOK"));
        auto *lbl = m->findChild<QLabel *>(QStringLiteral("lblNota"));
        ASSERT_TRUE(ok && lbl);
        texto = m->findChild<QPlainTextEdit *>(QStringLiteral("mmMensagem"))->toPlainText();
        QTest::keyClicks(ok, codigo);
        QTest::keyClick(ok, Qt::Key_Return);
        abertaNoCodigo = m->isVisible();
        nota = lbl->isVisibleTo(m) ? lbl->text() : QString();
        QTest::keyClick(ok, Qt::Key_Return);
        fechadaNoEnter = !m->isVisible();
    }
};

const QString kLidoNaMensagem = QStringLiteral("Lido com esta mensagem na tela e não registrado: %1.\n"
                                               "Tecle Enter para fechá-la e leia-o de novo.");

struct PassoDoFechamento {
    const char *nome;
    // The emission's step the server dies at; empty: while the change is
    // on screen, the sale recorded and its NFC-e authorized.
    const char *etapa;
};

void PrintTo(const PassoDoFechamento &p, std::ostream *os)
{
    *os << p.nome;
}

class ServidorCaiNoFechamento : public ServidorVolta, public ::testing::WithParamInterface<PassoDoFechamento> {};

// Where the second loss meets the station's return: in the NFC-e settings'
// check (before the sale screen comes back), or after the sale screen came
// back (a return that comes later in the same pass).
struct SegundaQueda {
    const char *nome;
    bool depoisDaVenda;
};

void PrintTo(const SegundaQueda &q, std::ostream *os)
{
    *os << q.nome;
}

class PerdidaDeNovoNaVolta : public ServidorVolta, public ::testing::WithParamInterface<SegundaQueda> {};

} // namespace

// The server dies right after the closing was recorded, before its NFC-e:
// the change is said with that, the station waits, and once the server is
// back the NFC-e is authorized and printed, the register is free and the
// next bar code goes into a new sale.
TEST_F(ServidorVolta, QuedaDepoisDoFechamentoGravado)
{
    TDM::EsperaConexaoMs = 60000;
    RespondeOProximoEnvio(sefaz);
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    int venda = 0;
    DefineObservadorEmissao([&](const QString &etapa) {
        if (etapa == QLatin1String("fechamento-gravado"))
            servidor.Mata();
    });
    VoltaDuranteAEspera(3000);
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        Digita(t, kCodigos);
        venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        const int impressosAntes = impressos.size();
        Fecha(t);
        DefineObservadorEmissao(nullptr);

        EXPECT_EQ(esperas, 1);
        EXPECT_EQ(mensagensAntesDaVolta,
                  QStringList{QStringLiteral("A venda %1 foi gravada, mas a conexão com o banco de dados caiu em seguida.\r"
                                             "A NFC-e é concluída e impressa quando a conexão voltar.\r\rTroco\r66,61")
                                  .arg(venda)});
        EXPECT_TRUE(textoEspera.startsWith(QStringLiteral("A conexão com o servidor do banco de dados foi perdida.")))
            << textoEspera.toStdString();
        EXPECT_TRUE(textoEspera.contains(QStringLiteral("Esc encerra o PDV."))) << textoEspera.toStdString();
        const QStringList depois = prompt.textos(PromptKind::Atencao).mid(mensagensAntesDaVolta.size());
        EXPECT_TRUE(EmCascata(depois).isEmpty()) << Mensagens();
        // No box for the loss met as the receipt was marked due
        // ("Erro ao gravar a Venda" with the engine's words).
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
        EXPECT_TRUE(depois.contains(QStringLiteral("A conexão com o banco de dados voltou.\r"
                                                   "A venda %1 foi fechada: o caixa está livre para a próxima venda.")
                                        .arg(venda)))
            << Mensagens();

        // The NFC-e the loss interrupted, authorized and printed.
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT NFCE_PROTOCOLO FROM VENDAS WHERE COD_VEN = %1").arg(venda)), kProtocolo);
        EXPECT_GT(impressos.size(), impressosAntes) << Mensagens();
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
        EXPECT_FALSE(t->EdtCodVend->text().trimmed().isEmpty());

        // The station sells again.
        Digita(t, {kCodigos[0]});
        EXPECT_GT(iCodVendaAtual, venda) << Mensagens();
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(iCodVendaAtual)),
                  QStringLiteral("1"))
            << Mensagens();
    });
}

// The server dies with the closing on screen, before it was recorded: the
// closing's failure is the one thing said, no change, the closing gives way
// to the wait, and once the server is back the sale is open as it was,
// items and all, and closes with its NFC-e.
TEST_F(ServidorVolta, QuedaAntesDeGravarOFechamento)
{
    TDM::EsperaConexaoMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    VoltaDuranteAEspera(2000);
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        Digita(t, kCodigos);
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        prompt.limpa();
        Fecha(t, [&] { servidor.Mata(); });

        EXPECT_EQ(esperas, 1);
        ASSERT_EQ(mensagensAntesDaVolta.size(), 1) << Mensagens();
        EXPECT_TRUE(mensagensAntesDaVolta[0].contains(QStringLiteral("A conexão com o banco de dados foi perdida.")))
            << Mensagens();
        EXPECT_TRUE(FrmFechaVenda.isNull() || !FrmFechaVenda->isVisible());
        const QStringList depois = prompt.textos(PromptKind::Atencao).mid(1);
        EXPECT_TRUE(EmCascata(depois).isEmpty()) << Mensagens();
        EXPECT_TRUE(depois.contains(QStringLiteral("A conexão com o banco de dados voltou.\rA venda %1 está aberta como "
                                                   "estava, com os itens já registrados: confira e continue.")
                                        .arg(venda)))
            << Mensagens();
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT TOTAL_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)), "0");

        // Back as a start takes it up.
        EXPECT_EQ(iCodVendaAtual, venda);
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("VENDA RECUPERADA"));
        EXPECT_EQ(t->ModeloItens()->rowCount(), 2);
        prompt.limpa();
        RespondeOProximoEnvio(sefaz);
        Fecha(t);
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Troco\r66,61"))) << Mensagens();
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT NFCE_PROTOCOLO FROM VENDAS WHERE COD_VEN = %1").arg(venda)), kProtocolo);
    });
}

// The server does not come back: the station waits its time on screen,
// says once that it must be started again, and asks the program to end.
TEST_F(ServidorVolta, ServidorQueNaoVoltaEncerraComUmaMensagem)
{
    TDM::EsperaConexaoMs = 3000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    int encerramentos = 0;
    TDM::EncerraAplicacao = [&] { ++encerramentos; };
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        servidor.Mata();
        prompt.limpa();
        bool esperou = false;
        auto *vigia = new QTimer;
        vigia->setInterval(20);
        QObject::connect(vigia, &QTimer::timeout, [&, vigia] {
            if (qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget())) {
                esperou = true;
                vigia->stop();
                vigia->deleteLater();
            }
        });
        vigia->start();
        Digita(t, {kCodigos[0]});
        EXPECT_TRUE(esperou);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                  QStringList{QStringLiteral("Conexão com o Servidor foi interrompida\rAplicação será fechada\r"
                                             "Tente Abrir novamente")})
            << Mensagens();
        EXPECT_EQ(encerramentos, 1);
        EXPECT_EQ(iCodVendaAtual, 0);
        // The program would be gone; the test's own end finds the server.
        QString erro;
        EXPECT_TRUE(servidor.Inicia(&erro)) << erro.toStdString();
    });
}

// The server stops and starts again while the station stands with a sale
// open, or dies as an item is recorded: the bar code typed meets the loss
// with no box (not "Erro ao gravar o produto na venda" with the engine's
// words), the station waits, connects again, says so, naming the code as
// not recorded, and leaves the field empty: the next code read goes into
// the same sale, alone.
TEST_F(ServidorVolta, CodigoDigitadoDepoisQueOServidorVoltou)
{
    TDM::EsperaConexaoMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    struct Caso {
        const char *nome;
        bool aoGravar; // killed as the item is recorded, else restarted before it is typed
    };
    const Caso casos[] = {{"servidor reiniciado antes do código", false}, {"servidor morto ao gravar o item", true}};
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        Digita(t, kCodigos);
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        int itens = 2;
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.nome);
            esperas = 0;
            bool morto = false;
            if (c.aoGravar) {
                DefineObservadorEmissao([&](const QString &etapa) {
                    if (etapa == QLatin1String("item") && !morto) {
                        morto = true;
                        servidor.Mata();
                    }
                });
                VoltaDuranteAEspera(1500);
            } else {
                servidor.Mata();
                QString erro;
                ASSERT_TRUE(servidor.Inicia(&erro)) << erro.toStdString();
                VoltaDuranteAEspera(0);
            }
            prompt.limpa();
            Digita(t, {kCodigos[0]});
            DefineObservadorEmissao(nullptr);
            EXPECT_EQ(morto, c.aoGravar);
            QTRY_VERIFY_WITH_TIMEOUT(
                esperas == 1 && !qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget()), 30000);
            EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
            EXPECT_TRUE(mensagensAntesDaVolta.isEmpty()) << Mensagens();
            EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                      QStringList{VoltaComAVenda(venda, {kCodigos[0]})})
                << Mensagens();
            EXPECT_EQ(t->ModeloItens()->rowCount(), itens);
            // The field is empty: the next code read is not added to one the
            // cashier did not see, nor does it replace one unsaid.
            EXPECT_TRUE(t->edtCodBarra->text().isEmpty()) << t->edtCodBarra->text().toStdString();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(t->edtCodBarra), 2000);
            Digita(t, {kCodigos[1]});
            ++itens;
            EXPECT_EQ(iCodVendaAtual, venda);
            EXPECT_EQ(t->ModeloItens()->rowCount(), itens) << Mensagens();
            EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                      QString::number(itens));
        }
    });
}

// The server lost again as the station comes back, while it checks the
// NFC-e settings (a server restarted and gone again): no box with the
// engine's words ("Erro ao configurar a NFC-e", "Error reading data from
// the connection"); the station waits again, and when the server is back
// it says so once, naming the code that met the loss.
TEST_F(ServidorVolta, PerdidaDeNovoNaVoltaEsperaDeNovoSemCaixa)
{
    TDM::EsperaConexaoMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_TRUE(ConfiguraNFCeEmpresa);
    const std::function<void()> configuraAntes = ConfiguraNFCeEmpresa;
    bool armado = false;
    bool mortoDeNovo = false;
    ConfiguraNFCeEmpresa = [&] {
        if (armado && !mortoDeNovo) {
            mortoDeNovo = true;
            servidor.Mata();
            VoltaDuranteAEspera(500);
        }
        configuraAntes();
    };
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        Digita(t, {kCodigos[0]});
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        servidor.Mata();
        VoltaDuranteAEspera(500);
        armado = true;
        esperas = 0;
        prompt.limpa();
        Digita(t, {kCodigos[1]});
        EsperaAVolta();
        EXPECT_TRUE(mortoDeNovo);
        EXPECT_GE(esperas, 1);
        const QStringList ditas = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(ditas.size(), 1) << Mensagens();
        EXPECT_TRUE(ditas[0].startsWith(QStringLiteral("A conexão com o banco de dados voltou."))) << Mensagens();
        EXPECT_TRUE(ditas[0].contains(QStringLiteral("Lido sem conexão e não registrado: ") + kCodigos[1]))
            << Mensagens();
        EXPECT_EQ(Mensagens().find("Erro ao configurar"), std::string::npos) << Mensagens();
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                  QStringLiteral("1"));
    });
    ConfiguraNFCeEmpresa = configuraAntes;
}

// A code read during the first wait, and the one that met the loss, are
// still named when the server goes again while the station comes back:
// once, on the message that says it is back at last, with the sale as it
// was. The return cut short had taken them (or the wait after it had
// forgotten them) and its line was never said.
TEST_P(PerdidaDeNovoNaVolta, CodigosDaPrimeiraEsperaDitosNaVolta)
{
    TDM::EsperaConexaoMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const QString lidoNaEspera = QStringLiteral("7890000000017");
    bool armado = false;
    bool mortoDeNovo = false;
    const auto mataDeNovo = [&] {
        if (!armado || mortoDeNovo)
            return false;
        mortoDeNovo = true;
        servidor.Mata();
        VoltaDuranteAEspera(500);
        return true;
    };
    const std::function<void()> configuraAntes = ConfiguraNFCeEmpresa;
    if (!GetParam().depoisDaVenda)
        ConfiguraNFCeEmpresa = [&] {
            mataDeNovo();
            configuraAntes();
        };
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        // Runs after the sale screen's own return: the loss is met there.
        const int depois = DM->AoReconectar([&] {
            if (GetParam().depoisDaVenda && mataDeNovo()) {
                try {
                    DM->RetornaStringTabela(QStringLiteral("NOME_EMP"), QStringLiteral("EMPRESA"),
                                            QStringLiteral("COD_EMP"), 1);
                } catch (const std::exception &) {
                }
            }
            return QString();
        });
        Digita(t, {kCodigos[0]});
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        servidor.Mata();
        QString naJanela;
        VoltaDuranteAEspera(500, [&](TfrmEsperaConexao *w) {
            QTest::keyClicks(w, lidoNaEspera);
            QTest::keyClick(w, Qt::Key_Return);
            naJanela = w->lblLidos->isVisible() ? w->lblLidos->text() : QString();
        });
        armado = true;
        esperas = 0;
        prompt.limpa();
        Digita(t, {kCodigos[1]});
        EsperaAVolta();
        DM->RemoveAoReconectar(depois);
        EXPECT_TRUE(mortoDeNovo);
        EXPECT_EQ(esperas, 2) << Mensagens();
        EXPECT_TRUE(naJanela.contains(lidoNaEspera)) << naJanela.toStdString();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                  QStringList{VoltaComAVenda(venda, {kCodigos[1], lidoNaEspera})})
            << Mensagens();
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
        EXPECT_EQ(t->ModeloItens()->rowCount(), 1);
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                  QStringLiteral("1"));
        // Said once: the next loss and return say only their own.
        servidor.Mata();
        VoltaDuranteAEspera(500);
        esperas = 0;
        prompt.limpa();
        Digita(t, {kCodigos[1]});
        EsperaAVolta();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                  QStringList{VoltaComAVenda(venda, {kCodigos[1]})})
            << Mensagens();
    });
    ConfiguraNFCeEmpresa = configuraAntes;
}

INSTANTIATE_TEST_SUITE_P(Onde, PerdidaDeNovoNaVolta,
                         ::testing::Values(SegundaQueda{"na_configuracao_da_nfce", false},
                                           SegundaQueda{"depois_da_tela_de_venda", true}),
                         [](const auto &i) { return std::string(i.param.nome); });

// The cashier goes on reading as the server comes back: a code read during
// the wait (its Enter with it) and a code read while the message of the
// connection back is up are said not recorded on that message, and their
// Enter does not close it; Enter alone does. The sale is then as it was,
// nothing read meanwhile went in, and the code that met the loss, named
// too, goes in when read again.
TEST_F(ServidorVolta, CodigoLidoComAMensagemDaVoltaNaTela)
{
    TDM::EsperaConexaoMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_FALSE(frmAtencao.isNull());
    CodigoNaMensagem lido;
    bool abertaNoEnterDaEspera = false;
    MensagemNaJanela volta(
        [](const QString &t) { return t.startsWith(QStringLiteral("A conexão com o banco de dados voltou.")); },
        [&](TfrmAtencao *m) {
            // The keys of the wait are handed over by now: the code's Enter
            // among them closed nothing.
            QTest::qWait(50);
            abertaNoEnterDaEspera = m->isVisible();
            lido.Le(m, kCodigos[0]);
        });
    // A code scanned as the wait goes on (the server back soon), each key
    // handed over as it is typed.
    VoltaDuranteAEspera(1500, [&](TfrmEsperaConexao *w) {
        pdv::test::EnsinaCarimbos(w);
        for (const QChar d : kCodigos[1] + QLatin1Char('\r'))
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                pdv::test::TeclaDoSistema(w, t, d == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key(Qt::Key_0 + d.digitValue()),
                                          pdv::ui::AgoraMs());
    });
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        Digita(t, kCodigos);
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        servidor.Mata();
        prompt.limpa();
        Digita(t, {kCodigos[0]});

        EXPECT_EQ(esperas, 1);
        EXPECT_EQ(volta.vezes, 1) << Mensagens();
        EXPECT_FALSE(volta.ficouAberta);
        // The code typed when the loss was found and the one read during
        // the wait, both named; the code's Enter, typed during the wait,
        // closed nothing.
        EXPECT_TRUE(lido.texto.endsWith(QStringLiteral("Lidos sem conexão e não registrados: %1, %2. Leia-os de novo.")
                                            .arg(kCodigos[0], kCodigos[1])))
            << lido.texto.toStdString();
        EXPECT_TRUE(abertaNoEnterDaEspera);
        EXPECT_TRUE(lido.abertaNoCodigo);
        EXPECT_EQ(lido.nota, kLidoNaMensagem.arg(kCodigos[0]));
        EXPECT_TRUE(lido.fechadaNoEnter);

        // Nothing read meanwhile went in; the code read again goes in.
        EXPECT_EQ(iCodVendaAtual, venda);
        EXPECT_EQ(t->ModeloItens()->rowCount(), 2) << Mensagens();
        EXPECT_TRUE(t->edtCodBarra->text().isEmpty());
        Digita(t, {kCodigos[0]});
        EXPECT_EQ(t->ModeloItens()->rowCount(), 3) << Mensagens();
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                  QStringLiteral("3"));
    });
}

// The next customer's first code read on the change, with the connection
// there and with the server lost right after the closing was recorded ("A
// venda N foi gravada, mas a conexão … caiu … Troco"): the code is said on
// the message as not recorded, its Enter closes nothing, the change stays
// until the cashier's own Enter, and the code is in no sale.
TEST_F(ServidorVolta, CodigoLidoNoTrocoEDitoNeleSemFecharOTroco)
{
    TDM::EsperaConexaoMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_FALSE(frmAtencao.isNull());
    struct Caso {
        const char *nome;
        bool cai; // the server killed once the closing is recorded
        const char *inicio;
    };
    const Caso casos[] = {{"com conexão", false, "Troco\n"}, {"conexão perdida", true, "A venda "}};
    CodigoNaMensagem lido;
    MensagemNaJanela troco([](const QString &t) { return t.contains(QStringLiteral("Troco")); },
                           [&](TfrmAtencao *m) { lido.Le(m, kCodigos[1]); });
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.nome);
            lido = {};
            troco.vezes = 0;
            RespondeOProximoEnvio(sefaz);
            Digita(t, kCodigos);
            const int venda = iCodVendaAtual;
            ASSERT_GT(venda, 0) << Mensagens();
            if (c.cai) {
                DefineObservadorEmissao([&](const QString &etapa) {
                    if (etapa == QLatin1String("fechamento-gravado"))
                        servidor.Mata();
                });
                VoltaDuranteAEspera(1500);
            }
            Fecha(t);
            DefineObservadorEmissao(nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget()), 30000);

            EXPECT_EQ(troco.vezes, 1) << Mensagens();
            EXPECT_TRUE(lido.texto.startsWith(QString::fromUtf8(c.inicio))) << lido.texto.toStdString();
            EXPECT_TRUE(lido.abertaNoCodigo);
            EXPECT_EQ(lido.nota, kLidoNaMensagem.arg(kCodigos[1]));
            EXPECT_TRUE(lido.fechadaNoEnter);
            EXPECT_FALSE(troco.ficouAberta);
            // The sale closed with its two items; the code went into none.
            EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                      QStringLiteral("2"));
            EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_VEN > %1").arg(venda)),
                      QStringLiteral("0"));
            EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
            EXPECT_TRUE(t->edtCodBarra->text().isEmpty()) << t->edtCodBarra->text().toStdString();
        }
        EXPECT_EQ(esperas, 1);
    });
}

// Two items, F5, 100, confirmed, and the server killed at a step of the
// closing, from the closing's record to the change on screen: whatever the
// step, the loss ends in the one wait for the server, no error box comes
// before or after it, the loss is said once, a code read during the wait is
// said not recorded there and named again when the server is back, the
// register is then free with the sale closed, and the station sells again.
TEST_P(ServidorCaiNoFechamento, TerminaNaEsperaSemPerderCodigo)
{
    TDM::EsperaConexaoMs = 60000;
    RespondeOProximoEnvio(sefaz);
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const QString etapa = QString::fromLatin1(GetParam().etapa);
    bool morto = false;
    const auto mata = [&] {
        if (!morto) {
            morto = true;
            servidor.Mata();
        }
    };
    DefineObservadorEmissao([&](const QString &e) {
        if (!etapa.isEmpty() && e == etapa)
            mata();
    });
    PromptComGatilho gatilho([&](const PromptRequest &r) {
        if (etapa.isEmpty() && r.texto.startsWith(QLatin1String("Troco")))
            mata();
    });
    QString lidosNaEspera;
    VoltaDuranteAEspera(1500, [&](TfrmEsperaConexao *w) {
        // A code read while the window is up.
        QTest::keyClicks(w, kCodigos[1]);
        QTest::keyClick(w, Qt::Key_Return);
        lidosNaEspera = w->lblLidos->isVisible() ? w->lblLidos->text() : QString();
    });
    NaTelaDeVenda(janela, [&](TFrmVendasCaixa *t) {
        Digita(t, kCodigos);
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        prompt.limpa();
        Fecha(t);
        DefineObservadorEmissao(nullptr);
        ASSERT_TRUE(morto) << Mensagens();
        // A loss met after the closing's screen went is waited for as soon
        // as the command ends.
        QTRY_VERIFY_WITH_TIMEOUT(esperas == 1 && !qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget()),
                                 30000);

        EXPECT_EQ(esperas, 1) << Mensagens();
        // Said once before the wait: the change, with the loss when the
        // loss came first; never an error box, and never the loss twice.
        const QStringList antes = mensagensAntesDaVolta;
        EXPECT_LE(antes.size(), 1) << antes.join(QStringLiteral(" | ")).toStdString();
        for (const QString &m : antes) {
            EXPECT_TRUE(m.contains(QStringLiteral("Troco"))) << m.toStdString();
            EXPECT_FALSE(m.contains(QStringLiteral("rro ao"))) << m.toStdString();
        }
        const QStringList depois = prompt.textos(PromptKind::Atencao).mid(antes.size());
        EXPECT_TRUE(EmCascata(depois).isEmpty()) << Mensagens();
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
        EXPECT_TRUE(lidosNaEspera.contains(kCodigos[1])) << lidosNaEspera.toStdString();
        EXPECT_TRUE(depois.contains(QStringLiteral("A conexão com o banco de dados voltou.\r"
                                                   "A venda %1 foi fechada: o caixa está livre para a próxima venda.\r"
                                                   "Lido sem conexão e não registrado: %2. Leia-o de novo.")
                                        .arg(venda)
                                        .arg(kCodigos[1])))
            << Mensagens();
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));

        // The station sells again: the code read during the wait, read again.
        Digita(t, {kCodigos[1]});
        EXPECT_GT(iCodVendaAtual, venda) << Mensagens();
        EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(iCodVendaAtual)),
                  QStringLiteral("1"))
            << Mensagens();
    });
}

INSTANTIATE_TEST_SUITE_P(Passos, ServidorCaiNoFechamento,
                         ::testing::Values(PassoDoFechamento{"fechamento_gravado", "fechamento-gravado"},
                                           PassoDoFechamento{"nfce_numerada", "numerada"},
                                           PassoDoFechamento{"nfce_saindo", "saindo"},
                                           PassoDoFechamento{"nfce_autorizada_gravada", "autorizada-gravada"},
                                           PassoDoFechamento{"troco_na_tela", ""}),
                         [](const auto &i) { return std::string(i.param.nome); });
