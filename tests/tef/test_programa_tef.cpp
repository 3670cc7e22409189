// Card payments through the program's own start-up: a sale closed from the
// sale screen with two cards; a card closing a stop left open is settled at
// the next start (confirmed when the sale was recorded, undone when it was
// not), also when the program was killed between the receipts and the
// confirmation; and the TEF menu opens the screen for the manager's
// administrative menu.
#include "apoio_tef.h"
#include "tef/SmartTefPendente.h"
#include "tef/TfrmSmartTef.h"
#include "tef/TfrmTefDiscado.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TeclaDoSistema.h"
#include "tests/support/smarttef/LoopbackSmartTef.h"
#include "tests/support/TelaFechamento.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <unistd.h>

using namespace tef_teste;
using tef::DiarioTef;
using tef::EstadoTef;
using tef::TransacaoTef;

namespace {

// Once the SmartTEF screen the confirmation opens is on screen: its waits
// made short, and `visto` set.
void EncurtaTerminal(bool &visto)
{
    QTimer::singleShot(0, [&visto] {
        if (!QTest::qWaitFor([] { return frmSmartTef && frmSmartTef->isVisible(); }, 20000))
            return;
        visto = true;
        frmSmartTef->TimerConsulta->setInterval(40);
        frmSmartTef->TimerFechar->setInterval(40);
    });
}

// The program with a register that pays cards through the manager's file
// exchange (operator 1 on the folders given) and the debit card form that
// uses it, the cashier's register period open.
class ProgramaComTef : public ProgramaFixture {
protected:
    void PreparaCaixaTef(const QString &req, const QString &resp)
    {
        Executa(QStringLiteral("UPDATE CAIXA SET TEF_MODO = 2, TEF_CAI = 'S', COD_OPERADORAS_CARTAO = '1'"));
        Executa(QStringLiteral("INSERT INTO OPERADORAS_CARTAO (COD_OPERADORA, NOME, REQUISICAO, RESPOSTA) "
                               "VALUES (1, 'REDE UM', '%1/', '%2/')")
                    .arg(req, resp));
        Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET USA_TEF = 'S', LANCA_CARTAO_MANUAL = 'N' WHERE CODIGO = 2"));
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    }
    // From the main window's sale button: two items of 24,90, F5, the whole
    // 49,80 on the debit card, PageDown; on the card screen 30,00 on one
    // card and the rest on another, "1 - Venda Cartão". The sale's code.
    int VendeComDoisCartoes(TFrmPadraoVidODo *janela)
    {
        return VendeEFecha(
            janela, QStringLiteral("2*7891234000071"),
            [](TFrmFechaVenda *f) {
                ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
                ValorNaFormaFechamento(f, 2, QStringLiteral("49,80"));
                QTimer::singleShot(0, [] {
                    if (!QTest::qWaitFor([] { return frmTefDiscado && frmTefDiscado->isVisible(); }, 20000))
                        return;
                    QPointer<TfrmTefDiscado> c = frmTefDiscado.data();
                    for (const QString &valor : {QStringLiteral("30,00"), QString()}) {
                        c->grdOperadoras->setCurrentCell(0, 0);
                        QTest::keyClick(c->grdOperadoras, Qt::Key_Return);
                        if (!valor.isEmpty())
                            c->edtValorParcela->setText(valor);
                        QTest::keyClick(c->edtValorParcela, Qt::Key_Return);
                    }
                    c->btnVendas->click();
                });
            },
            [this] { return Mensagens(); });
    }
    // The debit card form pays on the SmartTEF terminal of the service at
    // `url` (VidOdo.ini [SmartTEF]), a debit order started by itself.
    void PreparaSmartTef(const QString &url, const QString &ca)
    {
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("URL"), url);
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("ArquivoCA"), ca);
        Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET SMARTTEF_TOKEN_INTEGRADOR = 'chave-integrador', "
                               "SMARTTEF_TOKEN_JWT = 'jwt-do-integrador', SMARTTEF_TOKEN_LOJA = 'chave-loja', "
                               "SMARTTEF_CNPJ_INTEGRADOR = '98765432000110', SMARTTEF_CNPJ_LOJA = '12345678000195', "
                               "SMARTTEF_TIPO_RECEBIMENTO = 2 WHERE CODIGO = 2"));
    }
    // Two items of 24,90, F5, the whole 49,80 on the debit form: the
    // terminal's screen starts the debit order by itself (`aoFechar` runs
    // as the closing confirms). The sale's code.
    int VendeNoTerminal(TFrmPadraoVidODo *janela, bool &terminal, const std::function<void()> &aoFechar = {})
    {
        return VendeEFecha(
            janela, QStringLiteral("2*7891234000071"),
            [&](TFrmFechaVenda *f) {
                ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
                ValorNaFormaFechamento(f, 2, QStringLiteral("49,80"));
                EncurtaTerminal(terminal);
                if (aoFechar)
                    aoFechar();
            },
            [this] { return Mensagens(); });
    }
    // The killed runs: a disabled test of this program run as a process of
    // its own (`ambiente` added to its environment), which tells where its
    // program folder and database are (Anuncia) and then kills itself. What
    // it left is kept in `parada` (its database and its program folder but
    // its INI files) and its own folders go.
    void RodaMorto(const QString &teste, const QMap<QString, QString> &ambiente)
    {
        QTemporaryDir trabalho;
        const QString saida = trabalho.filePath(QStringLiteral("filho.txt"));
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
            env.insert(it.key(), it.value());
        env.insert(QStringLiteral("PDV_MORTO_SAIDA"), saida);
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + teste});
        ASSERT_TRUE(filho.waitForStarted());
        ASSERT_TRUE(filho.waitForFinished(240000));
        ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAllStandardOutput().toStdString();
        const QStringList caminhos = QString::fromUtf8(LeArquivo(saida)).split(QLatin1Char('\n'));
        ASSERT_EQ(caminhos.size(), 2);
        const QString casaFilho = caminhos.at(0), bancoFilho = caminhos.at(1);
        ASSERT_TRUE(QFile::copy(bancoFilho, parada.filePath(QStringLiteral("banco.fdb"))));
        ASSERT_TRUE(QDir().mkpath(parada.filePath(QStringLiteral("casa"))));
        // The next start's INI files are this run's own.
        for (const QString &n : QDir(casaFilho).entryList(QDir::Files)) {
            if (!n.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
                ASSERT_TRUE(QFile::copy(casaFilho + QLatin1Char('/') + n, parada.filePath(QStringLiteral("casa/") + n)));
            }
        }
        QDir(casaFilho).removeRecursively();
        QDir(QFileInfo(bancoFilho).absolutePath()).removeRecursively();
    }
    // In the killed run: where its program folder and database are; false
    // when it runs on its own (not from RodaMorto).
    bool Anuncia()
    {
        QFile f(qEnvironmentVariable("PDV_MORTO_SAIDA"));
        if (f.fileName().isEmpty() || !f.open(QIODevice::WriteOnly))
            return false;
        f.write((home.path() + QLatin1Char('\n') + base->path()).toUtf8());
        return true;
    }
    // The station of the killed run as the kill left it, for its next start.
    void RestauraParada()
    {
        ASSERT_TRUE(QFile::remove(base->path()));
        ASSERT_TRUE(QFile::copy(parada.filePath(QStringLiteral("banco.fdb")), base->path()));
        for (const QString &n : QDir(parada.filePath(QStringLiteral("casa"))).entryList(QDir::Files)) {
            QFile::remove(home.filePath(n));
            ASSERT_TRUE(QFile::copy(parada.filePath(QStringLiteral("casa/") + n), home.filePath(n))) << n.toStdString();
        }
    }
    QTemporaryDir parada;
    int Recebiveis(int venda)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = %1").arg(venda)).toInt();
    }
    QString Formas(int venda)
    {
        return Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                    "COD_VENDA = %1 AND VALOR > 0").arg(venda)).toString();
    }
};

