/*
 * Posts text and file messages to a WhatsApp HTTP service and turns the outcome into a result
 * text. Enviar is the entry for a list of numbers: it settles the token, checks the service kind
 * and hands each number to the text or the file sender. Both senders split the token setting into
 * endpoint and bearer token, normalise the number and open a client of their own for the request.
 * They share only the parameter reader and the HTTP settings, so both must be set before a send.
 */
#include "reports_messaging/udmWhatsapp.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The company code is read at each call, so a change of company applies from the next send. The
// result is empty while the data module does not exist yet.
QString LeParametroDM(const QString &coluna)
{
    if (!DM)
        return QString();
    return DM->RetornaStringTabela(coluna, QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"), iCodEmpresa);
}

} // namespace

TdmWhatsappApi::TdmWhatsappApi() : LeParametro(LeParametroDM)
{
    // Limits of 30 seconds to connect and 60 seconds in total. Each number is a separate blocking
    // request, so with a list the waits add up.
    configuracaoHttp.connectTimeoutMs = 30000;
    configuracaoHttp.totalTimeoutMs = 60000;
}

TdmWhatsappApi::~TdmWhatsappApi() = default;

// A number with "+" is taken as already international. Ten digits get the country code and a 9
// after the area code: "1112345678" becomes "+5511912345678". Eleven digits only get "+55". Other
// lengths pass unchanged, and so do digits mixed with punctuation unless they happen to total 10
// or 11 characters.
QString TdmWhatsappApi::FormataNumeroWhats(const QString &numero)
{
    if (numero.contains(QLatin1Char('+')))
        return numero;
    if (numero.size() == 10)
        return QStringLiteral("+55") + numero.left(2) + QLatin1Char('9') + numero.mid(2, 8);
    if (numero.size() == 11)
        return QStringLiteral("+55") + numero;
    return numero;
}

// Works on the UTF-8 bytes, so accented letters go out as they are and only quotes, backslashes
// and control characters are escaped.
QByteArray TdmWhatsappApi::TextoJson(const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    QByteArray r;
    r.reserve(utf8.size() + 2);
    r += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\r': r += "\\r"; break;
        case '\n': r += "\\n"; break;
        case '\t': r += "\\t"; break;
        case '\b': r += "\\b"; break;
        case '\f': r += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                r += QStringLiteral("\\u%1").arg(int(static_cast<unsigned char>(c)), 4, 16, QLatin1Char('0')).toLatin1();
            else
                r += c;
        }
    }
    r += '"';
    return r;
}

QByteArray TdmWhatsappApi::CorpoTexto(const QString &numeroFormatado, const QString &texto)
{
    // TextoJson adds the quotes around both values, so none are written here.
    return "{\"number\": " + TextoJson(numeroFormatado) + ",  \"body\": " + TextoJson(texto) + "}";
}

// Splits at the first "##": "endpoint##abc" gives endereco "endpoint" and token "abc". Without the
// separator the whole value is the token and endereco stays empty, which both senders treat as
// having nowhere to post. The token is cut to 100 characters.
TdmWhatsappApi::Destino TdmWhatsappApi::SeparaToken(const QString &valor)
{
    Destino d;
    const int p = valor.indexOf(QLatin1String("##"));
    if (p < 0) {
        d.token = valor;
    } else {
        d.endereco = valor.left(p).trimmed();
        d.token = valor.mid(p + 2);
    }
    d.token = d.token.left(100);
    return d;
}

// An empty sToken falls back to the company's parameter, so this can be called without going
// through Enviar. The unnamed bSistema argument has no effect.
QString TdmWhatsappApi::EnviarTexto(const QString &sToken, const QString &sNumero, const QString &sTexto, bool,
                                    bool bTeste)
{
    QString valor = sToken;
    if (valor.isEmpty() && LeParametro)
        valor = LeParametro(QStringLiteral("TOKEN_WHATSAPP"));
    if (valor.isEmpty())
        return QString::fromUtf8(SEM_TOKEN);
    const Destino d = SeparaToken(valor);
    const QString numero = FormataNumeroWhats(sNumero);

    QString texto = sTexto;
    // "<br>" and the "#####" that Enviar puts between name and message both become line breaks.
    // This must happen before CorpoTexto, which escapes the breaks for JSON.
    texto.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    texto.replace(QLatin1String("#####"), QLatin1String("\r\n"), Qt::CaseInsensitive);

    QString resultado;
    if (d.endereco.isEmpty()) {
        resultado = QStringLiteral("Endereço do serviço de WhatsApp não informado (PARAMETROS.TOKEN_WHATSAPP)");
    } else {
        try {
            pdv::net::HttpClient cliente(configuracaoHttp);
            pdv::net::HttpRequest r;
            r.method = "POST";
            r.url = d.endereco;
            r.contentType = "application/json; charset=UTF-8";
            r.body = CorpoTexto(numero, texto);
            r.setHeader("Authorization", "Bearer " + d.token.toUtf8());
            const pdv::net::HttpResponse resp = cliente.send(r);
            // Only status 200 gives the OK text. From 300 up requireSuccess is left to raise the
            // error that the handlers below turn into the result; 201 to 299 leave the result
            // empty.
            if (resp.status == 200)
                resultado = QString::fromUtf8(OK);
            else if (resp.status >= 300)
                pdv::net::requireSuccess(resp, d.endereco);
        } catch (const pdv::net::NetError &e) {
            // An error that still carries status 200 counts as sent, because the service had
            // already accepted the message.
            resultado = e.httpStatus() == 200 ? QString::fromUtf8(OK) : e.message();
        } catch (const std::exception &e) {
            resultado = QString::fromLocal8Bit(e.what());
        }
    }
    // A test call adds the endpoint, token, original number and formatted number, separated by
    // carriage returns, so its result no longer equals the plain OK text.
    if (bTeste)
        resultado += QLatin1Char('\r') + d.endereco + QLatin1Char('\r') + d.token + QLatin1Char('\r') + sNumero
            + QLatin1Char('\r') + numero;
    return resultado;
}

