/*
 * Settles the fiscal state of a sale's stored receipt by asking the authority for its key and
 * writing back what it answers. ConsultaSituacaoNFCe copies the answer into a plain struct,
 * ConsultaEGravaNFCe turns that into an outcome with its writes, and ConsultaNFCe and ReenviaNFCe
 * put the user's two actions on top. They share the component held by DM: the query empties its
 * note list, so the sale's note is loaded after the query, not before it. Resending asks first and
 * sends later, so that a note the authority already holds is not sent twice.
 */
#include "sale/data/CancelaNFCe.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/ReenviaNFCe.h"
#include "sale/data/ResolveNFCe.h"
#include "sale/data/ServicosNFCe.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/base/DateUtils.h"
#include "platform/db/Query.h"

#include <stdexcept>

using pdv::core::TextoErro;
using pdv::db::Query;

namespace {

QDateTime DataHora(TDateTime valor)
{
    // Zero means the answer brought no date: it becomes an invalid QDateTime, which the callers
    // detect with isValid() to fall back or show nothing.
    return valor == 0 ? QDateTime() : ToQDateTime(valor);
}

QString TextoSituacao(const RespostaConsultaNFCe &s)
{
    return QString::number(s.cStat) + QStringLiteral(" - ") + s.xMotivo;
}

// The products of the sale's items (cancelled ones do not go into the
// document) whose NCM is not 8 characters long, one line each.
QString ProdutosSemNCM(int venda)
{
    // A null CANCELADO counts as not cancelled. The inner join leaves out an item whose product
    // row is missing, so such an item is not reported here.
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT I.COD_PRO, P.NOME_PRO, P.COD_NCM FROM ITENS_VENDA I "
                                "INNER JOIN PRODUTO P ON (I.COD_PRO = P.COD_PRO) "
                                "WHERE I.COD_VEN = :CODVEN AND COALESCE(I.CANCELADO, 0) = 0 ORDER BY I.ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
        q.open();
        QString lista;
        // Measured after trimming, so padding does not count: "22030000" passes, "2203000" with
        // its 7 characters is listed. An empty result is what lets ReenviaNFCe go on to the
        // emission.
        for (; !q.eof(); q.next())
            if (q.fieldByName(QStringLiteral("COD_NCM")).asString().trimmed().size() != 8)
                lista += q.fieldByName(QStringLiteral("COD_PRO")).asString() + QLatin1Char(' ') +
                         q.fieldByName(QStringLiteral("NOME_PRO")).asString() + QLatin1Char('\r');
        return lista;
    });
}

// The stored contingency document sent as it was signed.
void TransmiteContingencia(const NFCeDaVenda &v)
{
    // The state's own service takes the contingency documents.
    DM->NFCe().Configuracoes().Geral().SetFormaEmissao(TVUZoTipoEmissao::teNormal);
    NotaFiscal &nota = CarregaNotaDaVenda(v);
    // XMLOriginal() sends the text as it was loaded: a document built anew would need a new
    // signature and would no longer be the one the customer holds.
    const RespostaSefaz r = AutorizadorNFCe().Autoriza(nota.XMLOriginal(), v.sChave, {});
    if (r.autorizada()) {
        AplicaProtocolo(nota, r, v.sChave);
        try {
            // The total is passed with the discount added back: cTotal 90 and cDesconto 10 go in
            // as 100 and 10.
            GravaNFCeAutorizada(v.iCodVenda, v.sNomeCliente, v.sCelularCliente, v.cTotal + v.cDesconto, v.cDesconto);
        } catch (const std::exception &e) {
            // The authority has authorized the note by now, and a failure to record it cannot undo
            // that: it is logged and goes no further up.
            GravaLogNFCe(QStringLiteral("Erro ao Enviar NFCE:\r") + TextoErro(e), v.iCodVenda);
        }
        return;
    }
    if (r.respondida())
        GravaLogNFCe(QStringLiteral("NFCE Rejeitada:\r") + QString::number(r.cStat) + QStringLiteral(": ") + r.xMotivo,
                     v.iCodVenda);
    else
        GravaLogNFCe(QStringLiteral("Erro ao Enviar NFCE:\r") + r.erro, v.iCodVenda);
}

} // namespace