class ProgramaTef : public ProgramaComTef {
protected:
    // The program on a register with TEF whose debit form pays on the
    // terminal of `servico`, an order there paid at its second poll.
    TFrmPadraoVidODo *IniciaComSmartTef(pdv::testsmarttef::LoopbackSmartTef &servico)
    {
        servico.roteiroDasOrdens({QStringLiteral("PDT"), QStringLiteral("CNC")});
        PreparaCaixaTef(pastas.req(), pastas.resp());
        PreparaSmartTef(servico.url(), servico.arquivoCA());
        return IniciaCaixa();
    }
    void SetUp() override
    {
        ProgramaComTef::SetUp();
        ambiente = std::make_unique<TefNaTela>();
        sim = std::make_unique<SimuladorTef>(pastas.opcoes());
        sim->inicia();
    }
    void TearDown() override
    {
        ProgramaComTef::TearDown();
        sim.reset();
        ambiente.reset();
    }
    // What a run stopped in the middle of a two-card closing of sale 55
    // leaves in the program folder: the first card confirmed, the second
    // approved and not confirmed; with the sale recorded, its receipts
    // printed and the first card's receivable written.
    void ParadaNoFechamento(DiarioTef::Fase fase)
    {
        AmbienteTeste amb;
        tef::TTefDiscado tef(amb, home.path(), ConfiguracaoRapida());
        tef.sPastaRequisicaoTef = pastas.req() + QLatin1Char('/');
        tef.sPastaRespostaTef = pastas.resp() + QLatin1Char('/');
        DiarioTef d;
        d.iCodVenda = 55;
        d.iCodCliente = 1;
        d.iNumeroPreVenda = 9;
        d.fase = fase;
        for (int n = 1; n <= 2; ++n) {
            TransacaoTef t;
            QString rede, nsu, aut, tipo;
            ASSERT_EQ(tef.TefRequisitaVenda(QStringLiteral("55"), QString::number(1500 * n), n,
                                            QDateTime::currentDateTime().addSecs(n), rede, nsu, aut, tipo, &t),
                      1);
            if (n == 1) {
                ASSERT_TRUE(tef.TefConfirma(t));
                t.estado = EstadoTef::Confirmada;
            }
            d.transacoes << t;
        }
        if (fase == DiarioTef::Fase::Fechada) {
            Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER_ADM_CARTAO (CODIGO, COD_VEN, VALOR, NSU) "
                                   "VALUES (900, 55, 15, '%1')")
                        .arg(d.transacoes.at(0).nsu()));
            for (int n = 1; n <= 2; ++n)
                tef.TefImprimeComprovante(n, 2);
            d.bImpresso = true;
        }
        d.Grava(home.path());
        ASSERT_TRUE(QFile::exists(home.path() + QStringLiteral("/PENDENTE.TXT")));
    }
    QStringList ArquivosTefLocais() const { return tef_teste::ArquivosTefLocais(home.path()); }
    // The two cards of 30,00 and 19,80, each confirmed once, the first when
    // the second started.
    void ConfirmadosUmaVez(const QString &n1, const QString &n2)
    {
        EXPECT_EQ(sim->sequencia(), (QStringList{"CRT 3000", "CNF " + n1, "CRT 1980", "CNF " + n2}));
        for (const auto &t : sim->transacoes()) {
            EXPECT_EQ(t.estado, SimuladorTef::Estado::Confirmada);
            EXPECT_EQ(t.confirmacoes, 1);
        }
    }
    // The receipts printed of the card of that NSU.
    int Comprovantes(const QString &nsu) const
    {
        int n = 0;
        for (const QString &i : ambiente->impressos)
            if (i.contains(QStringLiteral("NSU ") + nsu))
                ++n;
        return n;
    }

    PastasTef pastas;
    std::unique_ptr<TefNaTela> ambiente;
    std::unique_ptr<SimuladorTef> sim;
};

} // namespace

