#pragma once
// WhatsApp client: text and file messages through the shop's WhatsApp HTTP
// API service. The endpoint and bearer token come from
// PARAMETROS.TOKEN_WHATSAPP ("endpoint##token"); WHATS_SERVER selects the
// service kind. Every call is synchronous and answers with a result text;
// network and HTTP failures never reach the caller.

#include "core/data/Modulos.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TdmWhatsappApi : public TdmWhatsapp {
public:
    // Reads a PARAMETROS column of the current company. Default: the
    // central data module (empty without one).
    using LeitorParametro = std::function<QString(const QString &coluna)>;

    TdmWhatsappApi();
    ~TdmWhatsappApi() override;

    // One message to each number of a comma list; the result of the last
    // send ("" when nothing was sent). dhDataHoraEnvio is not used.
    QString Enviar(QString sToken, const QString &sNome, const QString &sNumer, const QString &sMensagem,
                   const QString &sArquivo, const QDateTime &dhDataHoraEnvio, bool bSistema) override;
    QString EnviarTexto(const QString &sToken, const QString &sNumero, const QString &sTexto, bool bSistema,
                        bool bTeste) override;
    QString EnviarArquivo(const QString &sToken, const QString &sNumero, const QString &sTexto,
                          const QString &sCaminho) override;

    static QString FormataNumeroWhats(const QString &numero);
    // {"number": "N",  "body": "T"} exactly as it is posted.
    static QByteArray CorpoTexto(const QString &numeroFormatado, const QString &texto);
    // A JSON string value (with the quotes).
    static QByteArray TextoJson(const QString &texto);
    // The file part's content type for a path and WHATS_SERVER.
    static QByteArray TipoConteudoArquivo(const QString &caminho, const QString &whatsServer);

    LeitorParametro LeParametro;
    // Certificates, time-outs and proxy of the requests.
    pdv::net::HttpSettings configuracaoHttp;

    static constexpr const char *OK = "[OK] Mensagem Enviada";
    static constexpr const char *SEM_TOKEN = "[TK] Token não informado";

private:
    struct Destino {
        QString endereco;
        QString token;
    };
    static Destino SeparaToken(const QString &valor);
};

// Registers the WhatsApp client as the program's WhatsApp module; the
// start-up creates it in its place, for the run.
void InstalaWhatsapp();
