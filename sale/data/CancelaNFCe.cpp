/*
 * Cancels an authorized NFC-e at the SEFAZ, or voids a range of its numbers, and writes the
 * outcome to the database. CancelaNFCe checks the sale, keeps the request in
 * NFCE_CANCELAMENTOS_ENVIADOS, sends it, and then writes the registered cancellation, settles a
 * doubtful refusal by query, or tells the cashier what happened. GravaCancelamentoNFCe marks the
 * sale cancelled and drops the kept request in one transaction. ConfereCancelamentosEnviados
 * settles requests left in that table, gathering notices and prints in lists that the caller
 * handles afterwards. The paths share DM's connection and its NFC-e component, whose event batch
 * must hold the right event before a print.
 */
#include "sale/data/CancelaNFCe.h"
#include "sale/data/ConfereCancelamento.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/RecusasNFCe.h"
#include "sale/data/ServicosNFCe.h"

#include "core/data/ConfiguraNFCe.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/EventoRetorno.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/base/DateUtils.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ChamadaServico.h"

#include <functional>
#include <optional>
#include <stdexcept>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// The cancellation column holds 200 characters; the authority takes 255.
constexpr int kMaximoJustificativa = 200;
// Compared with the trimmed text, for cancelling and for voiding alike: 14 characters are refused
// and 15 pass.
constexpr int kMinimoJustificativa = 15;

// A date after the zero date (30/12/1899); NULL is no date.
bool DataMarcada(const pdv::db::Field &f)
{
    // The comparison is strict: 30/12/1899 itself counts as unmarked, and 31/12/1899 is the first
    // day that counts. The null test comes first, so a NULL field is settled without reading its
    // date.
    return !f.isNull() && f.asDate() > QDate(1899, 12, 30);
}

// A cheque of the sale that went to the bank (and did not come back) or was
// paid after a return.
bool ChequeImpedeCancelamento(int venda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("select PRIDEP_CHE, PRIDEV_CHE, SEGDEP_CHE, SEGDEV_CHE, PAGTODEV_CHE from CHEQUE "
                                "where COD_VENDA = :CODVENDA"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(venda);
        q.open();
        // One blocking cheque is enough to end the search; a sale without cheques skips the loop
        // and gives false.
        for (; !q.eof(); q.next()) {
            // Captures the query by reference, so each call reads the row the loop stands on.
            const auto marcada = [&q](const char *c) { return DataMarcada(q.fieldByName(QString::fromLatin1(c))); };
            // The cheque's latest step decides. A payment after a return blocks at once; otherwise
            // a second deposit is judged by its own return, and the first deposit counts only when
            // there was no second. Example: deposited on day 1, returned on day 5 and deposited
            // again on day 8 blocks, although the first deposit came back; a second return on day
            // 12 frees it.
            const bool impede = marcada("PAGTODEV_CHE") ? true
                                : marcada("SEGDEP_CHE") ? !marcada("SEGDEV_CHE")
                                                        : marcada("PRIDEP_CHE") && !marcada("PRIDEV_CHE");
            if (impede)
                return true;
        }
        return false;
    });
}

// The paid accounts are counted within the total, and CancelaNFCe treats the two differently: one
// paid account stops the cancellation, while accounts still open only bring a question.
struct ContasDaVenda {
    int pagas = 0, total = 0;
};

ContasDaVenda ContasReceberDaVenda(int venda)
{
    // An aggregate without GROUP BY gives exactly one row, so the fields are read without testing
    // eof. A sum over no rows is NULL, which coalesce turns into 0. Three instalments with one
    // paid give RECEBER 3 and PAGOS 1; a sale without accounts gives 0 and 0.
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("select count(*) RECEBER, coalesce(sum(iif(DTPAGTO_CTR is null, 0, 1)), 0) PAGOS "
                                "from CONTAS_RECEBER where COD_VENDA = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
        q.open();
        ContasDaVenda c;
        c.total = q.fieldByName(QStringLiteral("RECEBER")).asInteger();
        c.pagas = q.fieldByName(QStringLiteral("PAGOS")).asInteger();
        return c;
    });
}

// Runs one write whose single parameter is :CODVEN, on the caller's query and so inside the
// caller's transaction. It neither commits nor rolls back, and a failure goes up to the caller,
// which must undo the whole.
void Executa(Query &q, const QString &sql, int venda)
{
    q.setSQL(sql);
    q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
    q.execSQL();
}

// The event's print with its preview and print dialog, whatever the
// register's settings say; the note's shop as the DANFC-e prints it.
void ImprimeEvento(TNFe &nfe)
{
    // A reference to the object DM keeps, not a copy: what is changed here would outlast the
    // print.
    TVUZoNFeDANFCEFR &danfe = DM->DANFCe();
    const bool preview = danfe.MostraPreview, setup = danfe.MostraSetup;
    danfe.MostraPreview = true;
    danfe.MostraSetup = true;
    // Puts both settings back when the function is left, also when the print raises. The values
    // come from the copies taken before the two flags were forced to true.
    struct Restaura {
        TVUZoNFeDANFCEFR &d;
        bool preview, setup;
        ~Restaura()
        {
            d.MostraPreview = preview;
            d.MostraSetup = setup;
        }
    } restaura{danfe, preview, setup};
    // ImprimirEvento is given no event: it prints from the component's batch, so the batch has to
    // be filled before this function is called. The note passed in serves the shop's texts.
    ImprimeComTextosDaLoja(nfe, [] { DM->NFCe().ImprimirEvento(); });
}

// The letter that InutilizaNFCe compares with VENDAS.NFCE_AMBIENTE, so that voiding numbers in one
// environment leaves the sales of the other alone.
QString Ambiente()
{
    return DM->NFCeEmProducao() ? QStringLiteral("P") : QStringLiteral("H");
}

// For the sale's log: the answer, or why there is none.
QString TextoDoPedido(const RespostaSefaz &r)
{
    // The protocol is added only when there is one: a cStat of 573 with the reason "X" and no
    // protocol is logged as "573 - X".
    if (r.respondida())
        return QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo +
               (r.nProt.isEmpty() ? QString() : QStringLiteral(" (protocolo ") + r.nProt + QLatin1Char(')'));
    // Tested before the type, so an answer that came and was rejected is not logged as a request
    // that got none.
    if (r.respostaRecusada)
        return QStringLiteral("resposta recusada: ") + r.erro;
    return (r.tipo == RespostaSefaz::Tipo::NaoAlcancada ? QStringLiteral("não enviado: ")
                                                         : QStringLiteral("sem resposta: ")) +
           r.erro;
}

