// The emission of a recorded sale's NFC-e: authorized, in contingency,
// refused, and the answers that leave the authority's verdict open.
#include "apoio_venda.h"

using namespace venda_teste;

TEST_F(VendaNFCe, VendaAutorizadaGuardaProtocoloXmlEQRCodeEImprime)
{
    const int venda = VendaTresItens();
    EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE)) << prompt.textos(PromptKind::Atencao).join("\n").toStdString();

    const QString chave = Texto(QStringLiteral("SELECT NFCE_CHAVE FROM VENDAS WHERE COD_VEN = %1").arg(venda));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(Texto(QStringLiteral("SELECT NFCE_PROTOCOLO FROM VENDAS WHERE COD_VEN = %1").arg(venda)), "152260000000001");
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT STATUS_FISCAL FROM VENDAS WHERE COD_VEN = %1").arg(venda)), 0);
    EXPECT_EQ(Texto(QStringLiteral("SELECT NFCE_ETAPA FROM VENDAS WHERE COD_VEN = %1").arg(venda)), "F");
    EXPECT_TRUE(Texto(QStringLiteral("SELECT NFCE_QRCODE FROM VENDAS WHERE COD_VEN = %1").arg(venda)).contains(chave));
    const QString xml = Texto(QStringLiteral("SELECT NFCE_XML FROM VENDAS WHERE COD_VEN = %1").arg(venda));
    EXPECT_TRUE(xml.contains("<nfeProc")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(AutoridadeTeste::ProtNFe(chave, "152260000000001")));
    EXPECT_EQ(impressora->impressos, QStringList{chave + "|152260000000001|1"});
    ASSERT_EQ(autoridade->recebidas().size(), 1);
    EXPECT_TRUE(DocumentoValido("autorizada", lerArquivo(autoridade->recebidas().first()), false));
}
