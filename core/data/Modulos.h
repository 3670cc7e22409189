#pragma once
// The long-lived modules of other areas that the start-up creates (reports,
// boleto, SMS, WhatsApp, PIX, MySQL, system, directory, fingerprint, pop-up,
// the credit-sale customer screen and the phone carrier), reached through
// their global instances. Until an area provides its module, a stand-in
// answers and keeps a record of every call, so the core can be run and
// tested.
#include <QString>
#include <QStringList>
#include <QDateTime>

#include <functional>
#include <memory>

// Calls received by a stand-in, one "Name(arg1|arg2...)" line each.
struct RegistroChamadas {
    QStringList chamadas;
    void registra(const QString &nome, const QStringList &args = {});
};

class TdmRelatorios {
public:
    virtual ~TdmRelatorios() = default;
    QStringList slTextoGerencial;
    virtual void ImpressaoCupomNaoFiscal(int iCodVenda, bool bPreview) = 0;
    virtual void ImpressaoCupomNaoFiscal4(int iCodVenda, bool bPreview) = 0;
};

// Boletos of the receivables: a batch of instalments of one bank account,
// printed, written as one PDF, e-mailed, or sent to the bank as a
// remittance file. Calling order: IniciaBoleta once per batch, InsereBoleto
// per instalment, then ImprimeBoletos, GerarPdfBoletos/EnviaEmail, or
// IniciaRemessa before the batch and GerarRemessa after it.
enum class OcorrenciaBoleto { RemessaRegistrar, RemessaBaixar };
class TDMBoletos {
public:
    virtual ~TDMBoletos() = default;
    // Starts a batch for the account (CONTAS_CORRENTE.COD_CONTA); false when
    // the account does not exist or has no "nosso número" set.
    virtual bool IniciaBoleta(int iCodConta, int iPadraoImpressa) = 0;
    // Adds the boleto of one instalment (CONTAS_RECEBER COD_CTR, SEQUENCIA_CTR)
    // and stores its number, bar code and digitable line on it.
    virtual bool InsereBoleto(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne, OcorrenciaBoleto ocorrencia,
                              int iParc = 0, int iTotParc = 0) = 0;
    virtual void ImprimeBoletos() = 0;
    // The batch as one PDF: its file name (empty when none was written).
    virtual QString GerarPdfBoletos() = 0;
    // True when the batch's PDF went out by e-mail.
    virtual bool EnviaEmail() = 0;
    // Opens the batch's remittance: the number it expects. The account's
    // counter advances only when GerarRemessa writes a file.
    virtual int IniciaRemessa(int iCodConta) = 0;
    virtual bool GerarRemessa(int iCodRemessa) = 0;
};

class TdmSms {
public:
    virtual ~TdmSms() = default;
    virtual void InsereSms(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                           const QString &sMensagem, bool bLote, int iPorta, QString &resposta) = 0;
    virtual QString InsereSmsMysql(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                                   const QString &sMensagem, int &iLote, const QString &sArquivo, bool bTeste,
                                   const QDateTime &dhDataHoraEnvio = {}) = 0;
};

class TdmWhatsapp {
public:
    virtual ~TdmWhatsapp() = default;
    virtual QString EnviarTexto(const QString &token, const QString &numero, const QString &texto, bool bSistema,
                                bool bTeste) = 0;
    // One message (or file, when sArquivo is set) to each number of a comma
    // list; the result of the last send, "" when nothing was sent.
    virtual QString Enviar(QString sToken, const QString &sNome, const QString &sNumer, const QString &sMensagem,
                           const QString &sArquivo, const QDateTime &dhDataHoraEnvio, bool bSistema)
    {
        return QString();
    }
    // One file with an optional caption; "[OK] Mensagem Enviada" when sent.
    virtual QString EnviarArquivo(const QString &sToken, const QString &sNumero, const QString &sTexto,
                                  const QString &sCaminho)
    {
        return QString();
    }
};

class TdmPix {
public:
    virtual ~TdmPix() = default;
};

class TdmMysql {
public:
    virtual ~TdmMysql() = default;
};

// System module: the site database of the directory service and the header
// of the system's WhatsApp notices (a bold title and two line breaks).
class TdmSistema {
public:
    virtual ~TdmSistema() = default;
    QString sCaminhoBancoSite, sUsuarioBancoSite, sSenhaBancoSite;
    QString sSaudacao = QStringLiteral("*ZelkorSoft Empresarial: COMUNICA*##########");
};

class TdmAPI {
public:
    virtual ~TdmAPI() = default;
};

class TdmLeitorDigital {
public:
    virtual ~TdmLeitorDigital() = default;
    virtual bool AcionaFilaLeitor() = 0;
    virtual bool VerificaDigital(const QString &digitalGravada) = 0;
    virtual QString CapturaDigital() = 0;
};

// The customer data screen of credit sales, created hidden and reused.
class TFrmDadosCliente {
public:
    virtual ~TFrmDadosCliente() = default;
    virtual int Mostra(int iCodCli) = 0;
};

class TdmPortabilidade {
public:
    virtual ~TdmPortabilidade() = default;
    // Carrier name of a phone number ("" when unknown).
    virtual QString BuscaOperadora(const QString &sTelefone) = 0;
};

extern TdmMysql *dmMysql;
extern TdmSistema *dmSistema;
extern TdmPix *dmPix;
extern TdmAPI *dmAPI;
extern TdmWhatsapp *dmWhatsapp;
extern TdmLeitorDigital *dmLeitorDigital;
extern TdmRelatorios *dmRelatorios;
extern TDMBoletos *DMBoletos;
extern TdmSms *dmSms;
extern TFrmDadosCliente *FrmDadosCliente;
extern TdmPortabilidade *dmPortabilidade;

// The real module of an area. An area registers its factory before the
// start-up; the start-up then creates the module at its place in the order,
// and a stand-in where no factory is registered.
template <class T>
using FabricaModulo = std::function<std::unique_ptr<T>()>;
struct FabricasModulos {
    FabricaModulo<TdmWhatsapp> whatsapp;
    FabricaModulo<TdmSms> sms;
    FabricaModulo<TdmRelatorios> relatorios;
    FabricaModulo<TdmPortabilidade> portabilidade;
    FabricaModulo<TDMBoletos> boletos;
    FabricaModulo<TFrmDadosCliente> dadosCliente;
    FabricaModulo<TdmPix> pix;
    FabricaModulo<TdmLeitorDigital> leitorDigital;
};
FabricasModulos &FabricasDosModulos();

// The modules created before the main window: MySQL, system, PIX,
// directory, WhatsApp, fingerprint, and the SMS module (early, so the
// company choice's opening notice is sent during the login).
void CriaModulosIniciais();
// The modules created after the central data module (its login included),
// so they find its connections: reports, boleto, pop-up, credit-sale
// customer screen, phone carrier.
void CriaModulosFinais();
// Both groups at once (tests that need the modules without a start-up).
void CriaModulosPadrao();
// Frees every module these routines created, latest first, and clears its
// global instance; an instance set from outside is left alone.
void LiberaModulosPadrao();
// The record of every stand-in's calls, in order of arrival.
RegistroChamadas &ChamadasModulos();
