// A sale's NFC-e sent for authorization to the loopback authority: the
// protocol and the nfeProc of an authorized note, rejections that leave the
// note alone, an authority that cannot be reached, a batch still in
// processing, protocols that belong to another note, and protocols under a
// prefix of the layout's namespace.

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeXmlReader.h"
#include "platform/base/DocumentChecks.h"
#include "tests/fiscal/services/test_autorizacao_apoio.h"

namespace {

// The words the sale reads as "the authority refused".
bool PareceRejeicao(const QString &texto)
{
    static const char *palavras[] = {"DUPLICIDADE", "SOMAT", "DIFERENTE", "TOTAL", "VALOR", "NCM", "CEST",
                                     "CFOP", "DIFERGENTE", "HORA", "ATRASADA", "FALHA"};
    const QString t = texto.toUpper();
    for (const char *p : palavras)
        if (t.contains(QLatin1String(p)))
            return true;
    return false;
}

} // namespace

class Autorizacao : public AutorizacaoTeste {};

TEST_F(Autorizacao, AuthorizedSaleCarriesItsProtocolAndASignedValidNfeProc)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString prot = ProtNFe(chave, Digest(nota));
    sefaz.responder(QStringLiteral("NFeAutorizacao4"), RetEnviNFe(104, QStringLiteral("Lote processado"), prot));

    // Asked asynchronously, as a resend may do: an NFC-e still goes
    // synchronously, and once authorized no receipt is queried.
    ASSERT_TRUE(ws().Envia(QStringLiteral("1"), false, false));
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeRetAutorizacao4")), 0);

    const auto req = sefaz.ultima(QStringLiteral("NFeAutorizacao4"));
    EXPECT_EQ(req.erro, QString());
    EXPECT_TRUE(req.mensagem.startsWith(QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>1</idLote>"
                                                       "<indSinc>1</indSinc><NFe xmlns=")
                                            .arg(kNS)))
        << req.mensagem.toStdString();
    EXPECT_TRUE(req.mensagem.contains(QStringLiteral("<DigestValue>%1</DigestValue>").arg(Digest(nota))));

    const TNFeRecepcao &enviar = ws().Enviar();
    EXPECT_EQ(enviar.cStat(), 100);
    EXPECT_EQ(enviar.xMotivo(), QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_EQ(enviar.Protocolo(), QStringLiteral("135260000012345"));
    EXPECT_TRUE(enviar.Respondeu());
    EXPECT_TRUE(enviar.ProtocoloAplicado());
    EXPECT_FALSE(enviar.EmProcessamento());
    EXPECT_TRUE(enviar.Sincrono);
    EXPECT_EQ(enviar.TipoEmissao(), TVUZoTipoEmissao::teNormal);
    EXPECT_EQ(estados, (QList<int>{2, 0}));

    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(nota.NFe().procNFe.nProt, QStringLiteral("135260000012345"));
    EXPECT_EQ(SomenteDigitos(nota.NFe().procNFe.chNFe), chave);
    // The authority's protNFe goes into the envelope exactly as received.
    const QString arquivo = nota.CalcularNomeArquivoCompleto();
    EXPECT_TRUE(arquivo.endsWith(chave + QStringLiteral("-nfe.xml"))) << arquivo.toStdString();
    const QString salvo = escritor_teste::lerArquivo(arquivo);
    EXPECT_EQ(salvo, nota.XMLOriginal());
    EXPECT_TRUE(salvo.contains(QStringLiteral("</NFe>") + prot + QStringLiteral("</nfeProc>"))) << salvo.toStdString();
    EXPECT_TRUE(salvo.contains(QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"%1\">").arg(kNS)));
    ConferirDocumento(QStringLiteral("autorizacao-nfeProc"), salvo, QStringLiteral("infNFe"),
                      QStringLiteral("procNFe_v4.00.xsd"));

    // The request and answer of the batch are kept beside.
    EXPECT_EQ(Arquivos(QStringLiteral("-env-lot.xml")), QStringList{QStringLiteral("1-env-lot.xml")});
    EXPECT_EQ(Arquivos(QStringLiteral("-pro-lot.xml")), QStringList{QStringLiteral("1-pro-lot.xml")});
}

