/*
 * Composes the QR-code address of an NFC-e in its three layouts, finds the state's addresses,
 * checks the QR code a note already carries and builds the 36-character contingency key. The two
 * GetURLQRCode forms gather values from the document or from arguments, add the configured token
 * and CSC, and hand a TNFeQRCodeDados to a MontarQRCodeVersao function, which only joins text.
 * ConferirQRCode goes the other way, remaking the hash from the text that was read. Composer and
 * checker share NFeSha1Hex, URLDoServicoNFCe and numeroIdCSC, so a change in one of these moves
 * both sides together.
 */
#include "fiscal/services/NFeQRCode.h"

#include <QCryptographicHash>

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeXmlReaderQRCode.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/Rounding.h"
#include "platform/base/Win1252.h"

namespace {

int tipoEmissao(const QString &chave) { return ExtrairTipoEmissaoChave(chave); }

// Pads but does not cut: 5 gives "05", while 123 would stay three characters and shift the
// fixed-width key of GerarChaveContingencia, hence the cUF % 100 there.
QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString comParametroP(const QString &url)
{
    // An address that already carries "?p=" is left alone, so a table entry written either way
    // yields the parameter once.
    return url.contains(QLatin1String("?p=")) ? url : url + QStringLiteral("?p=");
}

} // namespace

QString NFeHexTexto(const QString &texto, bool minusculas)
{
    // toHex writes lower case, so only the upper-case form needs converting: "/" is byte 2F and
    // gives "2F", or "2f" when minusculas is set.
    const QByteArray hex = win1252::encode(texto).toHex();
    return QString::fromLatin1(minusculas ? hex : hex.toUpper());
}

QString NFeValorQRCode(Currency valor)
{
    return ValorDoQRCode(valor);
}

QString NFeSha1Hex(const QString &texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(win1252::encode(texto), QCryptographicHash::Sha1).toHex().toUpper());
}

// Affects only the parts written through NFeHexTexto; the hash from NFeSha1Hex stays upper case
// for these states too.
bool NFeHexMinusculo(int cUF) { return cUF == 35 || cUF == 41 || cUF == 50; }

