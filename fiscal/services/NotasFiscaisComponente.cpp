/*
 * Builds the NF-e component: it creates the notes, event, inutilização and web service objects,
 * keeps a two-way link with a print report, and answers questions on status codes and schema
 * files. Settings come first, since the collection and the services are handed this component
 * while it is still being constructed. Schema lookup runs from layout to service name to schema
 * name to a file in the configured folder, and found files are remembered. Status changes pass
 * through one setter that tells the listener.
 */
#include "fiscal/services/NotasFiscaisComponente.h"

#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/InutNFe.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscais.h"

TVUZoNFe::TVUZoNFe() : TVUZoDFe(SemInicializar{})
{
    // Run here and not in the base constructor, where a virtual call would not yet reach overrides
    // of this class such as CreateConfiguracoes.
    Inicializar();
    m_notasFiscais = std::make_unique<TNotasFiscais>(this);
    m_cartaCorrecao = std::make_unique<TCartaCorrecao>();
    m_eventoNFe = std::make_unique<TEventoNFe>();
    m_inutNFe = std::make_unique<TinutNFe>();
    m_webServices = std::make_unique<TWebServices>(this);
}

TVUZoNFe::~TVUZoNFe()
{
    // Each note holds a reference to its collection, and the collection a pointer to this
    // component, so they go while the component is still whole. SetDANFE(nullptr) then clears the
    // report's pointer back to it.
    m_notasFiscais.reset();
    m_cartaCorrecao.reset();
    m_eventoNFe.reset();
    m_inutNFe.reset();
    m_webServices.reset();
    SetDANFE(nullptr);
}

std::unique_ptr<TConfiguracoes> TVUZoNFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

void TVUZoNFe::SetDANFE(TVUZoDFeDANFeReport *AValue)
{
    if (AValue == m_danfe)
        return;
    if (m_danfe) {
        RemoveFreeNotification(m_danfe);
        // The report may have been attached to another component since; that newer link must stay.
        if (m_danfe->m_vuzoNFe == this)
            m_danfe->m_vuzoNFe = nullptr;
    }
    m_danfe = AValue;
    if (m_danfe) {
        FreeNotification(m_danfe);
        m_danfe->m_vuzoNFe = this;
    }
}

void TVUZoNFe::Notification(TVUZoComponente *AComponent)
{
    TVUZoDFe::Notification(AComponent);
    // Only the pointer is dropped: the component being announced is not touched through it.
    if (m_danfe && static_cast<TVUZoComponente *>(m_danfe) == AComponent)
        m_danfe = nullptr;
}

void TVUZoNFe::SetStatus(TStatusVUZoNFe stNewStatus)
{
    if (stNewStatus == m_status)
        return;
    // Stored before the call, so a handler that reads the status sees the new one, and setting the
    // same value again returns early.
    m_status = stNewStatus;
    if (OnStatusChange)
        OnStatusChange(this);
}

QString TVUZoNFe::GetNomeModeloDFe() const { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }

QString TVUZoNFe::GetNameSpaceURI() const { return QString::fromLatin1(kNamespaceNFe); }

QString TVUZoNFe::NomeServicoToNomeSchema(const QString &NomeServico) const
{
    bool ok = false;
    const TLayOut layout = ServicoToLayOut(ok, NomeServico);
    return ok ? SchemaNFeToStr(LayOutToSchema(layout)) : QString();
}

void TVUZoNFe::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                           const QStringList &sCC, const QStringList &Anexos, const QByteArray &StreamNFe,
                           const QString &NomeArq, const QStringList &sReplyTo, const QStringList &sBCC)
{
    SetStatus(TStatusVUZoNFe::stNFeEmail);
    // The destructor restores the idle status on an exception too.
    struct Volta {
        TVUZoNFe *c;
        ~Volta() { c->SetStatus(TStatusVUZoNFe::stIdle); }
    } volta{this};
    TVUZoDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
}

