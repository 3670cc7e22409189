// The NF-e component's side of the web services: the service table by
// layout, the operations that drive the services, the event printing and
// mailing through the linked report.

#include "fiscal/document/EventoNFe.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscaisComponente.h"

#include <QDir>

TCartaCorrecao::TCartaCorrecao() : m_cce(std::make_unique<TEventoNFe>()) {}
TCartaCorrecao::~TCartaCorrecao() = default;

// ---- service table by layout ----

void TVUZoNFe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL, QString &Servico,
                                  QString &SoapAction)
{
    const TConfiguracoesNFe &c = Configuracoes();
    QString uf;
    switch (c.Geral().FormaEmissao()) {
    case TVUZoTipoEmissao::teSVCAN: uf = QStringLiteral("SVC-AN"); break;
    case TVUZoTipoEmissao::teSVCRS: uf = QStringLiteral("SVC-RS"); break;
    default: uf = c.WebServices().UF(); break;
    }
    Versao = VersaoDFToDbl(c.Geral().VersaoDF());
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TVUZoDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente(), LayOutToServico(LayOutServico), Versao,
                                 URL, Servico, SoapAction);
}

QString TVUZoNFe::LerVersaoDeParams(TLayOut LayOutServico)
{
    const TConfiguracoesNFe &c = Configuracoes();
    const double versao = TVUZoDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente(),
                                                      LayOutToServico(LayOutServico), VersaoDFToDbl(c.Geral().VersaoDF()));
    return QString::number(versao, 'f', 2);
}

// ---- operations of the authorization road (not offered yet) ----

bool TVUZoNFe::Enviar(int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(QString::number(ALote), Imprimir, Sincrono, Zipado);
}

bool TVUZoNFe::Enviar(const QString &, bool, bool, bool) { OperacaoAindaNaoDisponivel("TVUZoNFe.Enviar"); }

bool TVUZoNFe::Consultar(const QString &, bool) { OperacaoAindaNaoDisponivel("TVUZoNFe.Consultar"); }

bool TVUZoNFe::Cancelamento(const QString &, int64_t) { OperacaoAindaNaoDisponivel("TVUZoNFe.Cancelamento"); }

bool TVUZoNFe::EnviarEvento(int64_t) { OperacaoAindaNaoDisponivel("TVUZoNFe.EnviarEvento"); }

bool TVUZoNFe::Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie, int ANumInicial,
                          int ANumFinal)
{
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                            ANumFinal);
    return true;
}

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

void TVUZoNFe::ImprimirEvento() { DANFEObrigatorio().ImprimirEVENTO(nullptr); }
void TVUZoNFe::ImprimirEventoPDF() { DANFEObrigatorio().ImprimirEVENTOPDF(static_cast<TNFe *>(nullptr)); }
void TVUZoNFe::ImprimirInutilizacao() { DANFEObrigatorio().ImprimirINUTILIZACAO(nullptr); }
void TVUZoNFe::ImprimirInutilizacaoPDF() { DANFEObrigatorio().ImprimirINUTILIZACAOPDF(static_cast<TNFe *>(nullptr)); }

bool TVUZoNFe::GravarStream(QByteArray &AStream)
{
    if (EventoNFe().XmlEnvio.isEmpty())
        EventoNFe().GerarXml();
    AStream = EventoNFe().XmlEnvio.toUtf8();
    return true;
}

void TVUZoNFe::EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                                 const QStringList &sCC, const QStringList &Anexos, const QStringList &sReplyTo)
{
    QStringList anexos = Anexos;
    ImprimirEventoPDF();
    const QString pdf = DANFEObrigatorio().ArquivoPDF();
    if (!pdf.isEmpty())
        anexos << pdf;
    QByteArray lote;
    GravarStream(lote);
    QString nome;
    if (EventoNFe().Evento.Count() > 0)
        for (QChar c : EventoNFe().Evento.Items(0).InfEvento.id)
            if (c.isDigit())
                nome += c;
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, lote, nome + QStringLiteral("-procEventoNFe.xml"), sReplyTo);
}