QString MontarQRCodeVersao1(const TNFeQRCodeDados &d)
{
    const bool minusc = NFeHexMinusculo(d.cUF);
    QString p = QStringLiteral("chNFe=") + d.Chave + QStringLiteral("&nVersao=100&tpAmb=") + d.TipoAmbiente;
    // Without a recipient the whole cDest parameter is left out, not written empty, and so it is
    // absent from the hashed text as well.
    if (!d.Destinatario.isEmpty())
        p += QStringLiteral("&cDest=") + d.Destinatario;
    // The text stops right after "cIdToken=" so that the same p can be followed by token and CSC
    // for the hash, and by the token alone in the address.
    p += QStringLiteral("&dhEmi=") + NFeHexTexto(d.DataHoraEmissao, minusc) + QStringLiteral("&vNF=")
        + NFeValorQRCode(d.vNF) + QStringLiteral("&vICMS=") + NFeValorQRCode(d.vICMS) + QStringLiteral("&digVal=")
        + NFeHexTexto(d.DigestValue, minusc) + QStringLiteral("&cIdToken=");
    // The CSC goes into the hash input directly after the token, with no separator, and must not
    // reach the returned address.
    const QString hash = NFeSha1Hex(p + d.IdToken + d.CSC);
    return d.URLBase + (d.URLBase.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?")) + p + d.IdToken
        + QStringLiteral("&cHashQRCode=") + hash;
}

QString MontarQRCodeVersao2(const TNFeQRCodeDados &d, const QString &VersaoTexto)
{
    QString p = d.Chave + u'|' + VersaoTexto + u'|' + d.TipoAmbiente + u'|';
    // Emission type 9 adds day, total and digest: day 5 and a total of 1234.50 give "05|1234.50|"
    // and then the digest's hexadecimal and "|". For other types the token follows the environment
    // directly.
    if (tipoEmissao(d.Chave) == 9)
        p += doisDigitos(d.DiaEmissao) + u'|' + NFeValorQRCode(d.vNF) + u'|'
            + NFeHexTexto(d.DigestValue, NFeHexMinusculo(d.cUF)) + u'|';
    // p still ends in "|" here, so that bar is part of the hashed text; the bar before the hash is
    // added afterwards and is not.
    const QString hash = NFeSha1Hex(p + d.IdToken + d.CSC);
    return comParametroP(d.URLBase) + p + d.IdToken + u'|' + hash;
}

QString MontarQRCodeVersao3(const TNFeQRCodeDados &d, const std::function<QString(const QByteArray &)> &Assinar)
{
    // For a key that is not of type 9 this is the whole parameter: key, version and environment,
    // with neither hash nor signature.
    QString p = d.Chave + QStringLiteral("|3|") + d.TipoAmbiente;
    if (tipoEmissao(d.Chave) == 9) {
        p += u'|' + doisDigitos(d.DiaEmissao) + u'|' + NFeValorQRCode(d.vNF) + u'|' + d.TipoDestinatario + u'|'
            + d.Destinatario;
        // The right side is evaluated before the append, so the signature covers p without the "|"
        // that introduces it.
        p += u'|' + Assinar(win1252::encode(p));
    }
    return comParametroP(d.URLBase) + p;
}

// ------------------------------------------------ the component's operations

namespace {

// The token id as an integer; 0 when it is none.
int numeroIdCSC(const QString &idCSC)
{
    bool ok = false;
    // "000001" gives 1. Empty or non-numeric text gives 0, which the callers treat as no token
    // configured.
    const int n = idCSC.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// The configured version gives way to the document's layout: anything but 4.00 gets veqr000, and
// 4.00 gets at least veqr100. The comparison relies on the enumerators standing in ascending
// order.
TnfeVersaoQrCode TVUZoNFe::AjustarVersaoQRCode(TnfeVersaoQrCode AVersaoQRCode, TnfeVersaoDF AVersaoXML)
{
    if (AVersaoXML != TnfeVersaoDF::ve400)
        return TnfeVersaoQrCode::veqr000;
    return AVersaoQRCode < TnfeVersaoQrCode::veqr100 ? TnfeVersaoQrCode::veqr100 : AVersaoQRCode;
}

QString TVUZoNFe::URLDoServicoNFCe(int CUF, TVUZoTipoAmbiente TipoAmbiente, const QString &Servico, double Versao)
{
    return LerURLDeParams(QStringLiteral("NFCe"), CodigoUFToUF(CUF), TipoAmbiente, Servico, Versao);
}

QString TVUZoNFe::FusoDoDocumento(int CUF, const QDateTime &DataHora) const
{
    const TTimeZoneConf &tz = Configuracoes().WebServices().TimeZoneConf();
    return FusoConfigurado(tz.ModoDeteccao, tz.TimeZoneStr, CodigoUFToUF(CUF), DataHora);
}

QString TVUZoNFe::GetURLQRCode(const TNFe &ANFe)
{
    bool ok = false;
    const TnfeVersaoQrCode q =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), DblToVersaoDF(ok, ANFe.infNFe.Versao));
    // veqr000, the result for layouts other than 4.00, falls into the last branch and is composed
    // as version 1.
    const int versao = q == TnfeVersaoQrCode::veqr200 ? 2 : q == TnfeVersaoQrCode::veqr300 ? 3 : 1;

    const TGeralConfNFe &g = Configuracoes().Geral();
    const int idCSC = numeroIdCSC(g.IdCSC());
    // Without the taxpayer's CSC the hash cannot be checked by anyone: such
    // a receipt must not go out (no made-up token in its place).
    if (versao != 3 && (g.CSC().isEmpty() || idCSC == 0))
        throw EVUZoNFeException(
            QStringLiteral("CSC/IdCSC da NFC-e não configurado: o QR-Code não pode ser gerado."));

    TNFeQRCodeDados d;
    d.URLBase = URLDoServicoNFCe(ANFe.Ide.cUF, ANFe.Ide.tpAmb, QStringLiteral("URL-QRCode"), versao);
    // The Id attribute starts with "NFe" before the 44 digits; only the digits belong in the QR
    // code.
    d.Chave = SomenteDigitos(ANFe.infNFe.ID);
    d.cUF = ANFe.Ide.cUF;
    d.TipoAmbiente = TpAmbToStr(ANFe.Ide.tpAmb);
    d.Destinatario = DestinatarioDoQRCode(ANFe);
    d.TipoDestinatario = TipoDestinatarioDoQRCode(ANFe);
    // A date of 0 means none: the date text then stays empty and the day stays 0, written "00" in
    // an offline code.
    const QDateTime emissao = ANFe.Ide.dEmi != 0 ? ToQDateTime(ANFe.Ide.dEmi) : QDateTime();
    if (emissao.isValid()) {
        // The offset the document's dhEmi is written with.
        QString fuso = ANFe.Ide.FusodhEmi.Para(ANFe.Ide.dEmi);
        if (fuso.isEmpty())
            fuso = FusoDoDocumento(ANFe.Ide.cUF, emissao);
        d.DataHoraEmissao = emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fuso;
        d.DiaEmissao = emissao.date().day();
    }
    d.vNF = ANFe.Total.ICMSTot.vNF;
    d.vICMS = ANFe.Total.ICMSTot.vICMS;
    // Copied as it stands in the document, so the signature must be filled in before this call for
    // version 1 and for offline version 2, which both write the digest.
    d.DigestValue = ANFe.signature.DigestValue;
    d.CSC = g.CSC();

    switch (versao) {
    case 2:
        d.IdToken = QString::number(idCSC);
        return MontarQRCodeVersao2(d);
    case 3:
        // Called only for a key of emission type 9, so an online version 3 code is composed
        // without using the certificate.
        return MontarQRCodeVersao3(d, [this](const QByteArray &dados) {
            return QString::fromLatin1(SSL().CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
        });
    default:
        // Version 1 writes the token with six digits, so 1 becomes "000001", while version 2
        // writes "1". The hash covers the token as written, so the two forms give different
        // hashes.
        d.IdToken = QStringLiteral("%1").arg(idCSC, 6, 10, QLatin1Char('0'));
        return MontarQRCodeVersao1(d);
    }
}

QString TVUZoNFe::GetURLQRCode(int CUF, TVUZoTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                               const QString &Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                               Currency ValorTotalICMS, const QString &DigestValue, double Versao)
{
    bool ok = false;
    const TnfeVersaoQrCode q =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), DblToVersaoDF(ok, Versao));
    const TGeralConfNFe &g = Configuracoes().Geral();
    const int idCSC = numeroIdCSC(g.IdCSC());
    // The CSC is required whatever the version, because both layouts this form composes end in a
    // hash over it.
    if (g.CSC().isEmpty() || idCSC == 0)
        throw EVUZoNFeException(
            QStringLiteral("CSC/IdCSC da NFC-e não configurado: o QR-Code não pode ser gerado."));

    TNFeQRCodeDados d;
    d.URLBase = URLDoServicoNFCe(CUF, TipoAmbiente, QStringLiteral("URL-QRCode"), VersaoQrCodeToDbl(q));
    d.Chave = SomenteDigitos(AChaveNFe);
    d.cUF = CUF;
    d.TipoAmbiente = TpAmbToStr(TipoAmbiente);
    d.Destinatario = Destinatario.trimmed();
    const QDateTime emissao = DataHoraEmissao != 0 ? ToQDateTime(DataHoraEmissao) : QDateTime();
    if (emissao.isValid()) {
        // The arguments bring no offset of their own, so the configured one for the state is used.
        d.DataHoraEmissao = emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + FusoDoDocumento(CUF, emissao);
        d.DiaEmissao = emissao.date().day();
    }
    d.vNF = ValorTotalNF;
    d.vICMS = ValorTotalICMS;
    d.DigestValue = DigestValue;
    d.CSC = g.CSC();
    if (q < TnfeVersaoQrCode::veqr200) {
        d.IdToken = QStringLiteral("%1").arg(idCSC, 6, 10, QLatin1Char('0'));
        return MontarQRCodeVersao1(d);
    }
    d.IdToken = QString::number(idCSC);
    return MontarQRCodeVersao2(d, VersaoQrCodeToStr(q));
}

