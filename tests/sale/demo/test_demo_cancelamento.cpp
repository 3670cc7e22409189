// An NFC-e of the demo shop, authorized by the loopback authority, is
// cancelled from the NFC-e management screen in the program started as
// main() starts it: the cashier asks, the administrator releases it with
// his special password (J13633), the cancellation event goes out signed and
// valid against the official schema.
#include "tests/sale/apoio_sefaz.h"
#include "tests/sale/apoio_venda.h"

#include "core/data/ConfiguraNFCe.h"
#include "core/data/Impressora.h"
#include "core/data/ModeloPaginado.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/db/Script.h"
#include "platform/print/Printers.h"
#include "platform/print/ReportPreview.h"
#include "sale/screens/UGerenciarNFCe.h"
#include "tests/fiscal/danfe/test_danfe_apoio.h"
#include "tests/support/ProgramaFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace venda_teste;
using namespace sefaz_venda;

namespace {

const QString kProtocoloCancelamento = QStringLiteral("135260000077777");
const QString kMotivoCancelamento = QStringLiteral("Cliente desistiu da compra no caixa");

class CancelamentoDaDemo : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        // The demo's NFC-e settings and schemas, as pdv.sh gives them to a
        // new data folder.
        {
            auto c = base->connect();
            pdv::db::runScriptFiles(*c, pdv::db::scriptFiles(pdv::test::sourceDir() + QStringLiteral("/db/demo/nfce")));
        }
        const QString pacote = pdv::test::sourceDir() + QStringLiteral("/schemas/nfe/PL_010_V1.30");
        QDir().mkpath(home.filePath(QStringLiteral("Schemas")));
        for (QDirIterator it(pacote, {QStringLiteral("*.xsd")}, QDir::Files); it.hasNext();) {
            const QString xsd = it.next();
            ASSERT_TRUE(QFile::copy(xsd, home.filePath(QStringLiteral("Schemas/") + QFileInfo(xsd).fileName())));
        }
        // The loopback authority in place of the demo's closed port, with a
        // shop certificate of the authority's CA and its chain.
        const auto &certs = pdv::testnet::TestCertificates::get();
        QDir().mkpath(home.filePath(QStringLiteral("Certificado")));
        ASSERT_TRUE(QFile::copy(certs.clientPfx, home.filePath(QStringLiteral("Certificado/loja.pfx"))));
        ASSERT_TRUE(QFile::copy(certs.caCert, home.filePath(QStringLiteral("Certificado/") + kArquivoCadeiaSefaz)));
        Executa(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'loja.pfx', SENHA_CERTIFICADO = '%1'")
                    .arg(certs.pfxPassword));
        escritor_teste::gravarArquivo(home.filePath(QStringLiteral("VUZoNFeServicos.ini")),
                                      sefaz.tabelaServicos().join(QStringLiteral("\r\n")).toUtf8());
        // What goes to the printer is kept here (a preview would wait for a
        // hand on the mouse).
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &) { impressos << d; });
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        ProgramaFixture::TearDown();
    }

    // An item of rice paid in cash, closed as the sale screen closes it.
    int VendaAutorizada()
    {
        RespondeOProximoEnvio(sefaz);
        const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
        iCodVendaAtual = venda;
        EXPECT_TRUE(GravaItemVenda(venda, 1, 1, 1, 0, 0, V("1"), V("10"), Currency(), "$", false, 0, 0, 0, 0, QString()));
        FechamentoVenda f;
        f.iCodVenda = venda;
        f.iModelo = iModeloDocumento;
        f.cTotal = V("10");
        FormaPagamentoVenda dinheiro;
        dinheiro.iCodForma = 1;
        dinheiro.cValor = V("10");
        f.formas = {dinheiro};
        f.meios = {{QStringLiteral("DINHEIRO"), V("10")}};
        EXPECT_TRUE(GravaFechamentoVenda(f));
        EXPECT_FALSE(FechaCupomFiscal(iModeloDocumento)) << Mensagens();
        return venda;
    }

    // The special password windows the run opened, each answered with the
    // chosen authorizer's password: "code user".
    void RespondeSenhaEspecial(const QString &senha)
    {
        vigia.setInterval(0);
        QObject::connect(&vigia, &QTimer::timeout, [this, senha] {
            TFrmSenhaEspecial *s = FrmSenhaEspecial.data();
            if (!s || !s->isVisible() || s->property("respondida").toBool())
                return;
            s->setProperty("respondida", true);
            pedidos << s->sCodigoAutorizacao + QLatin1Char(' ') + s->comboUsuario->currentText();
            s->meSenha->setText(senha);
            s->btnConfirmarClick();
        });
        vigia.start();
    }

    // Listing every situation, the sale chosen in its list, F11, the
    // reason, Enter; the special password given by the administrator.
    void CancelaNaTela(TfrmGerenciarNFCe *tela, int venda)
    {
        QTest::mouseClick(tela->chkNFCeTodasSituacoes, Qt::LeftButton);
        QTest::mouseClick(tela->btnPesquisaNFCe, Qt::LeftButton);
        int linha = -1;
        for (int i = 0; i < tela->Lista()->rowCount(); ++i)
            if (tela->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger() == venda)
                linha = i;
        ASSERT_GE(linha, 0) << Mensagens();
        tela->DBGridCF->setFocus();
        tela->DBGridCF->setCurrentIndex(tela->Lista()->index(linha, 0));
        QTest::keyClick(tela->DBGridCF, Qt::Key_F11);
        ASSERT_TRUE(tela->pnlCFCancelamento->isVisible()) << Mensagens();
        RespondeSenhaEspecial(QStringLiteral("1234"));
        QTest::keyClicks(tela->EdtNFCEJustificativa, kMotivoCancelamento);
        QTest::keyClick(tela->EdtNFCEJustificativa, Qt::Key_Return);
        vigia.stop();
    }

    QVariant Coluna(int venda, const char *coluna)
    {
        return Valor(QStringLiteral("SELECT %1 FROM VENDAS WHERE COD_VEN = %2").arg(QLatin1String(coluna)).arg(venda));
    }

    pdv::testnet::TestSefaz sefaz;
    QList<pdv::print::RenderedDocument> impressos;
    QTimer vigia;
    QStringList pedidos;
};