// No answer to use: what may have happened, and what the cashier does.
QString SemRespostaAoCancelamento(const NFCeDaVenda &v, const RespostaSefaz &r, bool interrompida)
{
    // A rejected answer shows its own error and nothing about the note's situation, because the
    // answer could not be used to tell it.
    if (r.respostaRecusada)
        return QStringLiteral("Erro ao cancelar a NFC-e:\r") + r.erro;
    // The request never got there, so this text can say outright that the note is still
    // authorized. The two further down say only that the program still holds it as authorized,
    // because the request may have been registered.
    if (r.tipo == RespostaSefaz::Tipo::NaoAlcancada)
        return QStringLiteral("Erro ao cancelar a NFC-e:\r%1\rO pedido de cancelamento não chegou à SEFAZ: a NFC-e %2 "
                              "segue autorizada.")
            .arg(r.erro)
            .arg(v.iNumero);
    // The ending shared by the two uncertain cases. Its leading space joins it to the sentence
    // before it.
    const QString deNovo = QStringLiteral(" Nada foi gravado na venda, e a NFC-e %1 segue autorizada no programa. Peça o "
                                          "cancelamento de novo (F11): se ele já estiver registrado na SEFAZ, o programa "
                                          "o confere pela consulta e o grava; a próxima abertura do programa também o "
                                          "confere.")
                               .arg(v.iNumero);
    // The cashier ended this wait, so the text says so instead of showing r.erro as though the
    // service had failed.
    if (interrompida)
        return QStringLiteral("Cancelamento não confirmado\rA espera pela SEFAZ foi interrompida: o pedido de "
                              "cancelamento da NFC-e %1 pode ter sido registrado.")
                   .arg(v.iNumero) +
               deNovo;
    return QStringLiteral("Erro ao cancelar a NFC-e:\r%1\rA SEFAZ não respondeu: o pedido de cancelamento da NFC-e %2 "
                          "pode ter sido registrado.")
               .arg(r.erro)
               .arg(v.iNumero) +
           deNovo;
}

// A refusal the query did not settle: the note stays authorized.
QString CancelamentoNaoConfirmado(const NFCeDaVenda &v, const RespostaSefaz &r,
                                  const std::optional<RespostaSefaz> &consulta)
{
    // The authority says an equal request is registered, yet the query did not show a cancellation
    // to write, so the text asks for a later try. The number fills every %1 at once; the reason
    // and the query's text go in through one two-string arg call, so a percent mark inside the
    // reason is not taken for a placeholder.
    if (ClassificaCancelamento(r.cStat) == RespostaCancelamento::Duplicado)
        return QStringLiteral("Cancelamento não confirmado\rA SEFAZ respondeu que a NFC-e %1 já tem um pedido de "
                              "cancelamento igual registrado (%2 - %3), mas a consulta da NFC-e %1 %4: o cancelamento "
                              "ainda não está confirmado, e a NFC-e %1 segue autorizada. Nada foi gravado na venda; "
                              "peça o cancelamento de novo mais tarde (F11): o programa o confere pela consulta antes "
                              "de gravar.")
            .arg(v.iNumero)
            .arg(r.cStat)
            .arg(r.xMotivo, TextoDaConsulta(consulta));
    return QStringLiteral("Cancelamento não realizado\r%1\rA consulta da NFC-e %2 %3: o cancelamento não está "
                          "confirmado, e a NFC-e %2 segue autorizada.")
        .arg(r.xMotivo)
        .arg(v.iNumero)
        .arg(TextoDaConsulta(consulta));
}

// The registered cancellation (procEventoNFe) read back: its Id without
// "ID" and its justification; with `lote`, the component's batch then
// holds it, with its answer, for the event's print.
struct EventoRegistrado {
    // While this is false only erro has content; the other texts are empty and must not be taken
    // as the event's data.
    bool lido = false;
    QString sId, sJustificativa, erro;
    QString sProtocoloCancelado; // the authorization it cancels
};

// Reads the XML into a component of its own, and touches the caller's batch only after the reading
// succeeded. On failure `lote` therefore still holds whatever it held before, which is why callers
// test lido before they print.
EventoRegistrado LeEventoRegistrado(const QString &xml, TEventoNFe *lote)
{
    EventoRegistrado ev;
    TRetEventoNFe lido;
    lido.XmlRetorno = xml;
    // The empty text is caught before the parser is called. The count is tested as well, because
    // an XML can be read and still bring no answer, and item 0 is used further down.
    if (xml.trimmed().isEmpty() || !lido.LerXml() || lido.retEvento.Count() == 0) {
        // The reader's own message is preferred; the fixed text covers the cases that leave none,
        // such as an empty XML, for which LerXml was not even called.
        ev.erro = lido.MsgErro.isEmpty() ? QStringLiteral("a SEFAZ não devolveu o evento registrado") : lido.MsgErro;
        return ev;
    }
    ev.lido = true;
    const TInfEvento &de = lido.InfEvento;
    // Skips the two letters "ID" and takes 52 characters: 6 of the event type, 44 of the key and 2
    // of the sequence. "ID110111", the key and "01" become "110111", the key and "01", the same
    // form GravaCancelado builds when the event cannot be read.
    ev.sId = de.id.mid(2, 52);
    ev.sJustificativa = de.detEvento.xJust;
    // Trimmed because DaAutorizacaoDaVenda compares it for equality with the sale's trimmed
    // protocol, where a stray space would make it another authorization.
    ev.sProtocoloCancelado = de.detEvento.nProt.trimmed();
    if (!lote)
        return ev;
    // Emptied first, so that the batch ends up with this event alone and an earlier one is not
    // printed along with it.
    lote->Evento.Clear();
    lote->idLote = lido.idLote;
    TInfEventoCollectionItem &item = lote->Evento.New();
    TInfEvento &e = item.InfEvento;
    e.id = de.id;
    e.SetcOrgao(de.cOrgao());
    e.tpAmb = de.tpAmb;
    e.CNPJ = de.CNPJ;
    e.chNFe = de.chNFe;
    e.dhEvento = de.dhEvento;
    e.FusodhEvento = de.FusodhEvento;
    e.tpEvento = de.tpEvento;
    e.nSeqEvento = de.nSeqEvento;
    e.versaoEvento = de.versaoEvento;
    e.detEvento.nProt = de.detEvento.nProt;
    e.detEvento.xJust = de.detEvento.xJust;
    e.detEvento.chNFeRef = de.detEvento.chNFeRef;
    // The first answer is the one taken; the count tested above guarantees that it exists. Request
    // and answer are both copied, since the print needs the protocol and the time of registration
    // beside the justification.
    const TRetInfEvento &dr = lido.retEvento[0].RetInfEvento;
    TRetInfEvento &r = item.RetInfEvento;
    r.Id = dr.Id;
    r.tpAmb = dr.tpAmb;
    r.verAplic = dr.verAplic;
    r.cOrgao = dr.cOrgao;
    r.cStat = dr.cStat;
    r.xMotivo = dr.xMotivo;
    r.chNFe = dr.chNFe;
    r.tpEvento = dr.tpEvento;
    r.codigoEvento = dr.codigoEvento;
    r.xEvento = dr.xEvento;
    r.nSeqEvento = dr.nSeqEvento;
    r.dhRegEvento = dr.dhRegEvento;
    r.nProt = dr.nProt;
    r.XML = xml.toUtf8();
    return ev;
}

