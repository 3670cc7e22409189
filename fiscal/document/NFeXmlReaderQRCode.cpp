/*
 * Takes apart the text of an NFC-e QR code and compares its parts with the document that carries
 * it. LerQRCodeNFCe tells the forms apart and fills TQRCodeNFCeLido, leaving the named parameters
 * of version 1 to lerVersao1; ConferirQRCodeNFCe then compares part by part, using the same
 * functions that write a value or recipient in the code's format. Both return the reason for the
 * first failure as text, and an empty text means success. The hash is tested for its form only,
 * and textoDoHash is kept for a caller that holds the CSC.
 */
#include "fiscal/document/NFeXmlReaderQRCode.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeModelo.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/Rounding.h"

#include <QRegularExpression>

namespace {

// The anchors make the pattern cover the whole text, so a valid piece inside a longer text does
// not count.
bool casaQR(const char *padrao, const QString &texto)
{
    return QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(QLatin1String(padrao))).match(texto).hasMatch();
}

// The 8-bit text a hexadecimal part stands for; null when it is no
// hexadecimal text.
QString deHexQR(const QString &hex)
{
    // The check comes first because fromHex skips characters that are not hexadecimal instead of
    // failing. For example, "4e46" gives "NF", while "4e4" and "4g46" give null.
    if (hex.size() % 2 != 0 || !casaQR("[0-9A-Fa-f]*", hex))
        return QString();
    return QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()));
}

// Accepts the parameters only by exact name and in the fixed order. On failure, what was already
// stored in q stays there.
QString lerVersao1(const QString &texto, TQRCodeNFCeLido &q)
{
    const qsizetype inicio = texto.indexOf(QLatin1String("chNFe="));
    // chNFe= must follow "?" or "&", so a longer name that ends the same way is not taken for it.
    // The test on inicio covers both "not found" (-1) and a text with nothing before the
    // parameter.
    if (inicio <= 0 || (texto.at(inicio - 1) != u'?' && texto.at(inicio - 1) != u'&'))
        return QStringLiteral("o texto não tem a forma de um QR Code de NFC-e");
    q.versao = 1;
    q.url = texto.left(inicio - 1);
    const QString consulta = texto.mid(inicio);
    // The parameters in the layout's order; cDest only with a recipient.
    QStringList nomes{QStringLiteral("chNFe"), QStringLiteral("nVersao"), QStringLiteral("tpAmb")};
    const QStringList partes = consulta.split(u'&');
    // Nine names are fixed, so ten parts mean that cDest is there. Its place is the fourth,
    // between tpAmb and dhEmi.
    if (partes.size() == 10)
        nomes << QStringLiteral("cDest");
    nomes << QStringLiteral("dhEmi") << QStringLiteral("vNF") << QStringLiteral("vICMS") << QStringLiteral("digVal")
          << QStringLiteral("cIdToken") << QStringLiteral("cHashQRCode");
    if (partes.size() != nomes.size())
        return QStringLiteral("a versão 1 (nVersao=100) tem os parâmetros %1 e o QR Code tem \"%2\"")
            .arg(nomes.join(u','), consulta.left(120));
    QStringList valores;
    for (int i = 0; i < nomes.size(); ++i) {
        // Including "=" in the comparison keeps a name that merely begins with the expected one
        // from passing.
        const QString esperado = nomes[i] + u'=';
        if (!partes[i].startsWith(esperado))
            return QStringLiteral("o %1º parâmetro da versão 1 é %2 e o QR Code tem \"%3\"")
                .arg(i + 1)
                .arg(nomes[i], partes[i].left(60));
        valores << partes[i].mid(esperado.size());
    }
    // From here the values are taken in the order of nomes; each read moves the index by one, so
    // these lines cannot be rearranged. The version sits at index 1, which the error message uses
    // directly.
    int i = 0;
    q.chave = valores[i++];
    if (valores[i++] != QLatin1String("100"))
        return QStringLiteral("a versão do QR Code (nVersao) é \"%1\" e a única desta forma é 100").arg(valores[1]);
    q.tpAmb = valores[i++];
    if (nomes.contains(QStringLiteral("cDest")))
        q.cDest = valores[i++];
    q.dhEmi = valores[i++];
    q.vNF = valores[i++];
    q.vICMS = valores[i++];
    q.digVal = valores[i++];
    q.idToken = valores[i++];
    q.hash = valores[i++];
    // The hashed text runs from chNFe= to the end of cIdToken's value. The marker is certain to be
    // found, as the last part was just checked to begin with cHashQRCode=.
    q.textoDoHash = consulta.left(consulta.lastIndexOf(QLatin1String("&cHashQRCode=")));
    return QString();
}

} // namespace

