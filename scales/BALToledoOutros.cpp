/*
 * Reads weights from further Toledo models, each with its own frame layout. Their
 * InterpretarRepostaPeso methods cut the weight from fixed positions, some counted from the STX
 * and some from the start of the answer or line, and map flags to status codes. RespostaCompleta,
 * where defined here, uses the same positions to tell when the weight has arrived. One class
 * differs in the read itself: it takes five readings and compares the last three.
 */
#include "scales/BALDrivers.h"

#include "platform/device/VUZoDevice.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"

#include <QList>

using namespace bal;

namespace {
char At(const QByteArray &s, qsizetype p) { return p >= 1 && p <= s.size() ? s[p - 1] : '\0'; }
// Changes ASCII capitals alone, so the status letters compare equal in either case.
char Min(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Lines as a string list splits them: CR, LF or CR LF end a line, and a
// final line break adds no empty line.
QList<QByteArray> Linhas(const QByteArray &s)
{
    QList<QByteArray> r;
    QByteArray atual;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == CR || c == LF) {
            r << atual;
            atual.clear();
            // The LF of a CR LF pair is skipped. Otherwise "x\r\ny" would give an empty second
            // line, and the second line is where the weight is looked for.
            if (c == CR && i + 1 < s.size() && s[i + 1] == LF)
                ++i;
        } else {
            atual += c;
        }
    }
    if (!atual.isEmpty())
        r << atual;
    return r;
}
}

// ---- Toledo 2090
TVUZoBALToledo2090::TVUZoBALToledo2090(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Toledo 2090"); }

void TVUZoBALToledo2090::SolicitarPeso()
{
    const QByteArray enq(1, ENQ);
    LogTX(enq);
    fpDevice->EnviaString(enq);
}

// Checks the second line step by step, and any part that does not fit gives ErroLeitura. The
// number must be readable even when the flag at position 3 then replaces it with a status.
double TVUZoBALToledo2090::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return ErroLeitura;
    const auto linhas = Linhas(r);
    if (linhas.size() < 2)
        return ErroLeitura;
    const QByteArray linha = linhas[1];
    if (At(linha, 2) != STX && At(linha, 1) != STX)
        return ErroLeitura;
    if (linha.size() != 17 && linha.size() != 16)
        return ErroLeitura;
    const QByteArray texto = Copy(linha, 5, 7);
    if (texto.isEmpty())
        return ErroLeitura;
    // The length of the line gives the number of decimals: "0002750" is 2.75 in a line of 16
    // characters and 27.5 in one of 17.
    const auto v = LerPeso(texto, linha.size() == 16 ? 1000 : 100);
    if (!v)
        return ErroLeitura;
    switch (Min(At(linha, 3))) {
    // The scale flags a negative weight: that is the negative status, not
    // the weight with a minus sign, which would read as a status code.
    case 'r': return PesoNegativo;
    case 's': return Sobrepeso;
    default: return SinalizaNegativo(*v);
    }
}

// The weight is on the second line: whole once that line has ended.
bool TVUZoBALToledo2090::RespostaCompleta(const QByteArray &r) const
{
    int fins = 0;
    for (qsizetype i = 0; i < r.size(); ++i) {
        if (r[i] == LF || r[i] == CR) {
            ++fins;
            // Counts CR LF as one line end, as Linhas does; counted twice, the first line alone
            // would complete the answer.
            if (r[i] == CR && i + 1 < r.size() && r[i + 1] == LF)
                ++i;
        }
    }
    return fins >= 2;
}

