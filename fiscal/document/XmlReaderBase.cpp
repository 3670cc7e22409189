#include "fiscal/document/XmlReaderBase.h"

#include "fiscal/document/Signature.h"
#include "platform/base/Format.h"

#include <cmath>

namespace {

enum class OrdemData { AMD, DMA, MDA };

[[noreturn]] void dataInvalida(const QString &texto)
{
    throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
}
[[noreturn]] void horaInvalida(const QString &texto)
{
    throw EConvertError(QStringLiteral("'%1' não é uma hora válida").arg(texto));
}

int numero(const QString &parte, bool &ok)
{
    ok = !parte.isEmpty();
    for (QChar c : parte)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    return ok ? parte.toInt() : 0;
}

QTime lerHora(const QString &texto, const QString &original)
{
    if (texto.isEmpty())
        return QTime(0, 0);
    const QStringList partes = texto.split(QLatin1Char(':'));
    if (partes.size() < 2 || partes.size() > 3)
        dataInvalida(original);
    bool ok = false;
    const int h = numero(partes[0], ok);
    if (!ok)
        dataInvalida(original);
    const int m = numero(partes[1], ok);
    if (!ok)
        dataInvalida(original);
    int s = 0;
    if (partes.size() == 3) {
        s = numero(partes[2], ok);
        if (!ok)
            dataInvalida(original);
    }
    const QTime t(h, m, s);
    if (!t.isValid())
        dataInvalida(original);
    return t;
}

// "2026-12-12T10:20:30.123-03:00": date and time; a "Z", the fraction of
// the seconds and a trailing UTC offset are dropped.
QDateTime lerDataHora(const QString &texto, OrdemData ordem)
{
    qsizetype corte = texto.indexOf(QLatin1Char('T'));
    if (corte < 0)
        corte = texto.indexOf(QLatin1Char(' '));
    QString data = corte < 0 ? texto : texto.left(corte);
    QString hora = corte < 0 ? QString() : texto.mid(corte + 1).trimmed();
    data.replace(QLatin1Char('-'), QLatin1Char('/'));
    hora.remove(QLatin1Char('Z'));
    const qsizetype sinal = std::max(hora.indexOf(QLatin1Char('+')), hora.indexOf(QLatin1Char('-')));
    if (sinal >= 0)
        hora = hora.left(sinal);
    const qsizetype ponto = hora.indexOf(QLatin1Char('.'));
    if (ponto >= 0)
        hora = hora.left(ponto);

    const QStringList partes = data.split(QLatin1Char('/'));
    if (partes.size() != 3)
        dataInvalida(texto);
    bool ok1 = false, ok2 = false, ok3 = false;
    const int a = numero(partes[0], ok1), b = numero(partes[1], ok2), c = numero(partes[2], ok3);
    if (!ok1 || !ok2 || !ok3)
        dataInvalida(texto);
    QDate d;
    switch (ordem) {
    case OrdemData::AMD: d = QDate(a, b, c); break;
    case OrdemData::DMA: d = QDate(c, b, a); break;
    case OrdemData::MDA: d = QDate(c, a, b); break;
    }
    if (!d.isValid())
        dataInvalida(texto);
    return QDateTime(d, lerHora(hora.trimmed(), texto));
}

QTime lerHoraFixa(const QString &texto, int posMin, int posSeg)
{
    bool ok = false;
    const int h = numero(texto.mid(0, 2), ok);
    if (!ok)
        horaInvalida(texto);
    const int m = numero(texto.mid(posMin, 2), ok);
    if (!ok)
        horaInvalida(texto);
    bool okS = false;
    int s = numero(texto.mid(posSeg, 2), okS);
    if (!okS)
        s = 0;
    const QTime t(h, m, s);
    if (!t.isValid())
        horaInvalida(texto);
    return t;
}

// "." and "," both separate decimals; with several, only the last counts.
QString normalizarDecimal(const QString &texto)
{
    const qsizetype ultimo = std::max(texto.lastIndexOf(QLatin1Char('.')), texto.lastIndexOf(QLatin1Char(',')));
    QString out;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            out += i == ultimo ? QStringLiteral(".") : QString();
        else
            out += c;
    }
    return out;
}

} // namespace

QDateTime TVUZoConteudo::toQDateTime() const
{
    return m_dataHora == 0 ? QDateTime() : ToQDateTime(m_dataHora);
}

QTime TVUZoConteudo::toQTime() const
{
    const QDateTime d = ToQDateTime(m_dataHora);
    return d.isValid() ? d.time() : QTime(0, 0);
}