// The sale holds a cancellation now (written by another station while
// this one waited).
bool CancelamentoJaGravado(const NFCeDaVenda &v)
{
    try {
        // Reads the sale again instead of trusting `v`, which was loaded before the request was
        // sent and cannot show what another station wrote since.
        const std::optional<NFCeDaVenda> agora = LeVendaNFCe(v.iCodVenda);
        return agora && !agora->sProtCancelamento.trimmed().isEmpty();
    } catch (const std::exception &) {
        // A sale that cannot be read counts as not written, so GravaCancelado reports the write
        // that failed instead of taking the cancellation as saved.
        return false;
    }
}

// The request of the cancellation, kept from before it leaves until its
// registration is known: a station that stops while it waits leaves it for
// the next start. Raises when it cannot be kept (nothing is sent then).
void AnotaEnviado(const NFCeDaVenda &v, const QString &chave, const QString &justificativa)
{
    // A transaction of its own, committed before the request is sent: the row has to survive if
    // the program stops during the wait.
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        // MATCHING (COD_VEN) keeps one row for each sale: asking again replaces the key,
        // justification, time and user of the earlier request instead of adding a second row or
        // failing on it.
        q.setSQL(QStringLiteral("UPDATE OR INSERT INTO NFCE_CANCELAMENTOS_ENVIADOS (COD_VEN, COD_EMP, NFCE_CHAVE, "
                                "JUSTIFICATIVA, DATA_HORA, COD_USU) VALUES (:CODVEN, :CODEMP, :CHAVE, :JUST, :AGORA, "
                                ":CODUSU) MATCHING (COD_VEN)"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(v.iCodVenda);
        // The sale's own company when it has one, else the one in use.
        // ConfereCancelamentosEnviados reads by COD_EMP, so this value decides which company's
        // start finds the request.
        q.paramByName(QStringLiteral("CODEMP")).setInteger(v.iCodEmpresa > 0 ? v.iCodEmpresa : iCodEmpresa);
        q.paramByName(QStringLiteral("CHAVE")).setString(chave);
        q.paramByName(QStringLiteral("JUST")).setString(justificativa.left(255));
        q.paramByName(QStringLiteral("AGORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.execSQL();
        tr.commit();
    } catch (...) {
        DesfazTransacao(tr);
        throw;
    }
}

// Its registration is known (refused, or not at the authority): nothing
// is left to ask. A failure here only costs a query at the next start.
void EsqueceEnviado(int venda)
{
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        // Deleting no row is no error, so this may be called for a sale whose request is already
        // gone.
        Executa(q, QStringLiteral("DELETE FROM NFCE_CANCELAMENTOS_ENVIADOS WHERE COD_VEN = :CODVEN"), venda);
        tr.commit();
    } catch (const std::exception &e) {
        // Undone and logged but not raised again: the caller has an outcome to tell the cashier,
        // and that outcome holds even if the row stays.
        DesfazTransacao(tr);
        GravaLogNFCe(QStringLiteral("Erro ao concluir o pedido de cancelamento da NFC-e: ") + TextoErro(e), venda, true);
    }
}

// Where a registered cancellation is written: at the screen, from the
// answer to its request or from the query after a 573; or at the start,
// for a request whose answer was never written.
enum class Origem { Resposta, Consulta, Partida };

// The event of a registered cancellation printed from the event as the
// authority registered it; what failed, in the cashier's words.
void ImprimeCancelamentoRegistrado(const NFCeDaVenda &v, const QString &xmlEvento)
{
    // Fills the component's batch anew for this sale. At the start several cancellations are
    // printed one after another, and the batch may still hold the one before.
    const EventoRegistrado ev = LeEventoRegistrado(xmlEvento, &DM->NFCe().EventoNFe());
    // Without this stop the print would use whatever the batch held before, perhaps another sale's
    // event.
    if (!ev.lido)
        throw std::runtime_error(ev.erro.toStdString());
    ImprimeEvento(CarregaNotaDaVenda(v).NFe());
}

// The cancellation the authority registered (`registro`: the answer to
// this request, or what the query found) written on the sale, said through
// `diz`, and its event printed; at the start (`imprimirDepois`) the print
// waits there until every request was settled and said.
void GravaCancelado(const NFCeDaVenda &v, const QString &chave, const RespostaSefaz &registro,
                    const QString &justificativa, Origem origem, const std::function<void(const QString &)> &diz,
                    QList<CancelamentoAImprimir> *imprimirDepois = nullptr)
{
    // True when the registration was found by query, at the screen or at the start. The event's
    // own justification and time then take precedence, because the registered request may be an
    // earlier one with other words.
    const bool jaRegistrado = origem != Origem::Resposta;
    TVUZoNFe &nfe = DM->NFCe();
    // The batch is refilled only for a registration found by query. For a direct answer the XML is
    // read just for its Id, and the batch stays as the request left it.
    const EventoRegistrado ev = LeEventoRegistrado(registro.xml, jaRegistrado ? &nfe.EventoNFe() : nullptr);
    RegistroCancelamento c;
    c.sProtocolo = registro.nProt;
    // What was registered: a request sent before may have said it otherwise.
    c.sMotivo = jaRegistrado && !ev.sJustificativa.isEmpty() ? ev.sJustificativa : justificativa;
    // An unreadable event does not stop the write: the Id is put together from the event type, the
    // key and sequence 01, which is 6 + 44 + 2 = 52 characters.
    c.sIdEvento = ev.lido ? ev.sId : QStringLiteral("110111") + chave + QStringLiteral("01");
    c.sXmlEvento = registro.xml;
    // A cancellation found later keeps the authority's time of registration when that is valid;
    // the station's clock is used for a fresh answer and as the fallback.
    c.dhCancelamento = jaRegistrado && registro.dhRecbto.isValid() ? registro.dhRecbto : DataHoraAtual();
    // Only an "S" in the company's parameter, after trimming, makes the write delete the
    // receivables and cheques; an empty or different value keeps them.
    c.bExcluiFinanceiro = DM->RetornaStringTabela(QStringLiteral("CANCELA_VENDA_EXCLUI_FINANCEIRO"),
                                                  QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                                  iCodEmpresa)
                              .trimmed() == QLatin1String("S");
    // At the start the notices of several sales end up in one list, so each names its sale; at the
    // screen there is just one and the prefix stays empty.
    const QString venda = origem == Origem::Partida ? QStringLiteral("Venda %1: ").arg(v.iCodVenda) : QString();
    // Three results are told apart below: true means written now, false means the sale already
    // held a cancellation, and an exception means the write failed.
    bool gravado = false;
    try {
        gravado = GravaCancelamentoNFCe(v.iCodVenda, c);
    } catch (const std::exception &falha) {
        // Another station may have written it meanwhile (its write held the
        // sale's row): then it is there, and that is no failure.
        if (!CancelamentoJaGravado(v)) {
            // The request stays kept: the next start writes it.
            GravaLogNFCe(QStringLiteral("Cancelamento registrado na SEFAZ (protocolo ") + c.sProtocolo +
                             QStringLiteral(") e não gravado na venda:\r") + TextoErro(falha),
                         v.iCodVenda, true);
            diz(venda + QStringLiteral("Erro ao efetuar o processo\r") +
                QStringLiteral("O cancelamento da NFC-e %1 foi registrado na SEFAZ (protocolo %2) e não pôde ser "
                               "gravado na venda. Use \"Consultar NFC-e\" para gravá-lo na venda; a próxima abertura "
                               "do programa também o grava.\r")
                    .arg(v.iNumero)
                    .arg(c.sProtocolo) +
                TextoErro(falha));
            return;
        }
    }
    // Reached in two ways: the write found a cancellation already there, or it raised and the
    // second reading of the sale found one. In the second case gravado kept its initial false.
    if (!gravado) {
        // Written and printed by whoever wrote it: once.
        EsqueceEnviado(v.iCodVenda);
        // The protocol shown is the one stored in the sale, which `v` does not have because it was
        // read earlier. If the sale has vanished since, the protocol is shown empty.
        const std::optional<NFCeDaVenda> agora = LeVendaNFCe(v.iCodVenda);
        const QString protocolo = agora ? agora->sProtCancelamento : QString();
        GravaLogNFCe(QStringLiteral("Cancelamento registrado na SEFAZ (protocolo %1) já estava gravado na venda "
                                    "(protocolo %2): nada foi gravado de novo")
                         .arg(c.sProtocolo, protocolo),
                     v.iCodVenda, true);
        diz(venda + QStringLiteral("NFC-e já cancelada\rO cancelamento da NFC-e %1 já estava gravado na venda "
                                   "(protocolo %2), por outra estação ou por um pedido anterior: nada foi gravado "
                                   "nem impresso de novo.")
                        .arg(v.iNumero)
                        .arg(protocolo));
        return;
    }
    if (origem == Origem::Consulta) {
        GravaLogNFCe(QStringLiteral("Cancelamento já registrado na SEFAZ (protocolo %1), conferido pela consulta e "
                                    "gravado na venda")
                         .arg(c.sProtocolo),
                     v.iCodVenda, true);
        diz(QStringLiteral("Venda Cancelada com sucesso\rO cancelamento da NFC-e %1 já estava registrado na SEFAZ "
                           "(protocolo %2), de um pedido anterior cuja resposta não chegou: a consulta o confirmou, e "
                           "ele foi gravado na venda.")
                .arg(v.iNumero)
                .arg(c.sProtocolo));
    } else if (origem == Origem::Partida) {
        GravaLogNFCe(QStringLiteral("Cancelamento pedido sem resposta gravada, conferido na abertura do programa: "
                                    "registrado na SEFAZ (protocolo %1) e gravado na venda")
                         .arg(c.sProtocolo),
                     v.iCodVenda, true);
        diz(venda + QStringLiteral("o cancelamento da NFC-e %1, pedido sem que a resposta da SEFAZ fosse gravada, "
                                   "está registrado na SEFAZ (protocolo %2): a venda foi cancelada agora, e o "
                                   "cancelamento é impresso depois deste aviso.")
                        .arg(v.iNumero)
                        .arg(c.sProtocolo));
    } else {
        // Nothing is logged here because CancelaNFCe has already logged the answer itself.
        diz(QStringLiteral("Venda Cancelada com sucesso"));
    }
    // The event's XML goes into the list together with the sale, because the shared batch may be
    // overwritten by the next request before the print. ImprimeCancelamentosConferidos fills the
    // batch again from this XML.
    if (imprimirDepois) {
        imprimirDepois->append({v, registro.xml});
        return;
    }
    // The cancellation is already committed at this point, so a print that fails is only reported
    // and undoes nothing.
    try {
        // For a cancellation found by query the batch was filled only if the event could be read;
        // otherwise it does not hold this event and must not be printed.
        if (jaRegistrado && !ev.lido)
            throw std::runtime_error(ev.erro.toStdString());
        ImprimeEvento(CarregaNotaDaVenda(v).NFe());
    } catch (const std::exception &falha) {
        diz(venda + QStringLiteral("Erro ao imprimir o cancelamento:\r") + TextoErro(falha));
    }
}

// The registered cancellation the query found is of the authorization the
// sale holds; when it is not, nothing is written and `porQue` says why.
bool DaAutorizacaoDaVenda(const NFCeDaVenda &v, const RespostaSefaz &consulta, QString &porQue)
{
    // Read without a batch: this is only a comparison, and the component's event must not change
    // before the decision to write.
    const EventoRegistrado ev = LeEventoRegistrado(consulta.xml, nullptr);
    // An event that cannot be read names no authorization to compare, so it does not hold the
    // write back; GravaCancelado then builds the Id from the key. A readable event has to name
    // exactly the protocol the sale holds.
    if (!ev.lido || ev.sProtocoloCancelado == v.sProtocolo.trimmed())
        return true;
    GravaLogNFCe(QStringLiteral("Cancelamento registrado na SEFAZ (protocolo %1) de outra autorização (protocolo %2, a "
                                "da venda é %3): não gravado na venda")
                     .arg(consulta.nProt, ev.sProtocoloCancelado, v.sProtocolo.trimmed()),
                 v.iCodVenda, true);
    porQue = QStringLiteral("A consulta da NFC-e %1 traz um cancelamento registrado (protocolo %2) de outra "
                            "autorização (protocolo %3), não da autorização gravada nesta venda (protocolo %4). Nada "
                            "foi gravado na venda, e a NFC-e %1 segue autorizada no programa: confira a NFC-e com o "
                            "contador da loja antes de pedir o cancelamento de novo.")
                 .arg(v.iNumero)
                 .arg(consulta.nProt, ev.sProtocoloCancelado, v.sProtocolo.trimmed());
    return false;
}

} // namespace

// Gives true when the cancellation was written now and false when the sale already had one. It
// raises when the sale does not exist or the database fails, and then none of the changes to the
// sale, its items or its accounts remain.
bool GravaCancelamentoNFCe(int iCodVenda, const RegistroCancelamento &r)
{
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        // The sale's row first: it takes the row, so another station writing
        // the same cancellation waits here (or finds it written) before
        // anything else of the sale changes.
        q.setSQL(QStringLiteral(
            "UPDATE VENDAS SET CANCELADA_VEN = 1, NFCE_PROT_CANCELAMENTO = :PROT, NFCE_COD_EVENTO = '1', "
            "NFCE_MOTIVO_CANCELAMENTO = :MOTIVO, NFCE_ID_CANCELAMENTO = :ID, NFCE_XML_CANCELAMENTO = CAST(:XML AS BLOB SUB_TYPE BINARY), "
            "NFCE_DATA_HORA_CANC = :DATAHORA, "
            "NFCE_PROTOCOLO = IIF(COALESCE(NFCE_PROTOCOLO, '') = '', :PROTAUT, NFCE_PROTOCOLO), "
            "STATUS_FISCAL = 0, NFCE_ETAPA = IIF(NFCE_ETAPA IS NULL, NULL, 'F') "
            "WHERE COD_VEN = :CODVEN AND COALESCE(NFCE_PROT_CANCELAMENTO, '') = ''"));
        q.paramByName(QStringLiteral("PROT")).setString(r.sProtocolo);
        // A justification read back from the authority may be longer than the column, so it is cut
        // here: of 230 characters the first 200 are stored.
        q.paramByName(QStringLiteral("MOTIVO")).setString(r.sMotivo.left(kMaximoJustificativa));
        q.paramByName(QStringLiteral("ID")).setString(r.sIdEvento);
        q.paramByName(QStringLiteral("XML")).setValue(pdv::db::Value(pdv::db::utf8TextBlob(DM->IBDatabase, r.sXmlEvento)));
        q.paramByName(QStringLiteral("DATAHORA")).setDateTime(r.dhCancelamento.isValid() ? r.dhCancelamento
                                                                                          : DataHoraAtual());
        // The UPDATE uses this protocol only where the sale has no authorization protocol, and one
        // already stored is kept. An empty text is passed as NULL, so a column that had nothing
        // ends up NULL.
        if (r.sProtocoloAutorizacao.isEmpty())
            q.paramByName(QStringLiteral("PROTAUT")).setNull();
        else
            q.paramByName(QStringLiteral("PROTAUT")).setString(r.sProtocoloAutorizacao);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.execSQL();
        // The WHERE asks for the sale's code and for an empty cancellation protocol, so zero rows
        // can mean two things: no such sale, which is an error, or a cancellation written earlier,
        // which is not. The count by code alone tells them apart.
        if (q.rowsAffected() != 1) {
            q.setSQL(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_VEN = :CODVEN"));
            q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
            q.open();
            const bool existe = q.field(0).asInteger() > 0;
            q.close();
            if (!existe)
                throw std::runtime_error(QStringLiteral("Venda %1 não encontrada").arg(iCodVenda).toStdString());
            // Nothing was changed, so there is nothing to commit; ending the transaction here also
            // keeps the caller's next reading out of it.
            tr.rollback();
            return false;
        }
        // The deletions come after the sale's row was won, so a station that lost the race has
        // already left with false and does not touch the accounts.
        if (r.bExcluiFinanceiro) {
            Executa(q, QStringLiteral("delete from CONTAS_RECEBER where COD_VENDA = :CODVEN"), iCodVenda);
            Executa(q, QStringLiteral("delete from CHEQUE where COD_VENDA = :CODVEN"), iCodVenda);
        }
        // The items are marked and not deleted, so the cancelled sale keeps its contents.
        Executa(q, QStringLiteral("update ITENS_VENDA set CANCELADO = 1, VENDA_CANCELADA = 1 where COD_VEN = :CODVEN"),
                iCodVenda);
        Executa(q, QStringLiteral("UPDATE OUTRAS_SAIDAS SET CANCELADA = 1 WHERE COD_VENDA = :CODVEN"), iCodVenda);
        // The request that asked for it is answered with it.
        Executa(q, QStringLiteral("DELETE FROM NFCE_CANCELAMENTOS_ENVIADOS WHERE COD_VEN = :CODVEN"), iCodVenda);
        // The cancelled sale and the removal of its kept request become visible together: a stop
        // before this line leaves the request for the next start, and after it there is nothing
        // more to ask.
        tr.commit();
        return true;
    } catch (...) {
        DesfazTransacao(tr);
        throw;
    }
}

// Tells the cashier the first reason found and gives false; true comes without a message. It looks
// only at the loaded sale, so what another station wrote afterwards is left to
// GravaCancelamentoNFCe.
bool PodeCancelarNFCe(const NFCeDaVenda &v)
{
    if (v.bInutilizada) {
        MensagemAtencao(QStringLiteral("NFCe INUTILIZADA\rNão pode ser cancelada!"));
        return false;
    }
    // A contingency note that was authorized later passes this test, since it then has an
    // authorization to cancel.
    if (v.contingencia() && !v.autorizada()) {
        MensagemAtencao(QStringLiteral("NFCe em CONTINGENCIA\rNão pode ser cancelada!"));
        return false;
    }
    // The event names the authorization it cancels.
    if (!v.autorizada() || v.sXml.trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("NFCe não autorizada\rNão pode ser cancelada!"));
        return false;
    }
    // Both the mark and the protocol are required: a sale marked cancelled without a protocol
    // passes, so that its NFC-e can still be cancelled at the authority.
    if (v.bCancelada && !v.sProtCancelamento.isEmpty()) {
        MensagemAtencao(QStringLiteral("NFCe já cancelada\rProtocolo do cancelamento: ") + v.sProtCancelamento);
        return false;
    }
    return true;
}