QString TVUZoNFe::GetURLConsultaNFCe(int CUF, TVUZoTipoAmbiente TipoAmbiente, double Versao)
{
    bool ok = false;
    const TnfeVersaoQrCode q = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), DblToVersaoDF(ok, Versao));
    return URLDoServicoNFCe(CUF, TipoAmbiente, QStringLiteral("URL-ConsultaNFCe"), VersaoQrCodeToDbl(q));
}

namespace {

// An address as the code and the table may both write it: the scheme, the
// case, a closing "/" and the "?p=" the table may carry aside.
QString enderecoComparavel(QString u)
{
    // The "?p=" tail is cut first, so that a "/" before it becomes the last character and can be
    // dropped: "Host/QR/?p=123" and "host/qr" both compare as "host/qr".
    u = u.trimmed();
    const qsizetype p = u.indexOf(QLatin1String("?p="));
    if (p >= 0)
        u.truncate(p);
    for (const QLatin1String esquema : {QLatin1String("https://"), QLatin1String("http://")})
        if (u.startsWith(esquema, Qt::CaseInsensitive))
            u.remove(0, esquema.size());
    while (u.endsWith(u'/') || u.endsWith(u'?'))
        u.chop(1);
    return u.toLower();
}

} // namespace

// Checks in three steps, content, address and hash, each run only while no reason has been found,
// so the first mismatch is the one reported. An empty result means none was found, including where
// a step could not be made.
QString TVUZoNFe::ConferirQRCode(const TNFe &ANFe)
{
    TQRCodeNFCeLido q;
    QString motivo = ConferirQRCodeNFCe(ANFe, &q);
    if (motivo.isEmpty() && !ANFe.infNFeSupl.qrCode.trimmed().isEmpty()) {
        // The state's address for this version and environment; a table
        // without one cannot say.
        QString url;
        // A failed lookup leaves url empty, which skips the comparison below instead of counting
        // against the note.
        try {
            url = URLDoServicoNFCe(ANFe.Ide.cUF, ANFe.Ide.tpAmb, QStringLiteral("URL-QRCode"), q.versao);
        } catch (const EVUZoDFeException &) {
        }
        if (!url.trimmed().isEmpty() && enderecoComparavel(url) != enderecoComparavel(q.url))
            motivo = QStringLiteral("o endereço do QR Code é %1 e o da versão %2 do QR Code de %3 em %4 é %5")
                         .arg(q.url.left(100))
                         .arg(q.versao)
                         .arg(CodigoUFToUF(ANFe.Ide.cUF),
                              ANFe.Ide.tpAmb == TVUZoTipoAmbiente::taProducao ? QStringLiteral("produção")
                                                                               : QStringLiteral("homologação"),
                              url);
    }
    if (motivo.isEmpty() && q.versao != 3 && !q.hash.isEmpty()) {
        // The hash can be made again only with the CSC it was made with: the
        // shop's own, for its documents of the configured environment.
        const TGeralConfNFe &g = Configuracoes().Geral();
        const int idCSC = numeroIdCSC(g.IdCSC());
        bool ok = false;
        // Compared as numbers, so "000001" from version 1 and "1" from version 2 both match the
        // configured token 1.
        const int token = q.idToken.toInt(&ok);
        QString certificado;
        if (!g.CSC().isEmpty() && idCSC != 0 && ok && token == idCSC
            && ANFe.Ide.tpAmb == Configuracoes().WebServices().Ambiente()) {
            // Without a readable certificate the text stays empty, and the hash is left unchecked
            // without giving a reason.
            try {
                certificado = SSL().CertCNPJ();
            } catch (const std::exception &) {
            }
        }
        if (!certificado.isEmpty() && certificado == SomenteDigitos(ANFe.Emit.CNPJCPF)) {
            const QString hash = NFeSha1Hex(q.textoDoHash + g.CSC());
            // Case is ignored because a hash written in lower-case hexadecimal is the same value.
            if (q.hash.compare(hash, Qt::CaseInsensitive) != 0)
                motivo = QStringLiteral("o hash do QR Code (%1) não é o do seu conteúdo com o CSC %2 da loja (%3)")
                             .arg(q.hash.left(60))
                             .arg(idCSC)
                             .arg(hash);
        }
    }
    return motivo.isEmpty() ? QString() : MensagemQRCodeAlheio(ANFe, motivo);
}

