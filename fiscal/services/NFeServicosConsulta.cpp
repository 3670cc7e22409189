// The document consultation by access key.

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"

#include <QDateTime>

namespace {

// Asks the tax authority for the state of one document by its access key and brings the matching
// loaded note up to date with the answer. The key fixes the state and model of the service, and
// the request carries little more than that key. TratarResposta first checks that the answer is
// about that key and environment, then copies status, protocol and registered events into members,
// and lets CompletarNota change the note. Writing files comes last, since it uses the note as
// CompletarNota left it. The members filled here also feed the log text, and Clear resets them
// between queries.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Both sides of a key comparison pass through here, so blanks around a key do not count as a
// difference, and a missing key reads as "sem chave" in the message.
QString daChave(const QString &chave)
{
    return chave.trimmed().isEmpty() ? QStringLiteral("sem chave") : QStringLiteral("da chave ") + chave.trimmed();
}

// Either type makes TratarResposta take the event's protocol and date as those of the document.
bool eventoDeCancelamento(TVUZoTipoEvento t)
{
    return t == TVUZoTipoEvento::teCancelamento || t == TVUZoTipoEvento::teCancSubst;
}

// The event's answer registers it (135, 136 or 155).
bool eventoRegistrado(const TRetEventoNFe &e)
{
    // An empty list counts as not registered, which also keeps the index below from becoming -1.
    // With several answers the last one decides.
    if (e.retEvento.Count() == 0)
        return false;
    const int cStat = e.retEvento[e.retEvento.Count() - 1].RetInfEvento.cStat;
    return cStat == 135 || cStat == 136 || cStat == 155;
}

} // namespace

