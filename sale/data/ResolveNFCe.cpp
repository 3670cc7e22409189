/*
 * Settles notes sent without an answer and then replaced by a contingency note, so that the sale
 * can end with one valid document. Each row of NFCE_SUBSTITUIDAS has a situation that Resolucao
 * moves on: Q asks for the key, A cancels an attempt found authorized, V voids the number of one
 * not found, while C, I, N and R are ends. Each move is stored in its own transaction, so a run
 * cut short resumes from the last one stored. The sale's own document is sent before an attempt is
 * cancelled or voided. Whatever cannot be finished keeps its situation and becomes a notice for
 * the user.
 */
#include "sale/data/ResolveNFCe.h"
#include "sale/data/ConfereCancelamento.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/GerenciaNFCe.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/RecusasNFCe.h"
#include "sale/data/ServicosNFCe.h"

#include "core/data/ConfiguraNFCe.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <optional>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// One write of the settling, in its own transaction.
template <typename F>
void Escreve(F &&passo)
{
    // The step must run on the query it is given, since that one is tied to this transaction. The
    // commit comes only after the step returns; an error is raised again after the undoing, so no
    // caller goes on as if the write were stored.
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        passo(q);
        tr.commit();
    } catch (...) {
        DesfazTransacao(tr);
        throw;
    }
}

// Moves the attempt on, only from the situation it was read in.
void Marca(const SubstituidaNFCe &t, const QString &para, const QString &protocolo = QString())
{
    Escreve([&](Query &q) {
        // The condition on :DE makes this a compare and set: if the row has left that situation
        // meanwhile, no row matches and nothing changes, without an error. COALESCE keeps the
        // stored protocol when none is given, which is why an empty one is sent as null.
        q.setSQL(QStringLiteral("update NFCE_SUBSTITUIDAS set SITUACAO = :PARA, "
                                "PROTOCOLO = COALESCE(:PROT, PROTOCOLO) where NFCE_CHAVE = :CHAVE and SITUACAO = :DE"));
        q.paramByName(QStringLiteral("PARA")).setString(para);
        if (protocolo.isEmpty())
            q.paramByName(QStringLiteral("PROT")).setNull();
        else
            q.paramByName(QStringLiteral("PROT")).setString(protocolo);
        q.paramByName(QStringLiteral("CHAVE")).setString(t.sChave);
        q.paramByName(QStringLiteral("DE")).setString(t.sSituacao);
        q.execSQL();
    });
}