// Joins fixed-width pieces: state 2, emission type 1, recipient 14, total 14, ICMS flag 1, ST flag
// 1 and day 2, which make 35 characters, plus a check digit. A change in any width breaks the
// positions the weights apply to.
QString TVUZoNFe::GerarChaveContingencia(const TNFe &ANFe)
{
    const bool exterior = ANFe.Dest.EnderDest.UF == QLatin1String("EX");
    QString chave;
    if (exterior)
        chave = QStringLiteral("99");
    else {
        // The state of a municipality code is its first two digits; without
        // a code (a consumer with no address) the note's own state keeps
        // the key at its 36 characters.
        const int cMun = ANFe.Ide.tpNF == TTipoNFe::tnSaida ? ANFe.Dest.EnderDest.cMun : ANFe.Emit.EnderEmit.cMun;
        // Only a seven-digit code is divided: 3550308 / 100000 gives 35.
        chave = doisDigitos(cMun >= 1000000 && cMun <= 9999999 ? cMun / 100000 : ANFe.Ide.cUF % 100);
    }

    switch (ANFe.Ide.tpEmis) {
    case TVUZoTipoEmissao::teContingencia:
    case TVUZoTipoEmissao::teFSDA:
    case TVUZoTipoEmissao::teSVCAN:
    case TVUZoTipoEmissao::teSVCRS: chave += TpEmisToStr(ANFe.Ide.tpEmis); break;
    default: chave += u'0'; break;
    }

    if (exterior)
        chave += QString(14, u'0');
    else // separators of a typed document dropped, letters of a CNPJ kept
        chave += DigitosELetras(ANFe.Dest.CNPJCPF).rightJustified(14, u'0', true);

    const Currency &vNF = ANFe.Total.ICMSTot.vNF;
    // raw() counts ten-thousandths, so 1234.50 is 12345000 and becomes 123450 cents, written
    // "00000000123450". A negative total is written as zeros.
    const int64_t centavos = RoundHalfEven(vNF, 2).raw() / 100;
    chave += QStringLiteral("%1").arg(centavos < 0 ? 0 : centavos, 14, 10, QLatin1Char('0')).right(14);
    chave += ANFe.Total.ICMSTot.vICMS.isZero() ? u'2' : u'1';
    chave += ANFe.Total.ICMSTot.vST.isZero() ? u'2' : u'1';
    chave += doisDigitos(ANFe.Ide.dEmi != 0 ? ToQDateTime(ANFe.Ide.dEmi).date().day() : 0);

    // A letter weighs its code minus 48, as in the access key.
    static const char pesos[] = "43298765432987654329876543298765432";
    // Modulo 11 with weights 2 to 9 repeating from the right. A remainder of 0 or 1 gives digit 0,
    // since 11 - r would need two digits; a remainder of 4 gives 7.
    int soma = 0;
    for (int i = 0; i < 35; ++i)
        soma += (chave.at(i).unicode() - u'0') * (pesos[i] - '0');
    const int r = soma % 11;
    return chave + QString::number(r < 2 ? 0 : 11 - r);
}
