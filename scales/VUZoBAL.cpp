/*
 * Ties a serial device, a replaceable driver and a monitor timer into one scale object. Requests
 * go to the current driver, which works on the device owned here; this class adds the open and
 * closed state, the timer and the delivery of readings. LePeso and EnviarPrecoKg open the scale
 * when needed and put the earlier state back afterwards, even on an exception. The timer runs just
 * while monitoring is on, the scale is active and the interval is above 0.
 */
#include "scales/VUZoBAL.h"

#include "scales/BALUtil.h"

#include <QPointer>

TVUZoBAL::TVUZoBAL(QObject *AOwner)
    : QObject(AOwner)
    , fsDevice(std::make_unique<TVUZoDevice>())
    , fsTimer(new QTimer(this))
{
    fsDevice->setPorta(QStringLiteral("COM1"));
    fsDevice->setTimeOut(1);
    fsTimer->setSingleShot(false);
    fsTimer->stop();
    connect(fsTimer, &QTimer::timeout, this, [this] { LerPesoMonitorado(); });
    // The driver's base constructor takes Device() from this object, so fsDevice must exist by
    // now.
    fsBAL = CriaDriverBalanca(balNenhum, this);
    fsTimer->setInterval(fsIntervalo);
}

TVUZoBAL::~TVUZoBAL()
{
    // An exception must not leave a destructor, so a failure to close is swallowed.
    try {
        Desativar();
    } catch (...) {
    }
    fsTimer->stop();
    fsBAL.reset();
}

void TVUZoBAL::setModelo(TVUZoBALModelo AValue)
{
    if (AValue == fsModelo)
        return;
    if (fsAtivo)
        throw EVUZoBALException(QStringLiteral("Não é possível mudar o Modelo com VUZoBAL Ativo"));
    // The log file, log hook and cut positions live in the driver and would be lost with it, so
    // they are carried over to the new one.
    const QString arqLog = fsBAL ? fsBAL->ArqLOG() : QString();
    const TVUZoGravarLog onLog = fsBAL ? fsBAL->OnGravarLog() : TVUZoGravarLog();
    const int posIni = fsBAL ? fsBAL->PosIni() : 0;
    const int posFim = fsBAL ? fsBAL->PosFim() : 0;
    fsBAL.reset();
    fsBAL = CriaDriverBalanca(AValue, this);
    fsBAL->setArqLOG(arqLog);
    fsBAL->setOnGravarLog(onLog);
    // Cut positions that were never set (0 and 0) leave the driver's own:
    // otherwise a Libratek, whose frame needs 7 and 9, would never read.
    if (posIni != 0 || posFim != 0) {
        fsBAL->setPosIni(posIni);
        fsBAL->setPosFim(posFim);
    }
    fsModelo = AValue;
}

void TVUZoBAL::setIntervalo(int AValue)
{
    fsTimer->setInterval(std::max(AValue, 0));
    fsIntervalo = fsTimer->interval();
    // The timer's start condition is kept here; Ativar and setMonitorarBalanca call this method
    // with the unchanged interval to have it applied again.
    const bool ligar = fsMonitorarBalanca && fsAtivo && fsIntervalo > 0;
    if (ligar && !fsTimer->isActive())
        fsTimer->start();
    else if (!ligar)
        fsTimer->stop();
}

void TVUZoBAL::setMonitorarBalanca(bool AValue)
{
    fsMonitorarBalanca = AValue;
    setIntervalo(fsIntervalo);
}

void TVUZoBAL::Ativar()
{
    if (fsAtivo)
        return;
    // The driver goes first: if it raises, fsAtivo stays false and the timer stays stopped.
    fsBAL->Ativar();
    fsAtivo = true;
    setIntervalo(fsIntervalo);
}

void TVUZoBAL::Desativar()
{
    if (!fsAtivo)
        return;
    fsTimer->stop();
    fsBAL->Desativar();
    fsAtivo = false;
}

double TVUZoBAL::LePeso(int MillisecTimeOut)
{
    const bool estavaAtivo = fsAtivo;
    const bool monitorava = fsMonitorarBalanca;
    // Order matters: setMonitorarBalanca looks at fsAtivo, so the active state must be back before
    // the timer is decided.
    const auto restaura = [&] {
        setAtivo(estavaAtivo);
        setMonitorarBalanca(monitorava);
    };
    double resultado = 0;
    try {
        // The monitor reads the same port, so it is off while this call waits for its answer.
        setMonitorarBalanca(false);
        if (!fsAtivo)
            Ativar();
        resultado = fsBAL->LePeso(MillisecTimeOut);
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
    avisaLeitura(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta(), true);
    return resultado;
}

void TVUZoBAL::avisaLeitura(double peso, const QByteArray &resposta, bool naFila)
{
    // Weight and answer are captured by copy, since a queued delivery runs after the caller's
    // references are gone.
    const auto entrega = [this, peso, resposta] {
        if (fsOnLePeso)
            fsOnLePeso(peso, resposta);
        emit LePesoLido(peso, resposta);
    };
    if (!naFila) {
        entrega();
        return;
    }
    QMetaObject::invokeMethod(this, entrega, Qt::QueuedConnection);
}

void TVUZoBAL::SolicitarPeso() { fsBAL->SolicitarPeso(); }

double TVUZoBAL::InterpretarRepostaPeso(const QByteArray &aResposta)
{
    return fsBAL->InterpretarRepostaPeso(aResposta);
}

bool TVUZoBAL::EnviarPrecoKg(Currency aValor, int aMillisecTimeOut)
{
    const bool estavaAtivo = fsAtivo;
    bool ok = false;
    try {
        if (!fsAtivo)
            Ativar();
        ok = fsBAL->EnviarPrecoKg(aValor, aMillisecTimeOut);
    } catch (...) {
        setAtivo(estavaAtivo);
        throw;
    }
    setAtivo(estavaAtivo);
    return ok;
}

void TVUZoBAL::LerPesoMonitorado()
{
    // A read may take 500 ms, longer than the default interval of 200, so the timer rests until
    // the tick is done.
    fsTimer->stop();
    if (fsDevice->Ativo() && fsDevice->BytesParaLer() > 0) {
        fsBAL->LeSerial(500);
        avisaLeitura(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta(), false);
    }
    // Checked afresh, because a handler called above may have switched off monitoring or closed
    // the scale.
    if (fsMonitorarBalanca && fsAtivo && fsIntervalo > 0)
        fsTimer->start();
}