TEST_F(ProgramaTef, ASaleRecordedBeforeTheStopHasItsLastCardConfirmedAtTheNextStart)
{
    ParadaNoFechamento(DiarioTef::Fase::Fechada);
    const QStringList antes = sim->sequencia();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();

    const QString n1 = sim->transacoes().at(0).nsu, n2 = sim->transacoes().at(1).nsu;
    EXPECT_EQ(sim->sequencia().mid(antes.size()), QStringList{"CNF " + n2});
    for (const auto &t : sim->transacoes()) {
        EXPECT_EQ(t.estado, SimuladorTef::Estado::Confirmada);
        EXPECT_EQ(t.confirmacoes, 1);
    }
    // The receivable written before the stop is not written again.
    EXPECT_EQ(Recebiveis(55), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NSU FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = 55 AND CODIGO <> 900"))
                  .toString(),
              n2);
    // Printed before the stop: not printed again.
    EXPECT_TRUE(ambiente->impressos.isEmpty());
    EXPECT_TRUE(prompt.textos(PromptKind::Aviso).join('|').contains("Confirmada a Transação")) << Mensagens();
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
}

TEST_F(ProgramaTef, ASaleNotRecordedBeforeTheStopHasItsCardsUndoneAtTheNextStart)
{
    ParadaNoFechamento(DiarioTef::Fase::Aprovando);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();

    const auto ledger = sim->transacoes();
    EXPECT_EQ(ledger.at(0).estado, SimuladorTef::Estado::Cancelada);
    EXPECT_EQ(ledger.at(1).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_EQ(Recebiveis(55), 0);
    const QString avisos = prompt.textos(PromptKind::Aviso).join('|');
    EXPECT_EQ(avisos.count(QStringLiteral("Cancelada a Transação")), 2) << Mensagens();
    // Each box names the sale the cashier no longer has on screen, and the card's amount.
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(avisos.contains(QStringLiteral("Cancelada a Transação\r\rVenda: 55\rRede: 1\rDoc Nº: %1\rValor: %2,00")
                                        .arg(ledger.at(n - 1).nsu)
                                        .arg(15 * n)))
            << Mensagens();
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
}

// A stop while the manager held a card request (taken, never answered): at
// the next start it is undone by its identification, not dropped as refused.
TEST_F(ProgramaTef, ACardRequestTheManagerNeverAnsweredBeforeTheStopIsUndoneAtTheNextStart)
{
    sim->defineModo(SimuladorTef::Modo::SemResposta);
    DiarioTef d;
    d.iCodVenda = 56;
    TransacaoTef t;
    t.n = 1;
    t.pastaRequisicao = pastas.req() + QLatin1Char('/');
    t.pastaResposta = pastas.resp() + QLatin1Char('/');
    t.campos.insert(tef::IDENTIFICACAO, QStringLiteral("101010"));
    t.campos.insert(tef::DOCUMENTO, QStringLiteral("56"));
    t.campos.insert(tef::VALOR, QStringLiteral("4980"));
    d.transacoes << t;
    d.Grava(home.path());
    QFile f(pastas.req() + QStringLiteral("/INTPOS.001"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("000-000 = CRT\r\n001-000 = 101010\r\n002-000 = 56\r\n003-000 = 4980\r\n999-999 = 0\r\n");
    f.close();
    ASSERT_TRUE(sim->esperaRequisicoes(1, 5000));
    sim->defineModo(SimuladorTef::Modo::Aprova);

    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    ASSERT_EQ(sim->transacoes().size(), 1);
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_EQ(sim->sequencia(), (QStringList{"CRT 4980", "NCN "}));
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
}

TEST_F(ProgramaTef, TheTefMenuOpensTheAdministrativeMenuOfTheRegistersOperator)
{
    Executa(QStringLiteral("UPDATE CAIXA SET TEF_MODO = 2, COD_OPERADORAS_CARTAO = '1'"));
    Executa(QStringLiteral("INSERT INTO OPERADORAS_CARTAO (COD_OPERADORA, NOME, REQUISICAO, RESPOSTA) "
                           "VALUES (1, 'REDE UM', '%1/', '%2/')")
                .arg(pastas.req(), pastas.resp()));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The sale closing finds the card screens installed.
    EXPECT_EQ(PagamentoCartao(), &PagamentoCartaoTelas());

    bool vendaOculta = false, fechou = false;
    QTimer::singleShot(0, [&] {
        TfrmTefDiscado *f = frmTefDiscado.data();
        if (!f)
            return;
        vendaOculta = f->btnVendas->isHidden() && f->btnCheque->isHidden() && !f->btnAdministrativo->isHidden();
        f->btnAdministrativo->click();
        f->btnSair->click();
        fechou = true;
    });
    janela->MenuTEF1Click();
    ASSERT_TRUE(fechou) << Mensagens();
    EXPECT_TRUE(vendaOculta);
    EXPECT_EQ(sim->sequencia(), (QStringList{"ADM", "CNF " + sim->transacoes().at(0).nsu}));
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Confirmada);
    ASSERT_EQ(ambiente->impressos.size(), 1);
    EXPECT_EQ(ambiente->impressos.at(0).count(QStringLiteral("OPERACAO ADMINISTRATIVA")), 2);
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
}

TEST_F(ProgramaTef, ASaleClosedFromTheSaleScreenWithTwoCards)
{
    PreparaCaixaTef(pastas.req(), pastas.resp());
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const int venda = VendeComDoisCartoes(janela);
    ASSERT_GT(venda, 0) << Mensagens();
    ASSERT_EQ(sim->transacoes().size(), 2) << Mensagens();
    const QString n1 = sim->transacoes().at(0).nsu, n2 = sim->transacoes().at(1).nsu;
    // The first card confirmed when the second started, the second once the
    // sale was recorded and its receipts printed.
    ConfirmadosUmaVez(n1, n2);
    // The sale recorded once with its card form; one receivable per card.
    EXPECT_EQ(Formas(venda), "2=49.80");
    EXPECT_EQ(Recebiveis(venda), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(VALOR || ' ' || NSU, ', ') FROM (SELECT * FROM CONTAS_RECEBER_ADM_CARTAO "
                                   "WHERE COD_VEN = %1 ORDER BY CODIGO)").arg(venda)).toString(),
              "30.00 " + n1 + ", 19.80 " + n2);
    // Each card's receipt, its two copies in one print.
    EXPECT_EQ(Comprovantes(n1), 1);
    EXPECT_EQ(Comprovantes(n2), 1);
    ASSERT_EQ(ambiente->impressos.size(), 2);
    for (const QString &i : ambiente->impressos)
        EXPECT_EQ(i.count(QStringLiteral("COMPROVANTE DE VENDA")), 2) << i.toStdString();
    // Then the sale's own receipt.
    EXPECT_EQ(ambiente->documentos, QStringList{"COMPROVANTE DE VENDA"});
    // Nothing is left behind, and the sale screen is free for the next sale.
    EXPECT_EQ(iCodVendaAtual, 0);
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
}

// The card wait as the cashier sees it: while the manager holds the card the
// panel says what is waited for and how long is left; the card it never
// answered is undone, leaves the grid with its amount to pay again, and the
// text says what to do next; the card tried again closes the sale.
TEST_F(ProgramaTef, TheCardWaitShowsWhatIsWaitedForAndAnUnansweredCardLeavesTheGrid)
{
    tef::ConfiguracaoTefPadrao().limiteRespostaMs = 3000;
    sim->defineModo(SimuladorTef::Modo::SemResposta);
    PreparaCaixaTef(pastas.req(), pastas.resp());
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();

    QStringList textos;            // the panel's texts during the wait
    bool botoesDuranteEspera = false;
    QString depois, totalDepois, restanteDepois;
    int linhasDepois = -1;
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *f) {
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 2, QStringLiteral("49,80"));
            QTimer::singleShot(0, [&] {
                if (!QTest::qWaitFor([] { return frmTefDiscado && frmTefDiscado->isVisible(); }, 20000))
                    return;
                QPointer<TfrmTefDiscado> c = frmTefDiscado.data();
                QTimer olho;
                QObject::connect(&olho, &QTimer::timeout, [&] {
                    if (!c || !c->Ocupado())
                        return;
                    botoesDuranteEspera = botoesDuranteEspera || c->btnSair->isEnabled() || c->btnVendas->isEnabled();
                    if (textos.isEmpty() || textos.last() != c->lblMensagem->text())
                        textos << c->lblMensagem->text();
                });
                olho.start(20);
                c->btnVendas->click();
                olho.stop();
                depois = c->lblMensagem->text();
                linhasDepois = c->grdFechamento->rowCount();
                totalDepois = c->edtValorTotalCartoes->text();
                restanteDepois = c->edtValorParcela->text();
                // Tried again, the manager answering: the sale closes.
                sim->defineModo(SimuladorTef::Modo::Aprova);
                c->btnVendas->click();
            });
        },
        [this] { return Mensagens(); });
    ASSERT_GT(venda, 0) << Mensagens();

    const QString espera = QStringLiteral("Cartão de R$ 49,80: siga as instruções do Gerenciador Padrão.\n"
                                          "Aguardando a resposta: faltam %1 de 0:03.\nEsc: parar de esperar");
    EXPECT_TRUE(textos.contains(espera.arg(QStringLiteral("0:03")))) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos.contains(espera.arg(QStringLiteral("0:01")))) << textos.join(" | ").toStdString();
    EXPECT_FALSE(botoesDuranteEspera);
    EXPECT_EQ(depois, tef::MSG_SEM_RESPOSTA + tef::MSG_DESFEITA +
                          QStringLiteral("\nPara tentar de novo, escolha a operadora e tecle ALT+1 (Venda Cartão); "
                                         "para receber de outra forma, ALT+6 (Sair)."));
    EXPECT_EQ(linhasDepois, 0);
    EXPECT_EQ(totalDepois, "00,00");
    EXPECT_EQ(restanteDepois, "49,80");
    // The card never answered was undone; the second one paid the sale, once.
    ASSERT_EQ(sim->transacoes().size(), 2);
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_EQ(sim->transacoes().at(1).estado, SimuladorTef::Estado::Confirmada);
    EXPECT_EQ(Formas(venda), "2=49.80");
    EXPECT_EQ(Recebiveis(venda), 1);
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
}

