/*
 * Turns the raw answers of several scale models into one double: a weight, a status code such as
 * PesoInstavel or PesoNegativo, or ErroLeitura. LePeso sends a request where the scale needs one,
 * and LeSerial leaves its result in fpUltimaResposta and fpUltimoPesoLido, which the methods
 * share. InterpretarRepostaPeso cuts the weight out by a label or by fixed positions, and
 * RespostaCompleta says when enough has arrived for that cut, so the two must change together.
 * Pos, Copy and At count from 1, with 0 for not found, while [] and indexOf count from 0.
 */
#include "scales/BALDrivers.h"

#include "platform/base/Win1252.h"
#include "platform/device/VUZoDevice.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"

#include <chrono>

using namespace bal;

namespace {
// A position outside the text gives '\0', so the parsers can test a fixed position of a short
// answer without checking its length first.
char At(const QByteArray &s, qsizetype p) { return p >= 1 && p <= s.size() ? s[p - 1] : '\0'; }
QByteArray B(char c) { return QByteArray(1, c); }
QByteArray NaoDefinido() { return win1252::encode(QStringLiteral("Não Definido")); }

// Standard conversion with divisor 1000; texts that are no number give I -1,
// N -2 by their trimmed first character, anything else 0.
double ConversaoIN(const QByteArray &texto)
{
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerPeso(texto, 1000))
        return SinalizaNegativo(*v);
    const char c = Primeiro(Trim(texto));
    return c == 'I' ? PesoInstavel : c == 'N' ? PesoNegativo : 0;
}
}

