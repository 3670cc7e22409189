#pragma once
// The PIX charge component: the receiver's identity, the automation data,
// proxy, time-out, environment and log settings, the link to exactly one
// provider adapter (TVUZoPSP), and the BR Code texts of static and dynamic
// QR codes. Charges themselves run through the provider's endpoints.

#include "pix/VUZoPIXException.h"
#include "platform/base/Currency.h"

#include <QString>
#include <functional>

// Failures of the request cycle (a method an adapter must supply, a token
// the provider refused).
class EVUZoPixHttpException : public EVUZoPixException {
public:
    using EVUZoPixException::EVUZoPixException;
};
// Failures of a provider adapter of its own.
class EVUZoPSPException : public EVUZoPixException {
public:
    using EVUZoPixException::EVUZoPixException;
};

enum TVUZoPixCDAmbiente { ambTeste, ambProducao, ambPreProducao };

// Named object of the engine: the component and the provider adapters.
class TVUZoComponent {
public:
    virtual ~TVUZoComponent() = default;
    QString Name() const { return fName; }
    void setName(const QString &v) { fName = v; }
    // The object's class, as the log names it.
    QString ClassName() const;

private:
    QString fName;
};

// The receiver as the QR codes carry it. The setters normalise: name and
// city trimmed, cut (25 and 15) and without accents, postal code digits
// only, state code checked, merchant category code 0 or 100 to 9999.
class TVUZoPixRecebedor {
public:
    void Clear();
    void Assign(const TVUZoPixRecebedor &Source) { *this = Source; }

    QString Nome() const { return fNome; }
    void setNome(const QString &v);
    QString Cidade() const { return fCidade; }
    void setCidade(const QString &v);
    QString UF() const { return fUF; }
    void setUF(const QString &v);
    QString CEP() const { return fCEP; }
    void setCEP(const QString &v);
    int CodCategoriaComerciante() const { return fCodCategoriaComerciante; }
    void setCodCategoriaComerciante(int v);

private:
    QString fNome, fCidade, fUF, fCEP;
    int fCodCategoriaComerciante = 0;
};

class TVUZoPixDadosAutomacao {
public:
    void Clear() { *this = TVUZoPixDadosAutomacao(); }
    void Assign(const TVUZoPixDadosAutomacao &Source) { *this = Source; }
    QString NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
};

class TVUZoHttpProxy {
public:
    void Clear() { *this = TVUZoHttpProxy(); }
    void Assign(const TVUZoHttpProxy &Source) { *this = Source; }
    QString Host, Port, User, Pass;
};

class TVUZoPSP;

class TVUZoPixCD : public TVUZoComponent {
public:
    // Line, and whether the hook took care of it (then the file is not written).
    using TQuandoGravarLog = std::function<void(const QString &ALinha, bool &Tratado)>;

    TVUZoPixCD();
    ~TVUZoPixCD() override;
    TVUZoPixCD(const TVUZoPixCD &) = delete;
    TVUZoPixCD &operator=(const TVUZoPixCD &) = delete;

    TVUZoPixRecebedor &Recebedor() { return fRecebedor; }
    void setRecebedor(const TVUZoPixRecebedor &v) { fRecebedor.Assign(v); }
    TVUZoPixDadosAutomacao &DadosAutomacao() { return fDadosAutomacao; }
    void setDadosAutomacao(const TVUZoPixDadosAutomacao &v) { fDadosAutomacao.Assign(v); }
    TVUZoHttpProxy &Proxy() { return fProxy; }
    void setProxy(const TVUZoHttpProxy &v) { fProxy.Assign(v); }

    // Milliseconds handed to the provider's HTTP client; 0 keeps the client's own.
    int TimeOut() const { return fTimeOut; }
    void setTimeOut(int v) { fTimeOut = v; }
    TVUZoPixCDAmbiente Ambiente() const { return fAmbiente; }
    void setAmbiente(TVUZoPixCDAmbiente v) { fAmbiente = v; }

    TVUZoPSP *PSP() const { return fPSP; }
    // Links both ways (the adapter's VUZoPixCD points back here) and
    // detaches the previous adapter.
    void setPSP(TVUZoPSP *APSP);

    QString ArqLOG() const { return fArqLOG; }
    void setArqLOG(const QString &v) { fArqLOG = v; }
    // 1 to 4: what each level adds is listed where the lines are written.
    int NivelLog() const { return fNivelLog; }
    void setNivelLog(int v) { fNivelLog = v; }
    TQuandoGravarLog QuandoGravarLog;
    std::function<void()> OnQuandoAlterarPSP;

    // The hook sees the line; unless it handles it, the line is appended to
    // ArqLOG as "dd/mm/yy hh:nn:ss:zzz - line" when NivelLog reaches aNivelLog.
    void RegistrarLog(const QString &ALinha, int aNivelLog = 1);

    // Static QR code with the adapter's key (an adapter is required).
    QString GerarQRCodeEstatico(Currency Valor, const QString &infoAdicional = QString(),
                                const QString &TxId = QString());
    // Missing receiver name or city and a missing or invalid key are
    // reported together, one per line, in one EVUZoPixException.
    QString GerarQRCodeEstatico(const QString &ChavePix, Currency Valor, const QString &infoAdicional,
                                const QString &TxId);
    // Dynamic QR code pointing at the charge's location; the txid and the
    // amount are carried when given.
    QString GerarQRCodeDinamico(const QString &Location, const QString &TxID = QString(), Currency Valor = Currency());

    // Logs "<class>: <message>" at level 1, then raises.
    [[noreturn]] void DispararExcecao(const EVUZoPixException &e);

private:
    friend class TVUZoPSP;
    // The adapter is being destroyed.
    void RemoverPSP(TVUZoPSP *APSP);
    void ChecarRecebedor(QStringList &erros) const;

    TVUZoPixRecebedor fRecebedor;
    TVUZoPixDadosAutomacao fDadosAutomacao;
    TVUZoHttpProxy fProxy;
    int fTimeOut = 90000;
    TVUZoPixCDAmbiente fAmbiente = ambTeste;
    TVUZoPSP *fPSP = nullptr;
    QString fArqLOG;
    int fNivelLog = 1;
};

// Exception class name for the log line of a raised failure.
QString PixNomeExcecao(const EVUZoPixException &e);
