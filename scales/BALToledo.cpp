/*
 * Reads weights from scales that may send one of several frame layouts, and sends them one-byte
 * commands and a price per kilogram. The parser recognises the layout from the distance between
 * the control characters, cuts out the weight text, and turns it into a number or a status code.
 * It also records the layout in fpProtocolo and, for some of them, the divisor in fpDecimais. The
 * commands are sent without reading an answer, while the price waits for an acknowledgement.
 */
#include "scales/BALDrivers.h"

#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/base/Win1252.h"
#include "platform/device/VUZoDevice.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"

using namespace bal;

namespace {
char At(const QByteArray &s, qsizetype p) { return p >= 1 && p <= s.size() ? s[p - 1] : '\0'; }
}

// The log line is written after the send, so a command that fails with an exception is not logged
// as sent.
void TVUZoBALSelfCheckout::comando(char byte, const char *texto)
{
    fpDevice->EnviaString(QByteArray(1, byte));
    EscreverLog(" - " + Hora() + texto);
}

void TVUZoBALSelfCheckout::AtivarTara() { comando('T', " Ativar Tara"); }
void TVUZoBALSelfCheckout::DesativarTara() { comando('T', " Desativar Tara"); }
void TVUZoBALSelfCheckout::ZerarDispositivo() { comando('Z', " Zerar Dispositivo"); }
void TVUZoBALSelfCheckout::LigarDisplay() { comando('L', " LigarDisplay"); }
void TVUZoBALSelfCheckout::DesligarDisplay() { comando('L', " DesligarDisplay"); }

TVUZoBALToledo::TVUZoBALToledo(TVUZoBAL *AOwner)
    : TVUZoBALSelfCheckout(AOwner)
    , fpProtocolo(win1252::encode(QStringLiteral("Não Definido")))
{
    fpModeloStr = QStringLiteral("Toledo");
}

void TVUZoBALToledo::LeSerial(int MillisecTimeOut) { TVUZoBALClass::LeSerial(MillisecTimeOut); }

// The layout tests exclude one another in the order Eth, A, B, P03, and what is left is read up to
// a CR. The order matters: an Eth frame also has an ETX and would pass as B if that were tested
// first.
double TVUZoBALToledo::InterpretarRepostaPeso(const QByteArray &r)
{
    if (r.isEmpty())
        return 0;
    // With several frames in the answer, the last STX selects the newest one. Without an STX s is
    // 0 and the positions count from the start of the text.
    const qsizetype s = PosUltimo(QByteArray(1, STX), r);
    const qsizetype etxApos = PosApos(QByteArray(1, ETX), r, s + 1);
    QByteArray texto;

    const qsizetype primeiroStx = Pos(STX, r);
    const qsizetype crAposPrimeiro = primeiroStx ? PosApos(QByteArray(1, CR), r, primeiroStx + 1) : 0;
    const bool eth = Copy(r, s + 1, 2) == "02" && At(r, s + 60) == ETX;
    const bool a = !eth && At(r, s + 21) == CR;
    const bool b = !eth && !a && etxApos > 0;
    // A P03 frame has 17 characters from STX to CR, so the CR lies 16 after the STX. Unlike the
    // other layouts, it is located by the first STX.
    const bool p03 = !eth && !a && !b
        && ((At(r, 1) == STX && At(r, 17) == CR) || (primeiroStx > 0 && crAposPrimeiro - primeiroStx == 16));

    if (eth) {
        if (etxApos > 0) {
            fpProtocolo = "Protocolo Eth";
            fpUltimaResposta = Copy(r, s, etxApos - s);
        } else {
            fpUltimaResposta = Copy(r, s, r.size());
        }
        texto = Trim(Copy(r, s + 6, 6));
    } else if (a) {
        fpProtocolo = "Protocolo A";
        if (uchar(At(r, 9)) & 8)
            fpDecimais = 100;
        texto = Trim(Copy(r, s + 2, 6));
    } else if (b) {
        texto = Trim(Copy(r, s + 1, etxApos - s - 1));
        fpProtocolo = "Protocolo B";
    } else if (p03) {
        fpProtocolo = "Protocolo P03";
        const QByteArray frame = crAposPrimeiro > 0 ? Copy(r, primeiroStx, crAposPrimeiro - primeiroStx + 1)
                                                    : Copy(r, primeiroStx, r.size());
        if (uchar(At(frame, 2)) & 8)
            fpDecimais = 100;
        // The weight follows the STX and three more characters, so it takes positions 5 to 10 of
        // the frame.
        texto = Copy(frame, 5, 6);
    } else {
        const qsizetype cr = PosApos(QByteArray(1, CR), r, s + 1);
        texto = Trim(cr > 0 ? Copy(r, s + 1, cr - s - 1) : Copy(r, s + 1, r.size()));
        texto.replace("kg", "");
        if (cr > 0)
            fpProtocolo = "Protocolo C";
    }

    texto = Trim(texto);
    if (!texto.isEmpty()) {
        // These texts must be replaced before the signs are removed. "-III,III" becomes "NNNNN"
        // and ends as PesoNegativo; without its sign it would be "III,III" and end as
        // PesoInstavel.
        texto.replace("+III,III", "IIIII");
        texto.replace("-III,III", "NNNNN");
        texto.replace("+SSS,SSS", "SSSSS");
        // A weight sent with its minus sign is a negative weight, not the
        // same weight on the positive side.
        if (texto.size() > 1 && texto[0] == '-' && ((texto[1] >= '0' && texto[1] <= '9') || texto[1] == ' '
                                                     || texto[1] == '.' || texto[1] == ','))
            return PesoNegativo;
        texto.replace("+", "");
        texto.replace("-", "");
    }
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerPeso(texto, fpDecimais))
        return SinalizaNegativo(*v);
    // Texts that are no number are decided by their first letter, and an unknown letter gives 0.
    switch (Primeiro(Trim(texto))) {
    case 'I': return PesoInstavel;
    case 'N': return PesoNegativo;
    case 'S': return Sobrepeso;
    case 'C': return StatusModelo11;
    case 'E': return StatusModelo12;
    default: return 0;
    }
}

// Sends the price as six digits of cents between STX and ETX, and returns true if the answer is
// exactly one ACK. A price out of range throws before anything is sent.
bool TVUZoBALToledo::EnviarPrecoKg(Currency aValor, int aMillisecTimeOut)
{
    // The raw value counts ten-thousandths, so dividing by 100 gives cents: 12.345 is rounded to
    // 12.35, raw 123500, and goes out as "001235".
    const int64_t centavos = RoundHalfAwayFromZero(aValor, 2).raw() / 100;
    // Six digits are all the scale takes: a longer price would be cut and
    // the scale would charge a different one.
    if (centavos < 0 || centavos > 999999)
        throw EVUZoBALException(QStringLiteral("Preço por kg inválido para a balança: %1 (aceita de 0,00 a 9.999,99)")
                                    .arg(FormatCurr(QStringLiteral("#,##0.00"), aValor)));
    const QByteArray digitos = QByteArray::number(qlonglong(centavos)).rightJustified(6, '0');
    const QByteArray frame = STX + digitos + ETX;
    LogTX(frame);
    // Cleared before sending, since bytes left from earlier would make the comparison with a lone
    // ACK fail.
    fpDevice->Limpar();
    fpDevice->EnviaString(frame);
    Pausa();
    const QByteArray resposta = fpDevice->LeString(aMillisecTimeOut);
    return resposta == QByteArray(1, ACK);
}
