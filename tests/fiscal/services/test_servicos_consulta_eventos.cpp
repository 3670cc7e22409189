// Consultation by key, cancellation and number-range voiding against the
// loopback authority, as the NFC-e management screen runs them.

#include "fiscal/document/EventoNFe.h"
#include "platform/base/DocumentChecks.h"
#include "tests/fiscal/services/test_autorizacao_apoio.h"

namespace {

// With 36 characters this passes the 15-character minimum for reasons, so a test that uses it and
// expects a refusal is refused for something else.
const QString kJustificativa = QStringLiteral("venda desfeita pelo cliente no caixa");

} // namespace

// Adds nothing to AutorizacaoTeste, which brings the component, the loopback authority, the sample
// sales and the recorded states. The tests queue an answer with sefaz.responder before the call
// that will take it, so the number of queued answers has to match the requests the component
// makes.
class ConsultaEventos : public AutorizacaoTeste {};

TEST_F(ConsultaEventos, QueryOfACancelledNoteGivesTheCancellationsProtocolAndDate)
{
    // The key is copied before the notes are cleared. With no note loaded, the query has nothing
    // but the key set by hand to go on.
    const QString chave = Venda().NumID();
    nfe->NotasFiscais().Clear();
    TNFeConsulta &consulta = ws().Consulta();
    consulta.SetNFeChave(chave);

    // This protocol and time differ from the authorization's (135260000012345 at 10:30:05), so the
    // checks below can tell which of the two the service reports.
    const QString eventos = ProcEventoCancelamento(chave, QStringLiteral("135260000099999"),
                                                   QStringLiteral("2026-03-15T11:00:05-03:00"));
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"),
                    RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), chave,
                                  ProtNFe(chave, QStringLiteral("abc=")) + eventos));
    ASSERT_TRUE(consulta.Executar());
    // The message is compared as a whole text, so a change in the order of elements or attributes,
    // or an added blank, breaks this check.
    EXPECT_EQ(sefaz.ultima(QStringLiteral("NFeConsultaProtocolo4")).mensagem,
              QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
                             "<chNFe>%2</chNFe></consSitNFe>")
                  .arg(kNS, chave));
    EXPECT_EQ(consulta.cStat(), 101);
    EXPECT_EQ(consulta.XMotivo(), QStringLiteral("Cancelamento de NF-e homologado"));
    EXPECT_EQ(consulta.Protocolo(), QStringLiteral("135260000099999"));
    // The expected value is the clock time written in the answer, 11:00:05, without its -03:00
    // offset.
    EXPECT_EQ(ToQDateTime(consulta.DhRecbto()), QDateTime(QDate(2026, 3, 15), QTime(11, 0, 5)));
    // The authorization's protocol stays readable in protNFe even though Protocolo() now gives the
    // cancellation's.
    EXPECT_EQ(consulta.protNFe().nProt, QStringLiteral("135260000012345"));
    ASSERT_EQ(consulta.procEventoNFe().Count(), 1);
    EXPECT_EQ(consulta.procEventoNFe()[0].RetEventoNFe.retEvento[0].RetInfEvento.nProt, QStringLiteral("135260000099999"));
    // Nothing loaded: the service's own files and nothing else.
    EXPECT_EQ(Arquivos(QStringLiteral(".xml")),
              (QStringList{chave + QStringLiteral("-ped-sit.xml"), chave + QStringLiteral("-sit.xml")}));

    // Authorized and never cancelled: the authorization's protocol and time.
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"),
                    RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave, ProtNFe(chave, QStringLiteral("abc="))));
    // Runs on the same service object that just held a cancellation, so a protocol or date left
    // over from the first call would show in the next checks.
    ASSERT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.cStat(), 100);
    EXPECT_EQ(consulta.Protocolo(), QStringLiteral("135260000012345"));
    EXPECT_EQ(ToQDateTime(consulta.DhRecbto()), QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5)));
    // Each call reports its state and then goes back to 0, so two calls leave two pairs.
    EXPECT_EQ(estados, (QList<int>{4, 0, 4, 0}));
}