TEST_F(Autorizacao, TheComponentSignsValidatesSendsAndReportsTheModeUsed)
{
    NotaFiscal &nota = nfe->NotasFiscais().Add();
    notas_teste::vendaSimples(nota.NFe());
    // Issued offline in contingency and sent afterwards.
    nota.NFe().Ide.tpEmis = TVUZoTipoEmissao::teOffLine;
    nota.NFe().Ide.dhCont = escritor_teste::Data(2026, 3, 15, 10, 31);
    nota.NFe().Ide.xJust = QStringLiteral("Problema na conexão com a internet no estabelecimento.");
    // The digest of the content the component is going to sign.
    nfe->NotasFiscais().Assinar();
    const QString digest = Digest(nota);
    sefaz.responder(QStringLiteral("NFeAutorizacao4"),
                    RetEnviNFe(104, QStringLiteral("Lote processado"), ProtNFe(nota.NumID(), digest)));

    ASSERT_TRUE(nfe->Enviar(QStringLiteral("7"), false, true, false));
    EXPECT_EQ(Digest(nota), digest); // signed again to the same content
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(ws().Enviar().TipoEmissao(), TVUZoTipoEmissao::teOffLine);
    EXPECT_TRUE(ws().Enviar().Sincrono);
    EXPECT_TRUE(sefaz.ultima(QStringLiteral("NFeAutorizacao4")).mensagem.contains(QLatin1String("<idLote>7</idLote>")));

    // Nothing loaded, or more than an authority takes, never leaves.
    nfe->NotasFiscais().Clear();
    EXPECT_EQ(Falha([&] { nfe->Enviar(1); }), QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    nfe->NotasFiscais().Add();
    nfe->NotasFiscais().Add();
    EXPECT_EQ(Falha([&] { ws().Envia(QStringLiteral("1"), true); }),
              QStringLiteral("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2"));
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeAutorizacao4")), 1);
}

TEST_F(Autorizacao, RejectionRaisesTheAuthoritysReasonAndLeavesTheNoteUntouched)
{
    struct Caso {
        const char *nome;
        int cStatLote;
        int cStatProt; // 0: no protocol
        QString motivo;
    };
    const Caso casos[] = {
        {"protocolo 539", 104, 539, QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso")},
        {"lote 225", 225, 0, QStringLiteral("Rejeição: Falha no Schema XML da NFe")},
        {"denegada 302", 104, 302, QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário")},
    };
    NotaFiscal &nota = Venda();
    const QString antes = nota.XMLOriginal();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString prot = c.cStatProt ? ProtNFe(nota.NumID(), Digest(nota), c.cStatProt, c.motivo) : QString();
        sefaz.responder(QStringLiteral("NFeAutorizacao4"),
                        RetEnviNFe(c.cStatLote, c.cStatProt ? QStringLiteral("Lote processado") : c.motivo, prot));
        EXPECT_EQ(Falha([&] { ws().Envia(QStringLiteral("1"), true, false); }), c.motivo);
        const TNFeRecepcao &enviar = ws().Enviar();
        EXPECT_EQ(enviar.cStat(), c.cStatProt ? c.cStatProt : c.cStatLote);
        EXPECT_EQ(enviar.xMotivo(), c.motivo);
        EXPECT_TRUE(enviar.Respondeu());
        EXPECT_FALSE(enviar.ProtocoloAplicado());
        EXPECT_EQ(nota.cStat(), 0);
        EXPECT_TRUE(nota.NFe().procNFe.nProt.isEmpty());
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeRetAutorizacao4")), 0);
    // The signed note saved before sending stays as it was.
    EXPECT_EQ(escritor_teste::lerArquivo(nota.CalcularNomeArquivoCompleto()), antes);
    // The rejection's answer is kept for whoever looks into it.
    EXPECT_TRUE(Ler(QStringLiteral("1-pro-lot.xml")).contains(QLatin1String("<cStat>302</cStat>")));
}

TEST_F(Autorizacao, AnAuthorityOutOfReachIsNoRejection)
{
    NotaFiscal &nota = Venda();
    const QString antes = nota.XMLOriginal();
    struct Caso {
        const char *nome;
        std::function<void()> preparar;
    };
    std::unique_ptr<pdv::testnet::TestSefaz> fechada;
    const Caso casos[] = {
        {"conexão recusada",
         [&] {
             // An authority that was there and is gone: its port refuses.
             fechada = std::make_unique<pdv::testnet::TestSefaz>();
             ConfigurarParaTestSefaz(*nfe, *fechada, pasta.path(), QStringLiteral("SP"));
             fechada.reset();
         }},
        {"conexão fechada sem resposta",
         [&] {
             ConfigurarParaTestSefaz(*nfe, sefaz, pasta.path(), QStringLiteral("SP"));
             sefaz.responderFechando(QStringLiteral("NFeAutorizacao4"));
         }},
        {"resposta ilegível", [&] { sefaz.responderCorpo(QStringLiteral("NFeAutorizacao4"), "<html>manutencao</html>"); }},
        // Last: a busy machine may give up before the stalled answer is even
        // taken, and it must not reach another case.
        {"tempo esgotado",
         [&] {
             nfe->Configuracoes().WebServices().SetTimeOut(300);
             sefaz.responderAtraso(QStringLiteral("NFeAutorizacao4"), 5000,
                                   RetEnviNFe(104, QStringLiteral("Lote processado"), ProtNFe(nota.NumID(), Digest(nota))));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        const QString msg = Falha([&] { ws().Envia(QStringLiteral("1"), true, false); });
        EXPECT_FALSE(msg.isEmpty());
        // What the sale looks at to fall back to contingency.
        EXPECT_FALSE(PareceRejeicao(msg)) << msg.toStdString();
        const TNFeRecepcao &enviar = ws().Enviar();
        EXPECT_EQ(enviar.cStat(), 0);
        EXPECT_TRUE(enviar.xMotivo().isEmpty());
        EXPECT_FALSE(enviar.Respondeu());
        EXPECT_EQ(nota.XMLOriginal(), antes);
        EXPECT_EQ(nfe->Status(), TStatusVUZoNFe::stIdle);
    }
}

TEST_F(Autorizacao, BatchInProcessingIsPolledUntilAuthorized)
{
    NotaFiscal &nota = Venda();
    const QString recibo = QStringLiteral("351000012345678");
    const QString prot = ProtNFe(nota.NumID(), Digest(nota));
    sefaz.responder(QStringLiteral("NFeAutorizacao4"),
                    RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), QString(), recibo));
    sefaz.responder(QStringLiteral("NFeRetAutorizacao4"), RetConsReciNFe(105, QStringLiteral("Lote em processamento"), recibo));
    sefaz.responder(QStringLiteral("NFeRetAutorizacao4"),
                    RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo, prot));

    ASSERT_TRUE(ws().Envia(QStringLiteral("1"), true, false));
    const auto pedidos = sefaz.requisicoes(QStringLiteral("NFeRetAutorizacao4"));
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].erro, QString());
    EXPECT_EQ(pedidos[0].mensagem,
              QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>%2</nRec></consReciNFe>")
                  .arg(kNS, recibo));
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_TRUE(nota.XMLOriginal().contains(QStringLiteral("</NFe>") + prot + QStringLiteral("</nfeProc>")));
    const TNFeRecepcao &enviar = ws().Enviar();
    EXPECT_EQ(enviar.cStat(), 100);
    EXPECT_EQ(enviar.Protocolo(), QStringLiteral("135260000012345"));
    EXPECT_TRUE(enviar.ProtocoloAplicado());
    EXPECT_FALSE(enviar.EmProcessamento());
    EXPECT_EQ(estados, (QList<int>{2, 0, 3, 0}));
    EXPECT_EQ(Arquivos(QStringLiteral("-pro-rec.xml")), QStringList{recibo + QStringLiteral("-pro-rec.xml")});

    // The one-shot receipt query only tells; the notes stay as they are.
    TNFeRecibo &consulta = ws().Recibo();
    consulta.Recibo = recibo;
    sefaz.responder(QStringLiteral("NFeRetAutorizacao4"),
                    RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo,
                                   ProtNFe(nota.NumID(), Digest(nota), 110, QStringLiteral("Uso Denegado"))));
    EXPECT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.NFeRetorno().ProtDFe.Count(), 1);
    EXPECT_EQ(consulta.NFeRetorno().ProtDFe[0].cStat, 110);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(estados.mid(4), (QList<int>{7, 0}));
}

