// The NF-e component's side of the web services: the service table by
// layout, the operations that drive the services, the event printing and
// mailing through the linked report.

#include "fiscal/document/EventoNFe.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/ParadaPedida.h"

#include <QDir>

TCartaCorrecao::TCartaCorrecao() : m_cce(std::make_unique<TEventoNFe>()) {}
TCartaCorrecao::~TCartaCorrecao() = default;

// ---- service table by layout ----

void TVUZoNFe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL, QString &Servico,
                                  QString &SoapAction)
{
    // Contingency replaces the state in the lookup: under teSVCAN or teSVCRS the address is
    // searched as "SVC-AN" or "SVC-RS", whatever UF is configured. Any other form of issue uses
    // the configured UF.
    const TConfiguracoesNFe &c = Configuracoes();
    QString uf;
    switch (c.Geral().FormaEmissao()) {
    case TVUZoTipoEmissao::teSVCAN: uf = QStringLiteral("SVC-AN"); break;
    case TVUZoTipoEmissao::teSVCRS: uf = QStringLiteral("SVC-RS"); break;
    default: uf = c.WebServices().UF(); break;
    }
    // Versao goes in as the configured layout version and is passed on to the lookup together with
    // the three texts. Those are emptied first, so an address left in the caller's variables by an
    // earlier lookup cannot pass for the result of this one.
    Versao = VersaoDFToDbl(c.Geral().VersaoDF());
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TVUZoDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente(), LayOutToServico(LayOutServico), Versao,
                                 URL, Servico, SoapAction);
}

QString TVUZoNFe::LerVersaoDeParams(TLayOut LayOutServico)
{
    // The version found for the service is returned as text with two decimals and a point: 4
    // becomes "4.00", 3.1 becomes "3.10".
    const TConfiguracoesNFe &c = Configuracoes();
    const double versao = TVUZoDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente(),
                                                      LayOutToServico(LayOutServico), VersaoDFToDbl(c.Geral().VersaoDF()));
    return QString::number(versao, 'f', 2);
}

// ---- operations on documents and events ----

bool TVUZoNFe::Enviar(int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(QString::number(ALote), Imprimir, Sincrono, Zipado);
}

// Sends the loaded notes as one batch of 1 to 50; 51 are refused before anything is signed. The
// return after each GerarException ends the method should that call come back.
bool TVUZoNFe::Enviar(const QString &ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();
    const int quantidade = NotasFiscais().Count();
    if (quantidade <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
        return false;
    }
    if (quantidade > 50) {
        GerarException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: ")
                       + QString::number(quantidade));
        return false;
    }
    // The order matters: validation has to see the notes already signed, and both steps must be
    // over before Envia transmits them.
    NotasFiscais().Assinar();
    NotasFiscais().Validar();
    const bool resultado = WebServices().Envia(ALote, Sincrono, Zipado);
    // Printing waits for the answer and takes only the notes it confirmed, so a batch accepted in
    // part prints just that part. Without a linked DANFE the step is skipped silently, and
    // resultado is not affected by it.
    if (Imprimir && DANFE())
        for (int i = 0; i < NotasFiscais().Count(); ++i)
            if (NotasFiscais()[i].Confirmada())
                NotasFiscais()[i].Imprimir();
    return resultado;
}

// Consults either the given key or, when it is empty, each loaded note in turn. One failed key
// makes the whole result false; the keys after it are still consulted if GerarException returns.
bool TVUZoNFe::Consultar(const QString &AChave, bool AExtrairEventos)
{
    if (NotasFiscais().Count() == 0 && AChave.isEmpty()) {
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
        return false;
    }
    TNFeConsulta &consulta = WebServices().Consulta();
    consulta.ExtrairEventos = AExtrairEventos;
    // A key the authority does not know (or any other answer than an
    // authorized or cancelled document) is a failure, not a success.
    bool resultado = true;
    const auto consultar = [&](const QString &chave) {
        consulta.SetNFeChave(chave);
        if (!consulta.Executar()) {
            resultado = false;
            GerarException(consulta.Msg());
        }
    };
    if (!AChave.isEmpty()) {
        // A call with a key drops the loaded notes before consulting. A caller that still needs
        // them must keep them elsewhere or call without a key.
        NotasFiscais().Clear();
        consultar(AChave);
    } else {
        for (int i = 0; i < NotasFiscais().Count(); ++i)
            consultar(NotasFiscais()[i].NumID());
    }
    return resultado;
}

