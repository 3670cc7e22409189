#pragma once
// The checkout scale: a serial port, one driver chosen by Modelo, and a
// monitor timer for scales that send their weight by themselves.
// A reading is a Double: kilograms when above 0, otherwise a status code
// (0 no weight, -1 unstable, -2 negative, -9 read error, -10 overload,
// -11/-12 model status). OnLePeso reaches its handlers through the event
// loop, after LePeso has returned, so a handler may itself start another
// reading without re-entering the one in progress.

#ifndef Q_MOC_RUN   // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/device/VUZoDevice.h"
#include "scales/VUZoBALClass.h"
#endif

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

enum TVUZoBALModelo {
    balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano, balLucasTec,
    balMagna, balDigitron, balMagellan, balUranoPOP, balLider, balRinnert, balMuller, balSaturno,
    balAFTS, balGenerica, balLibratek, balMicheletti, balAlfa, balToledo9091_8530_8540,
    balWeightechWT1000, balMarelCG62XL, balWeightechWT3000_ABS, balToledo2090N, balToledoBCS21,
    balPrecision, balDigitron_UL, balLibratekWT3000IR, balToledoTi420, balWeightechWT27R_ETH,
    balCapital, balMarte, balLenkeLK2500, balWeighTRUTest, balUranoUDC, balSiciliano, balTrentin,
    balWeightechWT3000IR_ABS
};
constexpr int kTotalModelosBalanca = 39;

using TVUZoBALLePeso = std::function<void(double Peso, const QByteArray &Resposta)>;

// Fixed waits of the drivers. The defaults are the scales' own timing; a
// test bench with an instant scale may shorten them.
struct TTemposBalanca {
    int PausaMs = 200;           // between request and read (600 for Urano POP: 3x)
    int LeituraMinimaMs = 1000;  // least time-out of each read of the wait loop
};

class TVUZoBAL : public QObject {
    Q_OBJECT
public:
    explicit TVUZoBAL(QObject *AOwner = nullptr);
    ~TVUZoBAL() override;

    TVUZoBALModelo Modelo() const { return fsModelo; }
    void setModelo(TVUZoBALModelo AValue);
    QString Porta() const { return fsDevice->Porta(); }
    void setPorta(const QString &p) { fsDevice->setPorta(p); }
    int Intervalo() const { return fsIntervalo; }
    void setIntervalo(int AValue);
    bool MonitorarBalanca() const { return fsMonitorarBalanca; }
    void setMonitorarBalanca(bool AValue);
    QString ArqLOG() const { return fsBAL->ArqLOG(); }
    void setArqLOG(const QString &f) { fsBAL->setArqLOG(f); }
    TVUZoGravarLog OnGravarLog() const { return fsBAL->OnGravarLog(); }
    void setOnGravarLog(TVUZoGravarLog h) { fsBAL->setOnGravarLog(std::move(h)); }
    int PosIni() const { return fsBAL->PosIni(); }
    void setPosIni(int v) { fsBAL->setPosIni(v); }
    int PosFim() const { return fsBAL->PosFim(); }
    void setPosFim(int v) { fsBAL->setPosFim(v); }
    TVUZoDevice *Device() const { return fsDevice.get(); }
    TVUZoBALLePeso OnLePeso() const { return fsOnLePeso; }
    void setOnLePeso(TVUZoBALLePeso h) { fsOnLePeso = std::move(h); }

    bool Ativo() const { return fsAtivo; }
    void setAtivo(bool on) { on ? Ativar() : Desativar(); }
    QString ModeloStr() const { return fsBAL->ModeloStr(); }
    double UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
    QByteArray UltimaResposta() const { return fsBAL->UltimaResposta(); }
    TVUZoBALClass *BAL() const { return fsBAL.get(); }

    const TTemposBalanca &Tempos() const { return fsTempos; }
    void setTempos(const TTemposBalanca &t) { fsTempos = t; }

    void Ativar();
    void Desativar();
    double LePeso(int MillisecTimeOut = 3000);
    void SolicitarPeso();
    double InterpretarRepostaPeso(const QByteArray &aResposta);
    bool EnviarPrecoKg(Currency aValor, int aMillisecTimeOut = 3000);

signals:
    // The reading and the raw answer it came from; fired through the event
    // loop after LePeso, and from each monitor tick that read something.
    void LePesoLido(double Peso, const QByteArray &Resposta);

protected:
    virtual void LerPesoMonitorado();

private:
    void avisaLeitura(double peso, const QByteArray &resposta, bool naFila);

    std::unique_ptr<TVUZoDevice> fsDevice;
    QTimer *fsTimer;
    bool fsAtivo = false;
    TVUZoBALModelo fsModelo = balNenhum;
    std::unique_ptr<TVUZoBALClass> fsBAL;
    TVUZoBALLePeso fsOnLePeso;
    bool fsMonitorarBalanca = false;
    int fsIntervalo = 200;
    TTemposBalanca fsTempos;
};

// The driver of a model (unknown values: the generic driver).
std::unique_ptr<TVUZoBALClass> CriaDriverBalanca(TVUZoBALModelo modelo, TVUZoBAL *owner);