RespostaConsultaNFCe ConsultaSituacaoNFCe(const QString &chave)
{
    TVUZoNFe &nfe = DM->NFCe();
    TNFeConsulta &c = nfe.WebServices().Consulta();
    // The query object is shared, so the last answer is cleared before the key is set. The test
    // for cStat 0 below relies on it: an old status would pass for a new answer.
    c.Clear();
    c.ExtrairEventos = false;
    c.SetNFeChave(chave);
    // The answer is compared with the stored document afterwards.
    nfe.NotasFiscais().Clear();
    c.Executar();
    RespostaConsultaNFCe s;
    s.cStat = c.cStat();
    if (s.cStat == 0)
        throw std::runtime_error(
            QStringLiteral("A SEFAZ não respondeu à consulta da chave %1").arg(c.NFeChave()).toStdString());
    s.xMotivo = c.XMotivo();
    s.sProtocolo = c.Protocolo();
    s.dhRecbto = DataHora(c.DhRecbto());
    const TProcNFe &p = c.protNFe();
    s.sProtocoloAutorizacao = p.nProt;
    s.dhAutorizacao = p.dhRecbto;
    s.sXmlProtocolo = p.XML_prot;
    s.sDigestProtocolo = p.digVal;
    // Only cancellation events are kept, and of several the last one read stays.
    for (const TRetEventoNFeCollectionItem &e : c.procEventoNFe())
        for (const TRetInfEventoCollectionItem &r : e.RetEventoNFe.retEvento)
            if (r.RetInfEvento.tpEvento == TVUZoTipoEvento::teCancelamento)
                s.sXmlCancelamento = e.RetEventoNFe.XmlRetorno;
    return s;
}

DesfechoConsulta ConsultaEGravaNFCe(const NFCeDaVenda &v, bool bImprime, RespostaConsultaNFCe *situacao)
{
    DM->ConfiguraNFCe();
    RespostaConsultaNFCe s;
    try {
        // The refused answer is logged and raised again before anything is stored; other errors go
        // up without a log entry from here.
        s = ConsultaSituacaoNFCe(v.sChave);
    } catch (const EVUZoDFeRespostaRecusada &e) {
        // An answer about another document changes nothing of the sale.
        GravaLogNFCe(QStringLiteral("Consulta da NFC-e: ") + e.message(), v.iCodVenda, true);
        throw;
    }
    // Copied before the branches, so the caller has the answer whichever outcome returns.
    if (situacao)
        *situacao = s;

    if (s.autorizada()) {
        if (v.autorizada() && !bImprime)
            return DesfechoConsulta::Autorizada; // stored already
        NotaFiscal &nota = CarregaNotaDaVenda(v);
        // The authorization is of this very document, or of none of ours.
        const QString digest = nota.NFe().signature.DigestValue;
        // The digest is a hash of the signed content, so two different ones under one key mean two
        // documents. With either of them missing there is nothing to compare and the authorization
        // is accepted.
        if (!s.sDigestProtocolo.isEmpty() && !digest.isEmpty() && s.sDigestProtocolo != digest) {
            GravaLogNFCe(QStringLiteral("A SEFAZ autorizou outro documento com a chave ") + v.sChave +
                             QStringLiteral(" (protocolo ") + s.sProtocoloAutorizacao +
                             QStringLiteral("); o XML gravado na venda não é o autorizado."),
                         v.iCodVenda);
            return DesfechoConsulta::Divergente;
        }
        if (!v.autorizada()) {
            // The query's answer is put in the form of a sending's answer, so that AplicaProtocolo
            // serves both ways. The protocol and date of protNFe are preferred, the query's own
            // fill in when it did not come.
            RespostaSefaz r;
            r.tipo = RespostaSefaz::Tipo::Respondida;
            r.cStat = s.cStat;
            r.xMotivo = s.xMotivo;
            r.nProt = s.sProtocoloAutorizacao.isEmpty() ? s.sProtocolo : s.sProtocoloAutorizacao;
            r.dhRecbto = s.dhAutorizacao.isValid() ? s.dhAutorizacao : s.dhRecbto;
            r.xmlProtocolo = s.sXmlProtocolo;
            AplicaProtocolo(nota, r, v.sChave);
            ArmazenaAutorizada(v.iCodVenda, nota, QStringLiteral("F"));
        }
        if (bImprime) {
            try {
                ImprimeDANFCe(nota.NFe());
            } catch (const std::exception &e) {
                GravaLogNFCe(QStringLiteral("NFC-e autorizada; a impressão falhou: ") + TextoErro(e),
                             v.iCodVenda);
            }
        }
        return DesfechoConsulta::Autorizada;
    }

    if (s.cancelada()) {
        // A sale marked cancelled but without a protocol is completed here. With both present
        // nothing is written, so asking again adds no second record or log entry.
        if (!v.bCancelada || v.sProtCancelamento.isEmpty()) {
            RegistroCancelamento r;
            r.sProtocolo = s.sProtocolo;
            r.sMotivo = s.xMotivo;
            r.sXmlEvento = s.sXmlCancelamento;
            r.dhCancelamento = s.dhRecbto;
            r.sProtocoloAutorizacao = s.sProtocoloAutorizacao;
            GravaCancelamentoNFCe(v.iCodVenda, r);
            GravaLogNFCe(QStringLiteral("NFC-e cancelada na SEFAZ: ") + TextoSituacao(s) +
                             QStringLiteral("\rProtocolo do cancelamento: ") + s.sProtocolo,
                         v.iCodVenda, true);
        }
        return DesfechoConsulta::Cancelada;
    }

    if (s.denegada()) {
        GravaLogNFCe(QStringLiteral("NFC-e denegada pela SEFAZ: ") + TextoSituacao(s), v.iCodVenda, true);
        return DesfechoConsulta::Denegada;
    }
    // Any status outside the three groups ends here, and ReenviaNFCe takes it as leave to send.
    return DesfechoConsulta::Pendente;
}