QString LerQRCodeNFCe(const QString &bruto, TQRCodeNFCeLido &q)
{
    // Clears what an earlier reading left, so parts that this version does not have stay empty.
    q = TQRCodeNFCeLido();
    const QString texto = bruto.trimmed();
    // "?p=" marks the forms with parts split by "|" (versions 2 and 3); without it the text is
    // tried as version 1.
    const qsizetype p = texto.indexOf(QLatin1String("?p="));
    if (p < 0)
        return lerVersao1(texto, q);
    q.url = texto.left(p);
    const QString parametro = texto.mid(p + 3);
    const QStringList c = parametro.split(u'|');
    // Guarantees that key, version and environment exist before they are read by index.
    if (c.size() < 3)
        return QStringLiteral("o parâmetro p do QR Code (\"%1\") não tem chave, versão e ambiente").arg(parametro.left(120));
    q.chave = c[0];
    q.tpAmb = c[2];
    if (c[1] == QLatin1String("2")) {
        q.versao = 2;
        // Online: key|2|tpAmb|token|hash. Offline puts day, total and digest between the
        // environment and the token.
        if (c.size() != 5 && c.size() != 8)
            return QStringLiteral("a versão 2 tem 5 partes (online) ou 8 (offline) e o QR Code tem %1").arg(c.size());
        q.offline = c.size() == 8;
        if (q.offline) {
            q.dia = c[3];
            q.vNF = c[4];
            q.digVal = c[5];
        }
        // Counted from the end because the token is at index 3 online and 6 offline.
        q.idToken = c[c.size() - 2];
        q.hash = c.last();
        // Everything after "?p=" up to the last bar, that is, all the parts except the hash
        // itself.
        q.textoDoHash = parametro.left(parametro.lastIndexOf(u'|'));
        return QString();
    }
    if (c[1] == QLatin1String("3")) {
        q.versao = 3;
        // Online: key|3|tpAmb. Offline adds day, total, recipient type, recipient and signature.
        // Version 3 has no token or hash, so idToken, hash and textoDoHash stay empty.
        if (c.size() != 3 && c.size() != 8)
            return QStringLiteral("a versão 3 tem 3 partes (online) ou 8 (offline) e o QR Code tem %1").arg(c.size());
        q.offline = c.size() == 8;
        if (q.offline) {
            q.dia = c[3];
            q.vNF = c[4];
            q.tpDest = c[5];
            q.cDest = c[6];
            q.assinatura = c[7];
        }
        return QString();
    }
    return QStringLiteral("a versão do QR Code é \"%1\", e as versões são 1, 2 e 3").arg(c[1].left(20));
}

