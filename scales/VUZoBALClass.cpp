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
    const int ms = fpOwner->Tempos().PausaMs * multiplo;
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

int TVUZoBALClass::LeituraMinimaMs() const { return fpOwner->Tempos().LeituraMinimaMs; }

double TVUZoBALClass::Normaliza(double v)
{
    if (v < 0 && !EhStatus(v))
        return PesoNegativo;
    return v;
}

void TVUZoBALClass::Ativar()
{
    if (fAtivo)
        return;
    const QByteArray traco(80, '-');
    EscreverLog("\r\n" + traco + "\r\n" + "ATIVAR - "
                + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")).toLatin1()
                + " - Modelo: " + win1252::encode(fpModeloStr) + " - Porta: " + win1252::encode(fpDevice->Porta())
                + "         Device: " + win1252::encode(fpDevice->DeviceToString()) + "\r\n" + traco + "\r\n");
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
    const qsizetype s = r.lastIndexOf(STX);
    if (s < 0)
        return true;
    return r.indexOf(CR, s) >= 0 || r.indexOf(ETX, s) >= 0;
}

bool TVUZoBALClass::CorteCompleto(const QByteArray &r) const
{
    if (fPosFim <= 0)
        return true;
    return r.size() >= qsizetype(std::max(fPosIni, 1)) + fPosFim - 1;
}

bool TVUZoBALClass::RespostaCompleta(const QByteArray &r) const
{
    if (fpModeloStr == QLatin1String("Generica"))
        return CorteCompleto(r);
    return true;
}

QByteArray TVUZoBALClass::LerResposta(int MillisecTimeOut, bool logar)
{
    const int total = MillisecTimeOut > 0 ? MillisecTimeOut : fpDevice->TimeOutMs();
    const auto limite = Clock::now() + std::chrono::milliseconds(total);
    fpUltimaResposta = fpDevice->LeString(total);
    while (!RespostaCompleta(fpUltimaResposta)) {
        const int ms = restanteMs(limite);
        QByteArray resto;
        try {
            if (ms <= 0)
                throw EVUZoDeviceTimeOut("");
            resto = fpDevice->LeString(ms);
        } catch (const EVUZoDeviceTimeOut &) {
            if (logar)
                LogRX(fpUltimaResposta);
            throw EVUZoDeviceTimeOut("Resposta incompleta da balança");
        }
        fpUltimaResposta += resto;
    }
    if (logar)
        LogRX(fpUltimaResposta);
    return fpUltimaResposta;
}

void TVUZoBALClass::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        LerResposta(MillisecTimeOut);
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
        LeSerial(std::max(restanteMs(limite), LeituraMinimaMs()));
        resultado = fpUltimoPesoLido;
    }
    return resultado;
}

double TVUZoBALClass::InterpretarRepostaPeso(const QByteArray &aResposta)
{
    if (aResposta.isEmpty())
        return 0;
    if (fPosIni == 0 && fPosFim == 0)
        return 0;
    return ConversaoPadrao(Trim(Copy(aResposta, fPosIni, fPosFim)), 1000);
}

bool TVUZoBALClass::EnviarPrecoKg(Currency, int)
{
    throw EVUZoBALException(QStringLiteral("Modelo ") + fpModeloStr + QStringLiteral(" não possui essa funcionalidade"));
}
