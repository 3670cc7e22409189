/*
 * Runs one exchange with a scale and reduces it to a weight or a status code. LePeso sends the
 * request, pauses and calls LeSerial, which has LerResposta collect a whole frame and
 * InterpretarRepostaPeso convert it; the outcome stays in fpUltimaResposta and fpUltimoPesoLido,
 * which the owner reads afterwards. Drivers change single steps by overriding the virtual methods,
 * above all what counts as a whole frame. The generic model instead repeats request and read
 * through AguardarPesoEstavel while the weight is unstable.
 */
#include "scales/VUZoBALClass.h"

#include "platform/base/Win1252.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <chrono>

using namespace bal;

namespace {
using Clock = std::chrono::steady_clock;
// Milliseconds left until the limit, 0 once it has passed. The steady clock keeps time-outs right
// when the system time is changed.
int restanteMs(Clock::time_point limite)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
    return ms > 0 ? int(ms) : 0;
}
}

TVUZoBALClass::TVUZoBALClass(TVUZoBAL *AOwner)
    : fpOwner(AOwner)
{
    if (!AOwner)
        throw EVUZoBALException(QStringLiteral("Essa Classe deve ser instanciada por TVUZoBAL"));
    // Borrowed from the owner, which must outlive this driver; it is not deleted here.
    fpDevice = AOwner->Device();
    fpDevice->SetDefaultValues();
    fAtivo = false;
    fArqLOG.clear();
    fOnGravarLog = nullptr;
    fpModeloStr = QStringLiteral("Generica");
}

TVUZoBALClass::~TVUZoBALClass() { fpDevice = nullptr; }

QByteArray TVUZoBALClass::Hora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss:zzz")).toLatin1();
}

void TVUZoBALClass::EscreverLog(const QByteArray &linha, bool /*traduz*/, bool addTime)
{
    bool tratado = false;
    // The hook gets the line without the date prefix, which is added further down for the file.
    if (fOnGravarLog)
        fOnGravarLog(win1252::decode(linha), tratado);
    if (tratado || fArqLOG.isEmpty())
        return;
    QByteArray l = linha;
    if (addTime)
        l = "-- " + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss:zzz")).toLatin1()
            + " - " + l;
    QFile f(fArqLOG);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))   // a log that cannot be written is skipped
        f.write(l + "\r\n");
}

void TVUZoBALClass::LogTX(const QByteArray &bytes) { EscreverLog(" - " + Hora() + " TX -> " + bytes); }
void TVUZoBALClass::LogRX(const QByteArray &bytes) { EscreverLog(" - " + Hora() + " RX <- " + bytes); }

void TVUZoBALClass::LogResultado(const QByteArray &resposta)
{
    EscreverLog("              UltimoPesoLido: " + FloatToStr(fpUltimoPesoLido) + fpRotuloResposta + resposta
                + SufixoResultado());
}

