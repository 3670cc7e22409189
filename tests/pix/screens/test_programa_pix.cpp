// PIX through the program's own start-up: a sale closed from the sale
// screen with a PIX charge paid at the loopback provider, and a charge an
// earlier run left open that was paid meanwhile, found at the next start.
#include "apoio_pix.h"

#include "core/Estacao.h"
#include "core/Globais.h"
#include "core/Impressora.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPInter.h"
#include "pix/screens/udmPix.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TelaFechamento.h"

#include <QPlainTextEdit>

using namespace pix_teste;
using pdv::testpix::LoopbackPsp;

namespace {

class ProgramaPix : public ProgramaFixture {
protected:
    ProgramaPix() : psp(OpcoesInter()) {}
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        GravaFormaPix(*base, 4);
        ApontaInterPara(psp);
        // The cashier's register period of today.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        ProgramaFixture::TearDown();
    }

    LoopbackPsp psp;
    TemposCurtos tempos;
};

} // namespace

TEST_F(ProgramaPix, ASaleClosedFromTheSaleScreenWithAPaidPixCharge)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid, e2e, codigo;
    bool pixVisto = false;
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *f) {
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 4, QStringLiteral("49,80"));
            // The charge screen: the customer pays what it shows.
            QTimer::singleShot(0, [&] {
                if (!QTest::qWaitFor([] { return frmPixRecebimento && frmPixRecebimento->FluxoDadosStatusCobranca == stcATIVA; },
                                     15000))
                    return;
                pixVisto = true;
                txid = frmPixRecebimento->sFluxoDadosTxID;
                codigo = frmPixRecebimento->mmResultPix->toPlainText();
                e2e = psp.pagar(txid);
            });
        },
        [this] { return Mensagens(); });
    ASSERT_TRUE(pixVisto) << Mensagens();
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(e2e.isEmpty());
    // The sale's PIX form carries the charge it was paid with.
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                   "COD_VENDA = %1 AND VALOR > 0").arg(venda)).toString(),
              "4=49.80");
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_ID_TRANSACAO || '|' || PIX_ID_E2E || '|' || PIX_VALOR_RECEBIDO FROM "
                                   "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND COD_FORMA = 4").arg(venda)).toString(),
              txid + QLatin1Char('|') + e2e + QStringLiteral("|49.80"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_QRCODE FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND COD_FORMA = 4")
                        .arg(venda)).toString(),
              codigo);
    // Table PIX: the charge and its payment, of this sale.
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(CONFIRMADO || ' ' || PIX_VALOR_RECEBIDO, ', ') FROM (SELECT * FROM PIX "
                                   "WHERE COD_VEN = %1 ORDER BY ORDEM)").arg(venda)).toString(),
              "N 0.00, S 49.80");
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
}

TEST_F(ProgramaPix, AChargeLeftOpenByAnEarlierRunAndPaidMeanwhileIsRecordedAtTheStart)
{
    // What a run stopped with its charge on the screen leaves: the charge at
    // the provider and its creation row.
    const auto &certs = pdv::testnet::TestCertificates::get();
    TVUZoPixCD cd;
    cd.Recebedor().setNome(QStringLiteral("Loja"));
    cd.Recebedor().setCidade(QStringLiteral("Goiania"));
    TVUZoPSPInter inter;
    EnderecosDoPSP(&inter)->DefinirTodos(psp.urlHost());
    inter.setClientID(QStringLiteral("cliente-loopback"));
    inter.setClientSecret(QStringLiteral("segredo-loopback"));
    inter.setArquivoChavePrivada(certs.clientKey);
    inter.setArquivoCertificado(certs.clientCert);
    inter.Http().Settings().caFile = certs.caCert;
    inter.Http().Settings().useSystemCAs = false;
    inter.setChavePIX(kChave);
    cd.setPSP(&inter);
    inter.epCob().CobSolicitada().setchave(kChave);
    inter.epCob().CobSolicitada().valor().setoriginal(*Currency::parse(QStringLiteral("15.00")));
    ASSERT_TRUE(inter.epCob().CriarCobrancaImediata()) << inter.epCob().Problema().AsJSON().toStdString();
    const QString txid = inter.epCob().CobGerada().txId();
    Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_FORMA, COD_USU, COMPUTADOR, PIX_ID_TRANSACAO, PIX_VALOR, "
                           "PIX_VALOR_RECEBIDO, CONFIRMADO) VALUES (77, 4, 2, '%1', '%2', 15, 0, 'N')")
                .arg(RetornaNomeComputador(), txid));
    const QString e2e = psp.pagar(txid);

    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(CONFIRMADO || ' ' || PIX_VALOR_RECEBIDO || ' ' || ENCERRADA || ' ' || "
                                   "COALESCE(PIX_ID_E2E, ''), ', ') FROM (SELECT * FROM PIX ORDER BY ORDEM)")).toString(),
              "N 0.00 S , S 15.00 N " + e2e);
    const QString avisos = prompt.textos(PromptKind::Atencao).join(QLatin1Char('|'));
    EXPECT_TRUE(avisos.contains(QStringLiteral("Pix recebido depois que a cobrança foi fechada.\rVenda 77\r"
                                               "Valor recebido R$ 15,00\rTxID: ") + txid))
        << Mensagens();
    // Paid: nothing was removed.
    EXPECT_EQ(psp.statusCobranca(txid), "CONCLUIDA");
}