// ---- Urano and Urano UDC
TVUZoBALUrano::TVUZoBALUrano(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Urano"); }
double TVUZoBALUrano::LePeso(int t) { return AguardarPesoEstavel(t, true); }

// Finds the label first and reads the rest relative to it. A blank two places before "PESO" means
// unstable, a '-' right after the label means negative, and otherwise the whole text goes on to
// the cut below.
double TVUZoBALUrano::InterpretarRepostaPeso(const QByteArray &r)
{
    qsizetype c = Pos(':', r);
    if (c == 0)
        c = Pos("N0", r);
    const qsizetype p = Pos("PESO", r);
    QByteArray texto;
    if (p > 0 && At(r, p - 2) == ' ')
        texto = "I";
    else if (At(r, c + 1) == '-')
        texto = "N";
    else
        texto = r;
    // The one-letter codes skip the cut. The cut leaves out the character after the label, where
    // the sign stands, and ends before the "k" of the unit: in ":  1,234kg" c is 1 and g is 10, so
    // six characters from position 3 give " 1,234".
    if (texto.size() > 1) {
        const qsizetype g = Pos('g', texto);
        texto = Copy(texto, c + 2, g - c - 3);
    }
    return ConversaoIN(texto);
}

// The weight ends with its unit, after the label's ":" (or "N0").
bool TVUZoBALUrano::RespostaCompleta(const QByteArray &r) const
{
    qsizetype c = Pos(':', r);
    if (c == 0)
        c = Pos("N0", r);
    // The search for the unit starts behind the label, so a "g" earlier in the answer does not end
    // the read. A line end also completes an answer that has no unit.
    return PosApos("g", r, c + 1) > 0 || TemFim(r, "\r\n");
}

TVUZoBALUranoUDC::TVUZoBALUranoUDC(TVUZoBAL *o) : TVUZoBALUrano(o) { fpModeloStr = QStringLiteral("UranoUDC"); }

void TVUZoBALUranoUDC::SolicitarPeso()
{
    LogTX(B(EOT));
    // Limpar has to come before the request: after it, it could drop the start of the answer.
    fpDevice->Limpar();
    fpDevice->EnviaString(B(EOT));
}

// ---- Urano POP
TVUZoBALUranoPOP::TVUZoBALUranoPOP(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Urano"); }

// Makes one request and one read, without waiting for a stable weight. A device error while
// sending ends the call at once with ErroLeitura; other exceptions from the request go on to the
// caller.
double TVUZoBALUranoPOP::LePeso(int t)
{
    try {
        SolicitarPeso();
    } catch (const EVUZoDeviceException &) {
        // Cleared so that the answer to an earlier request is not logged or kept beside this
        // error.
        fpUltimaResposta.clear();
        fpUltimoPesoLido = ErroLeitura;
        LogResultado(fpUltimaResposta);
        return fpUltimoPesoLido;
    }
    Pausa(3);   // this scale needs 600 ms to answer
    LeSerial(t);
    return fpUltimoPesoLido;
}

// Handles two layouts. With "PESO L:" the weight is cut relative to that label; without it, the
// text before "kg" is used, unless "TARA:" shows that the number may be a tare.
double TVUZoBALUranoPOP::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype a = Pos("PESO L:", r);
    QByteArray texto;
    if (a == 0) {
        if (!r.contains("TARA:")) {
            // One character stands between the weight and its unit: with " 1,234 kg" k is 8, and
            // six characters from position 1 give " 1,234".
            const qsizetype k = Pos("kg", r);
            if (k > 0)
                texto = Copy(r, k - 7, 6);
        }
    } else {
        // Sixteen characters hold the label, the sign place, a six-character weight and "kg". In
        // "PESO L: 12,345kg" c is 7 and g is 16, so the cut takes six characters from position 9,
        // "12,345". Limiting s this way also keeps later fields of the answer out of the search
        // for 'g'.
        const QByteArray s = Copy(r, a, 16);
        const qsizetype c = Pos(':', s);
        if (s.size() > 1) {
            const qsizetype g = Pos('g', s);
            // The cut starts after the character that follows the label,
            // where a minus sign may stand.
            if (At(s, c + 1) == '-')
                return PesoNegativo;
            texto = Copy(s, c + 2, g - c - 3);
        }
    }
    // An answer with a tare but no "PESO L:" arrives here with an empty text and gives 0.
    return ConversaoIN(texto);
}

bool TVUZoBALUranoPOP::RespostaCompleta(const QByteArray &r) const
{
    return r.contains("kg") || TemFim(r, "\r\n");
}

// ---- Siciliano: frames IP09 and IP10
TVUZoBALSiciliano::TVUZoBALSiciliano(TVUZoBAL *o) : TVUZoBALClass(o), fpProtocolo(NaoDefinido())
{
    fpModeloStr = QStringLiteral("Siciliano");
}

// Tells the two protocols apart by the length of the frame, cuts the weight text by the positions
// of that protocol and then converts both in the same way. What does not fit IP09 is read as IP10.
double TVUZoBALSiciliano::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    const qsizetype f = Pos(STX, r);
    qsizetype e = PosApos(B(ETX), r, f + 1);
    const bool temEtx = e > 0;
    // Without an ETX the frame runs to the end of the answer, and e points one past it, where the
    // ETX would be.
    if (!temEtx)
        e = r.size() + 1;
    // An IP09 frame has 15 characters with STX and ETX. Since e may stand for a missing ETX, an
    // answer of 14 characters that starts with STX also counts: e is 15, f is 1 and the difference
    // is 14.
    const bool ip09 = (At(r, 1) == STX && At(r, 15) == ETX) || (f > 0 && e - f == 14);
    // With an ETX the frame includes both control characters, so the positions below count the STX
    // as 1. The max keeps the length right when there is no STX and f is 0.
    const QByteArray frame = temEtx ? Copy(r, f, e - std::max<qsizetype>(f, 1) + 1) : Copy(r, f, r.size());
    QByteArray texto;
    if (ip09) {
        fpProtocolo = "Protocolo IP09";
        // IP09 has the sign at position 5 and the weight at 6 to 11.
        texto = At(frame, 5) == '-' ? QByteArray("N") : Copy(frame, 6, 6);
    } else {
        fpProtocolo = "Protocolo IP10";
        if (frame.size() > 1) {
            // IP10 has the sign at position 4, the gross weight at 5 to 10 and the tare at 16 to
            // 21. Both numbers must be readable, because the result is worked out from the two;
            // otherwise the exception ends the parse.
            const auto tara = LerDecimal(Copy(frame, 16, 6));
            const auto bruto = LerDecimal(Copy(frame, 5, 6));
            if (!tara || !bruto)
                throw EVUZoBALException(QStringLiteral("Peso ou tara inválidos"));
            // A tare above the gross weight would make the net weight negative, so it gets the
            // same code as a minus sign. For a gross weight of 1500 and a tare of 200 the text
            // becomes "1300", which then takes the same conversion as an IP09 weight.
            if (*tara > *bruto || At(frame, 4) == '-')
                texto = "N";
            else
                texto = FloatToStr(*bruto - *tara > 0 ? *bruto - *tara : *bruto);
        }
    }
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerDecimal(TrocaSeparador(texto)))
        return SinalizaNegativo(*v);
    // Reached by texts that are no number, among them the "N" set above.
    return StatusLetra(Primeiro(Trim(texto)), 0);
}