namespace {

// The run that is killed: started by the test below as a process of its own,
// it closes the sale with two cards on the exchange folders it is given and
// kills itself once both receipts are printed and the last confirmation is
// on its way to a manager that went down before taking it.
class ProgramaTefMorto : public ProgramaComTef {};

} // namespace

TEST_F(ProgramaTefMorto, DISABLED_ClosingKilledBetweenItsReceiptsAndItsConfirmation)
{
    const QString req = qEnvironmentVariable("PDV_TEF_MORTO_REQ"), resp = qEnvironmentVariable("PDV_TEF_MORTO_RESP");
    if (req.isEmpty() || !Anuncia())
        GTEST_SKIP() << "processo filho: só como processo do teste ProgramaTef.AClosingKilledBetweenItsReceiptsAndItsConfirmation...";
    PreparaCaixaTef(req, resp);
    TefNaTela ambiente;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (ambiente.impressos.size() >= 2 && LeArquivo(req + QStringLiteral("/INTPOS.001")).contains("= CNF"))
            ::kill(::getpid(), SIGKILL);
    });
    vigia.start(10);
    VendeComDoisCartoes(janela);
    ADD_FAILURE() << "o fechamento terminou sem ser interrompido: " << Mensagens();
}

TEST_F(ProgramaTef, AClosingKilledBetweenItsReceiptsAndItsConfirmationIsSettledAtTheNextStart)
{
    // The manager goes down when the last card's confirmation comes.
    int vendas = 0;
    sim->aoReceber([&](const SimuladorTef::Requisicao &r) {
        if (r.operacao == QLatin1String("CRT") && ++vendas == 2)
            sim->defineModo(SimuladorTef::Modo::QuedaAntesConfirmacao);
    });
    ASSERT_NO_FATAL_FAILURE(RodaMorto(
        QStringLiteral("ProgramaTefMorto.DISABLED_ClosingKilledBetweenItsReceiptsAndItsConfirmation"),
        {{QStringLiteral("PDV_TEF_MORTO_REQ"), pastas.req()}, {QStringLiteral("PDV_TEF_MORTO_RESP"), pastas.resp()}}));

    // What the killed run left: the sale recorded, both receipts printed,
    // the second card approved and not confirmed.
    ASSERT_EQ(sim->transacoes().size(), 2);
    const QString n1 = sim->transacoes().at(0).nsu, n2 = sim->transacoes().at(1).nsu;
    EXPECT_EQ(sim->transacoes().at(1).estado, SimuladorTef::Estado::Pendente);

    // The next start on that station: its database and program folder (its
    // own INI files kept), the manager back up (the request it never took is
    // gone with it).
    ASSERT_NO_FATAL_FAILURE(RestauraParada());
    const int venda = Valor(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt();
    EXPECT_EQ(Formas(venda), "2=49.80");
    EXPECT_EQ(Recebiveis(venda), 2);
    QFile::remove(pastas.req() + QStringLiteral("/INTPOS.001"));
    sim->para();
    sim->aoReceber({});
    sim->defineModo(SimuladorTef::Modo::Aprova);
    sim->inicia();

    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    ConfirmadosUmaVez(n1, n2);
    // Recorded and printed before the stop: not again.
    EXPECT_EQ(Formas(venda), "2=49.80");
    EXPECT_EQ(Recebiveis(venda), 2);
    EXPECT_TRUE(ambiente->impressos.isEmpty());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
}

// SmartTEF from the closing: the terminal's payment approves the card part,
// and the closing records the sale, also on a register that has TEF.
TEST_F(ProgramaTef, ASaleClosedWithAPaymentApprovedOnTheSmartTefTerminal)
{
    pdv::testsmarttef::LoopbackSmartTef servico;
    TFrmPadraoVidODo *janela = IniciaComSmartTef(servico);
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool terminal = false;
    const int venda = VendeNoTerminal(janela, terminal);
    EXPECT_TRUE(terminal) << Mensagens();
    ASSERT_GT(venda, 0);
    const auto ordens = servico.requisicoes("/commands/order/create");
    ASSERT_EQ(ordens.size(), 1);
    EXPECT_TRUE(ordens.at(0).body.contains(R"("charge_id":"VEN_)" + QByteArray::number(venda) + '"'))
        << ordens.at(0).body.toStdString();
    EXPECT_EQ(Formas(venda), "2=49.80");
    EXPECT_EQ(iCodVendaAtual, 0);
    // The file exchange was not used.
    EXPECT_TRUE(sim->sequencia().isEmpty());
}

// The terminal's screen of a sale closing: a poll the service never answers,
// Esc, and "Não" to leaving, twice: each time the screen says it waits for
// the payment again (never the Esc's "ESPERA INTERROMPIDA") while the next
// poll counts down, and the payment that then arrives closes the sale.
TEST_F(ProgramaTef, AfterNoToLeavingTheSmartTefScreenWaitsForThePaymentAgain)
{
    pdv::testsmarttef::LoopbackSmartTef servico;
    TFrmPadraoVidODo *janela = IniciaComSmartTef(servico);
    ASSERT_NE(janela, nullptr) << Mensagens();
    pdv::testnet::CannedResponse presa;
    presa.status = 504;
    presa.delayMs = 600000;
    bool terminal = false;
    int estado = 0, perguntas = 0;
    QStringList aposONao, naEspera;
    QTimer olha;
    // From a timer: a poll's wait runs a loop of its own.
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (!frmSmartTef || !frmSmartTef->isVisible())
            return;
        TfrmSmartTef *t = frmSmartTef;
        const bool contando = t->lblEspera->text().startsWith(QStringLiteral("Aguardando o SmartTEF: "));
        const int feitas = int(prompt.textos(PromptKind::Pergunta).size());
        if (estado == 0 && t->lblMensagem->text() == QLatin1String("AGUARDANDO PAGAMENTO")) {
            servico.responderConsulta(presa);
            estado = 1;
        } else if (estado == 1 && contando) {
            // The poll after "Não" hangs too, once.
            if (aposONao.size() < 1)
                servico.responderConsulta(presa);
            perguntas = feitas;
            prompt.respondeNao();
            QTest::keyClick(t, Qt::Key_Escape);
            estado = 2;
        } else if (estado == 2 && feitas > perguntas) {
            aposONao << (t->lblMensagem->isVisible() ? t->lblMensagem->text() : QString());
            estado = aposONao.size() < 2 ? 3 : 4;
        } else if (estado == 3 && contando) {
            naEspera << t->lblMensagem->text() + QLatin1Char('|') + t->lblEspera->text();
            estado = 1;
        }
    });
    const int venda = VendeNoTerminal(janela, terminal, [&] { olha.start(20); });
    olha.stop();
    EXPECT_TRUE(terminal) << Mensagens();
    EXPECT_EQ(estado, 4) << Mensagens();
    EXPECT_EQ(aposONao, (QStringList{QStringLiteral("AGUARDANDO PAGAMENTO"), QStringLiteral("AGUARDANDO PAGAMENTO")}));
    ASSERT_EQ(naEspera.size(), 1);
    EXPECT_TRUE(naEspera.first().startsWith(QStringLiteral("AGUARDANDO PAGAMENTO|Aguardando o SmartTEF: ")))
        << naEspera.first().toStdString();
    EXPECT_TRUE(naEspera.first().endsWith(QStringLiteral(" s - Esc: parar de esperar"))) << naEspera.first().toStdString();
    // One order, never cancelled, paid: the sale closed with it.
    ASSERT_GT(venda, 0) << Mensagens();
    EXPECT_EQ(servico.requisicoes("/commands/order/create").size(), 1);
    EXPECT_TRUE(servico.ordensCanceladas().isEmpty());
    EXPECT_EQ(Formas(venda), "2=49.80");
}