TEST_F(ConsultaEventos, AKeyTheAuthorityDoesNotKnowIsNoSuccess)
{
    const QString chave = Venda().NumID();
    nfe->NotasFiscais().Clear();
    const QString motivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"), RetConsSitNFe(217, motivo, chave));
    TNFeConsulta &consulta = ws().Consulta();
    consulta.SetNFeChave(chave);
    // The service itself reports the refusal as false and leaves the reason in Msg(), without
    // throwing. The component's Consultar, called further down, turns the same answer into an
    // exception.
    EXPECT_FALSE(consulta.Executar());
    EXPECT_EQ(consulta.cStat(), 217);
    EXPECT_EQ(consulta.Msg(), motivo);
    EXPECT_TRUE(consulta.Protocolo().isEmpty());

    // The first answer was used up by Executar, so the component's call needs one of its own.
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"), RetConsSitNFe(217, motivo, chave));
    EXPECT_EQ(Falha([&] { nfe->Consultar(chave); }), motivo);

    // A key that is none is refused before anything is sent.
    EXPECT_EQ(Falha([&] { consulta.SetNFeChave(QStringLiteral("3526031234")); }),
              QStringLiteral("Chave \"3526031234\" inválida."));
    // A refused key leaves the earlier one in place, and the count of 2 shows that the attempt
    // sent nothing.
    EXPECT_EQ(consulta.NFeChave(), chave);
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeConsultaProtocolo4")), 2);
}

TEST_F(ConsultaEventos, QueryCompletesTheLoadedNoteOnlyWithItsOwnProtocol)
{
    // With this setting off, a protocol whose digest is not the note's does not fail the call:
    // Consultar still returns true and the note is simply not completed.
    nfe->Configuracoes().Geral().SetValidarDigest(false);
    NotaFiscal &nota = Venda();
    const QString antes = nota.XMLOriginal();

    // A protocol given to another content of the note leaves it alone.
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"),
                    RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), nota.NumID(),
                                  ProtNFe(nota.NumID(), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="))));
    ASSERT_TRUE(nfe->Consultar());
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(nota.XMLOriginal(), antes);

    // Digest(nota) makes this protocol match the loaded note. The digest is the one thing that has
    // to change for the same query to complete it.
    const QString prot = ProtNFe(nota.NumID(), Digest(nota));
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"),
                    RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), nota.NumID(), prot));
    ASSERT_TRUE(nfe->Consultar());
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(nota.NFe().procNFe.nProt, QStringLiteral("135260000012345"));
    // The protocol goes right after the signed NFe, inside nfeProc, exactly as the authority sent
    // it. The file on disk must then hold the same text as the note in memory.
    EXPECT_TRUE(nota.XMLOriginal().contains(QStringLiteral("</NFe>") + prot + QStringLiteral("</nfeProc>")));
    EXPECT_EQ(escritor_teste::lerArquivo(nota.CalcularNomeArquivoCompleto()), nota.XMLOriginal());
}

TEST_F(ConsultaEventos, CancellationOfTheLoadedSaleIsSignedAndKeptAsAValidProcEvento)
{
    nfe->Configuracoes().Arquivos().SetSalvarEvento(true);
    NotaFiscal &nota = VendaAutorizada();
    const QString chave = nota.NumID();
    // Puts the cancellation in the component's event batch. EnviarEvento then signs and sends what
    // the batch holds, under the batch number it is given.
    PedirCancelamento(chave);
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{chave, 135}}));

    ASSERT_TRUE(nfe->EnviarEvento(1));
    // The loaded note's protocol was at hand: no consultation.
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeConsultaProtocolo4")), 0);
    const auto req = sefaz.ultima(QStringLiteral("NFeRecepcaoEvento4"));
    EXPECT_EQ(req.erro, QString());
    EXPECT_TRUE(req.mensagem.contains(QLatin1String("<nProt>135260000012345</nProt>"))) << req.mensagem.toStdString();
    ConferirDocumento(QStringLiteral("cancelamento-envEvento"), req.mensagem, QStringLiteral("infEvento"),
                      QStringLiteral("envEventoCancNFe_v1.00.xsd"));

    const TInfEventoCollectionItem &evento = nfe->EventoNFe().Evento[0];
    // The id is "ID", the event type 110111, the 44 digits of the key and the sequence 01. File
    // names use it from the third character on, hence id.mid(2) below.
    const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    EXPECT_EQ(evento.InfEvento.id, id);
    EXPECT_EQ(evento.RetInfEvento.cStat, 135);
    EXPECT_EQ(evento.RetInfEvento.nProt, QStringLiteral("135260000099999"));
    // Two results are kept apart: 128 says the batch was processed, 135 says what became of the
    // event in it. Success of the batch alone does not mean a cancelled note.
    EXPECT_EQ(ws().EnvEvento().cStat(), 128);
    // The document the sale stores: the signed event with its own answer.
    const QString proc = QString::fromUtf8(ws().EnvEvento().EventoRetorno().retEvento[0].RetInfEvento.XML);
    EXPECT_EQ(proc, QString::fromUtf8(evento.RetInfEvento.XML));
    EXPECT_TRUE(proc.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\"")));
    ConferirDocumento(QStringLiteral("cancelamento-procEventoNFe"), proc, QStringLiteral("infEvento"),
                      QStringLiteral("procEventoCancNFe_v1.00.xsd"));
    const QString arquivo = evento.RetInfEvento.NomeArquivo;
    EXPECT_TRUE(arquivo.endsWith(id.mid(2) + QStringLiteral("-procEventoNFe.xml"))) << arquivo.toStdString();
    EXPECT_EQ(escritor_teste::lerArquivo(arquivo), proc);
    // These two files are named after the batch number given to EnviarEvento, here 1, while the
    // procEvento file is named after the event's id.
    EXPECT_EQ(Arquivos(QStringLiteral("-eve.xml")), (QStringList{QStringLiteral("1-eve.xml"), QStringLiteral("1-ped-eve.xml")}));
    // The first two states were left by the authorization in VendaAutorizada, so they are skipped.
    EXPECT_EQ(estados.mid(2), (QList<int>{11, 0}));
}

