/*
 * Runs fingerprint work as short sessions over a driver: start the reader, do one operation,
 * release it. Checking a finger takes two steps, loading a stored template into the search index
 * and then capturing a finger to look up there, while enrolment does everything in one call.
 * Driver failures become a message and a return code, which the generic module calls reduce to a
 * bool or a text.
 */
#include "core/data/LeitorDigital.h"

#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"

namespace {
constexpr int NIVEL_SEGURANCA = 5;
}

// A null driver is replaced here, so the methods can call m_driver without testing it.
TLeitorDigital::TLeitorDigital(std::unique_ptr<IDriverLeitorDigital> driver)
    : m_driver(driver ? std::move(driver) : std::make_unique<DriverSemLeitor>())
{
}

TLeitorDigital::~TLeitorDigital()
{
    DestroiObjeto();
}

void TLeitorDigital::InicializaLeitor()
{
    if (!m_driver->Inicializa()) {
        bLeitorDigitalAtivo = false;
        return;
    }
    // Closing first lets the open below start from a closed device, even if an earlier session
    // left it open.
    m_driver->FechaDispositivo();
    bLeitorDigitalAtivo = m_driver->AbreDispositivo();
}

bool TLeitorDigital::AcionaFilaLeitor(int iCodUsu, const QString &sDigital)
{
    InicializaLeitor();
    if (!m_driver->CarregaModelo(iCodUsu, sDigital)) {
        MensagemAtencao(QStringLiteral("Erro ao ler dados"));
        return false;
    }
    return true;
}

int TLeitorDigital::VerificaDigital()
{
    int r = 0;
    m_driver->FechaDispositivo();
    if (!m_driver->AbreDispositivo()) {
        MensagemAtencao(QStringLiteral("Falha no aparelho biométrico !"), m_driver->DescricaoErro());
        DestroiObjeto();
        return 0;
    }
    QString capturada;
    if (!m_driver->Captura(capturada)) {
        MensagemAtencao(QStringLiteral("Falha na extração da biometria !"));
        r = -1;
    } else {
        m_driver->FechaDispositivo();
        r = m_driver->Identifica(capturada, NIVEL_SEGURANCA) ? 1 : 0;
    }
    m_driver->FechaDispositivo();
    // The reader is released after a check whatever its outcome, so the next one has to start from
    // AcionaFilaLeitor again.
    DestroiObjeto();
    return r;
}

bool TLeitorDigital::CapturaDigital(int iCodUsu, QString &sResultado)
{
    InicializaLeitor();
    QByteArray bytes;
    QString texto;
    const bool ok = m_driver->Inscreve(iCodUsu, bytes, texto);
    if (!ok) {
        MensagemAtencao(QStringLiteral("Erro ao capturar digital! [%1]").arg(iCodUsu));
    } else {
        // The stored template changes only on success; a failed enrolment keeps the previous one
        // and leaves sResultado untouched.
        aDigitalCapturada = bytes;
        sDigitalCapturada = texto;
        sResultado = texto;
        MensagemAtencao(QStringLiteral("Digital capturada com sucesso !"));
    }
    DestroiObjeto();
    return ok;
}

void TLeitorDigital::DestroiObjeto()
{
    if (m_driver)
        m_driver->Libera();
}

bool TLeitorDigital::AcionaFilaLeitor()
{
    InicializaLeitor();
    return bLeitorDigitalAtivo;
}

bool TLeitorDigital::VerificaDigital(const QString &digitalGravada)
{
    // User code 0 will do because the index holds just this template and only a match matters. No
    // match (0) and capture failure (-1) both come out as false.
    return AcionaFilaLeitor(0, digitalGravada) && VerificaDigital() == 1;
}

QString TLeitorDigital::CapturaDigital()
{
    QString r;
    CapturaDigital(iCodUsuario, r);
    return r;
}

TLeitorDigital *LeitorDigitalAtual()
{
    return dynamic_cast<TLeitorDigital *>(dmLeitorDigital);
}
