#pragma once
// Fingerprint module: the reader's calls (load a stored template into the
// search index, capture and identify a finger, enrol a finger) over a driver.
// The program ships the "no reader" driver: every device call fails, so the
// module stays inactive and the special-password window offers no finger.
// A station with a reader gets a driver that implements the same calls.
#include "core/data/Modulos.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The reader's own operations, in the terms the module uses them. Each call
// reports success as the reader's error code 0 does.
class IDriverLeitorDigital {
public:
    virtual ~IDriverLeitorDigital() = default;
    // Creates the reader objects and enumerates the devices.
    virtual bool Inicializa() = 0;
    // Opens any device (255).
    virtual bool AbreDispositivo() = 0;
    virtual void FechaDispositivo() = 0;
    // Clears the search index and adds one user's text template.
    virtual bool CarregaModelo(int iCodUsu, const QString &sDigital) = 0;
    // Captures a finger; its text template in sCapturada.
    virtual bool Captura(QString &sCapturada) = 0;
    // Looks the captured template up in the index (security level 1..9).
    virtual bool Identifica(const QString &sCapturada, int iNivelSeguranca) = 0;
    // Enrols a finger for the user: the template as bytes and as text.
    virtual bool Inscreve(int iCodUsu, QByteArray &modelo, QString &sTexto) = 0;
    // Releases the reader objects.
    virtual void Libera() = 0;
    // Text of the last device error.
    virtual QString DescricaoErro() const = 0;
};

// No reader on this station: nothing opens.
class DriverSemLeitor : public IDriverLeitorDigital {
public:
    bool Inicializa() override { return false; }
    bool AbreDispositivo() override { return false; }
    void FechaDispositivo() override {}
    bool CarregaModelo(int, const QString &) override { return false; }
    bool Captura(QString &) override { return false; }
    bool Identifica(const QString &, int) override { return false; }
    bool Inscreve(int, QByteArray &, QString &) override { return false; }
    void Libera() override {}
    QString DescricaoErro() const override { return QStringLiteral("Leitor biométrico não instalado"); }
};

class TLeitorDigital : public TdmLeitorDigital {
public:
    // nullptr: the "no reader" driver.
    explicit TLeitorDigital(std::unique_ptr<IDriverLeitorDigital> driver = nullptr);
    ~TLeitorDigital() override;

    // True once a device opened without error.
    bool bLeitorDigitalAtivo = false;
    // Last enrolled template.
    QByteArray aDigitalCapturada;
    QString sDigitalCapturada;

    // Reader initialization: objects, devices, then the device opened.
    void InicializaLeitor();
    // The user's template in the search index; "Erro ao ler dados" when not.
    bool AcionaFilaLeitor(int iCodUsu, const QString &sDigital);
    // 1 the finger matches the loaded template, 0 no match or device
    // failure, -1 capture failure.
    int VerificaDigital();
    // Enrols a finger; its text template in sResultado.
    bool CapturaDigital(int iCodUsu, QString &sResultado);
    void DestroiObjeto();

    // The generic module calls.
    bool AcionaFilaLeitor() override;
    bool VerificaDigital(const QString &digitalGravada) override;
    QString CapturaDigital() override;

private:
    std::unique_ptr<IDriverLeitorDigital> m_driver;
};

// The fingerprint module in use when it is ours (nullptr for a stand-in).
TLeitorDigital *LeitorDigitalAtual();
