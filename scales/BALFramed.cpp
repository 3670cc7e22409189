/*
 * Implements drivers that cut a weight text out of a delimited or fixed-length frame and convert
 * it. Pos, PosApos, PosUltimo and Copy count characters from 1, with 0 as the position of
 * something not found, while QByteArray's own indexOf, mid and remove count from 0; both styles
 * appear here, sometimes in one method. The bytes an InterpretarRepostaPeso cuts out and the bytes
 * its RespostaCompleta or UltimoFrame waits for belong together and have to change together.
 * Weights and codes such as PesoInstavel, PesoNegativo and ErroLeitura travel in the same double.
 */
#include "scales/BALDrivers.h"

#include "platform/device/VUZoDevice.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"

#include <algorithm>

using namespace bal;

namespace {
// Counts from 1 like Pos and Copy. A position outside the text gives a zero byte, so a bit test on
// it finds no bit set.
char At(const QByteArray &s, qsizetype p) { return p >= 1 && p <= s.size() ? s[p - 1] : '\0'; }
QByteArray B(char c) { return QByteArray(1, c); }

// Short texts: the standard conversion; longer ones: the first six
// characters as a number of grams.
std::optional<double> LerCurtoOuSeis(const QByteArray &texto, int divisor)
{
    // The divisor matters only up to ten characters. An eleven-character "00125000000" is cut to
    // "001250" and always divided by 1000, giving 1.25.
    if (texto.size() <= 10)
        return LerPeso(texto, divisor);
    const auto v = LerDecimal(TrocaSeparador(Copy(texto, 1, 6)));
    // An empty optional is not an error yet: the callers go on to look at the first letter as a
    // status.
    if (!v)
        return std::nullopt;
    return *v / 1000.0;
}
}

// ---- Filizola
TVUZoBALFilizola::TVUZoBALFilizola(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Filizola"); }
double TVUZoBALFilizola::LePeso(int t) { return AguardarPesoEstavel(t, true); }

double TVUZoBALFilizola::InterpretarRepostaPeso(const QByteArray &r)
{
    // Without an STX f is 0, and the text then starts at the first character. The end is the first
    // ETX after it, else the first CR, else one past the last byte, so an unterminated answer is
    // still read. STX "01250" ETX gives f = 1, e = 7 and the five characters between.
    const qsizetype f = Pos(STX, r);
    qsizetype e = PosApos(B(ETX), r, f + 1);
    if (e == 0)
        e = PosApos(B(CR), r, f + 1);
    if (e == 0)
        e = r.size() + 1;
    const QByteArray texto = Trim(Copy(r, f + 1, e - f - 1));
    // An empty field counts as zero weight here, whereas Digitron and Marel report ErroLeitura for
    // it.
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerCurtoOuSeis(texto, 1000))
        return SinalizaNegativo(*v);
    return StatusLetra(Primeiro(texto), 0);
}

// ---- Magna
TVUZoBALMagna::TVUZoBALMagna(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Magna"); }

void TVUZoBALMagna::SolicitarPeso()
{
    LogTX("P");
    // Clearing comes before sending: leftovers of an earlier answer must not pass for the new one,
    // and clearing afterwards could drop the reply.
    fpDevice->Limpar();
    fpDevice->EnviaString("P");
}

double TVUZoBALMagna::InterpretarRepostaPeso(const QByteArray &r)
{
    const QByteArray x = Copy(r, PosUltimo(B(TAB), r), PosUltimo(B(CR), r) - 1);
    const qsizetype b = Pos(' ', x);
    const qsizetype k = Pos('k', x);
    // The weight runs from the first blank up to the "k" of the unit. In TAB " 1.250kg" the blank
    // is at 2 and the "k" at 8, so six characters are copied and trimmed to "1.250". With no blank
    // b is 0, and the max keeps the count at k - 1, the characters in front of the "k".
    const QByteArray texto = Trim(k == 0 ? Copy(x, b, x.size()) : Copy(x, b, k - std::max<qsizetype>(b, 1)));
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerCurtoOuSeis(texto, 1000))
        return SinalizaNegativo(*v);
    // Of the texts that are no number, only those starting with "N" mean something; the rest read
    // as 0.
    return Primeiro(texto) == 'N' ? PesoNegativo : 0;
}

bool TVUZoBALMagna::RespostaCompleta(const QByteArray &r) const { return TemFim(r, QByteArray(1, CR)); }