// Settled: the cancellation event's or the voiding's protocol and record kept.
void Conclui(const SubstituidaNFCe &t, const QString &para, const RespostaSefaz &r)
{
    // Guarded by the old situation as in Marca. The protocol and XML may be empty: that is the
    // case when the authority had settled the note before and there is no event of ours to keep.
    Escreve([&](Query &q) {
        q.setSQL(QStringLiteral("update NFCE_SUBSTITUIDAS set SITUACAO = :PARA, PROT_RESOLUCAO = :PROT, "
                                "XML_RESOLUCAO = CAST(:XML AS BLOB SUB_TYPE BINARY), DATA_HORA_RESOLUCAO = :AGORA "
                                "where NFCE_CHAVE = :CHAVE and SITUACAO = :DE"));
        q.paramByName(QStringLiteral("PARA")).setString(para);
        q.paramByName(QStringLiteral("PROT")).setString(r.nProt);
        q.paramByName(QStringLiteral("XML"))
            .setValue(pdv::db::Value(pdv::db::utf8TextBlob(DM->IBDatabase, r.xml)));
        q.paramByName(QStringLiteral("AGORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("CHAVE")).setString(t.sChave);
        q.paramByName(QStringLiteral("DE")).setString(t.sSituacao);
        q.execSQL();
    });
    // Reached only after the commit, since a failed write raises out of Escreve.
    AvisaEtapaEmissao(QStringLiteral("tentativa-resolvida"));
}

// For the log: the answer, or the transport's failure.
QString Texto(const RespostaSefaz &r)
{
    if (r.respondida())
        return QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo;
    return (r.respostaRecusada ? QStringLiteral("resposta recusada: ") : QStringLiteral("sem resposta: ")) + r.erro;
}

// For the cashier: the transport's words stay in the log; an answer that
// came and could not be used is no silence, and says why.
QString Motivo(const RespostaSefaz &r)
{
    // Gives a clause, not a sentence, because it is set after a colon in the notices. For plain
    // silence r.erro is left out here; Texto has put it in the log.
    if (r.respondida())
        return QStringLiteral("a SEFAZ respondeu: ") + QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo;
    if (r.respostaRecusada)
        return QStringLiteral("a SEFAZ respondeu, mas a resposta não pôde ser usada: ") + r.erro;
    return QStringLiteral("a SEFAZ não respondeu");
}

// Whether there is time left for one more call (the start-up's limit).
bool HaTempo()
{
    // Asks for the shortest call worth making and compares it with what is granted: less than that
    // means the limit would cut the call off. It is asked again before each call, as the earlier
    // ones have used up time.
    return NoPrazoDaPartida(kChamadaMinimaNFCeMs) >= kChamadaMinimaNFCeMs;
}

// One call to the authority, bounded, the status window saying what it
// does (`oQue`) and until when.
template <typename F>
RespostaSefaz Chama(const QString &oQue, F &&chamada)
{
    // The caller fills the markers of its own text first, because the "%1" added here stands for
    // the time limit and is left open for ChamaAutoridadeNFCe. The answer gets out through the
    // captured r.
    RespostaSefaz r;
    ChamaAutoridadeNFCe(oQue + QStringLiteral(", até %1"), NoPrazoDaPartida(LeTemposNFCe().envioMs),
                        [&] { r = chamada(AutorizadorNFCe()); });
    return r;
}

// One run over the pending attempts of one sale. Notices gather in m_desfecho in the order they
// arise, and m_substitutaPendente carries the number of an unsent substitute from EnviaSubstituta
// to the next notice, which uses it up.
class Resolucao {
public:
    Resolucao(int venda, bool imprime) : m_venda(venda), m_imprime(imprime) {}

    DesfechoSubstituidas Executa()
    {
        DM->ConfiguraNFCe();
        // The state's own service takes the contingency documents too.
        DM->NFCe().Configuracoes().Geral().SetFormaEmissao(TVUZoTipoEmissao::teNormal);
        // Each attempt is a working copy, since Resolve changes its situation as it advances. It
        // is declared outside the try so that, after an error, Pendente words the notice by the
        // step really reached. An error ends that attempt only, and the loop goes on with the
        // next.
        for (SubstituidaNFCe t : SubstituidasPendentes(m_venda)) {
            try {
                Resolve(t);
            } catch (const std::exception &e) {
                GravaLogNFCe(QStringLiteral("Erro ao resolver a NFC-e %1 enviada sem resposta:\r").arg(t.iNumero) +
                                 TextoErro(e),
                             m_venda, true);
                Pendente(t, TextoErro(e));
            }
        }
        return m_desfecho;
    }

private:
    // The sale's document now: the one that replaced the attempts.
    NFCeDaVenda Substituta() const
    {
        // Read from the database at each call instead of being kept: EnviaSubstituta may have
        // authorized the document in between, and an old copy would still show it without a
        // protocol.
        const std::optional<NFCeDaVenda> v = LeVendaNFCe(m_venda);
        if (!v)
            throw std::runtime_error(QStringLiteral("Venda %1 não encontrada").arg(m_venda).toStdString());
        return *v;
    }

    void Resolve(SubstituidaNFCe &t)
    {
        // A voiding refused because the number was used sends it back to
        // the query once.
        bool voltou = false;
        // Each turn does the step of the current situation. An attempt in V whose voiding is
        // answered with 241 goes back to Q; if the query finds it authorized it moves to A, and
        // the next turn cancels it. All other paths return.
        for (;;) {
            if (t.sSituacao == QLatin1String("Q")) {
                if (!Consulta(t))
                    return;
            } else if (t.sSituacao == QLatin1String("V")) {
                // The substitute first: once the attempt is settled nothing
                // brings the sale back here.
                EnviaSubstituta(nullptr);
                if (!HaTempo())
                    return Pendente(t, QStringLiteral("não houve tempo agora"));
                const NFCeDaVenda s = Substituta();
                const QString digitos = t.sChave;
                const RespostaSefaz r = Chama(
                    QStringLiteral("Inutilizando o número %1 da NFC-e").arg(t.iNumero),
                    [&](IAutorizadorNFCe &a) {
                        // The access key holds the state in digits 1 and 2, year and month in the
                        // next four, then the issuer's CNPJ in fourteen. For a key starting with
                        // 352405, mid(2, 2) is "24" and the year 2024, while mid(6, 14) is the
                        // CNPJ.
                        return a.Inutiliza(digitos.mid(6, 14), 2000 + digitos.mid(2, 2).toInt(), t.iSerie, t.iNumero,
                                           QStringLiteral("NFC-e enviada sem resposta da SEFAZ e substituída pela "
                                                          "NFC-e %1, emitida em contingência.")
                                               .arg(s.iNumero));
                    });
                GravaLogNFCe(QStringLiteral("Inutilização do número %1 (NFC-e enviada sem resposta): ").arg(t.iNumero) +
                                 Texto(r),
                             m_venda, true);
                // Without an answer there is no status to classify, so it counts as worth another
                // try and the row stays in V.
                const RespostaInutilizacao ri =
                    r.respondida() ? ClassificaInutilizacao(r.cStat) : RespostaInutilizacao::Repetir;
                if (ri == RespostaInutilizacao::Inutilizado || ri == RespostaInutilizacao::JaInutilizado) {
                    Conclui(t, QStringLiteral("I"), r);
                    // The protocol chooses the wording: one in the answer means the number was
                    // voided now, none that it had been voided before.
                    Aviso(QStringLiteral("a NFC-e %1, enviada sem resposta, não chegou à SEFAZ: o número %1 %2. A "
                                         "venda fica só com a NFC-e %3, a do cupom do cliente.")
                              .arg(t.iNumero)
                              .arg(r.nProt.isEmpty() ? QStringLiteral("já estava inutilizado na SEFAZ")
                                                     : QStringLiteral("foi inutilizado (protocolo %1)").arg(r.nProt))
                              .arg(s.iNumero));
                    return;
                }
                // A number of the range was used after all.
                if (ri == RespostaInutilizacao::NumeroUsado && !voltou) {
                    voltou = true;
                    // Stored before the copy changes: Marca looks for the row by t.sSituacao, so
                    // with "Q" set first it would search for a row already in Q and find none.
                    Marca(t, QStringLiteral("Q"));
                    t.sSituacao = QStringLiteral("Q");
                    continue;
                }
                return Pendente(t, Motivo(r));
            } else if (t.sSituacao == QLatin1String("A")) {
                return Cancela(t);
            } else {
                // SubstituidasPendentes reads only Q, A and V, so this merely keeps an unknown
                // situation from looping.
                return;
            }
        }
    }

    // True when the situation moved on to a step that goes on.
    bool Consulta(SubstituidaNFCe &t)
    {
        if (!HaTempo()) {
            Pendente(t, QStringLiteral("não houve tempo agora"));
            return false;
        }
        const RespostaSefaz c =
            Chama(QStringLiteral("Consultando a NFC-e %1, enviada sem resposta").arg(t.iNumero),
                  [&](IAutorizadorNFCe &a) { return a.Consulta(t.sChave); });
        GravaLogNFCe(QStringLiteral("Consulta da NFC-e %1 (chave %2), enviada sem resposta: ").arg(t.iNumero).arg(t.sChave) +
                         Texto(c),
                     m_venda, true);
        if (c.autorizada()) {
            // The protocol is stored together with the situation because the cancellation has to
            // name it, and a later run starting directly in A gets it from the row.
            Marca(t, QStringLiteral("A"), c.nProt);
            t.sSituacao = QStringLiteral("A");
            t.sProtocolo = c.nProt;
            AvisaEtapaEmissao(QStringLiteral("tentativa-consultada"));
            return true;
        }
        // Only an answer saying that the key is not there leads to the voiding. Silence or another
        // status leaves the row in Q, because the note might still be authorized.
        if (c.naoConsta()) {
            Marca(t, QStringLiteral("V"));
            t.sSituacao = QStringLiteral("V");
            AvisaEtapaEmissao(QStringLiteral("tentativa-consultada"));
            return true;
        }
        if (c.cancelada() || c.denegada()) {
            EnviaSubstituta(nullptr);
            // The protocol and XML of this answer belong to the query and not to a cancellation or
            // voiding made here, so they are emptied before the record is kept. The copy leaves c
            // whole for the notice.
            RespostaSefaz nada = c;
            nada.nProt.clear();
            nada.xml.clear();
            Conclui(t, QStringLiteral("N"), nada);
            const NFCeDaVenda s = Substituta();
            Aviso(QStringLiteral("a NFC-e %1, enviada sem resposta, está %2 na SEFAZ (%3): não vale como documento. "
                                 "A venda fica só com a NFC-e %4, a do cupom do cliente.")
                      .arg(t.iNumero)
                      .arg(c.cancelada() ? QStringLiteral("cancelada") : QStringLiteral("denegada"))
                      .arg(Texto(c))
                      .arg(s.iNumero));
            return false;
        }
        Pendente(t, Motivo(c));
        return false;
    }

    void Cancela(SubstituidaNFCe &t)
    {
        QString motivo;
        NotaFiscal *nota = nullptr;
        // Unlike the voiding, this waits for the substitute's authorization: cancelling the
        // attempt first could leave the sale with no valid document at all.
        if (!EnviaSubstituta(&nota, &motivo))
            return Pendente(t, motivo);
        if (!HaTempo())
            return Pendente(t, QStringLiteral("não houve tempo agora"));
        // Read after the sending, so it carries the substitute as it stands now.
        const NFCeDaVenda s = Substituta();
        // The cancellation by substitution names a contingency document.
        const bool porSubstituicao = nota && nota->NFe().Ide.tpEmis == TVUZoTipoEmissao::teOffLine;
        const QString justificativa =
            QStringLiteral("NFC-e substituída pela NFC-e %1, emitida em contingência: a SEFAZ não respondeu ao "
                           "envio desta.")
                .arg(s.iNumero);
        const RespostaSefaz r =
            Chama(QStringLiteral("Cancelando a NFC-e %1, substituída pela %2").arg(t.iNumero).arg(s.iNumero),
                  [&](IAutorizadorNFCe &a) {
                      // The substitute's key goes along only when that note is a contingency one;
                      // otherwise the call gets no key, and the log and the notice leave out the
                      // words about substitution.
                      return a.Cancela(t.sChave, t.sProtocolo, justificativa,
                                       porSubstituicao ? s.sChave : QString());
                  });
        GravaLogNFCe(QStringLiteral("Cancelamento%1 da NFC-e %2 (chave %3), autorizada sem resposta: ")
                             .arg(porSubstituicao ? QStringLiteral(" por substituição") : QString())
                             .arg(t.iNumero)
                             .arg(t.sChave) +
                         Texto(r),
                     m_venda, true);
        const RespostaCancelamento tipo =
            r.respondida() ? ClassificaCancelamento(r.cStat) : RespostaCancelamento::Repetir;
        bool cancelada = tipo == RespostaCancelamento::Registrado;
        RespostaSefaz registro = r;
        // Refused (an event sent before, whose answer was lost): the key's
        // situation says whether it is cancelled.
        std::optional<RespostaSefaz> consulta;
        // Example: a cancellation was registered but its answer was lost. The next run gets 573,
        // this query reports the note cancelled, and the attempt ends in C. With no answer to the
        // cancellation there is no refusal to clear up, and the row stays in A.
        if (!cancelada && r.respondida() && HaTempo()) {
            consulta = ConsultaDepoisDoCancelamento(
                m_venda, t.sChave, QStringLiteral("Consultando a NFC-e %1, até %2").arg(t.iNumero),
                NoPrazoDaPartida(LeTemposNFCe().envioMs),
                QStringLiteral("Consulta da NFC-e %1 depois do cancelamento recusado: ").arg(t.iNumero));
            if (consulta->cancelada()) {
                cancelada = true;
                // r holds the refusal, so an empty record replaces it: its fields must not be
                // stored as the cancellation's. The empty protocol also makes the notice say that
                // the cancellation was already registered.
                registro = RespostaSefaz();
            }
        }
        if (!cancelada) {
            // The kind of refusal counts only after the query has had its say: a 501 for a note
            // that turns out to be cancelled ends in C, and only one not shown as cancelled ends
            // in R.
            if (tipo == RespostaCancelamento::Definitiva || tipo == RespostaCancelamento::PedidoErrado)
                return Recusada(t, r, s);
            if (tipo == RespostaCancelamento::Duplicado)
                return Duplicado(t, r, consulta, s);
            return Pendente(t, Motivo(r));
        }
        Conclui(t, QStringLiteral("C"), registro);
        Aviso(QStringLiteral("a NFC-e %1, enviada sem resposta, tinha sido autorizada pela SEFAZ e foi cancelada%2 "
                             "(%3). A venda fica só com a NFC-e %4, a do cupom do cliente.")
                  .arg(t.iNumero)
                  .arg(porSubstituicao ? QStringLiteral(" por substituição pela NFC-e %1").arg(s.iNumero) : QString())
                  .arg(registro.nProt.isEmpty() ? QStringLiteral("o cancelamento já estava registrado na SEFAZ")
                                                : QStringLiteral("protocolo ") + registro.nProt)
                  .arg(s.iNumero));
    }

    // The sale's document authorized, sending it when it is still in
    // contingency. False (with the reason) when it is not authorized.
    bool EnviaSubstituta(NotaFiscal **nota, QString *motivo = nullptr)
    {
        const NFCeDaVenda s = Substituta();
        // With no XML there is nothing to send or load, so *nota stays as the caller set it.
        if (s.sXml.trimmed().isEmpty()) {
            if (motivo)
                *motivo = QStringLiteral("a venda não tem o XML da NFC-e %1").arg(s.iNumero);
            return false;
        }
        NotaFiscal &n = CarregaNotaDaVenda(s);
        // Filled before the outcome is known, so it may be set even when the result is false. The
        // caller gets a pointer to the loaded note and does not own it.
        if (nota)
            *nota = &n;
        if (s.autorizada())
            return true;
        if (!HaTempo()) {
            if (motivo)
                *motivo = QStringLiteral("não houve tempo agora");
            // Remembered so that the next notice tells the user which note is still to be sent.
            m_substitutaPendente = s.iNumero;
            return false;
        }
        RespostaSefaz r = Chama(QStringLiteral("Enviando a NFC-e %1, emitida em contingência").arg(s.iNumero),
                                [&](IAutorizadorNFCe &a) { return a.Autoriza(n.XMLOriginal(), s.sChave, {}); });
        // This very key already there: what the authority holds is asked for.
        if (r.respondida() && r.cStat == 204 && HaTempo()) {
            const RespostaSefaz c = Chama(QStringLiteral("Consultando a NFC-e %1").arg(s.iNumero),
                                          [&](IAutorizadorNFCe &a) { return a.Consulta(s.sChave); });
            // Only an authorization replaces the answer. If the query says anything else, r keeps
            // its 204 and the substitute counts as not authorized.
            if (c.autorizada())
                r = c;
        }
        GravaLogNFCe(QStringLiteral("Envio da NFC-e %1 emitida em contingência: ").arg(s.iNumero) + Texto(r), m_venda,
                     true);
        if (!r.autorizada()) {
            if (motivo)
                *motivo = QStringLiteral("a NFC-e %1 (contingência) não foi autorizada: %2").arg(s.iNumero).arg(Motivo(r));
            m_substitutaPendente = s.iNumero;
            return false;
        }
        // The protocol enters the note first, because the note is what is stored and printed next.
        AplicaProtocolo(n, r, s.sChave);
        ArmazenaAutorizada(m_venda, n, QStringLiteral("F"));
        AvisaEtapaEmissao(QStringLiteral("substituta-autorizada"));
        if (m_imprime) {
            // The paper is not a condition for what follows: after a printer failure the result is
            // still true, and the attempt can be cancelled.
            try {
                ImprimeDANFCe(n.NFe());
            } catch (const std::exception &e) {
                GravaLogNFCe(QStringLiteral("NFC-e autorizada; a impressão falhou: ") + TextoErro(e), m_venda);
            }
        }
        return true;
    }

    // `motivo`: a clause that says what stopped it, in plain words; the
    // text by where the attempt stands.
    void Pendente(const SubstituidaNFCe &t, const QString &motivo)
    {
        m_desfecho.pendente = true;
        // The substitute's current state tells the two texts for A apart: with it authorized only
        // the cancellation is lacking, without it the cancellation waits for the substitute.
        const NFCeDaVenda s = Substituta();
        QString texto;
        if (t.sSituacao == QLatin1String("A") && s.autorizada()) {
            texto = QStringLiteral("a NFC-e %1, enviada sem resposta, foi autorizada pela SEFAZ e ainda não foi "
                                   "cancelada: %2. A NFC-e %3, a do cupom do cliente, está autorizada; o cancelamento "
                                   "da %1 é pedido de novo na próxima abertura do programa e em Gerenciar NFC-e (F6).");
        } else if (t.sSituacao == QLatin1String("A")) {
            m_substitutaPendente = 0; // said in the text itself
            texto = QStringLiteral("a NFC-e %1, enviada sem resposta, foi autorizada pela SEFAZ e ainda não foi "
                                   "cancelada: %2. O cliente levou o cupom da NFC-e %3; a %1 é cancelada por "
                                   "substituição assim que a %3 for autorizada, na próxima abertura do programa ou em "
                                   "Gerenciar NFC-e (F6).");
        } else if (t.sSituacao == QLatin1String("V")) {
            texto = QStringLiteral("a NFC-e %1, enviada sem resposta, não chegou à SEFAZ, e o número %1 ainda não foi "
                                   "inutilizado: %2. O cliente levou o cupom da NFC-e %3. O programa tenta de novo na "
                                   "próxima abertura e em Gerenciar NFC-e (F6).");
        } else {
            texto = QStringLiteral("ainda não se sabe se a NFC-e %1, enviada sem resposta, foi autorizada: %2. O "
                                   "cliente levou o cupom da NFC-e %3, em contingência. O programa pergunta de novo na "
                                   "próxima abertura e em Gerenciar NFC-e (F6).");
        }
        // Each arg() fills the lowest marker left, in all its places: first the attempt's number,
        // then the reason, then the substitute's number. A new text must keep that order of
        // markers.
        Aviso(texto.arg(t.iNumero).arg(motivo).arg(s.iNumero));
    }

    // 573: the authority says an event like this one is registered (one
    // sent before whose answer was lost), and the query did not show the
    // note cancelled. Nothing is taken for done: the next try asks again.
    void Duplicado(const SubstituidaNFCe &t, const RespostaSefaz &r, const std::optional<RespostaSefaz> &consulta,
                   const NFCeDaVenda &s)
    {
        // Nothing is written to the row: it stays in A, so SubstituidasPendentes returns it again
        // and the next run repeats the cancellation and the query.
        m_desfecho.pendente = true;
        const QString confirmacao = TextoDaConsulta(consulta);
        // The reason and the query's text go into one arg() call, which fills %3 and %4 in a
        // single pass, so a percent marker inside the reason is not taken for the next place to
        // fill.
        Aviso(QStringLiteral("a SEFAZ respondeu ao pedido de cancelamento da NFC-e %1, enviada sem resposta, que já tem "
                             "um evento igual registrado (%2 - %3), mas a consulta da %1 %4: o cancelamento da %1 ainda "
                             "não está confirmado, e ela segue autorizada na SEFAZ. A NFC-e %5, a do cupom do cliente, "
                             "está autorizada. Na próxima abertura do programa e em Gerenciar NFC-e (F6), o cancelamento "
                             "da %1 é pedido de novo e conferido pela consulta.")
                  .arg(t.iNumero)
                  .arg(r.cStat)
                  .arg(r.xMotivo, confirmacao)
                  .arg(s.iNumero));
    }

    // The cancellation refused for good: recorded as such, never sent
    // again; the shop is told what it means and what to do.
    void Recusada(const SubstituidaNFCe &t, const RespostaSefaz &r, const NFCeDaVenda &s)
    {
        // Taken once, so the row and the notice carry the same moment.
        const QDateTime agora = DataHoraAtual();
        Escreve([&](Query &q) {
            // R is outside the situations SubstituidasPendentes selects, and that is what keeps
            // the request from being sent again. The status and reason are stored so that
            // RecusasSemCiencia can build the same explanation later.
            q.setSQL(QStringLiteral("update NFCE_SUBSTITUIDAS set SITUACAO = 'R', CSTAT_RESOLUCAO = :CSTAT, "
                                    "MOTIVO_RESOLUCAO = :MOTIVO, DATA_HORA_RESOLUCAO = :AGORA where NFCE_CHAVE = :CHAVE "
                                    "and SITUACAO = :DE"));
            q.paramByName(QStringLiteral("CSTAT")).setInteger(r.cStat);
            // Cut to 255 characters for the column; the log and the notice use the full reason.
            q.paramByName(QStringLiteral("MOTIVO")).setString(r.xMotivo.left(255));
            q.paramByName(QStringLiteral("AGORA")).setDateTime(agora);
            q.paramByName(QStringLiteral("CHAVE")).setString(t.sChave);
            q.paramByName(QStringLiteral("DE")).setString(t.sSituacao);
            q.execSQL();
        });
        AvisaEtapaEmissao(QStringLiteral("tentativa-recusada"));
        RecusaDefinitiva d;
        d.sChave = t.sChave;
        d.iCodVenda = m_venda;
        d.iNumero = t.iNumero;
        d.iNumeroSubstituta = s.iNumero;
        d.cStat = r.cStat;
        d.xMotivo = r.xMotivo;
        d.dhRecusa = agora;
        const QString texto = TextoRecusaDefinitiva(d);
        GravaLogNFCe(QStringLiteral("Cancelamento da NFC-e %1 (chave %2) recusado de vez: ").arg(t.iNumero).arg(t.sChave) +
                         texto,
                     m_venda, true);
        Aviso(texto + QStringLiteral(" O aviso fica em Gerenciar NFC-e até o gerente marcar \"Ciente\"."));
    }

    void Aviso(QString texto)
    {
        // The number is added to one notice and then reset, so it does not cling to the notice of
        // another attempt whose substitute was not left behind.
        if (m_substitutaPendente > 0)
            texto += QStringLiteral(" A NFC-e %1 ainda não foi autorizada: envie-a em Gerenciar NFC-e (F6).")
                         .arg(m_substitutaPendente);
        m_substitutaPendente = 0;
        m_desfecho.avisos << texto;
    }

    int m_venda;
    // Concerns the substitute alone, printed when this run gets it authorized; an attempt is never
    // printed.
    bool m_imprime;
    int m_substitutaPendente = 0; // the substitute's number, left unsent
    DesfechoSubstituidas m_desfecho;
};

} // namespace

QList<SubstituidaNFCe> SubstituidasPendentes(int iCodVenda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        // A sale number above zero selects that sale's attempts; zero or less selects those of
        // this company's till, for all its sales. The order keeps the attempts of one sale
        // together, lower numbers first.
        q.setSQL(QStringLiteral("select NFCE_CHAVE, COD_VEN, NFCE_SERIE, NFCE_NUM, SITUACAO, PROTOCOLO "
                                "from NFCE_SUBSTITUIDAS where SITUACAO in ('Q', 'A', 'V') and ") +
                 (iCodVenda > 0 ? QStringLiteral("COD_VEN = :VENDA")
                                : QStringLiteral("COD_EMP = :EMP and COD_CAI = :CAI")) +
                 QStringLiteral(" order by COD_VEN, NFCE_NUM"));
        if (iCodVenda > 0) {
            q.paramByName(QStringLiteral("VENDA")).setInteger(iCodVenda);
        } else {
            q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
            q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
        }
        q.open();
        QList<SubstituidaNFCe> lista;
        for (; !q.eof(); q.next()) {
            SubstituidaNFCe t;
            // Text columns are trimmed because a fixed-length one comes padded with blanks, and
            // the situation is compared with "Q", "A" and "V" exactly.
            t.sChave = q.field(0).asString().trimmed();
            t.iCodVenda = q.field(1).asInteger();
            t.iSerie = q.field(2).asInteger();
            t.iNumero = q.field(3).asInteger();
            t.sSituacao = q.field(4).asString().trimmed();
            t.sProtocolo = q.field(5).asString().trimmed();
            lista << t;
        }
        return lista;
    });
}