TNFeConsulta::TNFeConsulta(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
    TNFeConsulta::Clear();
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
TNFeConsulta::~TNFeConsulta() = default;

// Resets the results but leaves m_chave alone, so the key set before stays in force for the next
// query.
void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    FPArqEnv = QStringLiteral("ped-sit");
    FPArqResp = QStringLiteral("sit");
    m_verAplic.clear();
    m_cStat = 0;
    m_xMotivo.clear();
    m_protocolo.clear();
    m_dhRecbto = 0;
    m_versao.clear();
    m_retNFeDFe.clear();
    // Without a configuration the environment and state keep the values they had.
    if (FPConfiguracoesNFe) {
        m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        m_cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    // New objects replace the old ones, so no protocol or event of an earlier answer survives.
    // References taken to the previous objects are no longer valid after this.
    m_protNFe = std::make_unique<TProcNFe>();
    m_retCancNFe = std::make_unique<TRetCancNFe>();
    m_procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::SetNFeChave(const QString &AValue)
{
    // The raw text is compared with the stored, already reduced key, so setting the same clean key
    // again skips the validation. An empty value on an empty key also returns here without an
    // error.
    if (AValue == m_chave)
        return;
    const QString chave = CaracteresChaveAcesso(AValue);
    if (!ValidarChave(chave))
        throw EVUZoNFeException(QStringLiteral("Chave \"") + AValue + QStringLiteral("\" inválida."));
    // Reached only with a valid key: a refused one raises above and the previous key stays.
    m_chave = chave;
}

void TNFeConsulta::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    const TConfiguracoesNFe &c = ConfiguracoesNFe();
    const TnfeModeloDF modelo = ModeloDFDaChave(m_chave);
    bool ok = false;
    // The first two characters of the key are its state code: a key starting "35" gives 35. Text
    // that is no number gives 0.
    m_cUF = m_chave.left(2).toInt(&ok);
    if (!ok)
        m_cUF = 0;
    // The first loaded note decides the environment, and the configuration only when no note is
    // loaded. TratarResposta later holds the answer to this same value.
    m_tpAmb = m_notasFiscais.Count() > 0 ? m_notasFiscais[0].NFe().Ide.tpAmb : c.WebServices().Ambiente();
    // The service of the key's state and model, whatever is configured.
    double versao = VersaoDFToDbl(c.Geral().VersaoDF());
    NFe().LerServicoDeParams(ModeloDFToPrefixo(modelo), UFDoServico(m_cUF), m_tpAmb, LayOutToServico(FPLayout), versao, FPURL,
                             FPServico, FPSoapAction);
    // Two decimals are fixed, so a version of 4 is written "4.00" in the request.
    FPVersaoServico = QString::number(versao, 'f', 2);
}

void TNFeConsulta::DefinirServicoEAction()
{
    if (LeiauteAnterior400()) {
        FPServico = MontarNameSpaceWsdl()
            + (ServicoAntigoDaBahia() ? QStringLiteral("NfeConsulta") : QStringLiteral("NfeConsulta2"));
        // Before layout 4.00 the action is the service name itself, with no operation added.
        FPSoapAction = FPServico;
        return;
    }
    DefinirNomesServico4(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"));
}

QString TNFeConsulta::MontarUFSoap() { return QStringLiteral("<cUF>%1</cUF>").arg(m_cUF); }

void TNFeConsulta::DefinirDadosMsg()
{
    TConsSitNFe cons;
    cons.tpAmb = m_tpAmb;
    cons.chNFe = m_chave;
    cons.Versao = FPVersaoServico;
    FPDadosMsg = cons.GerarXML();
}

// Returns true only for a processed or cancelled document. With other statuses the members are
// still filled for the log, but no note is touched and no file written.
bool TNFeConsulta::TratarResposta()
{
    ExtrairRetWS({QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("NfeConsultaNFResult"),
                  QStringLiteral("nfeResultMsg")});
    TRetConsSitNFe ret(FPVersaoServico);
    ret.XmlRetorno = FPRetWS;
    const bool lido = ret.LerXml();
    if (!ConferirResposta(lido, ret.MsgErro, ret.cStat, ret.Recusada))
        return false;
    // Has to run while m_tpAmb still holds the environment asked for. After the copies below, the
    // answer would be compared with itself.
    ConferirDocumentoPedido(ret);

    m_versao = ret.versao;
    m_tpAmb = ret.tpAmb;
    m_verAplic = ret.verAplic;
    m_cStat = ret.cStat;
    m_xMotivo = ret.xMotivo;
    m_cUF = ret.cUF;
    FPMsg = m_xMotivo;

    // Records that a cancellation has supplied protocol, date and message, so the authorization
    // protocol further down does not replace them.
    bool cancelada = false;
    const TRetCancNFe &canc = ret.retCancNFe();
    // A status of zero means the answer brought no separate cancellation.
    if (canc.cStat > 0) {
        *m_retCancNFe = canc;
        m_protocolo = canc.nProt;
        m_dhRecbto = canc.dhRecbto;
        FPMsg = ret.xMotivo;
        cancelada = true;
    }

    const TProcDFe &prot = ret.protNFe();
    TProcNFe &p = *m_protNFe;
    p.PathNFe = prot.PathDFe;
    p.PathRetConsReciNFe = prot.PathRetConsReciDFe;
    p.PathRetConsSitNFe = prot.PathRetConsSitDFe;
    CopiarProtocolo(prot, p);
    p.Versao = m_versao;
    // The protocol is also kept as text, exactly as read, next to its fields.
    p.XML_prot = ret.XMLprotNFe;

    // The events as registered (an answer that registered nothing is no
    // event of the document); a cancellation among them is what the
    // document's protocol and date now are (the last one counts).
    if (const TRetEventoNFeCollection *eventos = ret.procEventoNFe(); eventos && eventos->Count() > 0) {
        m_procEventoNFe->Clear();
        for (const TRetEventoNFeCollectionItem &e : *eventos) {
            if (!eventoRegistrado(e.RetEventoNFe))
                continue;
            TRetEventoNFe &copia = m_procEventoNFe->New().RetEventoNFe;
            // The copy is made by reading the event's own XML again, so text and fields of the
            // stored item come from the same source.
            copia.XmlRetorno = e.RetEventoNFe.XmlRetorno;
            copia.LerXml();
            for (const TRetInfEventoCollectionItem &r : e.RetEventoNFe.retEvento) {
                if (!eventoDeCancelamento(r.RetInfEvento.tpEvento))
                    continue;
                m_protocolo = r.RetInfEvento.nProt;
                m_dhRecbto = r.RetInfEvento.dhRegEvento;
                FPMsg = r.RetInfEvento.xMotivo;
                cancelada = true;
            }
        }
    }
    // The authorization protocol is the fallback. For a cancelled document the number kept is that
    // of the cancellation.
    if (!cancelada && !prot.nProt.isEmpty()) {
        m_protocolo = prot.nProt;
        m_dhRecbto = prot.dhRecbto;
        FPMsg = prot.xMotivo;
    }

    if (!TVUZoNFe::CstatProcessado(m_cStat) && !TVUZoNFe::CstatCancelada(m_cStat))
        return false;

    QString versaoEventos;
    const QString eventos = TextoEventos(versaoEventos);
    const TArquivosConfNFe &arq = ConfiguracoesNFe().Arquivos();
    NotaFiscal *nota = NotaDaChave(m_notasFiscais, m_chave);
    // With no loaded note for the key there is nothing to complete. The events can still be saved,
    // and the query counts as successful.
    if (!nota) {
        if (ExtrairEventos)
            SalvarEventos();
        return true;
    }

    // Comes before the combined text is built, because that text takes the note's XML, which by
    // then may already hold the protocol.
    const bool atualizada = CompletarNota(*nota, ret);
    m_retNFeDFe.clear();
    if (!eventos.isEmpty())
        m_retNFeDFe = kDeclaracao + QStringLiteral("<NFeDFe><procNFe versao=\"") + m_versao + QStringLiteral("\">")
            + ConteudoElemento(nota->XMLOriginal(), QStringLiteral("nfeProc")) + QStringLiteral("</procNFe>") + eventos
            + QStringLiteral("</NFeDFe>");

    if (arq.Salvar() && atualizada) {
        const TNFe &n = nota->NFe();
        // The folder follows the issue date when so configured and the date is known, otherwise
        // the current time.
        const QDateTime data = arq.EmissaoPathNFe() && n.Ide.dEmi != 0 ? ToQDateTime(n.Ide.dEmi)
                                                                       : QDateTime::currentDateTime();
        const QString pasta = ConfiguracoesNFe().Arquivos().GetPathNFe(data, n.Emit.CNPJCPF, n.Emit.IE, n.Ide.modelo);
        if (!m_retNFeDFe.isEmpty())
            NFe().Gravar(m_chave + QStringLiteral("-NFeDFe.xml"), m_retNFeDFe, pasta);
        GravarNotaComProtocolo(*nota, NFe());
        if (ExtrairEventos)
            SalvarEventos();
    }
    return true;
}

void TNFeConsulta::ConferirDocumentoPedido(TRetConsSitNFe &ARet) const
{
    // Every part of the answer speaks of the key asked for, in the
    // environment asked for: one about another document says nothing of
    // this one, whatever its status says.
    const QString consulta = QStringLiteral("A consulta");
    // The first argument is the path of the element compared, so a mismatch can name the part of
    // the answer it came from. Protocol, cancellation and events are compared only when the answer
    // has them.
    ConferirPedido(QStringLiteral("chNFe"), daChave(ARet.chNfe), daChave(m_chave), consulta);
    ConferirAmbiente(ARet.tpAmb, m_tpAmb, consulta);
    if (!ARet.XMLprotNFe.isEmpty()) {
        const TProcDFe &p = ARet.protNFe();
        ConferirPedido(QStringLiteral("protNFe/infProt/chNFe"), daChave(p.chDFe), daChave(m_chave), consulta);
        ConferirAmbiente(p.tpAmb, m_tpAmb, consulta, QStringLiteral("protNFe/infProt/tpAmb"));
    }
    const TRetCancNFe &canc = ARet.retCancNFe();
    if (canc.cStat > 0) {
        ConferirPedido(QStringLiteral("retCancNFe/infCanc/chNFe"), daChave(canc.chNFE), daChave(m_chave), consulta);
        ConferirAmbiente(canc.tpAmb, m_tpAmb, consulta, QStringLiteral("retCancNFe/infCanc/tpAmb"));
    }
    // The reader saw to each event's answer being about its event.
    if (const TRetEventoNFeCollection *eventos = ARet.procEventoNFe())
        for (const TRetEventoNFeCollectionItem &e : *eventos) {
            const TInfEvento &ev = e.RetEventoNFe.InfEvento;
            ConferirPedido(QStringLiteral("procEventoNFe/evento/infEvento/chNFe"), daChave(ev.chNFe), daChave(m_chave),
                           consulta);
            ConferirAmbiente(ev.tpAmb, m_tpAmb, consulta, QStringLiteral("procEventoNFe/evento/infEvento/tpAmb"));
        }
}

// Returns true only when the note's XML was replaced, which is what lets the caller save files. A
// false result can still have changed the note's status.
bool TNFeConsulta::CompletarNota(NotaFiscal &ANota, const TRetConsSitNFe &ARet)
{
    const TGeralConfNFe &g = ConfiguracoesNFe().Geral();
    const TProcNFe &prot = *m_protNFe;
    const bool cancelada = TVUZoNFe::CstatCancelada(m_cStat);
    bool atualizar = !ARet.XMLprotNFe.isEmpty();
    if (cancelada && !g.AtualizarXMLCancelado())
        atualizar = false;
    // An answer for a cancelled document may still carry its authorization protocol. If that
    // protocol has a processed status the note takes it, even where the setting above had turned
    // the update off.
    if (!atualizar && TVUZoNFe::CstatProcessado(prot.cStat))
        atualizar = true;

    // The answer speaks of the document the authority holds: a note whose
    // signed content is another one is left as it is.
    if (!DigestConfere(ANota, prot.digVal)) {
        // A differing digest is an error or a silent skip, as configured. In both cases not even
        // the note's status changes.
        if (g.ValidarDigest())
            throw EVUZoNFeException(QStringLiteral("DigestValue do documento ") + ANota.NumID()
                                    + QStringLiteral(" não confere."));
        return false;
    }

    // With this setting a cancelled note gets its protocol data field by field and its XML is
    // generated anew, so no envelope is needed.
    const bool pelosCampos = cancelada && g.AtualizarXMLCancelado();
    // The protocol joined to the note first: one that cannot be (not read,
    // not this note's) confirms nothing of it.
    QString envelope;
    if (atualizar && !pelosCampos) {
        QString motivo;
        // The envelope is built before any field of the note is assigned, so a failure leaves the
        // note as it was. Apostrophes in the protocol become double quotes first, and the service
        // version stands in when the answer gave none.
        envelope = EnvelopeDaNota(ANota, ANota.XMLOriginal(), QString(ARet.XMLprotNFe).replace(QLatin1Char('\''), QLatin1Char('"')),
                                  m_versao.isEmpty() ? FPVersaoServico : m_versao, *this, motivo);
        if (envelope.isEmpty())
            throw EVUZoNFeException(motivo);
    }

    TProcNFe &p = ANota.NFe().procNFe;
    // The status is recorded even when nothing else is updated.
    p.cStat = m_cStat;
    if (!atualizar)
        return false;

    if (pelosCampos) {
        p.tpAmb = m_tpAmb;
        p.verAplic = m_verAplic;
        p.chNFe = ARet.chNfe;
        // Zero stands for no date and becomes an invalid QDateTime instead of a real day.
        p.dhRecbto = m_dhRecbto == 0 ? QDateTime() : ToQDateTime(m_dhRecbto);
        p.nProt = m_protocolo;
        p.digVal = prot.digVal;
        p.cStat = m_cStat;
        p.xMotivo = m_xMotivo;
        p.Versao = m_versao;
        ANota.GerarXML();
        return true;
    }

    AtribuirProtocolo(prot, p);
    p.Versao = m_versao;
    ANota.SetXMLOriginal(envelope);
    return true;
}

QString TNFeConsulta::TextoEventos(QString &AVersao) const
{
    // Each registered event as received, standing alone.
    AVersao.clear();
    QString eventos;
    for (const TRetEventoNFeCollectionItem &e : *m_procEventoNFe) {
        // The first version that is not empty is kept, whatever later events say.
        if (AVersao.isEmpty())
            AVersao = e.RetEventoNFe.versao;
        eventos += e.RetEventoNFe.XmlRetorno;
    }
    return eventos;
}

void TNFeConsulta::SalvarEventos()
{
    // Each registered event as received, standing alone; named and filed
    // by what was read of it.
    TArquivosConfNFe &arq = ConfiguracoesNFe().Arquivos();
    if (!arq.SalvarEvento())
        return;
    for (const TRetEventoNFeCollectionItem &e : *m_procEventoNFe) {
        const TInfEvento &ev = e.RetEventoNFe.InfEvento;
        // An id of 54 characters loses its first two and leaves 52 for the name. Any other length
        // falls back to the current time, to the second.
        const QString nome = ev.id.size() == 54 ? ev.id.mid(2)
                                                : QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        // An event date of zero gives a null date, and so an invalid QDateTime for the folder. A
        // real date is passed on as midnight of that day.
        const QDate dia = ev.dhEvento == 0 ? QDate() : ToQDateTime(ev.dhEvento).date();
        const QString pasta = arq.GetPathEvento(ev.tpEvento, SomenteDigitos(ev.CNPJ), QString(), QDateTime(dia, QTime()));
        NFe().Gravar(nome + QStringLiteral("-procEventoNFe.xml"), e.RetEventoNFe.XmlRetorno, pasta);
    }
}

QString TNFeConsulta::MontarMsgLog()
{
    // The values fill the %s marks by position, eleven of each, so a line added to the text needs
    // its value at the same place. The key is listed twice on purpose of the two labels.
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\n"
                                      "Versão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n"
                                      "UF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s \r\n"
                                      "Digest Value: %s \r\n"),
                       {m_versao, m_chave, TpAmbToStr(m_tpAmb), m_verAplic, QString::number(m_cStat), m_xMotivo,
                        CodigoUFToUF(m_cUF), m_chave, DataHoraLog(m_dhRecbto), m_protocolo, m_protNFe->digVal});
}