// ---- Digitron
TVUZoBALDigitron::TVUZoBALDigitron(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Digitron"); }

double TVUZoBALDigitron::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return ErroLeitura;
    // Ten characters is also the length at which RespostaCompleta stops waiting. The STX, when
    // present, uses up one of them.
    QByteArray texto = Copy(r, 1, 10);
    if (texto.startsWith(STX))
        texto.remove(0, 1);
    // This indexOf counts from 0 and gives -1 for a missing ETX, so 0 is a real find: it empties
    // the text, which then ends as ErroLeitura.
    const qsizetype e = texto.indexOf(ETX);
    if (e >= 0)
        texto.truncate(e);
    if (texto.isEmpty())
        return ErroLeitura;
    return ConversaoPadrao(texto, 100, ErroLeitura);
}

bool TVUZoBALDigitron::RespostaCompleta(const QByteArray &r) const
{
    return TemFim(r, QByteArray(1, ETX)) || r.size() >= 10;
}

// ---- Digitron UL
TVUZoBALDigitron_UL::TVUZoBALDigitron_UL(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Digitron_UL"); }

double TVUZoBALDigitron_UL::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return ErroLeitura;
    QByteArray texto = Copy(r, 1, 8);
    // Each prefix is tried once, in this order, on what the previous step left: "D00125" becomes
    // "00125", and "DE0125" loses both letters.
    for (char c : {'D', 'E', 'F', '@'})
        if (texto.startsWith(c))
            texto.remove(0, 1);
    if (texto.isEmpty())
        return ErroLeitura;
    return ConversaoPadrao(texto, 100, ErroLeitura);
}

// A status frame ("IIIIII" + CR) is one byte shorter than a weight frame.
bool TVUZoBALDigitron_UL::RespostaCompleta(const QByteArray &r) const
{
    return r.size() >= 8 || TemFim(r, QByteArray(1, CR));
}

// ---- Magellan
TVUZoBALMagellan::TVUZoBALMagellan(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Magellan"); }

void TVUZoBALMagellan::SolicitarPeso()
{
    LogTX("W");
    // The buffer is emptied before the request goes out, for the same reason as in Magna.
    fpDevice->Limpar();
    fpDevice->EnviaString("W");
}

double TVUZoBALMagellan::InterpretarRepostaPeso(const QByteArray &r)
{
    QByteArray texto;
    if (r.size() <= 20) {
        const qsizetype f = Pos(STX, r);
        // ETX is preferred as the end when the answer holds one anywhere; CR serves only when
        // there is none.
        qsizetype e = PosApos(B(r.contains(ETX) ? ETX : CR), r, f + 1);
        if (e == 0)
            e = r.size() + 1;
        texto = Trim(Copy(r, f + 1, e - f - 1));
    } else {
        // Bit 3 of the ninth byte chooses hundredths: the field "001250" is then 12.5 instead of
        // 1.25. The branch is entered above 20 bytes only, so byte 9 exists.
        if (uchar(At(r, 9)) & 8)
            fpDecimais = 100;
        texto = Trim(Copy(r, 3, 6));
    }
    if (texto.isEmpty())
        return 0;
    const QByteArray t = QByteArray(texto).replace('.', SeparadorDecimal);
    std::optional<double> v;
    // The point is first turned into SeparadorDecimal, so this test also finds a point sent by the
    // scale. A text with a separator is taken at face value, and just whole numbers are divided.
    if (t.contains(SeparadorDecimal))
        v = LerDecimal(t);
    else if (const auto i = LerInteiro(t))
        v = double(*i) / fpDecimais;
    if (v)
        return SinalizaNegativo(*v);
    return StatusLetra(Primeiro(texto), 0);
}

bool TVUZoBALMagellan::RespostaCompleta(const QByteArray &r) const
{
    // More than 20 bytes matches the limit at which InterpretarRepostaPeso switches to fixed
    // positions. Shorter answers need a CR or ETX after the STX, so one lying before it does not
    // end the frame.
    return r.size() > 20 || TemFim(r, "\r\x03", Pos(STX, r) + 1);
}

// ---- Micheletti
TVUZoBALMicheletti::TVUZoBALMicheletti(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Micheletti"); }

double TVUZoBALMicheletti::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    // Characters 4 to 10 hold the weight, which is why RespostaCompleta asks for ten bytes. A
    // field that is no number gives 0, with no status lookup.
    const auto v = LerDecimal(TrocaSeparador(Trim(Copy(r, 4, 7))));
    return v ? SinalizaNegativo(*v) : 0;
}

bool TVUZoBALMicheletti::RespostaCompleta(const QByteArray &r) const { return r.size() >= 10; }

// ---- Alfa
TVUZoBALAlfa::TVUZoBALAlfa(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Alfa"); }

double TVUZoBALAlfa::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    // The field covers characters 5 to 10, the last of the ten bytes waited for.
    const QByteArray texto = Copy(r, 5, 6);
    if (texto.isEmpty())
        return 0;
    // Keeping only the digits would turn "-00275" into 2,75 kg. Dashes
    // without digits ("------") are no weight: the status letter decides.
    if (texto.contains('-') && !SoDigitos(texto).isEmpty())
        return PesoNegativo;
    const QByteArray t = TrocaSeparador(texto);
    std::optional<double> v;
    // With a separator the value stands as sent. Otherwise stray characters are dropped and the
    // digits are divided by 100.
    if (t.contains(SeparadorDecimal))
        v = LerDecimal(t);
    else if (const auto i = LerInteiro(SoDigitos(t)))
        v = double(*i) / 100.0;
    if (v)
        return SinalizaNegativo(*v);
    // The letter comes from the start of the whole answer, not from the weight field, which holds
    // no status.
    return StatusLetra(Primeiro(Trim(r)), 0);
}

bool TVUZoBALAlfa::RespostaCompleta(const QByteArray &r) const { return r.size() >= 10; }

// ---- AFTS: the weight comes least significant character first.
TVUZoBALAFTS::TVUZoBALAFTS(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("AFTS"); }

double TVUZoBALAFTS::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    // Characters 2 to 8 are the field, hence the eight bytes in RespostaCompleta. Received as
    // "052.100", it is reversed to "001.250", that is 1.25.
    QByteArray texto = Trim(Copy(r, 2, 7));
    std::reverse(texto.begin(), texto.end());
    if (const auto v = LerDecimal(TrocaSeparador(texto)))
        return SinalizaNegativo(*v);
    // After the reversal the first character is the one that arrived last in the field.
    return StatusLetra(Primeiro(Trim(texto)), 0);
}