DesfechoSubstituidas ResolveSubstituidas(int iCodVenda, bool bImprime)
{
    // A new object for each call, so notices and the pending number of one sale do not reach
    // another.
    return Resolucao(iCodVenda, bImprime).Executa();
}

QString TextoRecusaDefinitiva(const RecusaDefinitiva &r)
{
    // The status is classified again instead of being passed along, so a refusal read from the
    // table gets the text it had when it arose. Example: 222 is a wrong request and is explained
    // by PorQueOPedidoFoiRecusado.
    if (ClassificaCancelamento(r.cStat) == RespostaCancelamento::PedidoErrado)
        return QStringLiteral("as NFC-e %1 e %2 estão as duas autorizadas na SEFAZ para esta venda: a %1, enviada sem "
                              "resposta, foi substituída pela %2, a do cupom do cliente, e a SEFAZ recusou o pedido de "
                              "cancelamento da %1 porque %3 (respondeu %4 - %5). Enviado como está, o pedido teria sempre "
                              "a mesma resposta: o programa não o envia mais. A loja deve levar o caso ao contador, que "
                              "confere o pedido e, se for o caso, pede à SEFAZ do estado o cancelamento da NFC-e %1 por "
                              "requerimento, dizendo que a venda está na NFC-e %2; até lá, as duas contam no faturamento "
                              "da loja.")
            .arg(r.iNumero)
            .arg(r.iNumeroSubstituta)
            .arg(PorQueOPedidoFoiRecusado(r.cStat))
            .arg(r.cStat)
            .arg(r.xMotivo);
    // Refusals by deadline or registered fact come here: 770 names the 24 hours, 501 gets the
    // general words about the period.
    return QStringLiteral("as NFC-e %1 e %2 estão as duas autorizadas na SEFAZ para esta venda: a %1, enviada sem "
                          "resposta, foi substituída pela %2, a do cupom do cliente, e a SEFAZ não cancela mais a %1: "
                          "%3 (respondeu %4 - %5). O programa não pede mais o cancelamento. A loja deve levar o caso ao "
                          "contador, que pede à SEFAZ do estado o cancelamento da NFC-e %1 por requerimento, dizendo "
                          "que a venda está na NFC-e %2; até lá, as duas contam no faturamento da loja.")
        .arg(r.iNumero)
        .arg(r.iNumeroSubstituta)
        .arg(PorQueNaoCancela(r.cStat))
        .arg(r.cStat)
        .arg(r.xMotivo);
}