// Cancels the loaded notes one at a time: consult, build one event, send it, check its result. The
// first failure ends the loop, so with three notes and a failure on the second, the first stays
// cancelled and the third is not tried.
bool TVUZoNFe::Cancelamento(const QString &AJustificativa, int64_t ALote)
{
    if (NotasFiscais().Count() == 0) {
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));
        return false;
    }
    TNFeConsulta &consulta = WebServices().Consulta();
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        NotaFiscal &nota = NotasFiscais()[i];
        // The consultation comes first because the event needs the authorization protocol and the
        // key it leaves in the service; a note whose consultation fails gets no event.
        consulta.SetNFeChave(nota.NumID());
        if (!consulta.Executar()) {
            GerarException(consulta.Msg());
            return false;
        }
        // The shared event list is emptied for each note, so every batch holds a single event and
        // Evento[0] further down is the one of this note. Events the caller had queued there are
        // lost.
        EventoNFe().Evento.Clear();
        TInfEvento &e = EventoNFe().Evento.New().InfEvento;
        e.CNPJ = nota.NFe().Emit.CNPJCPF;
        // The first two digits of an access key are the state's IBGE code, so a key starting with
        // 35 gives cOrgao 35. The same code is handed over to set the event's date and time zone.
        e.SetcOrgao(consulta.NFeChave().left(2).toInt());
        DefinirAgoraFiscal(*this, consulta.NFeChave().left(2).toInt(), e.dhEvento, e.FusodhEvento);
        e.tpEvento = TVUZoTipoEvento::teCancelamento;
        e.chNFe = consulta.NFeChave();
        e.detEvento.nProt = consulta.Protocolo();
        e.detEvento.xJust = AJustificativa;

        TNFeEnvEvento &envio = WebServices().EnvEvento();
        try {
            EnviarEvento(ALote);
        } catch (const EVUZoDFeRespostaRecusada &) {
            throw; // it says what the answer was about
        } catch (const pdv::TrabalhoInterrompido &) {
            throw; // stopped: no answer of the authority
        } catch (const std::exception &falha) {
            // The authority's reason when it gave one, else what failed.
            const QString motivo = envio.EventoRetorno().xMotivo;
            GerarException(motivo.isEmpty() ? QString() : motivo, motivo.isEmpty() ? &falha : nullptr);
            return false;
        }
        // A batch processed (128) may still hold a refused cancellation.
        const TRetInfEvento &ret = EventoNFe().Evento[0].RetInfEvento;
        // Only 135, 136 and 155 on the event itself count as cancelled. A cStat of 0 means no
        // result was filled in for the event, which gets a message of its own naming the key,
        // since xMotivo would have nothing to say.
        if (ret.cStat != 135 && ret.cStat != 136 && ret.cStat != 155) {
            GerarException(ret.cStat == 0 ? QStringLiteral("A SEFAZ não devolveu o resultado do cancelamento da chave ")
                                                + e.chNFe
                                          : ret.xMotivo);
            return false;
        }
    }
    return true;
}

// Completes the queued events from the loaded notes and sends them as one batch of 1 to 20.
// Cancelamento and EnviarCartaCorrecao both end here, so a rule added to this method applies to
// them too.
bool TVUZoNFe::EnviarEvento(int64_t idLote)
{
    TInfEventoCollection &eventos = EventoNFe().Evento;
    if (eventos.Count() <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
        return false;
    }
    if (eventos.Count() > 20) {
        GerarException(QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: ")
                       + QString::number(eventos.Count()));
        return false;
    }
    TNFeEnvEvento &envio = WebServices().EnvEvento();
    envio.idLote = idLote;
    for (TInfEventoCollectionItem &item : eventos) {
        TInfEvento &e = item.InfEvento;
        if (e.nSeqEvento == 0)
            e.nSeqEvento = 1;
        // The configured environment overwrites whatever the event carried, including the one
        // EnviarCartaCorrecao copies.
        e.tpAmb = Configuracoes().WebServices().Ambiente();
        // With no note loaded there is nothing to complete from: the caller must already have
        // filled in the CNPJ, the key and, for a cancellation, the protocol.
        if (NotasFiscais().Count() == 0)
            continue;
        const QString chave = SomenteDigitos(e.chNFe);
        // An event without a key belongs to the first loaded note. One with a key must match a
        // loaded note, compared by digits only, or the whole batch is given up before sending.
        NotaFiscal *nota = &NotasFiscais()[0];
        if (!chave.isEmpty()) {
            nota = NotaDaChave(NotasFiscais(), chave);
            if (!nota) {
                GerarException(QStringLiteral("Não existe NFe com a chave [") + chave + QStringLiteral("] carregada"));
                return false;
            }
        }
        if (e.CNPJ.trimmed().isEmpty())
            e.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (e.chNFe.trimmed().isEmpty())
            e.chNFe = nota->NumID();
        // A cancellation has to name the protocol it cancels. It is taken from the event, else
        // from the note's procNFe, and only when both are blank from a consultation, which costs
        // one more request for that event.
        if (e.tpEvento == TVUZoTipoEvento::teCancelamento && e.detEvento.nProt.trimmed().isEmpty()) {
            e.detEvento.nProt = nota->NFe().procNFe.nProt;
            if (e.detEvento.nProt.trimmed().isEmpty()) {
                TNFeConsulta &consulta = WebServices().Consulta();
                consulta.SetNFeChave(e.chNFe);
                if (!consulta.Executar()) {
                    GerarException(consulta.Msg());
                    return false;
                }
                e.detEvento.nProt = consulta.Protocolo();
            }
        }
    }
    const bool resultado = envio.Executar();
    if (!resultado)
        GerarException(envio.Msg());
    return resultado;
}

bool TVUZoNFe::Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie, int ANumInicial,
                          int ANumFinal)
{
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                            ANumFinal);
    return true;
}

