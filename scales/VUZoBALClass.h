#pragma once
// Base of every scale driver, and itself the driver of the generic model:
// send the request, read the answer within the time-out, keep it, turn it
// into a weight (kg, above 0) or a status code, and log the exchange.
// Reading failures never raise: they become status codes.

#include "platform/base/Currency.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

class TVUZoBAL;
class TVUZoDevice;

class EVUZoBALException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EVUZoBALException(const QString &msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Log hook: a handler that sets Tratado keeps the line out of the log file.
using TVUZoGravarLog = std::function<void(const QString &ALogLine, bool &Tratado)>;

class TVUZoBALClass {
public:
    explicit TVUZoBALClass(TVUZoBAL *AOwner);
    virtual ~TVUZoBALClass();
    TVUZoBALClass(const TVUZoBALClass &) = delete;
    TVUZoBALClass &operator=(const TVUZoBALClass &) = delete;

    virtual double AguardarPesoEstavel(int MillisecTimeOut, bool ReenviarSolicitacao);
    virtual void Ativar();
    virtual void Desativar();
    virtual void SolicitarPeso();
    virtual void LeSerial(int MillisecTimeOut);
    virtual double LePeso(int MillisecTimeOut);
    virtual double InterpretarRepostaPeso(const QByteArray &aResposta);
    virtual bool EnviarPrecoKg(Currency aValor, int aMillisecTimeOut);

    void EscreverLog(const QByteArray &linha, bool traduz = false, bool addTime = true);

    QString ModeloStr() const { return fpModeloStr; }
    bool Ativo() const { return fAtivo; }
    void setAtivo(bool on) { on ? Ativar() : Desativar(); }
    QString ArqLOG() const { return fArqLOG; }
    void setArqLOG(const QString &f) { fArqLOG = f; }
    TVUZoGravarLog OnGravarLog() const { return fOnGravarLog; }
    void setOnGravarLog(TVUZoGravarLog h) { fOnGravarLog = std::move(h); }
    int PosIni() const { return fPosIni; }
    void setPosIni(int v) { fPosIni = v; }
    int PosFim() const { return fPosFim; }
    void setPosFim(int v) { fPosFim = v; }
    QByteArray UltimaResposta() const { return fpUltimaResposta; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }

protected:
    // True when the answer holds a whole frame. Reads that get less keep
    // reading until the time-out; a frame still cut then is a read error,
    // never a smaller weight. The generic cut needs PosIni + PosFim - 1
    // characters; every model states its own frame.
    virtual bool RespostaCompleta(const QByteArray &aResposta) const;
    // Scales that send their weight by themselves, without a request: a
    // read takes the newest whole frame of what waits in the port.
    virtual bool EnviaSemPedido() const { return false; }
    // The newest whole frame in `dados` (terminator included), empty when
    // there is none. Bytes before the first frame start (a port opened in
    // the middle of a frame) never make a frame.
    virtual QByteArray UltimoFrame(const QByteArray &dados) const;
    // Appended to the result line (the frame variant of some drivers).
    virtual QByteArray SufixoResultado() const { return {}; }
    // A CR or ETX after the last STX; without STX, a CR or ETX anywhere.
    static bool FrameFechado(const QByteArray &aResposta);
    // The generic cut is whole once it holds PosIni + PosFim - 1 characters.
    bool CorteCompleto(const QByteArray &aResposta) const;
    // For scales that send by themselves: the newest segment of `dados`
    // that ends with one of `fins` and starts at `inicio` (when not 0; else
    // right after the previous end), as `recorte` makes it a frame (empty
    // when the segment is no whole frame).
    static QByteArray UltimoSegmento(const QByteArray &dados, const QByteArray &fins, char inicio,
                                     const std::function<QByteArray(const QByteArray &)> &recorte);

    // The read of the base: for scales that are asked, the packet read
    // joined until RespostaCompleta; for scales that send by themselves,
    // the newest whole frame. Stores the bytes in fpUltimaResposta. Raises
    // on time-out.
    QByteArray LerResposta(int MillisecTimeOut, bool logar = true);
    void LogTX(const QByteArray &bytes);
    void LogRX(const QByteArray &bytes);
    void LogResultado(const QByteArray &resposta);
    static QByteArray Hora();
    // The fixed pause between request and read.
    void Pausa(int multiplo = 1);
    int LeituraMinimaMs() const;
    // Status codes and weights as they are; any other negative number
    // (a weight read with its sign) becomes the negative-weight status.
    static double Normaliza(double leitura);

    TVUZoBAL *fpOwner;
    TVUZoDevice *fpDevice;
    bool fAtivo = false;
    QString fpModeloStr;
    QString fArqLOG;
    TVUZoGravarLog fOnGravarLog;
    int fPosIni = 0;
    int fPosFim = 0;
    QByteArray fpUltimaResposta;
    double fpUltimoPesoLido = 0;
    // " - Resposta: " or, in some drivers, " , Resposta: ".
    QByteArray fpRotuloResposta = " - Resposta: ";
};
