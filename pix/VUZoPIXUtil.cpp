#include "pix/VUZoPIXUtil.h"

#include "platform/base/Crc16.h"

#include "platform/base/DocumentChecks.h"
#include "platform/base/Rounding.h"
#include "platform/base/Win1252.h"

#include <QUuid>

namespace {

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString PixTrim(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && text.at(last).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first + 1);
}

bool PixAlfanumerico(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

TVUZoPIXTipoChave TipoDaChavePix(const QString &chave)
{
    const QString k = PixTrim(chave);
    const qsizetype len = k.size();
    if (allDigits(k)) {
        if (len == 11)
            return CpfValido(k) ? tchCPF : tchNenhuma;
        if (len == 14)
            return CnpjValido(k) ? tchCNPJ : tchNenhuma;
        return tchNenhuma;
    }
    if (k.startsWith(QStringLiteral("+55")) && len == 14 && allDigits(k.mid(3)))
        return tchCelular;
    if (k.contains(u'@'))
        return EmailsValidos(k) ? tchEmail : tchNenhuma;
    return ChecarChaveAleatoria(k) ? tchAleatoria : tchNenhuma;
}

QString ChecarChavePix(const QString &chave)
{
    if (TipoDaChavePix(chave) != tchNenhuma)
        return QString();
    return QStringLiteral("Chave Inválida: %1").arg(chave);
}

bool ChecarChaveAleatoria(const QString &chave)
{
    const QString t = PixTrim(chave);
    if (t.size() != 36)
        return false;
    for (int pos : {8, 13, 18, 23})
        if (t.at(pos) != u'-')
            return false;
    QString semHifens = t;
    semHifens.remove(u'-');
    return PixAlfanumerico(semHifens);
}

QString GerarIdTransacao()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return QString();
    return uuid.toString(QUuid::Id128).toUpper();
}

QString InserirHifensUUID(const QString &id)
{
    QString r = id;
    for (int pos : {8, 13, 18, 23})
        if (pos <= r.size())
            r.insert(pos, u'-');
    return r;
}

QString ChecarTxId(const QString &txid, int tamanhoMaximo, int tamanhoMinimo)
{
    const QString t = PixTrim(txid);
    if (t.size() < tamanhoMinimo)
        return QStringLiteral("Chave TxId inferior a %1 Caracteres").arg(tamanhoMinimo);
    if (t.size() > tamanhoMaximo)
        return QStringLiteral("Chave TxId excede %1 Caracteres").arg(tamanhoMaximo);
    if (!PixAlfanumerico(t))
        return QStringLiteral("Caracteres inválidos no TxId");
    return QString();
}

namespace {

QString checarIdRecorrencia(const QString &id, const QString &campo, QChar primeiro,
                            const QString &segundos)
{
    if (id.size() != 29)
        return QStringLiteral("Campo %1 deve conter %2 caracteres").arg(campo).arg(29);
    const QString msg = QStringLiteral("O %1 caractere do %2 deve ser %3");
    if (id.at(0) != primeiro)
        return msg.arg(QStringLiteral("primeiro"), campo, QString(primeiro));
    if (!segundos.contains(id.at(1)) || id.at(1) == u'/')
        return msg.arg(QStringLiteral("segundo"), campo, segundos);
    return QString();
}

} // namespace

QString ChecarIdRec(const QString &idRec)
{
    return checarIdRecorrencia(idRec, QStringLiteral("idRec"), u'R', QStringLiteral("R/N"));
}

QString ChecarIdSolicRec(const QString &idSolicRec)
{
    return checarIdRecorrencia(idSolicRec, QStringLiteral("idSolicRec"), u'S', QStringLiteral("C"));
}

QString ChecarISPB(qint64 ispb)
{
    if (ispb < 100000000)
        return QString();
    return QStringLiteral("Código ISPB fora da Faixa, 0-99999999");
}

QString ChecarEndToEnd(const QString &e2e)
{
    const QString t = PixTrim(e2e);
    if (t.isEmpty() || (t.size() == 32 && PixAlfanumerico(t)))
        return QString();
    return QStringLiteral("EndToEndIdentification deve ser 32 caracteres alfanuméricos");
}

QString ValorPixComoTexto(Currency valor)
{
    const int64_t cents = RoundHalfAwayFromZero(valor, 2).raw() / 100;
    const int64_t abs = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 100)
        .arg(abs % 100, 2, 10, QLatin1Char('0'));
}

QString ValorPixComoTexto(double valor)
{
    return ValorPixComoTexto(Currency::fromDouble(valor));
}

QString CalcularCRC16PIX(const QString &texto)
{
    const uint16_t crc = Crc16(win1252::encode(texto));
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}
