#pragma once
// The long-lived modules of other areas that the start-up creates (reports,
// boleto, SMS, WhatsApp, PIX, MySQL, system, directory, fingerprint, the
// credit-sale customer screen and the phone carrier), reached through their
// global instances. Until an area provides its module, a stand-in answers
// and keeps a record of every call, so the core can be run and tested.
#include <QString>
#include <QStringList>
#include <QDateTime>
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

class TDMBoletos {
public:
    virtual ~TDMBoletos() = default;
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

// System module: the site database of the directory service and the greeting.
class TdmSistema {
public:
    virtual ~TdmSistema() = default;
    QString sCaminhoBancoSite, sUsuarioBancoSite, sSenhaBancoSite, sSaudacao;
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

// Fills every instance still empty with its stand-in (in the start-up
// order); the areas that have their module set the pointer first.
void CriaModulosPadrao();
// Frees the stand-ins created by CriaModulosPadrao (the end of the run, tests).
void LiberaModulosPadrao();
// The record of every stand-in's calls, in order of arrival.
RegistroChamadas &ChamadasModulos();
