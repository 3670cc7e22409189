#pragma once
// SMS module: checks a Brazilian phone number and sends a short text through
// the shop's SMS gateway (a GoIP-style device over HTTP or the web SMS
// service), and sends customer messages through the WhatsApp client.
//
// Every call answers with a coded result text whose leading number tells
// the outcome: "01" sent, "99" SMS switched off for the company, "-1" to
// "-5" a number that cannot receive an SMS, "-6" the gateway did not
// confirm, "-7" the request failed, "-8" no internet. The number is checked
// before anything goes to the network.
//
// Settings (PARAMETROS of the current company): URL_SEND_SMS selects the
// gateway ("GOIP" anywhere: the GoIP device, whose base address it is; any
// other value: the web service, at that address when it is one, else at
// VidOdo.ini [Servicos] EnvioSms), ZUDAZEVOV_USUARIO / ZUDAZEVOV_SENHA the
// account, DDD the area code of numbers typed without one (62 when not
// set). EMPRESA.ENVIA_SMS "S" allows sending.

#include "core/data/Modulos.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>

class TdmSmsGateway : public TdmSms {
public:
    // A PARAMETROS or EMPRESA column of the current company. Default: the
    // central data module (empty without one).
    using LeitorColuna = std::function<QString(const QString &tabela, const QString &coluna)>;

    TdmSmsGateway();
    ~TdmSmsGateway() override;

    // The result text of the table above; bLote has no effect.
    QString InsereSms(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                      const QString &sMensagem, bool bLote, int iPorta);
    void InsereSms(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                   const QString &sMensagem, bool bLote, int iPorta, QString &resposta) override;
    // A customer message through the WhatsApp client (only when WHATS_SERVER
    // names an API service); the WhatsApp result, "" when nothing was sent.
    QString InsereSmsMysql(const QString &sNome, const QString &sNomeMensagem, const QString &sNumer,
                           const QString &sMensagem, int &iLote, const QString &sArquivo, bool bTeste,
                           const QDateTime &dhDataHoraEnvio = {}) override;

    // A 10-digit number of an area code that takes the ninth digit, whose
    // first digit after the area code is above 5, gets the 9 after the area
    // code; any other 10-digit number gives ""; other lengths pass unchanged.
    static QString AjustaNonoDigito(const QString &numero);
    static const QSet<QString> &DddsNonoDigito();
    // "<nome>#####<mensagem>", or the message alone without a name.
    static QString MontaMensagemSms(const QString &sMensagem, const QString &sNome);
    // The 11-digit number to send to, or the error result (number text in
    // brackets) in *erro.
    QString ClassificaNumero(const QString &sNumer, QString *erro) const;

    // Gateways: the result text of the send to an 11-digit number.
    QString EnviaSmsGoip(const QString &numero, const QString &sNome, int iPorta, const QString &mensagem,
                         const QString &sNomeMensagem);
    QString EnviaSmsWeb(const QString &numero, const QString &sNome, int iPorta, const QString &mensagem,
                        const QString &sNomeMensagem);

    // The confirmation of a GoIP status page ("SEND: ... OK(...)").
    static bool ConfirmacaoGoip(const QString &resposta);

    LeitorColuna LeColuna;
    std::function<bool()> VerificaInternet;
    pdv::net::HttpSettings configuracaoHttp;

    static QString Resultado(int codigo, const QString &numero = QString());

private:
    QString Parametro(const QString &coluna) const;
};

// Registers the SMS module's factory: the start-up creates it in dmSms at its
// place in the module order.
void InstalaSms();