void ConsultaNFCe(const NFCeDaVenda &v)
{
    if (v.sChave.isEmpty()) {
        MensagemAtencao(QStringLiteral("NFCe sem chave de acesso"));
        return;
    }
    RespostaConsultaNFCe s;
    // An error of the query leaves through here, and then no answer is shown.
    ConsultaEGravaNFCe(v, false, &s);
    MensagemAtencao(QStringLiteral("Motivo: ") + s.xMotivo + QLatin1Char('\r') + QStringLiteral("Chave: ") + v.sChave +
                    QLatin1Char('\r') + QStringLiteral("Protocolo: ") + s.sProtocolo + QLatin1Char('\r') +
                    QStringLiteral("Stat: ") + QString::number(s.cStat) + QLatin1Char('\r') +
                    QStringLiteral("Emissão: ") + (s.dhRecbto.isValid() ? DateToStr(s.dhRecbto.date()) : QString()));
}

void ReenviaNFCe(const NFCeDaVenda &v)
{
    if (v.bInutilizada) {
        MensagemAtencao(QStringLiteral("NFCe INUTILIZADA\rNão pode ser enviada!"));
        return;
    }
    // A note sent without answer and replaced in contingency: settled with
    // the authority, the contingency document sent along.
    if (!SubstituidasPendentes(v.iCodVenda).isEmpty()) {
        const DesfechoSubstituidas d = ResolveSubstituidas(v.iCodVenda, true);
        MensagemAtencao(QStringLiteral("Venda %1: ").arg(v.iCodVenda) + d.avisos.join(QLatin1Char('\r')));
        return;
    }
    // Both are needed to send or look up the stored document: a key without XML, or XML without a
    // key, goes on to a new emission.
    const bool armazenada = !v.sXml.trimmed().isEmpty() && !v.sChave.isEmpty();
    if (armazenada && !v.autorizada()) {
        // It may have reached the authority already (another attempt, another station).
        const DesfechoConsulta d = ConsultaEGravaNFCe(v, true);
        if (d == DesfechoConsulta::Cancelada)
            MensagemAtencao(QStringLiteral("NFCe cancelada na SEFAZ\rO cancelamento foi gravado na venda."));
        else if (d == DesfechoConsulta::Denegada)
            MensagemAtencao(QStringLiteral("NFCe denegada pela SEFAZ\rNão pode ser enviada!"));
        // Only Pendente goes on. After any other outcome, sending again would repeat a note whose
        // key the authority has already judged.
        if (d != DesfechoConsulta::Pendente)
            return;
    }
    // The test uses v as it was read before the query, which still holds because Pendente wrote
    // nothing.
    if (armazenada && v.contingencia() && !v.autorizada()) {
        TransmiteContingencia(v);
        return;
    }
    if (armazenada && v.autorizada()) {
        ImprimeNFCe(v);
        return;
    }
    // Never sent, or the authority does not have it: emitted again.
    const QString semNCM = ProdutosSemNCM(v.iCodVenda);
    // Checked before the emission, so the user gets all the products to correct in one list.
    if (!semNCM.isEmpty()) {
        MensagemAtencao(QStringLiteral("Existem produtos SEM ou COM [NCM inválidos]:\r") + semNCM);
        return;
    }
    EmiteNFCe(v.iCodVenda);
}