// Parado means it stopped before any request was kept or sent. Concluido means a request was tried
// and the cashier was told the result, which may well be a refusal or no answer, so it must not be
// read as success. A failure to keep the request leaves as an exception.
DesfechoCancelamento CancelaNFCe(const NFCeDaVenda &v, const QString &sJustificativa)
{
    const QString justificativa = sJustificativa.trimmed();
    if (justificativa.size() < kMinimoJustificativa) {
        MensagemAtencao(QStringLiteral("Justificativa mínima com 15 Caracteres!"));
        return DesfechoCancelamento::Parado;
    }
    // Refused instead of cut, so that the text sent to the authority and the text stored in the
    // sale are the same.
    if (justificativa.size() > kMaximoJustificativa) {
        MensagemAtencao(QStringLiteral("Justificativa máxima com 200 Caracteres!"));
        return DesfechoCancelamento::Parado;
    }
    if (!PodeCancelarNFCe(v))
        return DesfechoCancelamento::Parado;
    if (ChequeImpedeCancelamento(v.iCodVenda)) {
        MensagemAtencao(QStringLiteral("Existe Cheque Descontado não é possivel cancelar a venda"));
        return DesfechoCancelamento::Parado;
    }
    // With three accounts and one paid, the cancellation stops here; with three open ones it goes
    // on to the question below; with none it asks nothing.
    const ContasDaVenda contas = ContasReceberDaVenda(v.iCodVenda);
    if (contas.pagas > 0) {
        MensagemAtencao(QStringLiteral("Existe Contas a Receber Pago não é possivel cancelar a venda"));
        return DesfechoCancelamento::Parado;
    }
    if (contas.total > 0 &&
        Pergunta(QStringLiteral("Existe Contas a Receber para esta venda será Excluido, Deseja Continuar")) != IDYES)
        return DesfechoCancelamento::Parado;

    // Set before the password is asked for, because PedeSenhaEspecial is given only its code and
    // not the sale.
    iLibCodVenda = v.iCodVenda;
    iLibCodNF = v.iNumeroNotaFiscal;
    iLibCodOrcamento = v.iCodDav;
    iLibCodCliente = v.iCodCliente;
    iLibCodVendedor = v.iCodVendedor;
    if (!PedeSenhaEspecial(QStringLiteral("J13633")))
        return DesfechoCancelamento::Parado;

    DM->ConfiguraNFCe();
    // The event names the key of the stored document.
    const QString chave = CarregaNotaDaVenda(v).NFe().infNFe.ID.mid(3, 44);
    const auto diz = [](const QString &texto) { MensagemAtencao(texto); };
    // Kept before it leaves: a station that stops before the answer is
    // written leaves it to the next start.
    AnotaEnviado(v, chave, justificativa);
    // One confirmation, one request: the call runs off the screen's thread
    // with the keys typed meanwhile held, so none of them confirms again or
    // answers what the call brings; Esc ends the wait.
    const DesistenciaDaEspera desistencia;
    // Filled by the lambda through a reference and read only after the call returns.
    RespostaSefaz r;
    // Only %1 is filled by arg; the %2 stays in the text that is handed over.
    ChamaAutoridadeNFCe(QStringLiteral("Cancelamento da NFC-e %1: aguardando a SEFAZ, %2").arg(v.iNumero),
                        LeTemposNFCe().envioMs,
                        [&] { r = AutorizadorNFCe().Cancela(chave, v.sProtocolo, justificativa, QString()); });
    // Logged before any branch is taken, so a request without an answer leaves its trace in the
    // sale's log too.
    GravaLogNFCe(QStringLiteral("Cancelamento da NFC-e: ") + TextoDoPedido(r), v.iCodVenda, true);
    // Without a usable answer the note's situation is unknown, so the sale is left unchanged. A
    // lost, interrupted or rejected answer also leaves the request kept, for the next start to
    // query.
    if (!r.respondida()) {
        // Only a request that never left is known not to be at the authority.
        if (r.tipo == RespostaSefaz::Tipo::NaoAlcancada && !r.respostaRecusada)
            EsqueceEnviado(v.iCodVenda);
        MensagemAtencao(SemRespostaAoCancelamento(v, r, desistencia.Pedida()));
        return DesfechoCancelamento::Concluido;
    }
    if (ClassificaCancelamento(r.cStat) == RespostaCancelamento::Registrado) {
        GravaCancelado(v, chave, r, justificativa, Origem::Resposta, diz);
        return DesfechoCancelamento::Concluido;
    }
    // Refused as registered already (a request whose answer was lost) or
    // for the note's situation: the key's situation says whether it is
    // cancelled, and holds the registered cancellation when it is.
    if (CancelamentoRecusadoPedeConsulta(r.cStat)) {
        std::optional<RespostaSefaz> consulta;
        // Once the cashier has ended the wait no second one is started: the query stays empty, the
        // request stays kept, and the message is built without a query result.
        if (!desistencia.Pedida())
            consulta = ConsultaDepoisDoCancelamento(
                v.iCodVenda, chave, QStringLiteral("Consultando a NFC-e %1: aguardando a SEFAZ, %2").arg(v.iNumero),
                LeTemposNFCe().envioMs,
                QStringLiteral("Consulta da NFC-e depois do cancelamento recusado (%1): ").arg(r.cStat));
        // The protocol is required besides the situation, because an empty NFCE_PROT_CANCELAMENTO
        // is how the program recognises a sale not yet cancelled; writing an empty one would leave
        // it looking open.
        if (consulta && consulta->cancelada() && !consulta->nProt.isEmpty()) {
            QString porQue;
            if (DaAutorizacaoDaVenda(v, *consulta, porQue)) {
                GravaCancelado(v, chave, *consulta, justificativa, Origem::Consulta, diz);
            } else {
                // The query has answered, and its cancellation belongs to another authorization,
                // so asking again at the next start would bring the same result.
                EsqueceEnviado(v.iCodVenda);
                MensagemAtencao(QStringLiteral("Cancelamento não confirmado\r") + porQue);
            }
            return DesfechoCancelamento::Concluido;
        }
        // A query that answered settles the request; one that did not leaves
        // it to the next start.
        if (consulta && consulta->respondida())
            EsqueceEnviado(v.iCodVenda);
        MensagemAtencao(CancelamentoNaoConfirmado(v, r, consulta));
        return DesfechoCancelamento::Concluido;
    }

    // The authority answered with a plain refusal, so nothing can be registered from this request
    // and the next start need not ask.
    EsqueceEnviado(v.iCodVenda);
    // The authority's reason is shown for each refusal that gets here; the two classes tested
    // below add advice, and any other class gets the reason alone.
    QString texto = QStringLiteral("Cancelamento não realizado\r") + r.xMotivo;
    // A refusal no later try changes, or a request that gets the same
    // answer as long as it is sent as it is: said as such.
    const RespostaCancelamento tipo = ClassificaCancelamento(r.cStat);
    if (tipo == RespostaCancelamento::Definitiva)
        texto += QStringLiteral("\rEsta NFC-e não pode mais ser cancelada pelo programa: %1. Para cancelá-la, o "
                                "contador da loja faz o pedido à SEFAZ do estado por requerimento.")
                     .arg(PorQueNaoCancela(r.cStat));
    else if (tipo == RespostaCancelamento::PedidoErrado)
        texto += QStringLiteral("\rO pedido foi recusado porque %1. Enviado de novo como está, ele teria a mesma "
                                "resposta: confira o pedido com o contador da loja antes de tentar outra vez.")
                     .arg(PorQueOPedidoFoiRecusado(r.cStat));
    MensagemAtencao(texto);
    return DesfechoCancelamento::Concluido;
}