TEST_F(Autorizacao, BatchStillInProcessingAfterTheAttemptsIsNeitherAuthorizedNorRefused)
{
    nfe->Configuracoes().WebServices().SetTentativas(1);
    NotaFiscal &nota = Venda();
    const QString recibo = QStringLiteral("351000012345679");
    sefaz.responder(QStringLiteral("NFeAutorizacao4"),
                    RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), QString(), recibo));
    for (int i = 0; i < 2; ++i)
        sefaz.responder(QStringLiteral("NFeRetAutorizacao4"),
                        RetConsReciNFe(105, QStringLiteral("Lote em processamento"), recibo));

    EXPECT_EQ(Falha([&] { ws().Envia(QStringLiteral("1"), true, false); }), QStringLiteral("Lote em processamento"));
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeRetAutorizacao4")), 2);
    const TNFeRecepcao &enviar = ws().Enviar();
    EXPECT_TRUE(enviar.EmProcessamento());
    EXPECT_TRUE(enviar.Respondeu());
    EXPECT_EQ(enviar.cStat(), 105);
    EXPECT_FALSE(enviar.ProtocoloAplicado());
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(nfe->Status(), TStatusVUZoNFe::stIdle);
}

TEST_F(Autorizacao, AProtocolGoesOnlyToTheNoteWhoseKeyAndDigestItCarries)
{
    // As the checkout runs: the digest check switched off.
    nfe->Configuracoes().Geral().SetValidarDigest(false);
    NotaFiscal &nota = Venda();
    const QString antes = nota.XMLOriginal();
    QString outraChave = nota.NumID();
    outraChave.replace(25, 9, QStringLiteral("000000999"));
    struct Caso {
        const char *nome;
        QString prot;
        const char *motivo;
    };
    const Caso casos[] = {
        {"outra chave", ProtNFe(outraChave, Digest(nota)), "(protNFe/infProt/chNFe)"},
        {"outro conteúdo", ProtNFe(nota.NumID(), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")), "outro conteúdo"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        sefaz.responder(QStringLiteral("NFeAutorizacao4"), RetEnviNFe(104, QStringLiteral("Lote processado"), c.prot));
        const QString msg = Falha([&] { ws().Envia(QStringLiteral("1"), true, false); });
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.motivo))) << msg.toStdString();
        EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
        EXPECT_EQ(nota.cStat(), 0);
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }
    // With the digest check on, the authority's digest raises its own text.
    nfe->Configuracoes().Geral().SetValidarDigest(true);
    sefaz.responder(QStringLiteral("NFeAutorizacao4"), RetEnviNFe(104, QStringLiteral("Lote processado"), casos[1].prot));
    EXPECT_EQ(Falha([&] { ws().Envia(QStringLiteral("1"), true, false); }),
              QStringLiteral("DigestValue do documento %1 não confere.").arg(nota.NumID()));
    EXPECT_EQ(nota.cStat(), 0);
}