// ---- Toledo 2090N
TVUZoBALToledo2090N::TVUZoBALToledo2090N(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Toledo 2090N"); }

// The weight takes six characters from four places after the STX, and the tare the next six. Both
// must be readable, or the result is 0 whatever the status letter says.
double TVUZoBALToledo2090N::InterpretarRepostaPeso(const QByteArray &r)
{
    const qsizetype f = Pos(STX, r);
    qsizetype e = PosApos(QByteArray(1, ETX), r, f + 1);
    if (e == 0)
        e = r.size() + 1;
    // Stores the frame from the STX up to, but without, the ETX. When no ETX came, e lies one past
    // the end, so the rest of the answer is kept.
    fpUltimaResposta = Copy(r, f, e - std::max<qsizetype>(f, 1));
    const QByteArray texto = Trim(Copy(r, f + 4, 6));
    const QByteArray tara = Trim(Copy(r, f + 10, 6));
    if (texto.isEmpty())
        return 0;
    const auto peso = LerPeso(texto, 1000);
    const auto vTara = LerDecimal(tara);
    if (!peso || !vTara)
        return 0;
    const char c = Min(At(r, 3));
    // The status letters differ with the tare: 'x' means unstable without one and 'y' with one,
    // and 's' is an overload only without a tare.
    if (*vTara <= 0) {
        if (c == 'x') return PesoInstavel;
        if (c == 'r') return PesoNegativo;
        if (c == 's') return Sobrepeso;
    } else {
        if (c == 'y') return PesoInstavel;
        if (c == 's') return 0;
    }
    return SinalizaNegativo(*peso);
}

// Weight and tare end 15 characters after the STX; the ETX may follow.
bool TVUZoBALToledo2090N::RespostaCompleta(const QByteArray &r) const
{
    const qsizetype f = Pos(STX, r);
    return TemFim(r, QByteArray(1, ETX), f + 1) || r.size() >= f + 15;
}

// ---- Toledo 2180 and Ti420
TVUZoBALToledo2180::TVUZoBALToledo2180(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Toledo 2180"); }
TVUZoBALToledoTi420::TVUZoBALToledoTi420(TVUZoBAL *o) : TVUZoBALToledo2180(o) { fpModeloStr = QStringLiteral("Toledo Ti420"); }

// Takes five readings and trusts the weight if the last three are equal; the first two are not
// compared. Readings of 1.2, 1.3, 1.5, 1.5, 1.5 give 1.5, while a last one of 1.6 gives
// PesoInstavel. The timeout applies to each reading, so the call can take five times as long, and
// one exception turns the whole result into ErroLeitura.
void TVUZoBALToledo2180::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        double leituras[5] = {};
        for (double &l : leituras) {
            fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, QByteArray(1, CR));
            LogRX(fpUltimaResposta);
            l = Normaliza(InterpretarRepostaPeso(fpUltimaResposta));
        }
        fpUltimoPesoLido = (leituras[2] == leituras[3] && leituras[3] == leituras[4]) ? leituras[4] : PesoInstavel;
    } catch (const std::exception &) {
        fpUltimoPesoLido = ErroLeitura;
    }
    LogResultado(fpUltimaResposta);
}

double TVUZoBALToledo2180::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    const qsizetype q = Pos('`', r);
    // The weight is the six characters right after the backquote.
    const QByteArray texto = q == 0 ? QByteArray("I") : Copy(r, q + 1, 6);
    const auto v = LerDecimal(TrocaSeparador(texto));
    return v ? SinalizaNegativo(*v) : 0;
}

// ---- Toledo 9091 8530 8540
TVUZoBALToledo9091_8530_8540::TVUZoBALToledo9091_8530_8540(TVUZoBAL *o) : TVUZoBALClass(o)
{
    fpModeloStr = QStringLiteral("Toledo 9091 8530 8540");
}

double TVUZoBALToledo9091_8530_8540::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty() || !r.contains(STX))
        return ErroLeitura;
    // A blank at position 4 moves the weight one place to the right, to positions 5 to 10.
    const QByteArray texto = At(r, 4) == ' ' ? Copy(r, 5, 6) : Copy(r, 4, 6);
    // Read as it comes, without a divisor.
    const auto v = LerInteiro(texto);
    return v ? SinalizaNegativo(double(*v)) : 0;
}

bool TVUZoBALToledo9091_8530_8540::RespostaCompleta(const QByteArray &r) const
{
    if (!r.contains(STX))
        return TemFim(r, "\r\x03");
    // These are the last positions of the weight in the two layouts: 5 to 10 after a blank,
    // otherwise 4 to 9.
    return r.size() >= (At(r, 4) == ' ' ? 10 : 9);
}

// ---- Toledo BCS21
TVUZoBALToledoBCS21::TVUZoBALToledoBCS21(TVUZoBAL *o) : TVUZoBALClass(o) { fpModeloStr = QStringLiteral("Toledo BCS21"); }

bool TVUZoBALToledoBCS21::RespostaCompleta(const QByteArray &r) const
{
    const qsizetype s = PosUltimo(QByteArray(1, STX), r);
    // Two status characters and eight for the number make ten after the last STX, which is enough
    // without a CR.
    return TemFim(r, QByteArray(1, CR), s + 1) || r.size() - s >= 10;
}

// Uses the text after the last STX, up to the CR if one came. "S+" carries a number at positions 3
// to 10, "S-" is negative and "D" with either sign is unstable. An unreadable number after "S+" is
// a read error, but an unknown start gives 0.
double TVUZoBALToledoBCS21::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    const qsizetype s = PosUltimo(QByteArray(1, STX), r);
    const qsizetype cr = PosApos(QByteArray(1, CR), r, s + 1);
    QByteArray texto = TrocaSeparador(Trim(cr > 0 ? Copy(r, s + 1, cr - s - 1) : Copy(r, s + 1, r.size())));
    const QByteArray inicio = Copy(texto, 1, 2).toUpper();
    if (inicio == "S+") {
        const auto v = LerDecimal(Copy(texto, 3, 8));
        return v ? SinalizaNegativo(*v) : ErroLeitura;
    }
    if (inicio == "S-")
        return PesoNegativo;
    if (inicio == "D+" || inicio == "D-")
        return PesoInstavel;
    return 0;
}