bool TVUZoBALAFTS::RespostaCompleta(const QByteArray &r) const { return r.size() >= 8; }

// ---- Saturno: digits may come with bit 7 set.
TVUZoBALSaturno::TVUZoBALSaturno(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Saturno"); }

double TVUZoBALSaturno::InterpretarRepostaPeso(const QByteArray &r)
{
    QByteArray s = Trim(r);
    // Maps 0xB0 to 0xB9 onto "0" to "9", so 0xB5 becomes "5"; other bytes stay as they are. The
    // casts to uchar are needed because char may be signed, and then these bytes would compare as
    // negative.
    for (char &c : s)
        if (uchar(c) >= 0xB0 && uchar(c) <= 0xB9)
            c = char('0' + (uchar(c) - 0xB0));
    // Line ends are removed both as the written marks "[CR]" and "[LF]" and as real control
    // characters, so that neither takes up room in the nine-character field.
    s.replace("[CR]", "");
    s.replace("[LF]", "");
    s.replace(B(CR), "");
    s.replace(B(LF), "");
    if (Trim(s).isEmpty())
        return 0;
    // Upper case lets "e" and "o" end the weight too, as RespostaCompleta already accepts them.
    s = s.toUpper();
    QByteArray texto;
    const qsizetype e = Pos('E', s), o = Pos('O', s);
    if (e == 0 && o == 0)
        texto = Copy(s, 1, 9);
    else
        texto = Copy(s, 1, (e ? e : o) - 1);
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerDecimal(texto))
        return SinalizaNegativo(*v);
    return StatusLetra(Primeiro(Trim(texto)), 0);
}

// The weight ends at "E" or "O", or takes nine characters.
bool TVUZoBALSaturno::RespostaCompleta(const QByteArray &r) const
{
    return r.size() >= 9 || r.toUpper().contains('E') || r.toUpper().contains('O');
}

// ---- Muller and Rinnert: seven characters after "+", without a divisor.
namespace {
double MaisSete(const QByteArray &r, bool soDigitos)
{
    // Without "+" the whole answer is used. Rinnert reads "+001.250" as "001.250", that is 1.25.
    const qsizetype p = Pos('+', r);
    QByteArray texto = p ? Copy(r, p + 1, 7) : r;
    // A closing ETX means the field was shorter than seven characters; it is cut off and the rest
    // is parsed as it stands, without the dash test or the digit filter below. Those serve full
    // fields when soDigitos is set: "12 kg  " is reduced to "12".
    if (texto.endsWith(ETX))
        texto.chop(1);
    else if (soDigitos && texto.contains('-'))
        return PesoNegativo;   // the digits alone would read as a positive weight
    else if (soDigitos)
        texto = SoDigitos(texto);
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerDecimal(TrocaSeparador(texto)))
        return SinalizaNegativo(*v);
    return StatusLetra(Primeiro(Trim(texto)), 0);
}

