#pragma once
// What the provider adapters share: the provider's addresses by kind, given
// by the configuration; the credentials an adapter may ask the application
// for; the request signature; the dates and amounts of the order and QR-code
// APIs.

#include "pix/engine/VUZoPIXPSP.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The hosts an adapter talks to, by kind ("producao", "homologacao",
// "token", ...). Nothing is built in: the shop's configuration gives each
// host the provider publishes ("https://host[:port][/prefix]").
class TVUZoPSPEnderecos {
public:
    // The adapter's constructor: its provider and the kinds it uses.
    void Registrar(const QString &provedor, const QStringList &tipos);
    QString Provedor() const { return fProvedor; }
    QStringList Tipos() const;
    // Without a trailing "/"; empty when not configured. An unknown kind
    // raises EVUZoPixException "Endereço do PSP desconhecido: %s".
    QString Valor(const QString &tipo) const;
    // The same, but an address that is not configured raises
    // EVUZoPixException "Endereço "%s" do PSP %s não configurado".
    QString Endereco(const QString &tipo) const;
    void Definir(const QString &tipo, const QString &url);
    // Every kind to the same host (a proxy or a test provider).
    void DefinirTodos(const QString &url);

private:
    struct Item {
        QString tipo, url;
    };
    const Item &Achar(const QString &tipo) const;
    QString fProvedor;
    QList<Item> fItens;
};

// Mixed into every adapter so the set-up reaches the addresses of whichever
// adapter it holds (dynamic_cast from TVUZoPSP).
class TVUZoPSPComEnderecos {
public:
    virtual ~TVUZoPSPComEnderecos() = default;
    TVUZoPSPEnderecos &Enderecos() { return fEnderecos; }
    const TVUZoPSPEnderecos &Enderecos() const { return fEnderecos; }

protected:
    QString Endereco(const QString &tipo) const { return fEnderecos.Endereco(tipo); }
    TVUZoPSPEnderecos fEnderecos;
};

// The addresses of an adapter; nullptr for one without any.
TVUZoPSPEnderecos *EnderecosDoPSP(TVUZoPSP *psp);

// What an adapter may ask the application for when its settings lack it.
enum TVUZoPSPCredencial { creClientID, creClientSecret, creCertificado, crePrivKey };
// The application fills the text (empty: it has none).
using TVUZoQuandoNecessitarCredenciais = std::function<void(TVUZoPSPCredencial Tipo, QString &Resposta)>;

// The environment of the adapter's component; the test environment without one.
TVUZoPixCDAmbiente PixAmbiente(const TVUZoPSP &psp);

// A date-time as the order and QR-code APIs send it: by position as
// ISO-8601 when the text begins with four digits (year 1-4, month 6-7, day
// 9-10, hour 12-13, minutes 15-16, seconds 18-19, milliseconds 21-23; a
// missing time part counts as 0; a zone is ignored), else as a Brazilian
// date and time ("01/05/2024 10:00"). Empty gives an invalid value; anything
// else unreadable raises EVUZoPixException "Data inválida: %s".
QDateTime PixLerDataPorPosicao(const QString &texto);

// An amount as a JSON number: an integer when it has no fraction.
TVUZoJSON PixNumeroJSON(Currency valor);

// HMAC-SHA256 of the bytes with the key, as lower-case hexadecimal digits.
QByteArray PixHmacSha256Hex(const QByteArray &chave, const QByteArray &dados);

// "Erro HTTP: %d, Metodo: %s, URL: %s", raised through the adapter's error path.
[[noreturn]] void PixErroHttp(TVUZoPSP &psp, int codigo, const QString &metodo, const QString &url);

// Rewrites the query's "inicio" and "fim" (ISO-8601 as the engine sends
// them) into the provider's form; an unreadable one raises through the
// adapter's error path.
void PixReescreverPeriodo(TVUZoPSP &psp, const std::function<QString(const QDateTime &)> &formato);

// Form fields name=value, URL-encoded, joined with "&".
QByteArray PixCorpoFormulario(const QList<QPair<QString, QString>> &campos);