// Settles the kept requests of the company in use, one query at a time, and returns the notices
// and the pending prints instead of showing them. A request leaves the table when its outcome is
// known; those without time or without an answer stay for the next start.
CancelamentosConferidos ConfereCancelamentosEnviados(const std::function<bool()> &haTempo)
{
    struct Enviado {
        int venda = 0;
        QString chave, justificativa;
    };
    // The whole list is read before the first request is handled, because the loop deletes rows of
    // this same table in transactions of its own.
    const QList<Enviado> enviados = Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT COD_VEN, NFCE_CHAVE, JUSTIFICATIVA FROM NFCE_CANCELAMENTOS_ENVIADOS "
                                "WHERE COD_EMP = :CODEMP ORDER BY COD_VEN"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        QList<Enviado> r;
        for (; !q.eof(); q.next())
            r.append({q.field(0).asInteger(), q.field(1).asString().trimmed(), q.field(2).asString()});
        return r;
    });
    CancelamentosConferidos conferidos;
    QStringList &avisos = conferidos.avisos;
    // With nothing kept, the start is spared the component's configuration.
    if (enviados.isEmpty())
        return conferidos;
    DM->ConfiguraNFCe();
    // The state's own service answers for contingency documents too.
    DM->NFCe().Configuracoes().Geral().SetFormaEmissao(TVUZoTipoEmissao::teNormal);
    // The messages of GravaCancelado are written for a dialog, with carriage returns; here each
    // one becomes a single line of the list: "NFC-e já cancelada\rO cancelamento" turns into
    // "NFC-e já cancelada O cancelamento".
    const auto diz = [&avisos](const QString &texto) { avisos << QString(texto).replace(QLatin1Char('\r'), QLatin1Char(' ')); };
    for (const Enviado &e : enviados) {
        const std::optional<NFCeDaVenda> v = LeVendaNFCe(e.venda);
        // Nothing left to ask: the sale is gone, or its cancellation written.
        if (!v || !v->sProtCancelamento.trimmed().isEmpty()) {
            EsqueceEnviado(e.venda);
            continue;
        }
        const QString deNovo = QStringLiteral("peça o cancelamento de novo pela gerência de NFC-e (Ctrl+G, F11)");
        // Goes on to the next request instead of leaving the loop, so that each sale left
        // unchecked gets its own notice, and requests that need no query are still dropped after
        // the time has run out.
        if (!haTempo()) {
            avisos << QStringLiteral("Venda %1: o pedido de cancelamento da NFC-e %2 foi enviado e a resposta da SEFAZ "
                                     "não foi gravada; ele não foi conferido agora: será conferido na próxima abertura "
                                     "do programa, ou %3.")
                          .arg(e.venda)
                          .arg(v->iNumero)
                          .arg(deNovo);
            continue;
        }
        // Asks about the key kept with the request, the one the event was sent for, without
        // loading the document again.
        const RespostaSefaz c = ConsultaDepoisDoCancelamento(
            e.venda, e.chave, QStringLiteral("Conferindo o cancelamento da NFC-e %1, até %2").arg(v->iNumero),
            NoPrazoDaPartida(LeTemposNFCe().envioMs),
            QStringLiteral("Consulta do cancelamento pedido sem resposta gravada: "));
        if (c.cancelada() && !c.nProt.isEmpty()) {
            QString porQue;
            if (DaAutorizacaoDaVenda(*v, c, porQue)) {
                // Given the list of prints, GravaCancelado writes and reports but does not print;
                // the justification kept with the request is used if the registered event brings
                // none.
                GravaCancelado(*v, e.chave, c, e.justificativa, Origem::Partida, diz, &conferidos.imprimir);
            } else {
                EsqueceEnviado(e.venda);
                avisos << QStringLiteral("Venda %1: ").arg(e.venda) + porQue;
            }
        } else if (c.respondida()) {
            // The query was answered, so the request is dropped and the next start does not ask
            // about it again.
            EsqueceEnviado(e.venda);
            GravaLogNFCe(QStringLiteral("Cancelamento pedido sem resposta gravada não registrado na SEFAZ"), e.venda,
                         true);
            avisos << QStringLiteral("Venda %1: o pedido de cancelamento da NFC-e %2, enviado sem que a resposta da "
                                     "SEFAZ fosse gravada, não foi registrado (a consulta respondeu %3 - %4): a NFC-e "
                                     "%2 segue autorizada. Se a venda ainda deve ser cancelada, %5.")
                          .arg(e.venda)
                          .arg(v->iNumero)
                          .arg(c.cStat)
                          .arg(c.xMotivo, deNovo);
        } else {
            // The query brought no answer, so the row is deliberately not deleted: it is what
            // makes the next start ask once more.
            avisos << QStringLiteral("Venda %1: o pedido de cancelamento da NFC-e %2 foi enviado e a resposta da SEFAZ "
                                     "não foi gravada; a consulta %3 agora: ele será conferido na próxima abertura do "
                                     "programa, ou %4.")
                          .arg(e.venda)
                          .arg(v->iNumero)
                          .arg(TextoDaConsulta(c), deNovo);
        }
    }
    return conferidos;
}