// Seven characters after "+" (or an ETX or CR there); without "+", the
// frame's own end.
bool MaisSeteCompleto(const QByteArray &r)
{
    const qsizetype p = Pos('+', r);
    if (p == 0)
        return TemFim(r, "\r\x03", 1);
    // p counts from 1, so size minus p is the number of bytes after the "+". With the "+" in third
    // place, ten bytes are needed. The terminator is searched only behind it, so a CR from an
    // earlier answer does not count.
    return r.size() - p >= 7 || TemFim(r, "\r\x03", p + 1);
}
}

TVUZoBALMuller::TVUZoBALMuller(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Muller"); }
double TVUZoBALMuller::LePeso(int t) { return AguardarPesoEstavel(t, true); }
// Passes true: the field is reduced to its digits, and a dash in it gives PesoNegativo.
double TVUZoBALMuller::InterpretarRepostaPeso(const QByteArray &r) { return MaisSete(r, true); }
bool TVUZoBALMuller::RespostaCompleta(const QByteArray &r) const { return MaisSeteCompleto(r); }

TVUZoBALRinnert::TVUZoBALRinnert(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Rinnert"); }
double TVUZoBALRinnert::LePeso(int t) { return AguardarPesoEstavel(t, true); }
double TVUZoBALRinnert::InterpretarRepostaPeso(const QByteArray &r) { return MaisSete(r, false); }
bool TVUZoBALRinnert::RespostaCompleta(const QByteArray &r) const { return MaisSeteCompleto(r); }

// ---- Marel CG62XL
TVUZoBALMarelCG62XL::TVUZoBALMarelCG62XL(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Marel"); }
double TVUZoBALMarelCG62XL::LePeso(int t) { return AguardarPesoEstavel(t, true); }

double TVUZoBALMarelCG62XL::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype l = PosUltimo(B(STX), r);
    fpUltimaResposta = Copy(r, l, r.size());
    if (r.isEmpty())
        return ErroLeitura;
    // With the STX at 1 the field covers characters 15 to 23, the same 23 bytes that
    // RespostaCompleta waits for.
    const QByteArray texto = TrocaSeparador(Trim(Copy(r, l + 14, 9)));
    if (texto.isEmpty())
        return ErroLeitura;
    std::optional<double> v;
    if (texto.contains(SeparadorDecimal))
        v = LerDecimal(texto);
    else if (const auto i = LerInteiro(texto))
        v = double(*i);
    if (v)
        return SinalizaNegativo(*v);
    // An unreadable text brings ErroLeitura into the lookup, where the other drivers here pass 0.
    return StatusLetra(Primeiro(texto), ErroLeitura);
}

// Nine characters from 14 after the last STX.
bool TVUZoBALMarelCG62XL::RespostaCompleta(const QByteArray &r) const
{
    return r.size() >= PosUltimo(B(STX), r) + 22;
}

// ---- Capital
TVUZoBALCapital::TVUZoBALCapital(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Capital"); }

double TVUZoBALCapital::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype e = PosUltimo("E", r);
    const qsizetype c = PosApos(B(CR), r, e + 1);
    // The character just before the CR is left out of the weight. In "E1.250X" CR the "E" is at 1
    // and the CR at 8, so five characters are copied: "1.250". With no CR everything after the "E"
    // is taken.
    const QByteArray texto = Trim(c > 0 ? Copy(r, e + 1, c - e - 2) : Copy(r, e + 1, r.size()));
    if (texto.isEmpty())
        return 0;
    const auto v = LerDecimal(TrocaSeparador(texto));
    return v ? SinalizaNegativo(*v) : 0;
}

bool TVUZoBALCapital::RespostaCompleta(const QByteArray &r) const
{
    // Searches behind the last "E" only, so the CR of a previous frame does not complete the
    // current one.
    return TemFim(r, QByteArray(1, CR), PosUltimo("E", r) + 1);
}

// ---- Precision: the scale sends by itself.
TVUZoBALPrecision::TVUZoBALPrecision(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Precision"); }
// Intentionally empty: the stream brings the weight, and there is nothing to ask for.
void TVUZoBALPrecision::SolicitarPeso() {}

double TVUZoBALPrecision::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype f = Pos(STX, r);
    qsizetype c = PosApos(B(CR), r, f + 1);
    if (c == 0)
        c = r.size() + 1;
    const QByteArray frame = Copy(r, f, c - f);
    // The weight follows the status letter, and the STX when there is one,
    // counted from the frame's start wherever it lies in the answer.
    const QByteArray texto = Trim(Copy(frame, f ? 3 : 2, 6));
    if (texto.isEmpty())
        return 0;
    // The number is read before the status letter is looked at, so a frame with an unreadable
    // weight gives 0 whatever its letter.
    const auto v = LerPeso(texto, 1000);
    if (!v)
        return 0;
    switch (QChar::toUpper(uint(uchar(Primeiro(frame))))) {
    case 'G': case 'F': return 0;
    case 'A': case '@': return PesoInstavel;
    case 'H': case 'T': case 'M': case 'L': case 'I': return PesoNegativo;
    default: return SinalizaNegativo(*v);
    }
}

// A frame is the status letter and six characters up to CR, after an STX
// or right after the previous frame's CR.
QByteArray TVUZoBALPrecision::UltimoFrame(const QByteArray &dados) const
{
    return UltimoSegmento(dados, B(CR), 0, [](QByteArray seg) {
        const qsizetype stx = seg.lastIndexOf(STX);
        // Segments arrive with their CR included: STX, letter, six characters and CR make nine
        // bytes. A shorter piece, such as one caught in mid-transmission, is refused by returning
        // an empty array.
        if (stx >= 0)
            return seg.size() - stx >= 9 ? seg.mid(stx) : QByteArray();
        // When frames end in CR LF, the LF lands at the head of the next segment and would shift
        // the status letter, so it is removed before the eight bytes are counted.
        while (!seg.isEmpty() && seg[0] == LF)
            seg.remove(0, 1);
        return seg.size() >= 8 ? seg : QByteArray();
    });
}

// ---- Lenke LK2500: the scale sends by itself.
TVUZoBALLenkeLK2500::TVUZoBALLenkeLK2500(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Lenke LK2500"); }
void TVUZoBALLenkeLK2500::SolicitarPeso() {}

double TVUZoBALLenkeLK2500::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype f = Pos(STX, r);
    qsizetype c = PosApos(B(CR), r, f + 1);
    if (c == 0)
        c = r.size() + 1;
    // Fields are counted from the STX, wherever it lies in the answer.
    const QByteArray frame = Copy(r, f, c - f);
    // Eight characters are the STX and seven of weight, which puts the status at 9 and 10.
    QByteArray texto = Trim(Copy(frame, 1, 8));
    if (texto.isEmpty())
        return 0;
    if (frame.contains("MN"))
        texto.prepend('-');
    const auto v = LerPeso(texto, 1000);
    if (!v)
        return 0;
    // Checked after the number, so "MP" and "MN" have an effect only in a frame whose weight could
    // be read.
    const QByteArray estado = Copy(frame, 9, 2).toUpper();
    if (estado == "MP")
        return PesoInstavel;
    if (estado == "MN")
        return PesoNegativo;
    return SinalizaNegativo(*v);
}

// STX, seven characters of weight and the status up to CR.
QByteArray TVUZoBALLenkeLK2500::UltimoFrame(const QByteArray &dados) const
{
    // Nine bytes are STX, seven characters and CR, so a frame with an empty status is accepted
    // too.
    return UltimoSegmento(dados, B(CR), STX, [](const QByteArray &seg) { return seg.size() >= 9 ? seg : QByteArray(); });
}

// ---- Lider: streams SOH weight E|I STX without being asked.
TVUZoBALLider::TVUZoBALLider(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Lider");
    fpRotuloResposta = " , Resposta: ";
}
double TVUZoBALLider::LePeso(int t) { return AguardarPesoEstavel(t, false); }

// SOH, the weight and its status letter E or I, then STX.
QByteArray TVUZoBALLider::UltimoFrame(const QByteArray &dados) const
{
    return UltimoSegmento(dados, B(STX), SOH, [](const QByteArray &seg) {
        // The segment still ends in STX, so the status is the last but one: in SOH "1.250E" STX,
        // eight bytes long, it is index 6. The length test comes first to keep that index valid.
        const char estado = seg.size() >= 3 ? char(QChar::toUpper(uint(uchar(seg[seg.size() - 2])))) : ' ';
        return estado == 'E' || estado == 'I' ? seg : QByteArray();
    });
}

double TVUZoBALLider::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    const QByteArray u = r.toUpper();
    // A frame marked "E" is looked for first and "I" only if there is none, so a settled weight
    // wins even over a later unsettled one.
    qsizetype p = PosUltimo(QByteArray("E") + STX, u);
    if (p == 0)
        p = PosUltimo(QByteArray("I") + STX, u);
    QByteArray t = r;
    if (p > 0) {
        // Cutting behind the STX first makes the last SOH in the remainder the start of the chosen
        // frame and not of one that follows it.
        t = Copy(r, 1, p + 1);
        const qsizetype s = PosUltimo(B(SOH), t);
        if (s > 0)
            t = Copy(t, s, t.size());
    }
    if (t.startsWith(SOH))
        t.remove(0, 1);
    if (t.endsWith(STX))
        t.chop(1);
    // Blanks used as padding become zeros, so "-  1.250" turns into "-001.250" and can be parsed.
    t.replace(' ', '0');
    t = TrocaSeparador(t);
    // This check also protects the back() call below, which requires a non-empty array.
    if (t.isEmpty())
        return 0;
    const char estado = QChar::toUpper(uint(uchar(t.back())));
    t.chop(1);
    if (estado == 'E') {
        const auto v = LerDecimal(t);
        return v ? SinalizaNegativo(*v) : 0;
    }
    return estado == 'I' ? PesoInstavel : 0;
}

// ---- LucasTec: four CR-terminated answers; the last three must agree.
TVUZoBALLucasTec::TVUZoBALLucasTec(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("LucasTec");
    fpRotuloResposta = " , Resposta: ";
}

void TVUZoBALLucasTec::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        double l[4] = {};
        // The reference stores each result in l. The time limit is given to every read anew, so
        // four slow answers may take up to four times as long.
        for (double &x : l) {
            fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, B(CR));
            LogRX(fpUltimaResposta);
            x = Normaliza(InterpretarRepostaPeso(fpUltimaResposta));
        }
        // The first answer is read but not compared. 0.8, 1.25, 1.25, 1.25 gives 1.25, while a
        // last value of 1.26 gives PesoInstavel. The comparison is exact, which is why the values
        // pass through Normaliza first.
        fpUltimoPesoLido = (l[1] == l[2] && l[2] == l[3]) ? l[3] : PesoInstavel;
    } catch (const std::exception &e) {
        fpUltimoPesoLido = ErroLeitura;
        // The message takes the place of the answer, so the log call after the block, reached on
        // both paths, reports the cause.
        fpUltimaResposta = QByteArray(e.what());
    }
    LogResultado(fpUltimaResposta);
}