void TVUZoBALClass::Pausa(int multiplo)
{
    // Blocks the calling thread: with the default of 200 ms, a multiplo of 3 waits 600 ms.
    const int ms = fpOwner->Tempos().PausaMs * multiplo;
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

int TVUZoBALClass::LeituraMinimaMs() const { return fpOwner->Tempos().LeituraMinimaMs; }

double TVUZoBALClass::Normaliza(double v)
{
    // -0.35 becomes -2, but a weight of exactly -9 would pass as a read error. An interpreter must
    // therefore flag negative weights itself, as ConversaoPadrao does.
    if (v < 0 && !EhStatus(v))
        return PesoNegativo;
    return v;
}

void TVUZoBALClass::Ativar()
{
    if (fAtivo)
        return;
    const QByteArray traco(80, '-');
    // Logged before the port is opened, so that a failed opening also leaves its trace.
    EscreverLog("\r\n" + traco + "\r\n" + "ATIVAR - "
                + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")).toLatin1()
                + " - Modelo: " + win1252::encode(fpModeloStr) + " - Porta: " + win1252::encode(fpDevice->Porta())
                + "         Device: " + win1252::encode(fpDevice->DeviceToString()) + "\r\n" + traco + "\r\n");
    // With no port name the device is left alone, yet the driver still counts as active.
    if (!fpDevice->Porta().isEmpty())
        fpDevice->Ativar();
    fAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TVUZoBALClass::Desativar()
{
    if (!fAtivo)
        return;
    if (!fpDevice->Porta().isEmpty())
        fpDevice->Desativar();
    fAtivo = false;
}

void TVUZoBALClass::SolicitarPeso()
{
    const QByteArray enq(1, ENQ);
    LogTX(enq);
    fpDevice->Limpar();
    fpDevice->EnviaString(enq);
}

bool TVUZoBALClass::FrameFechado(const QByteArray &r)
{
    // lastIndexOf is 0-based and TemFim 1-based, so + 2 is the position just after the STX.
    // Without an STX, -1 + 2 gives 1 and the whole text is searched.
    return TemFim(r, "\r\x03", r.lastIndexOf(STX) + 2);
}

bool TVUZoBALClass::CorteCompleto(const QByteArray &r) const
{
    if (fPosFim <= 0)
        return true;
    // PosFim is a length, not an end position: PosIni 7 and PosFim 9 need 7 + 9 - 1 = 15
    // characters.
    return r.size() >= qsizetype(std::max(fPosIni, 1)) + fPosFim - 1;
}

bool TVUZoBALClass::RespostaCompleta(const QByteArray &r) const
{
    // The label decides here: a driver that sets another fpModeloStr and does not override this
    // method accepts the first packet as whole.
    if (fpModeloStr == QLatin1String("Generica"))
        return CorteCompleto(r);
    return true;
}

QByteArray TVUZoBALClass::UltimoFrame(const QByteArray &dados) const
{
    return RespostaCompleta(dados) ? dados : QByteArray();
}

QByteArray TVUZoBALClass::UltimoSegmento(const QByteArray &dados, const QByteArray &fins, char inicio,
                                         const std::function<QByteArray(const QByteArray &)> &recorte)
{
    // Index of the nearest terminator at or before p, or -1 when there is none.
    const auto fimAntes = [&](qsizetype p) {
        for (qsizetype i = p; i >= 0; --i)
            if (fins.contains(dados[i]))
                return i;
        return qsizetype(-1);
    };
    // Walks from the newest terminator back to older ones. In "12\r34\r5" with CR as terminator
    // and no start character, the first end is index 5 and the previous one 2, so the segment is
    // "34\r"; the unfinished "5" is ignored.
    for (qsizetype fim = fimAntes(dados.size() - 1); fim >= 0; fim = fimAntes(fim - 1)) {
        const qsizetype anterior = fimAntes(fim - 1);
        qsizetype ini = anterior + 1;
        if (inicio) {
            ini = dados.lastIndexOf(inicio, fim - 1);
            if (ini <= anterior)   // no frame start since the previous frame
                continue;
        }
        const QByteArray frame = recorte(dados.mid(ini, fim - ini + 1));
        if (!frame.isEmpty())
            return frame;
    }
    return {};
}

QByteArray TVUZoBALClass::LerResposta(int MillisecTimeOut, bool logar)
{
    // A time-out of 0 or less means the device's own.
    const int total = MillisecTimeOut > 0 ? MillisecTimeOut : fpDevice->TimeOutMs();
    const auto limite = Clock::now() + std::chrono::milliseconds(total);
    // Builds the exception for the caller to throw. It first keeps and logs the partial bytes,
    // because the normal logging at the end is not reached on a time-out.
    const auto incompleta = [&](const QByteArray &recebido) {
        fpUltimaResposta = recebido;
        if (logar && !recebido.isEmpty())
            LogRX(recebido);
        return EVUZoDeviceTimeOut(recebido.isEmpty() ? "Tempo esgotado aguardando a balança"
                                                     : "Resposta incompleta da balança");
    };
    if (EnviaSemPedido()) {
        // What waits may hold old frames and start in the middle of one:
        // the newest whole frame is the weight on the scale now.
        constexpr qsizetype kGuardado = 4096;
        QByteArray dados = fpDevice->LeDisponivel();
        QByteArray frame;
        while ((frame = UltimoFrame(dados)).isEmpty()) {
            const int ms = restanteMs(limite);
            // No time left and no bytes received both give an empty result, so one check ends the
            // wait.
            const QByteArray novos = ms > 0 ? fpDevice->LeDisponivel(ms) : QByteArray();
            if (novos.isEmpty())
                throw incompleta(dados);
            dados += novos;
            // Keeps the newest bytes, which bounds the buffer while no whole frame turns up; a
            // driver's frame must fit in this size.
            if (dados.size() > kGuardado)
                dados = dados.right(kGuardado);
        }
        fpUltimaResposta = frame;
    } else {
        // A time-out in this first read leaves directly, without passing through incompleta, and
        // the stored answer stays as it was.
        fpUltimaResposta = fpDevice->LeString(total);
        while (!RespostaCompleta(fpUltimaResposta)) {
            const int ms = restanteMs(limite);
            QByteArray resto;
            try {
                // Thrown to reach the catch below, so that running out of time and a device
                // time-out end alike; the empty message is never seen.
                if (ms <= 0)
                    throw EVUZoDeviceTimeOut("");
                resto = fpDevice->LeString(ms);
            } catch (const EVUZoDeviceTimeOut &) {
                throw incompleta(fpUltimaResposta);
            }
            fpUltimaResposta += resto;
        }
    }
    if (logar)
        LogRX(fpUltimaResposta);
    return fpUltimaResposta;
}

void TVUZoBALClass::LeSerial(int MillisecTimeOut)
{
    // Cleared first, so that a failed read cannot leave the previous weight standing as the
    // current one.
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        LerResposta(MillisecTimeOut);
        // An exception raised while interpreting also ends as ErroLeitura, with the received bytes
        // kept for the log.
        fpUltimoPesoLido = Normaliza(InterpretarRepostaPeso(fpUltimaResposta));
    } catch (const std::exception &) {
        fpUltimoPesoLido = ErroLeitura;
    }
    LogResultado(fpUltimaResposta);
}

double TVUZoBALClass::LePeso(int MillisecTimeOut)
{
    if (fpModeloStr == QLatin1String("Generica"))
        return AguardarPesoEstavel(MillisecTimeOut, true);
    try {
        SolicitarPeso();
    } catch (const EVUZoDeviceException &) {
        // A request that cannot be written is a failed reading, not a crash.
        fpUltimaResposta.clear();
        fpUltimoPesoLido = ErroLeitura;
        LogResultado(fpUltimaResposta);
        return fpUltimoPesoLido;
    }
    Pausa();
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TVUZoBALClass::AguardarPesoEstavel(int MillisecTimeOut, bool ReenviarSolicitacao)
{
    // Starting as unstable lets the loop begin. With a time-out of 0 or less nothing is read and
    // this value is returned.
    double resultado = PesoInstavel;
    const auto limite = Clock::now() + std::chrono::milliseconds(MillisecTimeOut);
    while (resultado == PesoInstavel && Clock::now() < limite) {
        if (ReenviarSolicitacao) {
            try {
                SolicitarPeso();
            } catch (const EVUZoDeviceException &) {
                fpUltimaResposta.clear();
                fpUltimoPesoLido = ErroLeitura;
                LogResultado(fpUltimaResposta);
                return fpUltimoPesoLido;
            }
            Pausa();
        }
        // The last read may run past the limit: with 100 ms left it still gets 1000 ms by default,
        // so a slow answer is not cut short.
        LeSerial(std::max(restanteMs(limite), LeituraMinimaMs()));
        // Just -1 repeats the loop; a weight, 0 or another status ends it.
        resultado = fpUltimoPesoLido;
    }
    return resultado;
}

double TVUZoBALClass::InterpretarRepostaPeso(const QByteArray &aResposta)
{
    if (aResposta.isEmpty())
        return 0;
    // No cut has been set, so nothing tells where the weight lies, and the result is "no weight".
    if (fPosIni == 0 && fPosFim == 0)
        return 0;
    // With PosIni 3 and PosFim 5, "ST01250KG" is cut to "01250" and gives 1.25 kg. A blank cut
    // gives 0, and a cut starting with "I" gives -1.
    return ConversaoPadrao(Trim(Copy(aResposta, fPosIni, fPosFim)), 1000);
}

bool TVUZoBALClass::EnviarPrecoKg(Currency, int)
{
    // The base refuses by raising, not by returning false; a driver that can send prices has to
    // override this.
    throw EVUZoBALException(QStringLiteral("Modelo ") + fpModeloStr + QStringLiteral(" não possui essa funcionalidade"));
}