// The signed envEvento of a request, checked by the tools: its signature
// and the official schema of the cancellation event the program uses.
::testing::AssertionResult EventoValido(const QString &mensagem, const QString &pastaSchemas)
{
    const qsizetype a = mensagem.indexOf(QLatin1String("<envEvento"));
    const qsizetype b = mensagem.indexOf(QLatin1String("</envEvento>"));
    if (a < 0 || b < 0)
        return ::testing::AssertionFailure() << "sem envEvento: " << mensagem.toStdString();
    const QString arquivo = escritor_teste::pastaSaida() + QStringLiteral("demo-cancelamento-evento.xml");
    escritor_teste::gravarArquivo(arquivo, mensagem.mid(a, b + 12 - a).toUtf8());
    if (!escritor_teste::ferramentasPresentes())
        return ::testing::AssertionFailure() << "xmlsec1/xmllint não instalados";
    QString saida;
    if (!escritor_teste::executar(QStringLiteral("xmlsec1"),
                                  {"--verify", "--insecure", "--enabled-key-data", "x509", "--id-attr:Id",
                                   "http://www.portalfiscal.inf.br/nfe:infEvento", arquivo},
                                  saida))
        return ::testing::AssertionFailure() << "assinatura: " << saida.toStdString();
    if (!escritor_teste::executar(QStringLiteral("xmllint"),
                                  {"--noout", "--schema", pastaSchemas + QStringLiteral("/envEventoCancNFe_v1.00.xsd"),
                                   arquivo},
                                  saida))
        return ::testing::AssertionFailure() << "schema: " << saida.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(CancelamentoDaDemo, CaixaCancelaANFCeComASenhaDoAdministrador)
{
    // A shop whose name has accents: the document carries it without them.
    const QString loja = QStringLiteral("Padaria São João");
    Executa(QStringLiteral("UPDATE EMPRESA SET RAZAO_EMP = '%1', FANTASIA_EMP = '%1' WHERE COD_EMP = 1").arg(loja));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_EQ(iModeloDocumento, MODELO_NFCE) << Mensagens();
    const int venda = VendaAutorizada();
    const VendaGravada v = LeVendaGravada(*base, venda);
    ASSERT_EQ(v.protocolo, kProtocolo) << Mensagens();
    ASSERT_TRUE(v.xml.contains(QStringLiteral("Padaria Sao Joao"))) << v.xml.toStdString();
    const QList<pdv::print::RenderedDocument> danfce = impressos;
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{v.chave, 135}}, kProtocoloCancelamento));
    prompt.limpa();
    impressos.clear();

    // Ctrl+G's screen opens on the receipts not authorized: the authorized
    // one is not listed, and F11 asks for one.
    janela->GerenciarNFCe1->trigger();
    ASSERT_TRUE(frmGerenciarNFCe) << Mensagens();
    TfrmGerenciarNFCe *tela = frmGerenciarNFCe;
    EXPECT_EQ(tela->cbxNFCeSituacao->currentText(), QStringLiteral("Não Autorizadas"));
    EXPECT_EQ(tela->Lista()->rowCount(), 0);
    QTest::keyClick(tela->DBGridCF, Qt::Key_F11);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Selecione uma NFC-e da lista")});
    EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());
    prompt.limpa();
    ASSERT_NO_FATAL_FAILURE(CancelaNaTela(tela, venda));

    // The administrator, the only holder, was offered to the cashier.
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("J13633 001-ADMIN")}) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Venda Cancelada com sucesso")});
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_USUARIO_AUTORIZOU || ' ' || COD_USUARIO_LOGADO || ' ' || A.APELIDO_AUTORIZACAO "
                                   "FROM LIBERACOES L JOIN AUTORIZACOES A ON A.COD_AUTORIZACAO = L.COD_AUTORIZACAO"))
                  .toString(),
              QStringLiteral("1 2 J13633"));

    // One event, signed and valid, for the authorization of this receipt.
    ASSERT_EQ(sefaz.quantidade(QStringLiteral("NFeRecepcaoEvento4")), 1);
    const TestSefaz::Requisicao evento = sefaz.ultima(QStringLiteral("NFeRecepcaoEvento4"));
    EXPECT_TRUE(evento.erro.isEmpty()) << evento.erro.toStdString();
    for (const QString &trecho : {QStringLiteral("<tpEvento>110111</tpEvento>"), "<chNFe>" + v.chave + "</chNFe>",
                                  "<nProt>" + v.protocolo + "</nProt>", "<xJust>" + kMotivoCancelamento + "</xJust>",
                                  QStringLiteral("<tpAmb>2</tpAmb>")})
        EXPECT_TRUE(evento.mensagem.contains(trecho)) << trecho.toStdString();
    EXPECT_TRUE(EventoValido(evento.mensagem, home.filePath(QStringLiteral("Schemas"))));

    // The sale cancelled with the event's protocol, and the event printed.
    EXPECT_EQ(Coluna(venda, "CANCELADA_VEN").toInt(), 1);
    EXPECT_EQ(Coluna(venda, "NFCE_PROT_CANCELAMENTO").toString(), kProtocoloCancelamento);
    EXPECT_EQ(Coluna(venda, "NFCE_MOTIVO_CANCELAMENTO").toString(), kMotivoCancelamento);
    ASSERT_EQ(impressos.size(), 1);
    if (danfe_teste::ferramentasPDF()) {
        const auto texto = [this](const pdv::print::RenderedDocument &d, const QString &nome) {
            const QString pdf = home.filePath(nome);
            QString erro;
            EXPECT_TRUE(pdv::print::exportPdf(d, pdf, {}, &erro)) << erro.toStdString();
            return danfe_teste::textoPDF(pdf).simplified();
        };
        const QString evento = texto(impressos[0], QStringLiteral("evento.pdf"));
        EXPECT_TRUE(evento.contains(kProtocoloCancelamento)) << evento.toStdString();
        // The shop as its DANFC-e prints it, and the version of the event sent.
        ASSERT_FALSE(danfce.isEmpty()) << Mensagens();
        EXPECT_TRUE(texto(danfce[0], QStringLiteral("danfce.pdf")).contains(loja));
        EXPECT_TRUE(evento.contains(loja)) << evento.toStdString();
        EXPECT_FALSE(evento.contains(QStringLiteral("Sao Joao"))) << evento.toStdString();
        EXPECT_TRUE(evento.contains(QStringLiteral("Versão do evento: 1.00"))) << evento.toStdString();
    }
}