// Meant for the list that ConfereCancelamentosEnviados returns, after its notices were shown. Each
// print has its own try, so one that fails does not hold back the rest; an empty result means none
// failed.
QStringList ImprimeCancelamentosConferidos(const QList<CancelamentoAImprimir> &cancelamentos)
{
    QStringList falhas;
    for (const CancelamentoAImprimir &c : cancelamentos) {
        try {
            ImprimeCancelamentoRegistrado(c.venda, c.xmlEvento);
        } catch (const std::exception &falha) {
            falhas << QStringLiteral("Venda %1: erro ao imprimir o cancelamento da NFC-e %2:\r")
                              .arg(c.venda.iCodVenda)
                              .arg(c.venda.iNumero) +
                          TextoErro(falha);
        }
    }
    return falhas;
}

// Proposes a range of a single number: a sale with number 120 gives 120 to 120, in the sale's
// series and the current year. No justification is filled in here, and InutilizaNFCe refuses the
// request until there is one.
PedidoInutilizacao InutilizacaoDaVenda(const NFCeDaVenda &v)
{
    PedidoInutilizacao p;
    p.iAno = DataHoraAtual().date().year();
    p.iSerie = v.iSerie;
    p.iInicial = p.iFinal = v.iNumero;
    return p;
}

// False means the input was refused before anything was sent, so it can be corrected. True means
// only that a request was tried: interrupted waits, refusals and failed writes give true as well,
// each handled on its own path.
bool InutilizaNFCe(const PedidoInutilizacao &p)
{
    const QString justificativa = p.sJustificativa.trimmed();
    if (justificativa.size() < kMinimoJustificativa) {
        MensagemAtencao(QStringLiteral("Justificativa informada inválida.\r Quantidade mínima 15 caracteres"));
        return false;
    }
    // Numbers start at 1 and both ends belong to the range: 7 to 7 is one number, while 0 to 5 and
    // 9 to 7 are refused.
    if (p.iInicial <= 0 || p.iFinal < p.iInicial) {
        MensagemAtencao(QStringLiteral("Faixa de numeração inválida"));
        return false;
    }
    const QString cnpj = RetiraSeparadores(DM->RetornaStringTabela(QStringLiteral("CNPJ_EMP"), QStringLiteral("EMPRESA"),
                                                                   QStringLiteral("COD_EMP"), iCodEmpresa));
    DM->ConfiguraNFCe();
    TWebServices &ws = DM->NFCe().WebServices();
    // The request is one call off the screen's thread, under the status
    // window's countdown; Esc ends the wait.
    const DesistenciaDaEspera desistencia;
    try {
        // The two numbers fill %1 and %2, and %3 stays in the text that is handed over. The 65 in
        // the call is the document model of the NFC-e, stored again as MODELO below.
        ChamaAutoridadeNFCe(QStringLiteral("Inutilização dos números %1 a %2: aguardando a SEFAZ, %3")
                                .arg(p.iInicial)
                                .arg(p.iFinal),
                            LeTemposNFCe().envioMs,
                            [&] { ws.Inutiliza(cnpj, justificativa, p.iAno, 65, p.iSerie, p.iInicial, p.iFinal); });
    } catch (const EsperaInterrompida &) {
        // Whether the authority registered the voiding is unknown here, so nothing is written and
        // the text says only that it may have been.
        MensagemAtencao(QStringLiteral("Inutilização não confirmada\rA espera pela SEFAZ foi interrompida: a "
                                       "inutilização dos números %1 a %2 pode ter sido registrada. Nada foi gravado; "
                                       "peça a inutilização de novo.")
                            .arg(p.iInicial)
                            .arg(p.iFinal));
        return true;
    } catch (const EVUZoDFeRespostaRecusada &e) {
        // An answer about another range voids nothing; the error log keeps why.
        GravaLogErro(QStringLiteral("Gerenciar NFC-e"), QStringLiteral("Inutilização não realizada"), e.message());
        return true;
    } catch (const std::exception &e) {
        // Nothing is written for a voiding the authority did not register.
        MensagemAtencao(QStringLiteral("Inutilização não realizada\r") + TextoErro(e));
        return true;
    }
    // Reached only when the call ended without an exception; the reason, protocol and raw answer
    // stored below are read from the component after that call.
    const TNFeInutilizacao &inut = ws.Inutilizacao();
    // The record of the voiding and the marks on the sales go in one transaction, so there is no
    // record with unmarked sales, nor marks without the protocol that justifies them.
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral(
            "INSERT INTO INUTILIZACOES (COD_INU, COD_USU, COD_EMP, DATA_HORA, ANO, SERIE, NUMERO_INICIAL, "
            "NUMERO_FINAL, MODELO, JUSTIFICATIVA, MOTIVO, PROTOCOLO, RESPOSTA) VALUES (GEN_ID(GEN_INUTILIZACOES, 1), "
            ":CODUSU, :CODEMP, :DATAHORA, :ANO, :SERIE, :NUMEROINICIAL, :NUMEROFINAL, :MODELO, :JUSTIFICATIVA, "
            ":MOTIVO, :PROTOCOLO, :RESPOSTA)"));
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("DATAHORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("ANO")).setString(QString::number(p.iAno));
        q.paramByName(QStringLiteral("SERIE")).setString(QString::number(p.iSerie));
        q.paramByName(QStringLiteral("NUMEROINICIAL")).setInteger(p.iInicial);
        q.paramByName(QStringLiteral("NUMEROFINAL")).setInteger(p.iFinal);
        q.paramByName(QStringLiteral("MODELO")).setString(QStringLiteral("65"));
        q.paramByName(QStringLiteral("JUSTIFICATIVA")).setString(justificativa);
        q.paramByName(QStringLiteral("MOTIVO")).setString(inut.xMotivo());
        q.paramByName(QStringLiteral("PROTOCOLO")).setString(inut.Protocolo());
        q.paramByName(QStringLiteral("RESPOSTA")).setString(inut.RetWS());
        q.execSQL();
        // Only this company's receipts of that environment carry those numbers.
        q.setSQL(QStringLiteral("UPDATE VENDAS SET INUTILIZADA = 'S', STATUS_FISCAL = 0 "
                                "WHERE (NFCE_NUM >= :NUM_INICIAL AND NFCE_NUM <= :NUM_FINAL) AND NFCE_SERIE = :NFCE_SERIE "
                                "AND COD_EMP = :CODEMP AND NFCE_AMBIENTE = :AMBIENTE"));
        // Both ends are included: 10 to 12 marks the sales numbered 10, 11 and 12. A number that
        // no sale carries matches no row, which is no error, as voided numbers often have no sale.
        q.paramByName(QStringLiteral("NUM_INICIAL")).setInteger(p.iInicial);
        q.paramByName(QStringLiteral("NUM_FINAL")).setInteger(p.iFinal);
        q.paramByName(QStringLiteral("NFCE_SERIE")).setInteger(p.iSerie);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("AMBIENTE")).setString(Ambiente());
        q.execSQL();
        tr.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(tr);
        // The authority has already registered the voiding and only the local write was undone.
        // The protocol is shown because the rolled-back record no longer holds it.
        MensagemAtencao(QStringLiteral("Erro gravar inutilização\r") + QStringLiteral("Protocolo da SEFAZ: ") +
                        inut.Protocolo() + QLatin1Char('\r') + TextoErro(e));
        return true;
    }
    // Said only after the commit, so a protocol announced as success is already stored in
    // INUTILIZACOES.
    MensagemAtencao(QStringLiteral("Numeração inutilizada\rProtocolo: ") + inut.Protocolo());
    return true;
}
