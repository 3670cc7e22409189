// Card payments through the program's own start-up: a card closing a stop
// left open is settled at the next start (confirmed when the sale was
// recorded, undone when it was not), and the TEF menu opens the screen for
// the manager's administrative menu.
#include "apoio_tef.h"
#include "tef/TfrmTefDiscado.h"
#include "tests/support/ProgramaFixture.h"

#include <QPushButton>
#include <QTimer>

using namespace tef_teste;
using tef::DiarioTef;
using tef::EstadoTef;
using tef::TransacaoTef;

namespace {

class ProgramaTef : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        ambiente = std::make_unique<TefNaTela>();
        sim = std::make_unique<SimuladorTef>(pastas.opcoes());
        sim->inicia();
    }
    void TearDown() override
    {
        ProgramaFixture::TearDown();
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
    int Recebiveis() { return Valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = 55")).toInt(); }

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
    EXPECT_EQ(Recebiveis(), 2);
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
    EXPECT_EQ(Recebiveis(), 0);
    const QString avisos = prompt.textos(PromptKind::Aviso).join('|');
    EXPECT_EQ(avisos.count(QStringLiteral("Cancelada a Transação")), 2) << Mensagens();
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