QList<RecusaDefinitiva> RecusasSemCiencia()
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        // The substitute's number comes from the sale itself, and the left join keeps a refusal in
        // the list even when the sale's row is gone. The filter is by company, not by till, so
        // refusals from its other tills show too.
        q.setSQL(QStringLiteral("select S.NFCE_CHAVE, S.COD_VEN, S.NFCE_NUM, V.NFCE_NUM, S.CSTAT_RESOLUCAO, "
                                "S.MOTIVO_RESOLUCAO, S.DATA_HORA_RESOLUCAO from NFCE_SUBSTITUIDAS S left join VENDAS V "
                                "on V.COD_VEN = S.COD_VEN where S.SITUACAO = 'R' and S.CIENTE_DATA_HORA is null and "
                                "S.COD_EMP = :EMP order by S.COD_VEN, S.NFCE_NUM"));
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.open();
        QList<RecusaDefinitiva> lista;
        for (; !q.eof(); q.next()) {
            RecusaDefinitiva r;
            r.sChave = q.field(0).asString().trimmed();
            r.iCodVenda = q.field(1).asInteger();
            r.iNumero = q.field(2).asInteger();
            r.iNumeroSubstituta = q.field(3).asInteger();
            r.cStat = q.field(4).asInteger();
            r.xMotivo = q.field(5).asString().trimmed();
            r.dhRecusa = q.field(6).asDateTime();
            lista << r;
        }
        return lista;
    });
}

void RegistraCienciaRecusas(const QStringList &chaves, int iCodUsuario)
{
    Escreve([&](Query &q) {
        // The null test keeps the first acknowledgement: a key acknowledged already, perhaps at
        // another station, is passed over without an error.
        q.setSQL(QStringLiteral("update NFCE_SUBSTITUIDAS set CIENTE_USU = :USU, CIENTE_DATA_HORA = :AGORA where "
                                "NFCE_CHAVE = :CHAVE and SITUACAO = 'R' and CIENTE_DATA_HORA is null"));
        const QDateTime agora = DataHoraAtual();
        // All keys share one transaction and one time: a failure at any of them undoes the whole
        // set, and the notices remain to be acknowledged. An empty list changes nothing.
        for (const QString &chave : chaves) {
            q.paramByName(QStringLiteral("USU")).setInteger(iCodUsuario);
            q.paramByName(QStringLiteral("AGORA")).setDateTime(agora);
            q.paramByName(QStringLiteral("CHAVE")).setString(chave);
            q.execSQL();
        }
    });
}
