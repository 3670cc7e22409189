/*
 * Carries the steps that NF-e and NFC-e calls share around one SOAP exchange. The service table
 * fills address, namespace, action and version, and DefinirNomesServico4 completes the names it
 * left empty. PrepararServico and ConcluirServico bracket the call, because the SSL settings
 * belong to the component and outlive it. Answers are then checked: an unreadable one is reported
 * through DispararErro, while a refused or mismatched one throws.
 */
#include "fiscal/services/NFeWebService.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/base/DateUtils.h"

TNFeWebService::TNFeWebService(TVUZoNFe *AOwner) : TDFeWebService(AOwner)
{
    // With a null owner FPConfiguracoesNFe stays null, and the methods that read the configuration
    // dereference it unchecked.
    if (AOwner)
        FPConfiguracoesNFe = &AOwner->Configuracoes();
    FPLayout = TLayOut::LayNfeStatusServico;
    TNFeWebService::Clear();
}

// The cast holds because the constructor accepts no other owner type than TVUZoNFe.
TVUZoNFe &TNFeWebService::NFe() const { return *static_cast<TVUZoNFe *>(Owner()); }

void TNFeWebService::Clear()
{
    TDFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stIdle;
    if (Owner())
        if (TDFeSSL *ssl = Owner()->SSLOuNulo())
            ssl->UseCertificateHTTP = true;
}

TnfeModeloDF TNFeWebService::ModeloDFDaChave(const QString &AChave) const
{
    const QString chave = AChave.trimmed();
    if (!chave.isEmpty()) {
        bool ok = false;
        // Offset 20 counts from zero on the trimmed text, so the key must be bare digits: a prefix
        // such as "NFe" would shift the model out of place.
        const TnfeModeloDF modelo = StrToModeloDF(ok, chave.mid(20, 2));
        if (ok)
            return modelo;
    }
    return FPConfiguracoesNFe->Geral().ModeloDF();
}

void TNFeWebService::DefinirNomesServico4(const QString &AServico, const QString &AOperacao)
{
    // Names already found are kept. With neither found, service "X" and operation "y" give prefix
    // + "X" and prefix + "X/y"; a service name from the table becomes the base of the action
    // instead.
    if (FPServico.isEmpty())
        FPServico = MontarNameSpaceWsdl() + AServico;
    if (FPSoapAction.isEmpty())
        FPSoapAction = FPServico + QLatin1Char('/') + AOperacao;
}

QString TNFeWebService::UFDoServico(int ACUF) const
{
    switch (FPConfiguracoesNFe->Geral().FormaEmissao()) {
    case TVUZoTipoEmissao::teSVCAN: return QStringLiteral("SVC-AN");
    case TVUZoTipoEmissao::teSVCRS: return QStringLiteral("SVC-RS");
    default: return CodigoUFToUF(ACUF);
    }
}

bool TNFeWebService::ServicoAntigoDaBahia() const
{
    const TConfiguracoesNFe &c = *FPConfiguracoesNFe;
    return c.WebServices().UFCodigo() == 29 && c.Geral().ModeloDF() == TnfeModeloDF::moNFe
        && c.Geral().VersaoDF() == TnfeVersaoDF::ve310 && c.Geral().FormaEmissao() == TVUZoTipoEmissao::teNormal;
}

bool TNFeWebService::LeiauteAnterior400() const
{
    // Relies on TnfeVersaoDF listing its versions in ascending order.
    return FPConfiguracoesNFe->Geral().VersaoDF() < TnfeVersaoDF::ve400;
}

void TNFeWebService::PrepararServico()
{
    TDFeWebService::PrepararServico();
    FOldSSLType = NFe().SSL().SSLType;
    // Saved before the header is cleared below, otherwise ConcluirServico would restore an empty
    // one.
    FOldHeaderElement = FPHeaderElement;
    // From layout 4.00 on the services take no SOAP header.
    if (FPConfiguracoesNFe->Geral().VersaoDF() > TnfeVersaoDF::ve310)
        FPHeaderElement.clear();
    NFe().SetStatus(FPStatus);
}