TEST_F(ConsultaEventos, CancelamentoConsultsFirstAndARefusedCancellationIsNoSuccess)
{
    NotaFiscal &nota = VendaAutorizada();
    const QString chave = nota.NumID();
    const QString prot = ProtNFe(chave, Digest(nota));
    // Cancelamento asks for the note's situation on both calls below, although the loaded note
    // already has its protocol. EnviarEvento, in the test above, does without that query.
    for (int i = 0; i < 2; ++i)
        sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"),
                        RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave, prot));
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{chave, 135}}, QStringLiteral("135260000099999"), 2));
    EXPECT_TRUE(nfe->Cancelamento(kJustificativa, 2));
    EXPECT_TRUE(sefaz.ultima(QStringLiteral("NFeRecepcaoEvento4")).mensagem.contains(QLatin1String("<idLote>2</idLote>")));

    // The batch processed (128) with the cancellation itself refused.
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{chave, 501}}, QStringLiteral("135260000099999"), 3));
    // The exception carries the reason of the refused event, not the text of the batch, whose 128
    // would read as a success.
    EXPECT_EQ(Falha([&] { nfe->Cancelamento(kJustificativa, 3); }),
              QStringLiteral("Rejeicao: Prazo de Cancelamento Superior ao Previsto na Legislacao"));
    // A refused event yields no procEvento document to store.
    EXPECT_TRUE(nfe->EventoNFe().Evento[0].RetInfEvento.XML.isEmpty());
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeConsultaProtocolo4")), 2);

    // An event of a key that is not loaded never leaves.
    PedirCancelamento(QStringLiteral("35260312345678000195650010000009991102938470"));
    EXPECT_EQ(Falha([&] { nfe->EnviarEvento(4); }),
              QStringLiteral("Não existe NFe com a chave [35260312345678000195650010000009991102938470] carregada"));
    // Still the two batches sent by Cancelamento: the event with the unknown key added none.
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeRecepcaoEvento4")), 2);
}

TEST_F(ConsultaEventos, CancellationWithoutTheProtocolAtHandAsksTheAuthorityForIt)
{
    // Signed and sent, but its protocol never came back into the note.
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    // The protocol 135260000054321 is not the helper's usual 135260000012345, so finding it in the
    // event proves it came from this consultation.
    sefaz.responder(QStringLiteral("NFeConsultaProtocolo4"),
                    RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave,
                                  ProtNFe(chave, Digest(nota), 100, QStringLiteral("Autorizado o uso da NF-e"),
                                          QStringLiteral("135260000054321"))));
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{chave, 135}}, QStringLiteral("135260000099999"), 5));
    PedirCancelamento(chave);
    ASSERT_TRUE(nfe->EnviarEvento(5));
    EXPECT_EQ(nfe->EventoNFe().Evento[0].InfEvento.detEvento.nProt, QStringLiteral("135260000054321"));
    EXPECT_TRUE(sefaz.ultima(QStringLiteral("NFeRecepcaoEvento4")).mensagem.contains(QLatin1String("<nProt>135260000054321</nProt>")));
    // The consultation completed the note on the way.
    EXPECT_TRUE(nota.Confirmada());
}