// ---- Trentin: raw port, no log lines.
TVUZoBALTrentin::TVUZoBALTrentin(TVUZoBAL *o) : TVUZoBALClass(o), fpProtocolo(NaoDefinido())
{
    fpModeloStr = QStringLiteral("Trentin");
}

// Sends ENQ straight to the device instead of calling SolicitarPeso. If sending fails, nothing is
// read and the stored answer is emptied, so that no earlier answer stands beside ErroLeitura.
double TVUZoBALTrentin::LePeso(int t)
{
    try {
        fpDevice->Limpar();
        fpDevice->EnviaString(B(ENQ));
    } catch (const EVUZoDeviceException &) {
        fpUltimaResposta.clear();
        fpUltimoPesoLido = ErroLeitura;
        return fpUltimoPesoLido;
    }
    Pausa();
    LeSerial(t);
    return fpUltimoPesoLido;
}

// Both fields are reset before the read, and an exception from reading or parsing becomes
// ErroLeitura here instead of reaching the caller.
void TVUZoBALTrentin::LeSerial(int t)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        LerResposta(t, false);
        fpUltimoPesoLido = Normaliza(InterpretarRepostaPeso(fpUltimaResposta));
    } catch (const std::exception &) {
        fpUltimoPesoLido = ErroLeitura;
    }
}

// An STX marks the Condec layout, whose weight is the seven characters from position 3 of the
// frame. Without an STX the weight is the six characters before the first CR.
double TVUZoBALTrentin::InterpretarRepostaPeso(const QByteArray &r)
{
    QByteArray texto;
    if (!r.isEmpty() && r.contains(STX)) {
        fpProtocolo = "Protocolo Condec";
        const qsizetype f = Pos(STX, r);
        const qsizetype c = PosApos(B(CR), r, f + 1);
        const QByteArray frame = c > 0 ? Copy(r, f, c - f + 1) : Copy(r, f, r.size());
        texto = Copy(frame, 3, 7);
    } else {
        // Six characters fit before the CR from position 7 on: in "002750\r" cr is 7 and the cut
        // starts at 1. A shorter answer counts as "0".
        const qsizetype cr = Pos(CR, r);
        const QByteArray seis = Copy(r, cr - 6, 6);
        // Keeping only the digits would turn "-02750" into 2,75 kg.
        if (cr >= 7 && seis.contains('-'))
            return PesoNegativo;
        texto = cr >= 7 ? Trim(SoDigitos(seis)) : QByteArray("0");
    }
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerPeso(texto, fpDecimais))
        return SinalizaNegativo(*v);
    // Padding to three characters on the left means that the letter counts when at least three
    // characters are left after trimming: "M" alone becomes "  M" and gives 0. It also keeps t[0]
    // valid for a text of blanks.
    const QByteArray t = Trim(texto).rightJustified(3, ' ');
    return t[0] == 'M' ? StatusModelo11 : t[0] == 'O' ? Sobrepeso : 0;
}

bool TVUZoBALTrentin::RespostaCompleta(const QByteArray &r) const
{
    // A CR that came before the STX belongs to an earlier frame and must not end this one. Without
    // an STX the search covers the whole answer.
    return TemFim(r, QByteArray(1, CR), Pos(STX, r) + 1);
}

// ---- Weightech WT1000 and WT3000_ABS: fixed frame after LF.
TVUZoBALWeightechWT1000::TVUZoBALWeightechWT1000(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Weightech WT1000");
}
double TVUZoBALWeightechWT1000::LePeso(int t) { return AguardarPesoEstavel(t, true); }

bool TVUZoBALWeightechWT1000::RespostaCompleta(const QByteArray &r) const
{
    const qsizetype lf = r.indexOf(LF);
    // Without an LF indexOf gives -1, and the whole answer is measured. With a frame of 16
    // characters and an LF at index 0, the read is complete at 17 characters.
    return r.size() - lf - 1 >= fpTamanho;
}