void TNFeWebService::ConcluirServico()
{
    // Needs an earlier PrepararServico: without it the fields' initial values, TLS 1.2 and an
    // empty header, would be put back.
    NFe().SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
    NFe().SetStatus(TStatusVUZoNFe::stIdle);
}

void TNFeWebService::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    NFe().LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    // Two fixed decimals keep the layout's spelling: 4 becomes "4.00" and 3.1 becomes "3.10".
    FPVersaoServico = QString::number(versao, 'f', 2);
}

void TNFeWebService::LerServicoDaUF(const QString &APrefixoModelo, const QString &AUF, TnfeVersaoDF AVersao)
{
    double versao = VersaoDFToDbl(AVersao);
    FPVersaoServico.clear();
    FPURL.clear();
    NFe().LerServicoDeParams(APrefixoModelo, AUF, FPConfiguracoesNFe->WebServices().Ambiente(), LayOutToServico(FPLayout),
                             versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = QString::number(versao, 'f', 2);
}

QString TNFeWebService::GerarVersaoDadosSoap()
{
    // DefinirURL normally leaves a version here; the table is asked only when none is set, and the
    // result is kept for later.
    if (FPVersaoServico.isEmpty())
        FPVersaoServico = NFe().LerVersaoDeParams(FPLayout);
    return QStringLiteral("<versaoDados>") + FPVersaoServico + QStringLiteral("</versaoDados>");
}

bool TNFeWebService::ConferirResposta(bool ALido, const QString &AMsgErro, int ACStat, bool ARecusada)
{
    // Tested first because RecusarResposta throws, whereas DispararErro below may return and lead
    // to the false result.
    if (!ALido && ARecusada)
        RecusarResposta(AMsgErro);
    if (!ALido)
        DispararErro(QStringLiteral("Resposta do webservice ilegível: ") + AMsgErro);
    else if (ACStat == 0)
        DispararErro(QStringLiteral("Resposta do webservice sem código de status (cStat)."));
    else
        return true;
    return false;
}

void TNFeWebService::RecusarResposta(const QString &AMotivo) const
{
    throw EVUZoDFeRespostaRecusada(QStringLiteral("Resposta da SEFAZ recusada: ") + AMotivo
                                   + QStringLiteral(" Nada dela foi usado."));
}

void TNFeWebService::ConferirPedido(const QString &ACampo, const QString &ARecebido, const QString &APedido,
                                    const QString &AOQue) const
{
    // The comparison is of exact text, so "1" and "001" differ; callers must bring both sides to
    // the same form.
    if (ARecebido != APedido)
        RecusarResposta(QStringLiteral("%1 foi %2, e a resposta é %3 (%4).").arg(AOQue, APedido, ARecebido, ACampo));
}

void TNFeWebService::ConferirAmbiente(TVUZoTipoAmbiente ARecebido, TVUZoTipoAmbiente APedido, const QString &AOQue,
                                      const QString &ACampo) const
{
    const auto nome = [](TVUZoTipoAmbiente a) { return QStringLiteral("do ambiente de ") + AmbienteDescrito(a); };
    ConferirPedido(ACampo, nome(ARecebido), nome(APedido), AOQue);
}

QString FormatarLog(const QString &AFormato, const QStringList &AValores)
{
    QString out;
    qsizetype pos = 0;
    int i = 0;
    for (;;) {
        const qsizetype p = AFormato.indexOf(QLatin1String("%s"), pos);
        if (p < 0)
            break;
        // Missing values become empty text and surplus ones are ignored: "a %s b %s" with only "1"
        // gives "a 1 b ". The search goes on in the format alone, so a "%s" inside a value is not
        // replaced.
        out += AFormato.mid(pos, p - pos) + AValores.value(i++);
        pos = p + 2;
    }
    return out + AFormato.mid(pos);
}

QString DataHoraLog(double ADataHora)
{
    return ADataHora == 0 ? QString() : ToQDateTime(ADataHora).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
