// F8 (Gerenciar NFC-e) on a stored receipt whose QR code was replaced by
// another receipt's, in the program started as main() starts it with the
// loopback authority. It printed "NFC-e nº 1" with its protocol and a QR
// code leading to NFC-e nº 2. The receipt now prints with its own code,
// made again from the document, and the sale's NFC-e log says so; without
// the shop's CSC nothing is printed, the operator is told and the log says
// why.
#include "tests/sale/apoio_programa.h"

using namespace venda_teste;

namespace {

class QRCodeNaGerencia : public NFCeNoPrograma {};

} // namespace

TEST_F(QRCodeNaGerencia, F8ImprimeOQRCodeDaPropriaNFCeEDizNoLog)
{
    TFrmPadraoVidODo *janela = nullptr;
    const int primeira = VendaAutorizadaComoAdmin(janela);
    ASSERT_NE(primeira, 0) << Mensagens();
    RespondeOProximoEnvio(sefaz);
    bool emitida = false;
    const int segunda = Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();
    const VendaGravada v1 = Le(primeira);
    const VendaGravada v2 = Le(segunda);
    ASSERT_FALSE(v1.qrcode.isEmpty());
    ASSERT_TRUE(v1.xml.contains(v1.qrcode)) << v1.xml.toStdString();
    ASSERT_NE(v1.qrcode, v2.qrcode);
    const QString trocado = QString(v1.xml).replace(v1.qrcode, v2.qrcode);
    GravaXmlDaVenda(primeira, trocado);

    impressos.clear();
    ASSERT_TRUE(SelecionaNaGerencia(janela, primeira)) << Mensagens();
    prompt.limpa();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F8);
    ASSERT_EQ(impressos.size(), 1) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    const QString motivo = QStringLiteral("O QR Code (infNFeSupl/qrCode) da NFC-e de chave %1 não é o dela: o QR Code é da "
                                          "chave %2.")
                               .arg(v1.chave, v2.chave);
    EXPECT_EQ(LogNFCe(primeira).last(), motivo + QStringLiteral(" A NFC-e foi impressa com o QR Code refeito a partir dela."));
    EXPECT_EQ(Le(primeira).xml, trocado); // the stored document is left as it is
    if (danfe_teste::ferramentasPDF()) {
        const QString texto = TextoImpresso(0);
        EXPECT_TRUE(texto.contains(QStringLiteral("NFC-e nº %1 ").arg(v1.numero))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO ") + v1.protocolo)) << texto.toStdString();
        const QString pdf = home.filePath(QStringLiteral("impresso-0.pdf"));
        QTemporaryDir pasta;
        EXPECT_EQ(danfe_teste::qrCodesDoPDF(pdf, pasta.path()), QStringList{v1.qrcode});
    }

    // Without the shop's CSC the code cannot be made: nothing printed.
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_CSC_HOMOLOG = NULL, NFCE_CSC = NULL WHERE COD_EMP = 1"));
    prompt.limpa();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F8);
    EXPECT_EQ(impressos.size(), 1);
    const QStringList atencoes = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(atencoes.size(), 1) << Mensagens();
    EXPECT_TRUE(atencoes[0].startsWith(QStringLiteral("Erro ao imprimir a NFC-e:\r")))
        << atencoes[0].toStdString();
    EXPECT_TRUE(atencoes[0].contains(QStringLiteral("CSC"))) << atencoes[0].toStdString();
    EXPECT_TRUE(LogNFCe(primeira).last().startsWith(motivo + QStringLiteral(" A NFC-e não foi impressa: ")))
        << LogNFCe(primeira).last().toStdString();
}