TEST_F(ConsultaEventos, VoidingKeepsASignedValidRecordAndRefusesShortReasons)
{
    sefaz.responder(QStringLiteral("NFeInutilizacao4"), RetInutNFe(102, QStringLiteral("Inutilizacao de numero homologado")));
    // After the CNPJ and the reason come the year 26, an argument of 1 for the series, and the
    // range 10 to 12. The CNPJ is given with punctuation and the reason with blanks around it, to
    // show both are cleaned before they go into the message.
    ASSERT_TRUE(nfe->Inutilizar(QStringLiteral("12.345.678/0001-95"), QStringLiteral("  numeracao pulada no caixa  "), 26,
                                1, 10, 12));
    TNFeInutilizacao &inut = ws().Inutilizacao();
    // State, year, CNPJ, model, series and the range.
    const QString id = QStringLiteral("ID") + QStringLiteral("35") + QStringLiteral("26") + QStringLiteral("12345678000195")
        + QStringLiteral("65") + QStringLiteral("001") + QStringLiteral("000000010") + QStringLiteral("000000012");
    EXPECT_EQ(inut.ID, id);
    // The blanks are cut before the length is checked too: "caixa travou", refused below, has 12
    // characters, and its padding to 18 does not help it.
    EXPECT_EQ(inut.Justificativa(), QStringLiteral("numeracao pulada no caixa"));
    EXPECT_EQ(inut.Protocolo(), QStringLiteral("135260000077777"));
    const auto req = sefaz.ultima(QStringLiteral("NFeInutilizacao4"));
    EXPECT_EQ(req.erro, QString());
    EXPECT_TRUE(req.mensagem.contains(QStringLiteral("<infInut Id=\"%1\">").arg(id)));
    EXPECT_TRUE(req.mensagem.contains(QLatin1String("<mod>65</mod>")));

    const QString record = inut.XML_ProcInutNFe();
    EXPECT_TRUE(inut.NomeArquivo.endsWith(id.mid(2) + QStringLiteral("-procInutNFe.xml"))) << inut.NomeArquivo.toStdString();
    EXPECT_EQ(escritor_teste::lerArquivo(inut.NomeArquivo), record);
    ConferirDocumento(QStringLiteral("inutilizacao-procInutNFe"), record, QStringLiteral("infInut"),
                      QStringLiteral("procInutNFe_v4.00.xsd"));
    EXPECT_EQ(Arquivos(QStringLiteral("-inu.xml")),
              (QStringList{id.mid(2) + QStringLiteral("-inu.xml"), id.mid(2) + QStringLiteral("-ped-inu.xml")}));

    // Refused here, before anything is sent.
    EXPECT_EQ(Falha([&] { nfe->Inutilizar(QStringLiteral("12345678000195"), QStringLiteral("   caixa travou   "), 26, 1, 13,
                                          13); }),
              QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
                             "caracteres"));
    // The last two digits are 00 instead of 95, so the check digits fail. The reason is long
    // enough, which leaves the CNPJ as the cause.
    EXPECT_EQ(Falha([&] { nfe->Inutilizar(QStringLiteral("12345678000100"), kJustificativa, 26, 1, 13, 13); }),
              QStringLiteral("CNPJ: 12345678000100, inválido."));
    EXPECT_EQ(sefaz.quantidade(QStringLiteral("NFeInutilizacao4")), 1);

    // A range voided before: the record is kept and the call still fails.
    QFile::remove(inut.NomeArquivo);
    sefaz.responder(QStringLiteral("NFeInutilizacao4"),
                    RetInutNFe(563, QStringLiteral("Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa")));
    EXPECT_EQ(Falha([&] { nfe->Inutilizar(QStringLiteral("12345678000195"), kJustificativa, 26, 1, 10, 12); }),
              QStringLiteral("Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa"));
    // The file was removed before this call, so its presence shows that the refused request wrote
    // the record again, even though the call ended in an exception.
    EXPECT_TRUE(QFileInfo::exists(inut.NomeArquivo));
}
