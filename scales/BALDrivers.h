/*
 * Declares the drivers as subclasses of TVUZoBALClass that override just the steps in which a
 * model differs from the common cycle. SolicitarPeso sends the request, RespostaCompleta tells
 * when enough bytes have come, and InterpretarRepostaPeso turns them into a weight or a code such
 * as PesoInstavel. Models that transmit unasked return true from EnviaSemPedido and pick a whole
 * frame out of the stream with UltimoFrame. A step that a class does not override runs as the base
 * defines it, so a change in the base reaches many models.
 */
#pragma once
// The scale model drivers. Each one knows its model's request, its reading
// cycle and how its frame becomes a weight or a status code.

#include "scales/VUZoBALClass.h"

// Self-checkout commands (tare, zero, display) of the Toledo family.
class TVUZoBALSelfCheckout : public TVUZoBALClass {
public:
    using TVUZoBALClass::TVUZoBALClass;
    // The scale toggles: switching on and off sends the same byte.
    void AtivarTara();
    void DesativarTara();
    void ZerarDispositivo();
    void LigarDisplay();
    void DesligarDisplay();

private:
    void comando(char byte, const char *texto);
};

// The one driver here that overrides EnviarPrecoKg; for the other models the call ends in the base
// method.
class TVUZoBALToledo : public TVUZoBALSelfCheckout {
public:
    explicit TVUZoBALToledo(TVUZoBAL *AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
    bool EnviarPrecoKg(Currency aValor, int aMillisecTimeOut) override;
    QByteArray Protocolo() const { return fpProtocolo; }
    int Decimais() const { return fpDecimais; }

protected:
    bool RespostaCompleta(const QByteArray &r) const override { return FrameFechado(r); }
    // Reads fpProtocolo at the moment of the call, so the suffix shows the protocol stored last.
    QByteArray SufixoResultado() const override { return " - Protocolo: " + fpProtocolo; }

private:
    QByteArray fpProtocolo;
    int fpDecimais = 1000;
};

class TVUZoBALToledo2090 : public TVUZoBALClass {
public:
    explicit TVUZoBALToledo2090(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// A sibling of TVUZoBALToledo2090, not a subclass: changes there do not reach it, and it keeps the
// base request where the other sends its own.
class TVUZoBALToledo2090N : public TVUZoBALClass {
public:
    explicit TVUZoBALToledo2090N(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Five CR-terminated answers; the last three must agree.
class TVUZoBALToledo2180 : public TVUZoBALClass {
public:
    explicit TVUZoBALToledo2180(TVUZoBAL *AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
};

// Only the constructor is its own. Reading and interpretation come from TVUZoBALToledo2180, so a
// change there changes this model too.
class TVUZoBALToledoTi420 : public TVUZoBALToledo2180 {
public:
    explicit TVUZoBALToledoTi420(TVUZoBAL *AOwner);
};

class TVUZoBALToledo9091_8530_8540 : public TVUZoBALClass {
public:
    explicit TVUZoBALToledo9091_8530_8540(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Its frame may end without CR: then ten characters after the STX make it whole.
class TVUZoBALToledoBCS21 : public TVUZoBALClass {
public:
    explicit TVUZoBALToledoBCS21(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
private:
    int fpDecimais = 1000;
};

// The same text field carries either a weight or a status letter: what cannot be read as a number
// is looked up as a letter.
class TVUZoBALFilizola : public TVUZoBALClass {
public:
    explicit TVUZoBALFilizola(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override { return FrameFechado(r); }
};

// Replaces the base request with its own letter and takes an answer as whole once a CR has come.
class TVUZoBALMagna : public TVUZoBALClass {
public:
    explicit TVUZoBALMagna(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// An answer ends at ETX or at ten characters, so one that comes without ETX still finishes.
class TVUZoBALDigitron : public TVUZoBALClass {
public:
    explicit TVUZoBALDigitron(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

class TVUZoBALDigitron_UL : public TVUZoBALClass {
public:
    explicit TVUZoBALDigitron_UL(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Accepts two layouts told apart by length alone: up to 20 bytes it is a delimited text, above
// that a record with fixed positions.
class TVUZoBALMagellan : public TVUZoBALClass {
public:
    explicit TVUZoBALMagellan(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
private:
    // Divisor for weights sent without a decimal separator: with 1000 the text "001250" is 1.25.
    // InterpretarRepostaPeso sets it to 100 when the long record says so.
    int fpDecimais = 1000;
};

// Purely positional. No terminator is looked for, so the answer is whole only by its length.
class TVUZoBALMicheletti : public TVUZoBALClass {
public:
    explicit TVUZoBALMicheletti(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Digits without a separator count hundredths here, not thousandths as in Magellan: "000275" is
// 2.75.
class TVUZoBALAlfa : public TVUZoBALClass {
public:
    explicit TVUZoBALAlfa(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Fixed length of eight bytes; the weight field has to be reversed before it can be parsed.
class TVUZoBALAFTS : public TVUZoBALClass {
public:
    explicit TVUZoBALAFTS(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Cleans the bytes before parsing, then ends the weight at a letter or at nine characters,
// whichever rule applies.
class TVUZoBALSaturno : public TVUZoBALClass {
public:
    explicit TVUZoBALSaturno(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Shares its parsing and its completeness test with TVUZoBALRinnert; the two differ in that this
// one keeps just the digits of the field.
class TVUZoBALMuller : public TVUZoBALClass {
public:
    explicit TVUZoBALMuller(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Same frame as Muller, but the field is parsed as it stands, so a decimal separator in it counts.
class TVUZoBALRinnert : public TVUZoBALClass {
public:
    explicit TVUZoBALRinnert(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Positions are counted from the last STX, so bytes of an earlier frame in front of it do no harm.
class TVUZoBALMarelCG62XL : public TVUZoBALClass {
public:
    explicit TVUZoBALMarelCG62XL(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// The weight lies between the last "E" and the CR that follows it.
class TVUZoBALCapital : public TVUZoBALClass {
public:
    explicit TVUZoBALCapital(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Sends no request. UltimoFrame decides what counts as a frame, so there is no RespostaCompleta to
// keep in step.
class TVUZoBALPrecision : public TVUZoBALClass {
public:
    explicit TVUZoBALPrecision(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool EnviaSemPedido() const override { return true; }
    QByteArray UltimoFrame(const QByteArray &dados) const override;
};

// Works like Precision, with an empty request and frames taken from the stream, but its status is
// two letters after the weight instead of one before it.
class TVUZoBALLenkeLK2500 : public TVUZoBALClass {
public:
    explicit TVUZoBALLenkeLK2500(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool EnviaSemPedido() const override { return true; }
    QByteArray UltimoFrame(const QByteArray &dados) const override;
};

// Combines an unasked stream with a LePeso that goes through AguardarPesoEstavel. SolicitarPeso
// stays the base one, unlike in Precision and Lenke.
class TVUZoBALLider : public TVUZoBALClass {
public:
    explicit TVUZoBALLider(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool EnviaSemPedido() const override { return true; }
    QByteArray UltimoFrame(const QByteArray &dados) const override;
};

// Needs no RespostaCompleta, because its own LeSerial reads up to each CR and compares several
// answers.
class TVUZoBALLucasTec : public TVUZoBALClass {
public:
    explicit TVUZoBALLucasTec(TVUZoBAL *AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
};

class TVUZoBALUrano : public TVUZoBALClass {
public:
    explicit TVUZoBALUrano(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Changes the request alone; the reading cycle, the completeness test and the parsing are those of
// TVUZoBALUrano.
class TVUZoBALUranoUDC : public TVUZoBALUrano {
public:
    explicit TVUZoBALUranoUDC(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
};

class TVUZoBALUranoPOP : public TVUZoBALClass {
public:
    explicit TVUZoBALUranoPOP(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

class TVUZoBALSiciliano : public TVUZoBALClass {
public:
    explicit TVUZoBALSiciliano(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
    QByteArray Protocolo() const { return fpProtocolo; }
protected:
    bool RespostaCompleta(const QByteArray &r) const override { return FrameFechado(r); }
    QByteArray SufixoResultado() const override { return " - Protocolo: " + fpProtocolo; }

private:
    QByteArray fpProtocolo;
};

class TVUZoBALTrentin : public TVUZoBALClass {
public:
    explicit TVUZoBALTrentin(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
    QByteArray Protocolo() const { return fpProtocolo; }

protected:
    bool RespostaCompleta(const QByteArray &r) const override;
private:
    QByteArray fpProtocolo;
    int fpDecimais = 1000;
};

class TVUZoBALWeightechWT1000 : public TVUZoBALClass {
public:
    explicit TVUZoBALWeightechWT1000(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;

protected:
    bool RespostaCompleta(const QByteArray &r) const override;
    // Protected members instead of constants, so that a subclass can set other values in its
    // constructor and reuse the inherited methods unchanged.
    int fpTamanho = 25;
    int fpPosPeso = 19;
};

// Adds nothing but a constructor, so any change to the methods of TVUZoBALWeightechWT1000 must
// hold for this model as well.
class TVUZoBALWeightechWT3000_ABS : public TVUZoBALWeightechWT1000 {
public:
    explicit TVUZoBALWeightechWT3000_ABS(TVUZoBAL *AOwner);
};

class TVUZobalWeightechWT27R_ETH : public TVUZoBALClass {
public:
    explicit TVUZobalWeightechWT27R_ETH(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

class TVUZoBALWeightechWT3000IR_ABS : public TVUZoBALClass {
public:
    explicit TVUZoBALWeightechWT3000IR_ABS(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

class TVUZoBALLibratekWT3000IR : public TVUZoBALClass {
public:
    explicit TVUZoBALLibratekWT3000IR(TVUZoBAL *AOwner);
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Has no InterpretarRepostaPeso, so the frame that UltimoFrame picks must be in a form the base
// method can read.
class TVUZoBALLibratek : public TVUZoBALClass {
public:
    explicit TVUZoBALLibratek(TVUZoBAL *AOwner);
    double LePeso(int MillisecTimeOut) override;
    void LeSerial(int MillisecTimeOut) override;
protected:
    bool EnviaSemPedido() const override { return true; }
    QByteArray UltimoFrame(const QByteArray &dados) const override;
};

// Supplies the request and the completeness test, and leaves the parsing to the base.
class TVUZoBALMarte : public TVUZoBALClass {
public:
    explicit TVUZoBALMarte(TVUZoBAL *AOwner);
    void SolicitarPeso() override;

protected:
    bool RespostaCompleta(const QByteArray &r) const override { return CorteCompleto(r); }
};

class TVUZoBALWeighTRUTest : public TVUZoBALClass {
public:
    explicit TVUZoBALWeighTRUTest(TVUZoBAL *AOwner);
    void SolicitarPeso() override;
    void LeSerial(int MillisecTimeOut) override;
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const QByteArray &aResposta) override;
protected:
    bool RespostaCompleta(const QByteArray &r) const override;
};

// Reader of the 19-character status frame "ST,GS,+  1.250kg" style:
// status (ST, US, OL), kind (GS, NT, TR), sign, eight characters of weight.
class TFormatoFm1Fm2Fm9Util {
public:
    // Static and without driver state, so unrelated driver classes can share it.
    static bool InterpretarResposta(const QByteArray &aResposta, double &aPesoLido);
};