// The terminal's screen waiting for the customer: an Enter there (a
// scanner's, one typed for something else) cancels nothing, the keyboard on
// no button. An Enter typed while a poll is under way, whose answer is that
// the card was refused, makes no second order when the screen hands the
// payment buttons back: the refusal is said and stays, and the cashier's own
// choice then makes the next order.
TEST_F(ProgramaTef, AnEnterNeitherCancelsTheWaitingOrderNorOrdersAgainAfterARefusal)
{
    pdv::testsmarttef::LoopbackSmartTef servico;
    TFrmPadraoVidODo *janela = IniciaComSmartTef(servico);
    ASSERT_NE(janela, nullptr) << Mensagens();
    // Pending until the test says otherwise.
    servico.roteiroDasOrdens({QStringLiteral("PDT")});
    const auto enter = [](QWidget *w, qint64 quando) {
        pdv::test::TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, quando);
        pdv::test::TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, quando);
    };
    bool terminal = false;
    int estado = 0;
    int ordensNaRecusa = -1, canceladasNaEspera = -1;
    qint64 consultaDesde = -1;
    QString recusa, focoNaEspera;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (!frmSmartTef || !frmSmartTef->isVisible())
            return;
        TfrmSmartTef *t = frmSmartTef;
        const bool consultando = t->lblEspera->text().startsWith(QStringLiteral("Aguardando o SmartTEF: "));
        if (estado == 0 && !consultando && t->lblMensagem->text() == QLatin1String("AGUARDANDO PAGAMENTO") &&
            !pdv::ui::TeclasRetidas()) {
            // Waiting for the customer, no poll under way.
            pdv::test::EnsinaCarimbos(t);
            focoNaEspera = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            enter(t, pdv::ui::AgoraMs());
            QCoreApplication::processEvents();
            canceladasNaEspera = int(servico.ordensCanceladas().size());
            // The next poll answers "refused", 2,5 s late.
            servico.proximaConsulta(QStringLiteral("REJ_PAG"), 2500);
            estado = 1;
        } else if (estado == 1 && consultando) {
            if (consultaDesde < 0)
                consultaDesde = pdv::ui::AgoraMs();
            // 0,8 s into the poll: Enter.
            if (pdv::ui::AgoraMs() - consultaDesde >= 800) {
                enter(t, pdv::ui::AgoraMs());
                estado = 2;
            }
        } else if (estado == 2 && !consultando && t->lblMensagem->text() != QLatin1String("AGUARDANDO PAGAMENTO")) {
            recusa = t->lblMensagem->text();
            estado = 3;
            // What a second order would need: a moment.
            QTimer::singleShot(1000, t, [&, t = QPointer<TfrmSmartTef>(t)] {
                ordensNaRecusa = int(servico.requisicoes("/commands/order/create").size());
                if (!t)
                    return;
                // The cashier's own choice: the customer pays again.
                servico.roteiroDasOrdens({QStringLiteral("CNC")});
                t->btnDebito->click();
                estado = 4;
            });
        }
    });
    const int venda = VendeNoTerminal(janela, terminal, [&] { olha.start(20); });
    olha.stop();
    EXPECT_EQ(estado, 4) << Mensagens();
    EXPECT_NE(focoNaEspera, QStringLiteral("btnCancelar"));
    EXPECT_EQ(canceladasNaEspera, 0);
    EXPECT_EQ(recusa, QStringLiteral("CANCELADO POS"));
    EXPECT_EQ(ordensNaRecusa, 1);
    // Two orders in all: the refused one and the one the cashier asked for.
    EXPECT_TRUE(terminal) << Mensagens();
    ASSERT_GT(venda, 0) << Mensagens();
    EXPECT_EQ(servico.requisicoes("/commands/order/create").size(), 2);
    EXPECT_TRUE(servico.ordensCanceladas().isEmpty());
    EXPECT_EQ(Formas(venda), "2=49.80");
}