TVUZoConteudo ObterConteudoTag(const xml::Element &elemento, TVUZoTipoCampo tipo)
{
    using T = TVUZoTipoCampo;
    TVUZoConteudo r;
    const QString texto = elemento.isNull() ? QString() : elemento.trimmedText();
    switch (tipo) {
    case T::tcStr:
    case T::tcEsp:
    case T::tcStrOrig:
    case T::tcNumStr:
        r.m_texto = texto;
        break;
    case T::tcInt:
    case T::tcInt64: {
        QString digitos;
        for (QChar c : texto) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digitos += c;
        }
        bool ok = false;
        const int64_t n = tipo == T::tcInt ? int64_t(digitos.toInt(&ok)) : digitos.toLongLong(&ok);
        r.m_inteiro = ok ? n : 0;
        r.m_decimal = double(r.m_inteiro);
        r.m_moeda = ok && std::llabs(n) < 900000000000000LL ? Currency::fromInt(n) : Currency();
        r.m_texto = ok ? QString::number(r.m_inteiro) : QStringLiteral("0");
        break;
    }
    case T::tcDe1: case T::tcDe2: case T::tcDe3: case T::tcDe4: case T::tcDe5:
    case T::tcDe6: case T::tcDe7: case T::tcDe8: case T::tcDe10: {
        const QString n = normalizarDecimal(texto);
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (ok && std::isfinite(d)) {
            r.m_decimal = d;
            const auto exato = Currency::parse(n);
            r.m_moeda = exato ? *exato : Currency();
            r.m_texto = n;
        }
        break;
    }
    case T::tcHor:
    case T::tcHorCFe:
        if (!texto.isEmpty()) {
            const QTime t = tipo == T::tcHor ? lerHoraFixa(texto, 3, 6) : lerHoraFixa(texto, 2, 4);
            r.m_dataHora = t.msecsSinceStartOfDay() / 86400000.0;
            r.m_texto = texto;
        }
        break;
    case T::tcDat:
    case T::tcDatHor:
    case T::tcDatCFe:
    case T::tcDatHorCFe:
    case T::tcDatVcto:
    case T::tcDatUSA:
        if (!texto.isEmpty()) {
            QString t = texto;
            if ((tipo == T::tcDatCFe || tipo == T::tcDatHorCFe) && !t.contains(QLatin1Char('-'))
                && !t.contains(QLatin1Char('/')) && t.size() >= 8) {
                // Compact forms: yyyyMMdd[hhmmss].
                QString c = t.left(4) + QLatin1Char('/') + t.mid(4, 2) + QLatin1Char('/') + t.mid(6, 2);
                if (t.size() >= 14)
                    c += QLatin1Char('T') + t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':') + t.mid(12, 2);
                t = c;
            }
            const OrdemData ordem = tipo == T::tcDatVcto ? OrdemData::DMA
                : tipo == T::tcDatUSA                    ? OrdemData::MDA
                                                         : OrdemData::AMD;
            r.m_dataHora = ToTDateTime(lerDataHora(t, ordem));
            r.m_texto = texto;
        }
        break;
    case T::tcDatBol:
        if (!texto.isEmpty()) {
            bool ok1 = false, ok2 = false, ok3 = false;
            const QDate d(numero(texto.mid(4, 4), ok3), numero(texto.mid(2, 2), ok2), numero(texto.mid(0, 2), ok1));
            if (!ok1 || !ok2 || !ok3 || !d.isValid())
                dataInvalida(texto);
            r.m_dataHora = ToTDateTime(d);
            r.m_texto = texto;
        }
        break;
    case T::tcBool:
    case T::tcBoolStr:
        r.m_logico = texto.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        r.m_texto = texto;
        break;
    }
    return r;
}

QString ObterConteudoAtributo(const xml::Element &elemento, const QString &atributo)
{
    if (elemento.isNull() || !elemento.hasAttribute(atributo))
        return {};
    return elemento.attribute(atributo).trimmed();
}

QString ObterCNPJCPFTag(const xml::Element &pai)
{
    const QString cnpj = ObterConteudoTag(pai.find(QStringLiteral("CNPJ")), TVUZoTipoCampo::tcStr).toString();
    if (!cnpj.trimmed().isEmpty())
        return cnpj;
    return ObterConteudoTag(pai.find(QStringLiteral("CPF")), TVUZoTipoCampo::tcStr).toString();
}

void LerSignature(const xml::Element &signature, TSignature &destino)
{
    if (signature.isNull())
        return;
    const xml::Element signedInfo = signature.findAnyNs(QStringLiteral("SignedInfo"));
    const xml::Element keyInfo = signature.findAnyNs(QStringLiteral("KeyInfo"));
    const xml::Element reference = signedInfo.findAnyNs(QStringLiteral("Reference"));
    const xml::Element x509Data = keyInfo.findAnyNs(QStringLiteral("X509Data"));
    destino.URI = ObterConteudoAtributo(reference, QStringLiteral("URI"));
    destino.DigestValue = reference.findAnyNs(QStringLiteral("DigestValue")).trimmedText();
    destino.SignatureValue = signature.findAnyNs(QStringLiteral("SignatureValue")).trimmedText();
    destino.X509Certificate = x509Data.findAnyNs(QStringLiteral("X509Certificate")).trimmedText();
}