namespace {
// The last blank-separated number before `rotulo`; 0 when any part is missing.
double ValorRotulado(const QByteArray &texto, const QByteArray &rotulo)
{
    // Upper-casing both sides ignores case without changing the length, so p is valid in the
    // original text as well. The first occurrence counts.
    const qsizetype p = texto.toUpper().indexOf(rotulo.toUpper());
    if (p < 0)
        return 0;
    const QByteArray antes = Trim(texto.left(p));
    // The number must have a blank before it: "x 1.250" yields "1.250", but "1.250" alone yields
    // 0.
    const qsizetype b = antes.lastIndexOf(' ');
    if (b < 0)
        return 0;
    const auto v = LerPeso(antes.mid(b + 1), 1000);
    return v ? *v : 0;
}
}

double TVUZoBALLucasTec::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    const qsizetype s = Pos(STX, r);
    // s counts from 1 and mid from 0, so mid(s) starts right after the STX.
    QByteArray texto = s ? r.mid(s) : r;
    // An answer without this label, its trailing blank included, is replaced by a single letter,
    // which the length test below turns into 0.
    if (!texto.toUpper().contains("KG B "))
        texto = "I";
    if (texto.size() < 2)
        return 0;
    const double liquido = ValorRotulado(texto, "kg L");
    const double tara = ValorRotulado(texto, "kg T");
    const double bruto = ValorRotulado(texto, "kg B");
    // Tested before a value is chosen, so a tara of 0.25 against a bruto of 0.1 gives PesoNegativo
    // whatever liquido says. Otherwise liquido is used when above zero, and bruto when it is zero
    // or was not found.
    if (tara > bruto)
        return PesoNegativo;
    return SinalizaNegativo(liquido > 0 ? liquido : bruto);
}