// SmartTEF orders this station sent before a stop: one paid on the terminal
// for a sale never closed is found at the next start and the cashier told;
// one still open there is cancelled; the order of a sale recorded with it is
// only forgotten.
TEST_F(ProgramaTef, SmartTefOrdersLeftByAStopAreSettledAtTheNextStart)
{
    pdv::testsmarttef::LoopbackSmartTef servico;
    servico.ordemAnterior(QStringLiteral("VEN_77"), QStringLiteral("CNC"));
    servico.ordemAnterior(QStringLiteral("VEN_78"), QStringLiteral("PDT"));
    servico.ordemAnterior(QStringLiteral("VEN_80"), QStringLiteral("CNC"));
    PreparaSmartTef(servico.url(), servico.arquivoCA());
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, TOTAL_VEN) VALUES (79, 1, 1, 10)"));
    Executa(QStringLiteral("INSERT INTO VENDAS_FORMAS_PAGAMENTO (COD_VENDA, COD_FORMA, VALOR) VALUES (79, 2, 10)"));
    // Sale 80 was cancelled after its card was approved.
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) VALUES (80, 1, 1, 0, 1)"));
    // What the screens of the stopped run left, as they write it.
    for (int venda : {77, 78, 79, 80})
        GuardaOrdemSmartTef({venda, 2, QStringLiteral("VEN_%1").arg(venda), QString(), QStringLiteral("1.00")});

    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QString avisos = prompt.textos(PromptKind::Atencao).join('|');
    EXPECT_TRUE(avisos.contains(QStringLiteral("Pagamento SmartTEF aprovado antes da parada do programa.\r"
                                               "Venda 77 - Valor R$ 1,00")))
        << Mensagens();
    EXPECT_FALSE(avisos.contains(QStringLiteral("Venda 78"))) << Mensagens();
    ASSERT_EQ(servico.ordensCanceladas().size(), 1);
    EXPECT_EQ(servico.statusDaOrdem(servico.ordensCanceladas().at(0)), "CAN_ERP");
    // The card of the cancelled sale is given back.
    EXPECT_TRUE(avisos.contains(QStringLiteral("Pagamento SmartTEF estornado: a venda foi fechada de outra forma ou "
                                               "cancelada.\rVenda 80 - Valor R$ 1,00")))
        << Mensagens();
    ASSERT_EQ(servico.requisicoes("/commands/order/status/estornar").size(), 1);
    EXPECT_TRUE(servico.requisicoes("/commands/order/status/estornar").at(0).body.contains("OLD-0003"));
    EXPECT_EQ(servico.statusDaOrdem(QStringLiteral("OLD-0003")), "EST");
    // The recorded sale's order is not even asked for.
    for (const auto &r : servico.requisicoes("/pooling/order/get"))
        EXPECT_FALSE(r.body.contains("VEN_79")) << r.body.toStdString();
    // Only the paid order of the sale not closed is kept, for the next start.
    const QList<OrdemSmartTefPendente> restantes = OrdensSmartTefPendentes();
    ASSERT_EQ(restantes.size(), 1);
    EXPECT_EQ(restantes.at(0).sChargeId, "VEN_77");
    EXPECT_FALSE(restantes.at(0).sPayIdent.isEmpty());
}

