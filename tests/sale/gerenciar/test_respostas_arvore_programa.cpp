// The authority's answers read as a tree through the program's own start-up:
// a consultation whose event takes the NF-e namespace from the answer
// records the cancellation, its event kept standing alone; a protocol the
// authority signed and that was changed afterwards leaves the sale as it
// was, and the sale's log says why; signed and intact, it authorizes.
#include "fiscal/document/EventoRetorno.h"
#include "fiscal/document/NFeXmlReader.h"
#include "tests/sale/apoio_programa.h"

using namespace venda_teste;
using namespace sefaz_venda;

namespace {

class RespostasComoArvoreNoPrograma : public NFCeNoPrograma {
protected:
    QStringList Recusas(int venda) { return LogNFCe(venda).filter(QStringLiteral("Resposta da SEFAZ recusada")); }
};

} // namespace

// The management screen's query (F7) of an authorized sale, answered with
// its cancellation in an answer that declares the namespace once: it was
// refused ("o elemento procEventoNFe não está no namespace da NF-e") and
// the cancellation never recorded.
TEST_F(RespostasComoArvoreNoPrograma, ConsultaComNamespaceHerdadoGravaOCancelamento)
{
    TFrmPadraoVidODo *janela = nullptr;
    const int venda = VendaAutorizadaComoAdmin(janela);
    ASSERT_NE(venda, 0) << Mensagens();
    const VendaGravada v = Le(venda);
    const QString digest = DigestDoEnvio(sefaz.ultima(kAutorizacao));
    const QString nProt = QStringLiteral("135260000077777");
    const QString evento = ProcEventoCancelamento(v.chave, nProt, QStringLiteral("2026-03-15T11:00:05-03:00"));
    sefaz.responder(kConsulta, NamespaceSoNaRaiz(RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), v.chave,
                                                               ProtNFe(v.chave, digest) + evento)));

    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    prompt.limpa();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F7);
    ASSERT_EQ(sefaz.quantidade(kConsulta), 1) << Mensagens();
    EXPECT_TRUE(Recusas(venda).isEmpty()) << LogNFCe(venda).join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COALESCE(CANCELADA_VEN, 0) || '/' || COALESCE(NFCE_PROT_CANCELAMENTO, '-') "
                                   "FROM VENDAS WHERE COD_VEN = %1")
                        .arg(venda))
                  .toString(),
              QStringLiteral("1/") + nProt);

    // The event kept is the one received, with the namespace it took from
    // the answer: it reads and verifies alone.
    const QString guardado =
        Valor(QStringLiteral("SELECT NFCE_XML_CANCELAMENTO FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString();
    const QString declaracao = QStringLiteral(" xmlns=\"%1\"").arg(kNS);
    EXPECT_EQ(guardado, QString(evento).remove(declaracao).insert(14, declaracao));
    TRetEventoNFe lido;
    lido.XmlRetorno = guardado;
    ASSERT_TRUE(lido.LerXml()) << lido.MsgErro.toStdString();
    EXPECT_EQ(lido.retEvento[0].RetInfEvento.nProt, nProt);
    QString erro;
    EXPECT_TRUE(xml::verifyXml(guardado, &erro, QStringLiteral("Id"), QStringLiteral("infEvento"))) << erro.toStdString();
}

// A sale sent without an answer is asked about at the next start. The
// authority's signed protocol, a denial changed into an authorization,
// leaves it as it was; signed and intact, it authorizes the sale, whose
// document keeps the signature and loads again.
TEST_F(RespostasComoArvoreNoPrograma, PartidaRecusaProtocoloComAssinaturaDaSefazQuebrada)
{
    sefaz.responderFechando(kAutorizacao);
    sefaz.responderFechando(kConsulta);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = true;
    const int venda = Vende(emitida);
    const VendaGravada antes = Le(venda);
    ASSERT_EQ(antes.etapa, "E") << Mensagens();
    const QString digest = DigestDoEnvio(sefaz.ultima(kAutorizacao));
    const QString autorizado = QStringLiteral("Autorizado o uso da NF-e");
    const QString denegado =
        AssinadoPelaSefaz(ProtNFe(antes.chave, digest, 110, QStringLiteral("Uso Denegado")), QStringLiteral("infProt"));
    const QString alterado = QString(denegado).replace(QStringLiteral("<cStat>110</cStat><xMotivo>Uso Denegado"),
                                                       QStringLiteral("<cStat>100</cStat><xMotivo>") + autorizado);
    ASSERT_NE(alterado, denegado);
    const int impressosAntes = int(impressos.size());

    FinalizaPrograma();
    sefaz.responder(kConsulta, RetConsSitNFe(100, autorizado, antes.chave, alterado));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    ASSERT_EQ(sefaz.quantidade(kConsulta), 2) << Mensagens();
    const VendaGravada recusada = Le(venda);
    EXPECT_EQ(recusada.etapa, antes.etapa);
    EXPECT_EQ(recusada.protocolo, antes.protocolo);
    EXPECT_EQ(recusada.xml, antes.xml);
    EXPECT_EQ(recusada.statusFiscal, antes.statusFiscal);
    EXPECT_EQ(int(impressos.size()), impressosAntes);
    const QStringList log = Recusas(venda);
    ASSERT_EQ(log.size(), 1) << LogNFCe(venda).join(u'\n').toStdString();
    EXPECT_TRUE(log[0].contains(QLatin1String("assinatura da SEFAZ em protNFe"))) << log[0].toStdString();

    FinalizaPrograma();
    const QString assinado = AssinadoPelaSefaz(ProtNFe(antes.chave, digest), QStringLiteral("infProt"));
    sefaz.responder(kConsulta, RetConsSitNFe(100, autorizado, antes.chave, assinado));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VendaGravada v = Le(venda);
    EXPECT_EQ(v.etapa, "F");
    EXPECT_EQ(v.protocolo, kProtocolo);
    EXPECT_TRUE(v.xml.contains(assinado)) << v.xml.toStdString();
    TNFe nota;
    TNFeXmlReader leitor(&nota);
    leitor.Arquivo = v.xml;
    EXPECT_EQ(Falha([&] { leitor.LerXml(); }), QString());
    EXPECT_EQ(nota.procNFe.nProt, kProtocolo);
    EXPECT_EQ(Recusas(venda).size(), 1);
    EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
}