// The cancellation's print as the cashier meets it, on the demo's PDF
// printer: its preview, Enter, three seconds later Enter again, then
// Ctrl+P. One decision prints once: the preview goes with the first Enter,
// and one file more is in Impressos/, named and titled as the cancellation
// of an NFC-e it is.
TEST_F(CancelamentoDaDemo, ImpressoUmaVezPeloTecladoComoCancelamentoDaNFCe)
{
    DefineSaidaDocumento({});
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), QStringLiteral("IMPRESSORA PDF"),
             QStringLiteral("pdf:Impressos"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const int venda = VendaAutorizada();
    const VendaGravada v = LeVendaGravada(*base, venda);
    ASSERT_EQ(v.protocolo, kProtocolo) << Mensagens();
    const QStringList antes = PdfsDaPasta(home.filePath(QStringLiteral("Impressos")));
    ASSERT_EQ(antes.size(), 1) << Mensagens(); // the sale's DANFC-e
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{v.chave, 135}}, kProtocoloCancelamento));

    // The keyboard: each key to the control that has the focus then, once
    // the preview showed; whatever window that is by then.
    struct Tecla {
        int espera; // ms after the one before
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
    };
    const QList<Tecla> teclas = {{300, Qt::Key_Return, Qt::NoModifier},
                                 {3000, Qt::Key_Return, Qt::NoModifier},
                                 {300, Qt::Key_P, Qt::ControlModifier}};
    int enviadas = 0, previas = 0;
    QElapsedTimer desde;
    QTimer teclado;
    teclado.setInterval(20);
    QObject::connect(&teclado, &QTimer::timeout, [&] {
        if (auto *p = qobject_cast<pdv::print::ReportPreview *>(QApplication::activeModalWidget());
            p && !p->property("vista").toBool()) {
            p->setProperty("vista", true);
            ++previas;
            if (enviadas == 0)
                desde.start();
        }
        if (!desde.isValid() || enviadas >= teclas.size() || desde.elapsed() < teclas[enviadas].espera)
            return;
        const Tecla t = teclas[enviadas++];
        desde.start();
        QWidget *foco = QApplication::focusWidget();
        if (!foco)
            foco = QApplication::activeWindow();
        if (foco)
            QTest::keyClick(foco, t.tecla, t.mods);
    });
    teclado.start();
    janela->GerenciarNFCe1->trigger();
    ASSERT_TRUE(frmGerenciarNFCe) << Mensagens();
    ASSERT_NO_FATAL_FAILURE(CancelaNaTela(frmGerenciarNFCe, venda));
    EXPECT_TRUE(QTest::qWaitFor([&] { return enviadas == teclas.size(); }, 30000)) << enviadas << " " << Mensagens();
    QTest::qWait(300);
    teclado.stop();

    EXPECT_EQ(Coluna(venda, "CANCELADA_VEN").toInt(), 1) << Mensagens();
    EXPECT_EQ(previas, 1);
    const QStringList depois = PdfsDaPasta(home.filePath(QStringLiteral("Impressos")));
    ASSERT_EQ(depois.size(), 2) << depois.join(QLatin1Char(' ')).toStdString() << " " << Mensagens();
    const QString impresso = depois.last();
    EXPECT_TRUE(QFileInfo(impresso).fileName().endsWith(QStringLiteral(" Cancelamento NFC-e %1.pdf").arg(v.numero)))
        << impresso.toStdString();
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils/zbar-tools não instalados";
    const QString texto = danfe_teste::textoPDF(impresso).simplified();
    for (const QString &trecho : {QStringLiteral("CANCELAMENTO DE NFC-e"), QStringLiteral("Documento auxiliar de evento da NFC-e"),
                                  QStringLiteral("110111 - Cancelamento"), kProtocoloCancelamento, kMotivoCancelamento})
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString() << " em " << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("NF-E"))) << texto.toStdString();
    danfe_teste::guardarParaInspecao(impresso, QStringLiteral("demo-cancelamento-impresso.pdf"));
}