QString ConferirQRCodeNFCe(const TNFe &n, TQRCodeNFCeLido *saida)
{
    const QString texto = n.infNFeSupl.qrCode.trimmed();
    // Returns before `saida` is touched: the caller's structure keeps what it had.
    if (texto.isEmpty())
        return QString();
    TQRCodeNFCeLido local;
    // Reads straight into the caller's structure when there is one, so the parts are available
    // even when a mismatch is returned.
    TQRCodeNFCeLido &q = saida ? *saida : local;
    if (const QString erro = LerQRCodeNFCe(texto, q); !erro.isEmpty())
        return erro;

    // Drops the letters in front of the key in the Id attribute, leaving the digits that the code
    // carries.
    const QString chave = SomenteDigitos(n.infNFe.ID);
    if (q.chave != chave)
        return QStringLiteral("o QR Code é da chave %1").arg(q.chave.left(60));
    const QString ambiente = TpAmbToStr(n.Ide.tpAmb);
    if (q.tpAmb != ambiente)
        return QStringLiteral("o QR Code é do ambiente %1 e a NFC-e, do ambiente %2 (tpAmb)").arg(q.tpAmb.left(20), ambiente);
    // Layouts before 4.00 knew only the first version.
    if (n.infNFe.Versao < 4.00 && q.versao != 1)
        return QStringLiteral("o QR Code é da versão %1, e o leiaute %2 da NFC-e só tem a versão 1")
            .arg(q.versao)
            .arg(n.infNFe.Versao, 0, 'f', 2);
    if (q.url.isEmpty() || q.url.contains(u'|'))
        return QStringLiteral("o QR Code não começa pelo endereço de consulta (\"%1\")").arg(q.url.left(60));

    // An offline code carries what was signed offline; the emission type of
    // the key says which one the document is.
    const bool offline = chave.size() == 44 && chave.at(34) == u'9';
    // Position 34, counted from zero, follows state (2), year and month (4), CNPJ (14), model (2),
    // series (3) and number (9); 9 there means offline contingency. Version 1 is left out because
    // its parts are the same for both kinds of emission.
    if (q.versao != 1 && q.offline != offline)
        return offline ? QStringLiteral("a NFC-e foi emitida em contingência offline e o QR Code não traz as partes "
                                        "dessa emissão")
                       : QStringLiteral("o QR Code traz as partes de uma emissão em contingência offline e a NFC-e "
                                        "não foi emitida assim");
    const QDateTime emissao = n.Ide.dEmi != 0 ? ToQDateTime(n.Ide.dEmi) : QDateTime();
    // An offline code must agree even if its day is empty. The day is compared as text with two
    // digits, so the 5th has to be "05".
    if (!q.dia.isEmpty() || q.offline) {
        const QString dia = emissao.isValid() ? QStringLiteral("%1").arg(emissao.date().day(), 2, 10, QLatin1Char('0'))
                                              : QString();
        if (q.dia != dia)
            return QStringLiteral("o dia de emissão do QR Code é %1 e o da NFC-e, %2").arg(q.dia.left(20), dia);
    }
    // Compared as text, not as a number: "34.9" does not match a total of "34.90". Online codes of
    // versions 2 and 3 carry no total and skip this.
    if (!q.vNF.isEmpty() || q.offline || q.versao == 1) {
        const QString vNF = ValorDoQRCode(n.Total.ICMSTot.vNF);
        if (q.vNF != vNF)
            return QStringLiteral("o valor total do QR Code é %1 e o da NFC-e, %2 (vNF)").arg(q.vNF.left(30), vNF);
    }
    // digVal is the hexadecimal of the characters of DigestValue as the XML writes it, so it is
    // decoded to text and compared without undoing the base64.
    if (q.versao == 1 || (q.versao == 2 && q.offline)) {
        const QString digest = deHexQR(q.digVal);
        if (digest.isNull() || digest != n.signature.DigestValue)
            return QStringLiteral("o resumo da assinatura no QR Code (digVal) é \"%1\" e o da NFC-e, \"%2\"")
                .arg(digest.isNull() ? q.digVal.left(60) : digest.left(60), n.signature.DigestValue);
    }
    if (q.versao == 1) {
        const QString vICMS = ValorDoQRCode(n.Total.ICMSTot.vICMS);
        if (q.vICMS != vICMS)
            return QStringLiteral("o ICMS do QR Code é %1 e o da NFC-e, %2 (vICMS)").arg(q.vICMS.left(30), vICMS);
        if (q.cDest != DestinatarioDoQRCode(n))
            return QStringLiteral("o destinatário do QR Code (cDest) é \"%1\" e o da NFC-e, \"%2\"")
                .arg(q.cDest.left(30), DestinatarioDoQRCode(n));
        // The emission time as the document writes it, with its offset.
        const QString dhEmi = deHexQR(q.dhEmi);
        const QString local = emissao.isValid() ? emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
        const QString fuso = n.Ide.FusodhEmi.Para(n.Ide.dEmi);
        // dhEmi must be the local time followed by the offset, as in "2026-03-05T10:20:30" plus
        // "-03:00". When the document gives no offset, any offset of the right form is accepted.
        const bool confere = !local.isEmpty() && dhEmi.startsWith(local)
            && (fuso.isEmpty() ? casaQR("[+-][0-9]{2}:[0-9]{2}", dhEmi.mid(local.size())) : dhEmi.mid(local.size()) == fuso);
        if (!confere)
            return QStringLiteral("a emissão do QR Code (dhEmi) é \"%1\" e a da NFC-e, \"%2\"")
                .arg(dhEmi.isNull() ? q.dhEmi.left(60) : dhEmi.left(40), local + fuso);
    }
    if (q.versao == 3 && q.offline) {
        if (q.tpDest != TipoDestinatarioDoQRCode(n) || q.cDest != DestinatarioDoQRCode(n))
            return QStringLiteral("o destinatário do QR Code é \"%1|%2\" e o da NFC-e, \"%3|%4\"")
                .arg(q.tpDest.left(10), q.cDest.left(30), TipoDestinatarioDoQRCode(n), DestinatarioDoQRCode(n));
        // Tests the form alone: base64 characters with at most two "=" at the end.
        if (!casaQR("[A-Za-z0-9+/]+={0,2}", q.assinatura))
            return QStringLiteral("a assinatura do QR Code não é um texto em base64");
    }
    // The token is the CSC's number (six digits in version 1, without the
    // leading zeros in version 2); the hash, a SHA-1 in hexadecimal.
    if (q.versao == 1 && !casaQR("[0-9]{6}", q.idToken))
        return QStringLiteral("o identificador do CSC do QR Code (cIdToken) é \"%1\"; são seis dígitos").arg(q.idToken.left(20));
    // "1" passes and "000001" does not, the reverse of version 1.
    if (q.versao == 2 && !casaQR("[1-9][0-9]{0,5}", q.idToken))
        return QStringLiteral("o identificador do CSC do QR Code é \"%1\"; é um número de até seis dígitos sem zeros à "
                              "esquerda")
            .arg(q.idToken.left(20));
    if (q.versao != 3 && !casaQR("[0-9A-Fa-f]{40}", q.hash))
        return QStringLiteral("o hash do QR Code é \"%1\"; são 40 dígitos hexadecimais").arg(q.hash.left(60));
    return QString();
}

