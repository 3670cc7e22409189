/*
 * Helpers shared by the provider adapters. An adapter registers its address kinds once, the
 * configuration fills in the URLs, and each request looks them up by kind, raising when one is
 * unknown or empty. The remaining functions build form bodies, sign data, rewrite query periods,
 * and convert dates and amounts.
 */
#include "pix/psp/VUZoPSPComum.h"

#include "platform/base/DateUtils.h"

#include <QMessageAuthenticationCode>

// Kinds start without a URL, so Endereco raises until Definir or DefinirTodos gives one. A second
// call would add to the list, not replace it.
void TVUZoPSPEnderecos::Registrar(const QString &provedor, const QStringList &tipos)
{
    fProvedor = provedor;
    for (const QString &t : tipos)
        fItens.append({t, QString()});
}

QStringList TVUZoPSPEnderecos::Tipos() const
{
    QStringList out;
    for (const Item &i : fItens)
        out << i.tipo;
    return out;
}

// Raises instead of returning a null, so callers can use the reference unchecked. It points into
// fItens and holds only while the list is unchanged.
const TVUZoPSPEnderecos::Item &TVUZoPSPEnderecos::Achar(const QString &tipo) const
{
    for (const Item &i : fItens)
        if (i.tipo == tipo)
            return i;
    throw EVUZoPixException(QStringLiteral("Endereço do PSP desconhecido: %1").arg(tipo));
}

QString TVUZoPSPEnderecos::Valor(const QString &tipo) const
{
    QString url = Achar(tipo).url.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString TVUZoPSPEnderecos::Endereco(const QString &tipo) const
{
    const QString url = Valor(tipo);
    if (url.isEmpty())
        throw EVUZoPixException(QStringLiteral("Endereço \"%1\" do PSP %2 não configurado").arg(tipo, fProvedor));
    return url;
}

void TVUZoPSPEnderecos::Definir(const QString &tipo, const QString &url)
{
    const_cast<Item &>(Achar(tipo)).url = url;
}

void TVUZoPSPEnderecos::DefinirTodos(const QString &url)
{
    for (Item &i : fItens)
        i.url = url;
}

TVUZoPSPEnderecos *EnderecosDoPSP(TVUZoPSP *psp)
{
    // A cast across to the mixin, which TVUZoPSP does not derive from. A null psp also gives
    // nullptr.
    auto *com = dynamic_cast<TVUZoPSPComEnderecos *>(psp);
    return com ? &com->Enderecos() : nullptr;
}

QByteArray PixHmacSha256Hex(const QByteArray &chave, const QByteArray &dados)
{
    // Qt takes the message first and the key second, the reverse of this function's parameters.
    return QMessageAuthenticationCode::hash(dados, chave, QCryptographicHash::Sha256).toHex();
}

void PixErroHttp(TVUZoPSP &psp, int codigo, const QString &metodo, const QString &url)
{
    psp.DispararExcecao(
        EVUZoPixHttpException(QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(codigo).arg(metodo, url)));
}

QByteArray PixCorpoFormulario(const QList<QPair<QString, QString>> &campos)
{
    TVUZoQueryParams p;
    for (const auto &c : campos)
        p.Add(c.first, c.second);
    return p.AsURL().toUtf8();
}

void PixReescreverPeriodo(TVUZoPSP &psp, const std::function<QString(const QDateTime &)> &formato)
{
    TVUZoQueryParams &q = psp.URLQueryParams();
    for (const QString &nome : {QStringLiteral("inicio"), QStringLiteral("fim")}) {
        const QString valor = q.Value(nome);
        // An absent bound stays absent; each of the two is handled on its own.
        if (valor.isEmpty())
            continue;
        try {
            // The formatter runs inside the try as well, so an EVUZoPixException it raises takes
            // the same error path.
            q.SetValue(nome, formato(PixLerDataHora(valor)));
        } catch (const EVUZoPixException &e) {
            psp.DispararExcecao(e);
        }
    }
}

TVUZoPixCDAmbiente PixAmbiente(const TVUZoPSP &psp)
{
    return psp.VUZoPixCD() ? psp.VUZoPixCD()->Ambiente() : ambTeste;
}

namespace {

// Digits only, or -1.
int numero(const QString &t)
{
    if (t.isEmpty())
        return -1;
    int v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return -1;
        // There is no overflow check: the callers below pass four digits at most.
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

} // namespace

QDateTime PixLerDataPorPosicao(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QDateTime();
    const auto invalida = [&]() { return EVUZoPixException(QStringLiteral("Data inválida: %1").arg(texto)); };
    // "01/05/2024 10:00" starts with "01/0", which is not all digits, so it is read as a Brazilian
    // date.
    if (numero(t.left(4)) < 0) {
        QDateTime lida;
        if (!TryStrToDateTime(t, lida))
            throw invalida();
        return lida;
    }
    // A part the text does not reach counts as 0; a part it has must be digits.
    const auto parte = [&](int inicio, int tamanho) {
        // Past the end of the text mid gives an empty string. So "2024-05-01" reads as midnight,
        // while "2024" alone gives month 0 and is refused as invalid below.
        const QString p = t.mid(inicio, tamanho);
        if (p.isEmpty())
            return 0;
        const int v = numero(p);
        if (v < 0)
            throw invalida();
        return v;
    };
    const QDate data(parte(0, 4), parte(5, 2), parte(8, 2));
    // Milliseconds only after a point, as far as digits go ("...:00.5Z").
    QString ms;
    if (t.mid(19, 1) == QLatin1String("."))
        for (QChar c : t.mid(20, 3)) {
            if (c < u'0' || c > u'9')
                break;
            ms += c;
        }
    // The digits are a decimal fraction, so they are padded on the right: ".5Z" gives "5", then
    // "500", which is 500 ms and not 5.
    const QTime hora(parte(11, 2), parte(14, 2), parte(17, 2), ms.isEmpty() ? 0 : ms.leftJustified(3, u'0').toInt());
    if (!data.isValid() || !hora.isValid())
        throw invalida();
    return QDateTime(data, hora);
}

TVUZoJSON PixNumeroJSON(Currency valor)
{
    // The test is on the scaled integer, so it is exact: 10.00 is written as 10, and 10.50 as
    // 10.5.
    if (valor.raw() % Currency::Scale == 0)
        return TVUZoJSON(valor.raw() / Currency::Scale);
    return TVUZoJSON(valor.toDouble());
}