bool TVUZoNFe::CstatConfirmada(int AValue) { return AValue == 100 || AValue == 150; }
bool TVUZoNFe::CstatProcessado(int AValue) { return AValue == 100 || AValue == 150; }
bool TVUZoNFe::CstatCancelada(int AValue) { return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155; }

bool TVUZoNFe::EhAutorizacao(TnfeVersaoDF AVersao, TnfeModeloDF AModelo, int AUFCodigo)
{
    // With layout 3.10 and code 13, an NFC-e gives false but an NF-e gives true; with 4.00 both
    // give true.
    if (AModelo == TnfeModeloDF::moNFCe && AVersao == TnfeVersaoDF::ve310)
        return AUFCodigo != 13;
    return AVersao == TnfeVersaoDF::ve310 || AVersao == TnfeVersaoDF::ve400;
}

TSchemaNFe TVUZoNFe::IdentificaSchema(const QString &AXML)
{
    // The order decides: a text holding several of these tags takes the first match. The tags are
    // left open so that attributes may follow.
    if (AXML.contains(QLatin1String("<infNFe")))
        return TSchemaNFe::schNfe;
    if (AXML.contains(QLatin1String("<infCanc")))
        return TSchemaNFe::schcancNFe;
    if (AXML.contains(QLatin1String("<infInut")))
        return TSchemaNFe::schInutNFe;
    if (AXML.contains(QLatin1String("<infEvento"))) {
        const qsizetype a = AXML.indexOf(QLatin1String("<tpEvento>"));
        const qsizetype b = AXML.indexOf(QLatin1String("</tpEvento>"));
        // 10 is the length of the opening tag: with a = 5 and b = 21, six characters are read from
        // position 15. A missing tag gives an empty type, which ends as schEnvCCe below.
        const QString tipo = a >= 0 && b > a ? AXML.mid(a + 10, b - a - 10).trimmed() : QString();
        if (tipo == QLatin1String("110111"))
            return TSchemaNFe::schEnvEventoCancNFe;
        if (tipo == QLatin1String("210200") || tipo == QLatin1String("210210") || tipo == QLatin1String("210220")
            || tipo == QLatin1String("210240"))
            return TSchemaNFe::schEnvConfRecebto;
        if (tipo == QLatin1String("110140"))
            return TSchemaNFe::schEnvEPEC;
        return TSchemaNFe::schEnvCCe;
    }
    return TSchemaNFe::schNfe;
}

QString TVUZoNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico)
{
    const QString &pasta = Configuracoes().Arquivos().PathSchemas();
    // Remembered paths belong to one folder, so a changed setting empties the list.
    if (pasta != m_pastaSchemasResolvidos) {
        m_schemasResolvidos.clear();
        m_pastaSchemasResolvidos = pasta;
    }
    for (const SchemaResolvido &r : std::as_const(m_schemasResolvidos))
        if (r.layout == ALayOut && r.versao == VersaoServico)
            return r.arquivo;
    const QString nome = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
    if (nome.isEmpty())
        return QString();
    // A copy goes to the search, so the entry is kept under the version asked for, the one the
    // loop above compares.
    double versao = VersaoServico;
    const QString arquivo = LocalizarSchema(nome, versao);
    // A schema not found now may be installed later: only a found one is kept.
    if (!arquivo.isEmpty())
        m_schemasResolvidos.append({ALayOut, VersaoServico, arquivo});
    return arquivo;
}

QString TVUZoNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico)
{
    if (VersaoServico == 0)
        return QString();
    QString pasta = Configuracoes().Arquivos().PathSchemas();
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    // Only composes the name, without looking for the file: version 1 ends in "_v1.00.xsd". The
    // EPEC schema also carries the model prefix.
    return pasta + SchemaEventoToStr(ASchemaEventoNFe)
        + (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC ? GetNomeModeloDFe() : QString()) + QStringLiteral("_v")
        + QString::number(VersaoServico, 'f', 2) + QStringLiteral(".xsd");
}