// Rounds to cents before dividing, so the division by 100 drops only zeros: 34.9 has raw 349000,
// then 3490 cents, then "34.90". The sign is written apart because -0.05 has 0 as its whole part
// and would lose it.
QString ValorDoQRCode(Currency v)
{
    const int64_t centavos = RoundHalfAwayFromZero(v, 2).raw() / 100;
    const int64_t abs = centavos < 0 ? -centavos : centavos;
    return QStringLiteral("%1%2.%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 100)
        .arg(int(abs % 100), 2, 10, QLatin1Char('0'));
}

// A foreign document is kept as typed apart from outer spaces, since it may have letters; a CNPJ
// or CPF is reduced to its digits.
QString DestinatarioDoQRCode(const TNFe &n)
{
    if (!n.Dest.idEstrangeiro.isEmpty())
        return n.Dest.idEstrangeiro.trimmed();
    return SomenteDigitos(n.Dest.CNPJCPF).trimmed();
}

// Tells CPF from CNPJ by the number of digits, 11 or 14. With no document at all the type is
// empty, which is what an offline version 3 code is then compared with.
QString TipoDestinatarioDoQRCode(const TNFe &n)
{
    QString tipo;
    if (!n.Dest.idEstrangeiro.isEmpty())
        tipo = QStringLiteral("3");
    const qsizetype digitos = SomenteDigitos(n.Dest.CNPJCPF).size();
    if (digitos == 11)
        tipo = QStringLiteral("2");
    else if (digitos == 14)
        tipo = QStringLiteral("1");
    return tipo;
}

// Adds the final full stop, so the reason is passed without one, as ConferirQRCodeNFCe returns it.
QString MensagemQRCodeAlheio(const TNFe &nfe, const QString &motivo)
{
    return QStringLiteral("O QR Code (infNFeSupl/qrCode) da NFC-e de chave %1 não é o dela: %2.")
        .arg(SomenteDigitos(nfe.infNFe.ID), motivo);
}