namespace {

// The run killed 0,3 s after the terminal approved the sale's card: started
// by the test below as a process of its own, on the SmartTEF service it is
// given; it sells two items of 24,90 on the debit card paid on the terminal.
class ProgramaSmartTefMorto : public ProgramaComTef {};

// The station of the killed run, started again: its database and program
// folder as the kill left them.
class ProgramaSmartTefReiniciado : public ProgramaComTef {
protected:
    // The receipts as text, never a preview on screen.
    TefNaTela ambiente;
};

} // namespace

TEST_F(ProgramaSmartTefMorto, DISABLED_KilledRightAfterTheTerminalApproved)
{
    const QString url = qEnvironmentVariable("PDV_SMARTTEF_MORTO_URL"), ca = qEnvironmentVariable("PDV_SMARTTEF_MORTO_CA");
    if (url.isEmpty() || !Anuncia())
        GTEST_SKIP() << "processo filho: só como processo do teste ProgramaSmartTefReiniciado";
    PreparaCaixaTef(home.filePath(QStringLiteral("req")), home.filePath(QStringLiteral("resp")));
    PreparaSmartTef(url, ca);
    TefNaTela ambiente;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QTimer vigia;
    bool morre = false;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (!frmSmartTef)
            return;
        // Setting it again would start it over.
        if (frmSmartTef->TimerConsulta->interval() != 40)
            frmSmartTef->TimerConsulta->setInterval(40);
        if (frmSmartTef->bPodeLancamentoEfetuado && !morre) {
            // Approved: 0,3 s later, before the screen closes and the sale is recorded.
            morre = true;
            QTimer::singleShot(300, [] { ::kill(::getpid(), SIGKILL); });
        }
    });
    vigia.start(10);
    VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [](TFrmFechaVenda *f) {
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 2, QStringLiteral("49,80"));
        },
        [this] { return Mensagens(); });
    ADD_FAILURE() << "o fechamento terminou sem ser interrompido: " << Mensagens();
}