// The protocol under a prefix of the NF-e namespace (nfe: declared on the
// SOAP envelope, the message's own ns3:) is the same protocol: applied where
// it is read, in the synchronous answer and in the receipt's, with no
// consultation; the nfeProc keeps it as it came, is valid and loads again
// with it. In the same forms, a protocol of another key gives the note
// nothing.
TEST_F(Autorizacao, ProtocolUnderAPrefixIsAppliedWhereItIsRead)
{
    using Forma = pdv::testnet::TestSefaz::Forma;
    const QString autorizacao = QStringLiteral("NFeAutorizacao4");
    const QString retorno = QStringLiteral("NFeRetAutorizacao4");
    const QString recibo = QStringLiteral("351000012345678");
    const auto responde = [&](Forma forma, bool porRecibo, const QString &prot) {
        if (!porRecibo) {
            sefaz.responder(autorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), prot), forma);
            return;
        }
        sefaz.responder(autorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), {}, recibo), forma);
        sefaz.responder(retorno, RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo, prot), forma);
    };
    int n = 0;
    for (const Forma forma : {Forma::Padrao, Forma::PrefixoNoEnvelope, Forma::PrefixoNaMensagem}) {
        for (const bool porRecibo : {false, true}) {
            SCOPED_TRACE(std::string(pdv::testnet::TestSefaz::nomeDaForma(forma))
                         + (porRecibo ? ", consulta do recibo" : ", resposta síncrona"));
            nfe->NotasFiscais().Clear();
            NotaFiscal &nota = Venda();
            const QString chave = nota.NumID();
            responde(forma, porRecibo, ProtNFe(chave, Digest(nota)));
            const QString falha = Falha([&] { EXPECT_TRUE(ws().Envia(QStringLiteral("1"), true, false)); });
            EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
            EXPECT_TRUE(ws().Enviar().ProtocoloAplicado());
            EXPECT_EQ(ws().Enviar().cStat(), 100);
            EXPECT_TRUE(nota.Confirmada());
            EXPECT_EQ(nota.NFe().procNFe.nProt, QStringLiteral("135260000012345"));
            EXPECT_EQ(sefaz.pendentes(autorizacao) + sefaz.pendentes(retorno), 0);

            // Saved as it stands in the note: valid, its signature whole,
            // and read again with its protocol.
            const QString proc = nota.XMLOriginal();
            EXPECT_TRUE(proc.contains(QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"%1\">").arg(kNS))) << proc.toStdString();
            EXPECT_EQ(escritor_teste::lerArquivo(nota.CalcularNomeArquivoCompleto()), proc);
            ConferirDocumento(QStringLiteral("autorizacao-prefixo-%1").arg(++n), proc, QStringLiteral("infNFe"),
                              QStringLiteral("procNFe_v4.00.xsd"));
            TNFe lida;
            TNFeXmlReader leitor(&lida);
            leitor.Arquivo = proc;
            EXPECT_EQ(Falha([&] { leitor.LerXml(); }), QString());
            EXPECT_EQ(lida.procNFe.nProt, QStringLiteral("135260000012345"));
            EXPECT_EQ(lida.procNFe.cStat, 100);
            EXPECT_EQ(SomenteDigitos(lida.procNFe.chNFe), chave);

            // Another key's protocol in the same form: the note stays unsent.
            nfe->NotasFiscais().Clear();
            NotaFiscal &outra = Venda();
            const QString antes = outra.XMLOriginal();
            responde(forma, porRecibo, ProtNFe(OutraChave(outra.NumID()), Digest(outra)));
            EXPECT_FALSE(Falha([&] { ws().Envia(QStringLiteral("1"), true, false); }).isEmpty());
            EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
            EXPECT_FALSE(outra.Confirmada());
            EXPECT_EQ(outra.XMLOriginal(), antes);
        }
    }
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeConsultaProtocolo4")), 0);
}
