#pragma once
// One exchange with a web service of the tax authority. A descendant gives
// the address, the service namespace and SOAP action, the request message
// and the reading of the answer; this base fixes the rest of the exchange:
// the SOAP 1.2 envelope, the saved request and answer files, the
// certificate expiry check, the send through the component's SSL service
// and the turning of every failure into an exception of the fiscal family.
//
// The call blocks the calling thread until the answer arrives or the
// transport gives up. The texts of the last exchange stay readable after
// Executar returns or raises.
//
// An exchange is one bounded stage, from its request to its answer's last
// check: the configured time-out (WebServices.TimeOut) limits the whole of
// it, the reading and judging of the answer included, and so does the
// calling thread's stop request (the cashier's Esc, ParadaPedida.h). An
// answer whose reading was stopped by either is not taken: Executar raises
// pdv::TrabalhoInterrompido ("A leitura da resposta da SEFAZ foi
// interrompida ..."), as a call that got no answer. The answer is read
// within its row of the bounds (Limites(), LimitesRespostas.h).

#include "fiscal/document/LimitesRespostas.h"

#include <QString>

#include <exception>
#include <functional>

class TConfiguracoes;
class TGerador;
class TVUZoDFe;
class TVUZoXmlWriterOptions;

class TDFeWebService {
public:
    explicit TDFeWebService(TVUZoDFe *AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService &) = delete;
    TDFeWebService &operator=(const TDFeWebService &) = delete;

    // Name of the service in log lines and failure texts.
    virtual QString ClassName() const { return QStringLiteral("TDFeWebService"); }

    // Empties the texts of the exchange.
    virtual void Clear();
    // One exchange; the result of TratarResposta.
    virtual bool Executar();

    const QString &SoapVersion() const { return FPSoapVersion; }
    const QString &SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const QString &HeaderElement() const { return FPHeaderElement; }
    const QString &BodyElement() const { return FPBodyElement; }
    const QString &CabMsg() const { return FPCabMsg; }
    const QString &DadosMsg() const { return FPDadosMsg; }
    // The envelope as sent (with the UTF-8 declaration when unsigned).
    const QString &EnvelopeSoap() const { return FPEnvelopeSoap; }
    // The whole answer and the answer message found in it.
    const QString &RetornoWS() const { return FPRetornoWS; }
    const QString &RetWS() const { return FPRetWS; }
    const QString &Msg() const { return FPMsg; }
    const QString &URL() const { return FPURL; }
    const QString &VersaoServico() const { return FPVersaoServico; }
    const QString &ArqEnv() const { return FPArqEnv; }
    const QString &ArqResp() const { return FPArqResp; }
    const QString &Servico() const { return FPServico; }
    const QString &SoapAction() const { return FPSoapAction; }
    const QString &MimeType() const { return FPMimeType; }
    const QString &AuthorizationHeader() const { return FPAuthorizationHeader; }
    bool ValidateReturnCode() const { return FPValidateReturnCode; }
    // Of the last send: the server's status (0 when none came) and the
    // transport's code (10060 time-out, 0 when the send went through).
    int HTTPResultCode() const { return FHTTPResultCode; }
    int InternalErrorCode() const { return FInternalErrorCode; }

    // Writer options from the configuration (alert format, accents, blanks,
    // indentation, line-break text).
    void CopiarOpcoesGerador(TGerador &AGerador) const;
    void CopiarOpcoesEscritor(TVUZoXmlWriterOptions &AOpcoes) const;

protected:
    virtual void RegistrarMsgLog(const QString &Msg, bool Exibir = true);
    // Raises EVUZoDFeException with Msg (and E's text after a line break)
    // unless the component's log handler takes it.
    virtual void DispararErro(const QString &Msg, const std::exception *E = nullptr);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void MontarEnvelopeSoap();
    virtual void SalvarRequisicao();
    virtual void TransmitirEnvelope();
    virtual bool TratarResposta();
    virtual void SalvarRetorno();
    // Runs at the end of every Executar, also after a failure.
    virtual void ConcluirServico() {}
    virtual void VerificarRetornoVazio();
    virtual QString MontarNameSpaceWsdl() const;
    virtual void AssinarDadosMsg(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                                 const QString &MsgErro = QString(), const QString &SignatureNode = QString(),
                                 const QString &SelectionNamespaces = QString(),
                                 const QString &IdSignature = QString());
    virtual QString MontarMsgLog() { return QString(); }
    virtual QString MontarMsgErro(const std::exception & /*E*/) { return QString(); }
    virtual QString MontarCabecalhoSoap();
    virtual QString GerarVersaoDadosSoap();
    virtual QString MontarUFSoap();
    virtual QString MontarPrefixoArquivo();
    // The bounds of this service's answer.
    virtual const LimitesDaResposta &Limites() const { return limites_resposta::Outras; }

    // "<descendant step> não implementado para: <class>".
    void NaoImplementado(const char *Passo);
    // The content of the first of these elements present and not empty in
    // RetornoWS becomes RetWS; VerificarRetornoVazio follows.
    void ExtrairRetWS(const QStringList &Elementos);

    TVUZoDFe *Owner() const { return FPDFeOwner; }

    QString FPSoapVersion;
    QString FPSoapEnvelopeAtributtes;
    QString FPHeaderElement;
    QString FPBodyElement;
    QString FPCabMsg;
    QString FPDadosMsg;
    QString FPEnvelopeSoap;
    QString FPRetornoWS;
    QString FPRetWS;
    QString FPMsg;
    QString FPURL;
    QString FPVersaoServico;
    TConfiguracoes *FPConfiguracoes = nullptr;
    TVUZoDFe *FPDFeOwner = nullptr;
    QString FPArqEnv;
    QString FPArqResp;
    QString FPServico;
    QString FPSoapAction;
    QString FPMimeType;
    QString FPAuthorizationHeader;
    bool FPValidateReturnCode = true;

private:
    int FHTTPResultCode = 0;
    int FInternalErrorCode = 0;
};

// Where RegistrarMsgLog shows a line when WebServices.Visualizar is on. The
// fiscal library has no windows of its own; without a hook nothing shows.
using TDFeExibirMensagem = std::function<void(const QString &Msg)>;
void DefinirExibicaoMensagemWebService(TDFeExibirMensagem AExibir);

// Text helpers of the exchanges (they work on the text as received, so
// nothing the authority signed is re-serialized).
//
// Content of the first element of that local name, letter case ignored,
// with or without a namespace prefix; empty when there is none.
QString ConteudoElemento(const QString &Texto, const QString &Nome);
// The whole first element (start tag to end tag) of that local name after
// position Inicio; empty when none. Fim gets the position after it.
QString ElementoCompleto(const QString &Texto, const QString &Nome, qsizetype Inicio = 0,
                         qsizetype *Fim = nullptr);
// The first "<?...?>" of the text removed.
QString RemoverDeclaracaoXML(const QString &Texto);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString TextoDaResposta(const QByteArray &Bytes);