// Copies the correction letters into the shared event list, replacing what it held, and sends them
// through EnviarEvento. The copy is field by field, so a field added to the letter must be added
// here as well. The event type is set to teCCe whatever the source says.
bool TVUZoNFe::EnviarCartaCorrecao(int64_t idLote)
{
    TEventoNFe &destino = EventoNFe();
    destino.Evento.Clear();
    for (const TInfEventoCollectionItem &origem : CartaCorrecao().CCe().Evento) {
        TInfEvento &e = destino.Evento.New().InfEvento;
        const TInfEvento &o = origem.InfEvento;
        e.id = o.id;
        e.CNPJ = o.CNPJ;
        e.SetcOrgao(o.cOrgao());
        e.tpAmb = o.tpAmb;
        e.chNFe = o.chNFe;
        e.dhEvento = o.dhEvento;
        e.tpEvento = TVUZoTipoEvento::teCCe;
        e.nSeqEvento = o.nSeqEvento;
        e.versaoEvento = o.versaoEvento;
        e.detEvento.versao = o.detEvento.versao;
        e.detEvento.descEvento = o.detEvento.descEvento;
        e.detEvento.SetxCondUso(o.detEvento.xCondUso());
        e.detEvento.xCorrecao = o.detEvento.xCorrecao;
    }
    return EnviarEvento(idLote);
}

// ---- CSC and distribution ----

bool TVUZoNFe::AdministrarCSC(const QString &ARaizCNPJ, TnfeIndOperacao AIndOP, int AIdCSC, const QString &ACodigoCSC)
{
    TAdministrarCSCNFCe &s = WebServices().AdministrarCSCNFCe();
    s.RaizCNPJ = ARaizCNPJ;
    s.indOP = AIndOP;
    s.idCsc = AIdCSC;
    s.codigoCsc = ACodigoCSC;
    const bool ok = s.Executar();
    if (!ok)
        GerarException(s.Msg());
    return ok;
}

bool TVUZoNFe::DistribuicaoDFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                               const QString &AchNFe)
{
    TDistribuicaoDFe &s = WebServices().DistribuicaoDFe();
    // All the search fields are written on every call, blank ones included, because the service
    // object is shared: an NSU left from an earlier search would otherwise go along with a search
    // by key. The three methods below each fill one of ultNSU, NSU and chNFe and blank the other
    // two.
    s.cUFAutor = AcUFAutor;
    s.CNPJCPF = ACNPJCPF;
    s.ultNSU = AultNSU;
    s.NSU = ANSU;
    s.chNFe = AchNFe;
    const bool ok = s.Executar();
    if (!ok)
        GerarException(s.Msg());
    return ok;
}

bool TVUZoNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, QString(), QString());
}

bool TVUZoNFe::DistribuicaoDFePorNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &ANSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, QString(), ANSU, QString());
}

bool TVUZoNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AchNFe)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, QString(), QString(), AchNFe);
}

// ---- printing and mailing of events ----

TVUZoDFeDANFeReport &TVUZoNFe::DANFEObrigatorio() const
{
    if (!m_danfe)
        const_cast<TVUZoNFe *>(this)->GerarException(QStringLiteral("Componente DANFE não associado."));
    return *m_danfe;
}

void TVUZoNFe::ImprimirEvento() { DANFEObrigatorio().ImprimirEVENTO(); }
void TVUZoNFe::ImprimirEventoPDF() { DANFEObrigatorio().ImprimirEVENTOPDF(); }
void TVUZoNFe::ImprimirInutilizacao() { DANFEObrigatorio().ImprimirINUTILIZACAO(); }
void TVUZoNFe::ImprimirInutilizacaoPDF() { DANFEObrigatorio().ImprimirINUTILIZACAOPDF(); }

bool TVUZoNFe::GravarStream(QByteArray &AStream)
{
    // The XML is generated only when XmlEnvio is empty; otherwise the text already there is handed
    // out unchanged, as UTF-8.
    if (EventoNFe().XmlEnvio.isEmpty())
        EventoNFe().GerarXml();
    AStream = EventoNFe().XmlEnvio.toUtf8();
    return true;
}

void TVUZoNFe::EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                                 const QStringList &sCC, const QStringList &Anexos, const QStringList &sReplyTo)
{
    QStringList anexos = Anexos;
    // The PDF must be printed before ArquivoPDF is asked for its path. It joins a local copy of
    // the attachments, so the caller's list stays as it was.
    ImprimirEventoPDF();
    const QString pdf = DANFEObrigatorio().ArquivoPDF();
    if (!pdf.isEmpty())
        anexos << pdf;
    QByteArray lote;
    GravarStream(lote);
    // The attachment is named by the digits of the first event's id: "ID110111" would give
    // "110111-procEventoNFe.xml". Without events the name is just the suffix.
    QString nome;
    if (EventoNFe().Evento.Count() > 0)
        for (QChar c : EventoNFe().Evento.Items(0).InfEvento.id)
            if (c.isDigit())
                nome += c;
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, lote, nome + QStringLiteral("-procEventoNFe.xml"), sReplyTo);
}