double TVUZoBALWeightechWT1000::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype lf = Pos(LF, r);
    const QByteArray frame = lf ? Copy(r, lf + 1, fpTamanho) : r;
    // A frame of another length would shift the weight position, so it gives 0 before any position
    // is read.
    if (frame.size() != fpTamanho)
        return 0;
    // The first character is the stability flag and comes before the number: an unstable weight is
    // not reported as a value.
    if (frame[0] == '1')
        return PesoInstavel;
    const auto v = LerDecimal(TrocaSeparador(Copy(frame, fpPosPeso, 7)));
    return v ? SinalizaNegativo(*v) : 0;
}

TVUZoBALWeightechWT3000_ABS::TVUZoBALWeightechWT3000_ABS(TVUZoBAL *o) : TVUZoBALWeightechWT1000(o)
{
    fpModeloStr = QStringLiteral("Weightech WT3000_ABS");
    // The parser and the completeness test of the base class are reused with these two values. The
    // weight then lies at positions 8 to 14 of a 16-character frame.
    fpTamanho = 16;
    fpPosPeso = 8;
}

// ---- Weightech WT27R ETH
TVUZobalWeightechWT27R_ETH::TVUZobalWeightechWT27R_ETH(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("WeightechWT27R_ETH");
}

// Works on the trimmed answer with fixed positions: status at 1, unit at 4 and 5, sign at 9 and
// weight at 10 to 15. The status is tested first, so an unstable weight with a minus sign counts
// as unstable.
double TVUZobalWeightechWT27R_ETH::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    const QByteArray t = Trim(r);
    if (t.isEmpty())
        return 0;
    if (t[0] == 'I')
        return PesoInstavel;
    // An answer shorter than nine characters has no sign position, so its last character is tested
    // instead.
    if ((t.size() >= 9 ? t[8] : t.back()) == '-')
        return PesoNegativo;
    const QByteArray w = Trim(Copy(t, 10, 6));
    // The weight must fill all six places; one padded with blanks is shorter after trimming and
    // gives 0.
    if (w.size() != 6)
        return 0;
    if (w.toUpper() == "999999")
        return Sobrepeso;
    // A weight without a decimal separator is in thousandths unless the unit says "kg": "001500"
    // becomes 1.5 without that unit and stays 1500 with it.
    int divisor = 1;
    if (!w.contains(SeparadorDecimal) && Trim(Copy(t, 4, 2)).toLower() != "kg")
        divisor = 1000;
    const auto v = LerDecimal(TrocaSeparador(w));
    return v ? SinalizaNegativo(*v / divisor) : 0;
}

bool TVUZobalWeightechWT27R_ETH::RespostaCompleta(const QByteArray &r) const
{
    // The weight ends at position 15, so nothing after it has to arrive. The text is trimmed as in
    // the parser, which keeps the positions equal.
    return Trim(r).size() >= 15 || TemFim(r, "\r\n");
}

// ---- 19-character status frame
bool TFormatoFm1Fm2Fm9Util::InterpretarResposta(const QByteArray &aResposta, double &aPesoLido)
{
    aPesoLido = ErroLeitura;
    QByteArray frame = Trim(aResposta);
    if (aResposta.size() >= 19) {
        // Several frames may have arrived together: the text after the last LF is the newest.
        // Trimming first removes the line end that would otherwise leave nothing after that LF.
        const qsizetype lf = frame.lastIndexOf(LF);
        if (lf >= 0)
            frame = frame.mid(lf + 1);
        frame = frame.left(19);
    }
    // A last frame that was cut short fails here, so its shifted or missing digits are not taken
    // for a weight.
    if (frame.size() != 19)
        return false;
    const QByteArray estado = frame.left(2).toUpper();
    const QByteArray tipo = frame.mid(3, 2).toUpper();
    const char sinal = frame[6];
    if ((estado != "ST" && estado != "US" && estado != "OL") || (tipo != "GS" && tipo != "NT" && tipo != "TR")
        || (sinal != '+' && sinal != '-'))
        return false;
    if (estado == "ST") {
        // A stable weight with a minus sign is a negative weight.
        if (sinal == '-') {
            aPesoLido = PesoNegativo;
        } else {
            const auto v = LerDecimal(Trim(TrocaSeparador(Trim(Copy(frame, 8, 8)))));
            aPesoLido = v ? SinalizaNegativo(*v) : 0;
        }
    } else if (estado == "US") {
        aPesoLido = PesoInstavel;
    } else {
        // An overload with a minus sign is reported as negative, not as too heavy.
        aPesoLido = sinal == '+' ? Sobrepeso : PesoNegativo;
    }
    return true;
}

