/*
 * Recognises the kind of a PIX key, checks other identifiers by length and characters, and
 * produces ids, amount texts and checksums. TipoDaChavePix carries the key checking, and
 * ChecarChavePix turns its verdict into a message. The functions keep no state between calls, so
 * they need no set order. Txid, key and end-to-end checks judge the trimmed text, while the
 * recurrence ids are judged exactly as given.
 */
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
    // Only ASCII digits count; QChar::isDigit would also accept digits of other scripts.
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
    // For blank text first stops one past last, so the length is 0: two spaces end with first 2
    // and last 1, giving an empty text.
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
    // Digits-only keys are settled here by length and never reach the later tests. An 11-digit
    // phone number without "+55" is therefore judged as a CPF.
    if (allDigits(k)) {
        if (len == 11)
            return CpfValido(k) ? tchCPF : tchNenhuma;
        if (len == 14)
            return CnpjValido(k) ? tchCNPJ : tchNenhuma;
        return tchNenhuma;
    }
    // "+55" and 11 digits make 14 characters, the length of a CNPJ too, but the plus sign has
    // already kept this key out of the digits branch.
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
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t.at(i).unicode();
        if (u == u'-')
            continue;
        if (i == 8 || i == 13 || i == 18 || i == 23
            || !((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

QString GerarIdTransacao()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return QString();
    // Id128 leaves out braces and dashes, which gives the 32-character form that InserirHifensUUID
    // can split again.
    return uuid.toString(QUuid::Id128).toUpper();
}

QString InserirHifensUUID(const QString &id)
{
    QString r = id;
    // The positions count the dashes already inserted, so they must stay in ascending order: 13 is
    // 8 characters, a dash and 4 more. The size test stops insert from padding a short id with
    // spaces; 10 characters get only the dash at 8.
    for (int pos : {8, 13, 18, 23})
        if (pos <= r.size())
            r.insert(pos, u'-');
    return r;
}

QString ChecarTxId(const QString &txid, int tamanhoMaximo, int tamanhoMinimo)
{
    const QString t = PixTrim(txid);
    // Both limits are inclusive: with 26 and 35, a txid of 25 fails here and one of 35 passes.
    // With a minimum of 0 an empty txid is accepted, because PixAlfanumerico accepts empty text.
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
    // The length test must come first, since at(0) and at(1) below need those characters to exist.
    if (id.size() != 29)
        return QStringLiteral("Campo %1 deve conter %2 caracteres").arg(campo).arg(29);
    const QString msg = QStringLiteral("O %1 caractere do %2 deve ser %3");
    if (id.at(0) != primeiro)
        return msg.arg(QStringLiteral("primeiro"), campo, QString(primeiro));
    // segundos is both the set of allowed letters and the text shown in the message. In "R/N" the
    // slash only separates the choices, so it is refused as a character. Case matters.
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
    // An empty identifier passes as not given; a caller that requires one must test for that
    // itself.
    if (t.isEmpty() || (t.size() == 32 && PixAlfanumerico(t)))
        return QString();
    return QStringLiteral("EndToEndIdentification deve ser 32 caracteres alfanuméricos");
}

QString ValorPixComoTexto(Currency valor)
{
    // After rounding to two decimals, raw() / 100 is the whole number of cents: 1234.5 gives
    // 123450, split below into 1234 and 50.
    const int64_t cents = RoundHalfAwayFromZero(valor, 2).raw() / 100;
    const int64_t abs = cents < 0 ? -cents : cents;
    QString texto = QString::number(abs / 100);
    // The sign comes from the rounded cents, so -0.004 gives "0.00" without a minus. It is added
    // by hand because the whole part of -0.50 is 0 and would lose it.
    if (cents < 0)
        texto.prepend(u'-');
    const int centavos = int(abs % 100);
    texto.append(u'.').append(QChar(u'0' + centavos / 10)).append(QChar(u'0' + centavos % 10));
    return texto;
}

QString ValorPixComoTexto(double valor)
{
    return ValorPixComoTexto(Currency::fromDouble(valor));
}

QString CalcularCRC16PIX(const QString &texto)
{
    // A code's text is ASCII, where Windows-1252 is the character code
    // itself: no encoded copy is needed.
    const ushort *u = texto.utf16();
    bool ascii = true;
    // Stops at the first character outside ASCII; such text is then encoded, so that an accented
    // letter counts as its single Windows-1252 byte.
    for (qsizetype i = 0; i < texto.size() && ascii; ++i)
        ascii = u[i] < 0x80;
    const uint16_t crc = ascii ? pdv::crc16::Continua1021(0xFFFF, u, texto.size()) : Crc16(win1252::encode(texto));
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    // One digit for each group of four bits, highest first, keeps leading zeros: 0x00AF gives
    // "00AF".
    const QChar digitos[4] = {QChar(hex[crc >> 12]), QChar(hex[(crc >> 8) & 0xF]), QChar(hex[(crc >> 4) & 0xF]),
                              QChar(hex[crc & 0xF])};
    return QString(digitos, 4);
}