// A card approved on the SmartTEF terminal 0,3 s before the program was
// killed. At the next start the cashier is told; F5 on the sale the sale
// screen takes up offers the approved payment on its form: closed with it,
// no second order is sent; closed in cash instead, the order is reversed at
// the service first. Either way the next start says nothing more.
TEST_F(ProgramaSmartTefReiniciado, ACardApprovedRightBeforeAStopIsTakenOrReversedByTheRecoveredSale)
{
    pdv::testsmarttef::LoopbackSmartTef servico;
    servico.roteiroDasOrdens({QStringLiteral("PDT"), QStringLiteral("CNC")});
    ASSERT_NO_FATAL_FAILURE(RodaMorto(QStringLiteral("ProgramaSmartTefMorto.DISABLED_KilledRightAfterTheTerminalApproved"),
                                      {{QStringLiteral("PDV_SMARTTEF_MORTO_URL"), servico.url()},
                                       {QStringLiteral("PDV_SMARTTEF_MORTO_CA"), servico.arquivoCA()}}));
    // What the killed run left: one order, approved at the service, the sale open.
    const auto criadas = servico.requisicoes("/commands/order/create");
    ASSERT_EQ(criadas.size(), 1);
    const QString ordem = QString::fromStdString(
        nlohmann::json::parse(servico.requisicoes("/pooling/order/get").last().body.toStdString())
            .value("payment_identifier", std::string()));
    ASSERT_EQ(servico.statusDaOrdem(ordem), "CNC");
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("URL"), servico.url());
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("ArquivoCA"), servico.arquivoCA());

    struct Caso {
        const char *nome;
        bool dinheiro; // closed in cash instead of with the approved payment
        const char *formas;
        const char *status;
    } casos[] = {
        {"fechada com o pagamento aprovado", false, "2=49.80", "CNC"},
        {"fechada em dinheiro", true, "1=49.80", "EST"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FinalizaPrograma();
        prompt.limpa();
        ASSERT_NO_FATAL_FAILURE(RestauraParada());
        const int venda = Valor(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt();
        ASSERT_EQ(Formas(venda), "");

        TFrmPadraoVidODo *janela = IniciaCaixa();
        ASSERT_NE(janela, nullptr) << Mensagens();
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                        .join('|')
                        .contains(QStringLiteral("Pagamento SmartTEF aprovado antes da parada do programa.\rVenda %1 - "
                                                 "Valor R$ 49,80 - VISA NSU")
                                      .arg(venda)))
            << Mensagens();

        Currency naFormaSmartTef, emDinheiro;
        bool terminal = false;
        if (c.dinheiro)
            prompt.respondeSim();
        const int fechada = VendeEFecha(
            janela, QString(),
            [&](TFrmFechaVenda *f) {
                // The approved payment comes on its form, not in cash.
                naFormaSmartTef = TotalizaFormasPagamento(f->CDSFormas, QString(), 2);
                emDinheiro = TotalizaFormasPagamento(f->CDSFormas, QString(), 1);
                if (c.dinheiro) {
                    ValorNaFormaFechamento(f, 2, QStringLiteral("0"));
                    ValorNaFormaFechamento(f, 1, QStringLiteral("49,80"));
                    return;
                }
                f->DBGridFormas->setFocus();
                QApplication::processEvents();
                EncurtaTerminal(terminal);
            },
            [this] { return Mensagens(); });
        EXPECT_EQ(fechada, venda);
        EXPECT_EQ(naFormaSmartTef, Currency::fromScaled(4980, 2));
        EXPECT_TRUE(emDinheiro.isZero());
        EXPECT_EQ(terminal, !c.dinheiro);
        EXPECT_EQ(Formas(venda), QString::fromLatin1(c.formas)) << Mensagens();
        // Never a second order; in cash, the reversal reached the service.
        EXPECT_EQ(servico.requisicoes("/commands/order/create").size(), 1);
        EXPECT_EQ(servico.requisicoes("/commands/order/status/estornar").size(), c.dinheiro ? 1 : 0);
        EXPECT_EQ(servico.statusDaOrdem(ordem), QString::fromLatin1(c.status));

        // Settled: the next start says nothing of it.
        FinalizaPrograma();
        prompt.limpa();
        ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
        EXPECT_FALSE(prompt.textos(PromptKind::Atencao).join('|').contains(QStringLiteral("SmartTEF"))) << Mensagens();
        EXPECT_TRUE(OrdensSmartTefPendentes().isEmpty());
    }
}

// A service that answers an order query with what cannot be a payment (a
// negative instalment count, an amount money cannot hold, an amount in
// exponent notation): each start tells the cashier, naming the field, and
// keeps the order for the next start instead of failing further on.
TEST_F(ProgramaTef, SmartTefAnswersThatCannotBeAPaymentAreRefusedAtTheStartNamingTheField)
{
    pdv::testsmarttef::LoopbackSmartTef servico;
    PreparaSmartTef(servico.url(), servico.arquivoCA());
    GuardaOrdemSmartTef({77, 2, QStringLiteral("VEN_77"), QString(), QStringLiteral("49.80")});
    const struct {
        const char *resposta;
        const char *campo;
    } casos[] = {
        {R"([{"payment_identifier":"P1","charge_id":"VEN_77","payment_status":"CNC","value":49.8,"installments":-3}])",
         "installments"},
        {R"([{"payment_identifier":"P1","charge_id":"VEN_77","payment_status":"CNC","value":1e300}])", "value"},
        {R"([{"payment_identifier":"P1","charge_id":"VEN_77","payment_status":"CNC","value":"1e15"}])", "value"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resposta);
        FinalizaPrograma();
        prompt.limpa();
        servico.responderConsulta(pdv::testnet::CannedResponse::json(QByteArray(c.resposta), 200));
        ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
        const QString avisos = prompt.textos(PromptKind::Atencao).join('|');
        EXPECT_TRUE(avisos.contains(QStringLiteral("Não foi possível conferir o pagamento SmartTEF da venda 77 (R$ 49,80):"
                                                   "\rValor inválido no membro \"%1\"")
                                        .arg(QLatin1String(c.campo))))
            << Mensagens();
        ASSERT_EQ(OrdensSmartTefPendentes().size(), 1);
        EXPECT_FALSE(OrdensSmartTefPendentes().at(0).bAprovada);
    }
}