TVUZoBALWeightechWT3000IR_ABS::TVUZoBALWeightechWT3000IR_ABS(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Weightech WT3000IR_ABS");
}

double TVUZoBALWeightechWT3000IR_ABS::InterpretarRepostaPeso(const QByteArray &r)
{
    double v = ErroLeitura;
    if (TFormatoFm1Fm2Fm9Util::InterpretarResposta(r, v)) {
        fpUltimoPesoLido = v;
        return v;
    }
    return ErroLeitura;
}

bool TVUZoBALWeightechWT3000IR_ABS::RespostaCompleta(const QByteArray &r) const
{
    const QByteArray t = Trim(r);
    // Measures the same piece that the frame parser uses, the text after the last LF, so a full
    // older frame does not end the read while a newer one is still arriving.
    return t.mid(t.lastIndexOf(LF) + 1).size() >= 19;
}

// ---- Libratek WT3000IR
TVUZoBALLibratekWT3000IR::TVUZoBALLibratekWT3000IR(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Libratek WT3000IR");
}

// The first two characters choose the case, and a number is read for "ST" alone, from positions 8
// to 15. An unknown state keeps ErroLeitura, and a stable frame with an unreadable number throws.
double TVUZoBALLibratekWT3000IR::InterpretarRepostaPeso(const QByteArray &r)
{
    QByteArray texto = Trim(Copy(r, 1, 19));
    texto = Trim(texto.replace('.', SeparadorDecimal));
    texto = Trim(texto.replace(',', SeparadorDecimal));
    const QByteArray estado = r.left(2);
    double v = ErroLeitura;
    if (estado == "ST") {
        if (At(r, 7) == '-') {
            v = PesoNegativo;   // a stable weight below zero
        } else {
            const auto p = LerDecimal(Copy(texto, 8, 8));
            if (!p)
                throw EVUZoBALException(QStringLiteral("Peso inválido"));
            v = SinalizaNegativo(*p);
        }
    } else if (estado == "OL") {
        v = At(fpUltimaResposta, 7) == '-' ? PesoNegativo : Sobrepeso;
    } else if (estado == "US") {
        v = PesoInstavel;
    }
    fpUltimoPesoLido = v;
    return v;
}

bool TVUZoBALLibratekWT3000IR::RespostaCompleta(const QByteArray &r) const { return r.size() >= 19; }

// ---- Libratek: streams by itself; reads until a weight above 0.
TVUZoBALLibratek::TVUZoBALLibratek(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Libratek");
    // fPosFim is passed to Copy as a length, not as an end position: the cut covers positions 7 to
    // 15, the sign place included.
    fPosIni = 7;
    fPosFim = 9;
}

// Sends no request and calls LeSerial again and again until a weight above 0 or the time limit.
// Zero and the negative status codes keep the loop going, and the last one is returned if nothing
// better comes. With a time of 0 no read takes place and the result is 0.
double TVUZoBALLibratek::LePeso(int t)
{
    using Clock = std::chrono::steady_clock;
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    double leitura = 0;
    QByteArray resposta;
    bool leu = false;
    const auto limite = Clock::now() + std::chrono::milliseconds(t);
    while (leitura <= 0 && Clock::now() < limite) {
        // Every read, the last one before the limit too, gets the time a
        // whole frame needs: a read cut short would end a status as -9.
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
        LeSerial(std::max<int>(int(resta), LeituraMinimaMs()));
        // A read that got nothing at all leaves the status read before it.
        if (!leu || fpUltimoPesoLido != ErroLeitura || !fpUltimaResposta.isEmpty()) {
            leitura = fpUltimoPesoLido;
            resposta = fpUltimaResposta;
            leu = true;
        }
    }
    // LeSerial has overwritten both fields, perhaps with a silent read, so they are set back to
    // the reading that is returned.
    fpUltimoPesoLido = leitura;
    fpUltimaResposta = resposta;
    return leitura;
}