QByteArray TdmWhatsappApi::TipoConteudoArquivo(const QString &caminho, const QString &whatsServer)
{
    // Only the last three characters are compared, which is why the list holds "PEG" for .jpeg and
    // "EBP" for .webp.
    const QString fim = caminho.right(3).toUpper();
    static const QStringList imagens = {QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("PEG"),
                                        QStringLiteral("JPG"), QStringLiteral("EBP")};
    // The extension decides only when WHATS_SERVER is exactly "API" and the file is not an image;
    // otherwise the part is multipart/form-data.
    if (imagens.contains(fim) || whatsServer != QLatin1String("API"))
        return "multipart/form-data";
    if (fim == QLatin1String("PDF"))
        return "application/pdf";
    return "application/x-www-form-urlencoded";
}

// Unlike EnviarTexto, this does not look up a missing token; Enviar fills it in beforehand. An
// empty path is allowed and sends the form without a file. Request failures give an empty text,
// not the error message.
QString TdmWhatsappApi::EnviarArquivo(const QString &sToken, const QString &sNumero, const QString &sTexto,
                                      const QString &sCaminho)
{
    if (sToken.isEmpty())
        return QString::fromUtf8(SEM_TOKEN);
    // A file that is not there is not reported as sent.
    if (!sCaminho.isEmpty() && !QFileInfo(sCaminho).isFile())
        return QStringLiteral("Arquivo não encontrado: ") + sCaminho;
    const Destino d = SeparaToken(sToken);
    if (d.endereco.isEmpty())
        return QString();
    const QString servidor = LeParametro ? LeParametro(QStringLiteral("WHATS_SERVER")) : QString();

    pdv::net::HttpRequest r;
    r.method = "POST";
    r.url = d.endereco;
    r.setHeader("Authorization", "Bearer " + d.token.toUtf8());
    r.setHeader("Connection", "Keep-Alive");
    r.form.append({"number", FormataNumeroWhats(sNumero).toUtf8(), {}, {}});
    QString corpo = sTexto;
    corpo.replace(QLatin1String("#####"), QLatin1String("\r\n"));
    if (!sCaminho.isEmpty()) {
        const QString fim = sCaminho.right(3).toUpper();
        const bool imagem = QStringList{QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("PEG"),
                                        QStringLiteral("JPG"), QStringLiteral("EBP")}
                                .contains(fim);
        // A document sent without text to a service other than "API" gets a placeholder body;
        // images and "API" go without one.
        if (corpo.isEmpty() && !imagem && servidor != QLatin1String("API"))
            corpo = QStringLiteral("Arquivo");
    }
    if (!corpo.isEmpty())
        r.form.append({"body", corpo.toUtf8(), {}, {}});
    if (!sCaminho.isEmpty()) {
        // Opening can still fail after the earlier existence check, for instance when the file is
        // locked or was removed meanwhile.
        QFile f(sCaminho);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("Arquivo não encontrado: ") + sCaminho;
        r.form.append({"medias", f.readAll(), QFileInfo(sCaminho).fileName(), TipoConteudoArquivo(sCaminho, servidor)});
    }
    try {
        pdv::net::HttpClient cliente(configuracaoHttp);
        const pdv::net::HttpResponse resp = cliente.send(r);
        return resp.status == 200 ? QString::fromUtf8(OK) : QString();
    } catch (const pdv::net::NetError &e) {
        return e.httpStatus() == 200 ? QString::fromUtf8(OK) : QString();
    } catch (...) {
        return QString();
    }
}

QString TdmWhatsappApi::Enviar(QString sToken, const QString &sNome, const QString &sNumer, const QString &sMensagem,
                               const QString &sArquivo, const QDateTime &, bool bSistema)
{
    QStringList numeros;
    if (!sNumer.isEmpty()) {
        QString lista = sNumer;
        // Spaces go first and empty entries are skipped, so "111, ,222" gives two numbers.
        lista.remove(QLatin1Char(' '));
        numeros = lista.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    // Filled in once for the whole list; EnviarArquivo depends on it.
    if (sToken.isEmpty() && LeParametro)
        sToken = LeParametro(QStringLiteral("TOKEN_WHATSAPP"));
    const QString servidor = LeParametro ? LeParametro(QStringLiteral("WHATS_SERVER")) : QString();
    // A partial match is enough here, while the file sender compares with exactly "API". A longer
    // value containing it therefore sends, but under the rules for other services.
    if (!servidor.contains(QLatin1String("API")))
        return QString();
    QString resultado;
    for (const QString &numero : numeros) {
        // A name of five characters or fewer is left out of the message. The marker becomes a line
        // break in either sender.
        const QString texto = sNome.size() > 5 ? sNome + QStringLiteral("#####") + sMensagem : sMensagem;
        resultado = sArquivo.isEmpty() ? EnviarTexto(sToken, numero, texto, bSistema, false)
                                       : EnviarArquivo(sToken, numero, texto, sArquivo);
    }
    return resultado;
}

void InstalaWhatsapp()
{
    // Only stores the factory; no client exists until it is called. The pointer is built as the
    // base type the module slot works with.
    FabricasDosModulos().whatsapp = [] { return std::unique_ptr<TdmWhatsapp>(new TdmWhatsappApi); };
}