// Does its own parsing instead of calling InterpretarRepostaPeso. An answer with an unknown state
// leaves the weight at 0, so LePeso reads on, and the exception for an unreadable number is caught
// below as ErroLeitura.
void TVUZoBALLibratek::LeSerial(int t)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    QByteArray texto;
    try {
        LerResposta(t, false);
        EscreverLog("- " + Hora() + " RX <- " + fpUltimaResposta);
        texto = TrocaSeparador(Trim(Copy(fpUltimaResposta, fPosIni, fPosFim)));
        const QByteArray estado = fpUltimaResposta.left(2);
        if (estado == "ST") {
            if (At(fpUltimaResposta, 7) == '-') {
                fpUltimoPesoLido = PesoNegativo;
            } else {
                const auto v = LerDecimal(texto);
                if (!v)
                    throw EVUZoBALException(QStringLiteral("Peso inválido"));
                fpUltimoPesoLido = SinalizaNegativo(*v);
            }
        } else if (estado == "OL") {
            fpUltimoPesoLido = At(fpUltimaResposta, 7) == '-' ? PesoNegativo : Sobrepeso;
        } else if (estado == "US") {
            fpUltimoPesoLido = PesoInstavel;
        }
    } catch (const std::exception &) {
        fpUltimoPesoLido = ErroLeitura;
    }
    EscreverLog("              UltimoPesoLido: " + FloatToStr(fpUltimoPesoLido) + " , Resposta: " + texto);
}

// "ST", "US" or "OL" up to CR or LF.
QByteArray TVUZoBALLibratek::UltimoFrame(const QByteArray &dados) const
{
    // With fPosIni at 7 a segment must reach at least the sign, which LeSerial tests. The callback
    // rejects a segment by returning an empty one.
    const qsizetype minimo = std::max(fPosIni, 3);
    return UltimoSegmento(dados, "\r\n", 0, [minimo](const QByteArray &seg) {
        const QByteArray estado = seg.left(2);
        const bool conhecido = estado == "ST" || estado == "US" || estado == "OL";
        return conhecido && seg.size() >= minimo ? seg : QByteArray();
    });
}

// ---- Marte: ENQ, then "D05"; the generic cut.
TVUZoBALMarte::TVUZoBALMarte(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Marte"); }

void TVUZoBALMarte::SolicitarPeso()
{
    TVUZoBALClass::SolicitarPeso();
    // "D05" has to follow the base request. Limpar stands between the two, ahead of the request
    // whose answer is to be read.
    fpDevice->Limpar();
    fpDevice->EnviaString("D05");
}

// ---- Weigh TRU-Test
TVUZoBALWeighTRUTest::TVUZoBALWeighTRUTest(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Weigh TRU-Test");
    fpRotuloResposta = " , Resposta: ";
}

void TVUZoBALWeighTRUTest::SolicitarPeso()
{
    fpDevice->Limpar();
    fpDevice->EnviaString("{RW}");
}

double TVUZoBALWeighTRUTest::LePeso(int t) { return AguardarPesoEstavel(t, true); }

// The scale's own timing: each read waits 200 ms, whatever the caller asked.
void TVUZoBALWeighTRUTest::LeSerial(int)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    QByteArray texto;
    try {
        LerResposta(200, false);
        texto = fpUltimaResposta;
        // The brackets are removed from a copy, so "[123.5]" is parsed as "123.5" while the log
        // and fpUltimaResposta keep the answer as it came.
        texto.replace("[", "").replace("]", "");
        LogRX(fpUltimaResposta);
        // Testing for an empty text first makes "[]" a read error and keeps texto[0] valid.
        if (texto.isEmpty())
            fpUltimoPesoLido = ErroLeitura;
        else if (texto[0] == 'U')
            fpUltimoPesoLido = PesoInstavel;
        else
            fpUltimoPesoLido = Normaliza(InterpretarRepostaPeso(texto));
    } catch (const std::exception &) {
        fpUltimoPesoLido = ErroLeitura;
        LogResultado(texto);
    }
}

bool TVUZoBALWeighTRUTest::RespostaCompleta(const QByteArray &r) const { return TemFim(r, "]\r\n"); }

// No process-wide separator is touched: the text is read with "," here.
double TVUZoBALWeighTRUTest::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    // replace changes its object in place, so it works on a copy of the constant answer.
    const auto v = LerDecimal(QByteArray(r).replace('.', ','));
    return v ? SinalizaNegativo(*v) : 0;
}
