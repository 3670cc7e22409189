// CPF, CNPJ and state-registration checks and masks.

#include "core/routines/untFuncoes.h"

#include "core/routines/Logs.h"
#include "platform/base/DocumentChecks.h"
#include "platform/ui/ExceptionGuard.h"

namespace {

VerificadorInscricaoEstadual &Verificador()
{
    static VerificadorInscricaoEstadual v;
    return v;
}

// The missing check is logged once per run.
bool &AvisoSemVerificador()
{
    static bool avisado = false;
    return avisado;
}

bool DigitosIguais(const QString &t)
{
    for (QChar c : t)
        if (c != t.at(0))
            return false;
    return !t.isEmpty();
}

} // namespace

bool ValidaCPF(const QString &texto)
{
    const QString t = SomenteNumeros(texto);
    if (t.size() != 11)
        return false;
    // Eleven equal digits always have matching check digits; the register
    // takes them as the back-office program does.
    return CpfValido(t) || DigitosIguais(t);
}

bool ValidaCNPJ(const QString &texto)
{
    QString t = SomenteNumeros(texto);
    if (t.isEmpty())
        return false;
    // Extra digits after a valid number are a typing error, not a CNPJ.
    if (t.size() > 14)
        return false;
    if (t.size() < 14)
        t = PreencheEsquerda(t, QStringLiteral("14"), QStringLiteral("0"));
    return CnpjNumericoValido(t) || DigitosIguais(t);
}

QString FormataCPF(const QString &texto)
{
    if (texto.isEmpty() || !ValidaCPF(texto))
        return QString();
    const QString m = RetiraMascara(PreencheEsquerda(texto, QStringLiteral("11"), QStringLiteral("0")));
    if (m.size() != 11)
        return QString();
    const QString f = m.mid(0, 3) + QLatin1Char('.') + m.mid(3, 3) + QLatin1Char('.') + m.mid(6, 3)
                      + QLatin1Char('-') + m.mid(9, 2);
    return ValidaCPF(f) ? f : QString();
}

QString FormataCNPJ(const QString &texto)
{
    if (texto.isEmpty() || !ValidaCNPJ(texto))
        return QString();
    const QString m = RetiraMascara(PreencheEsquerda(texto, QStringLiteral("14"), QStringLiteral("0")));
    if (m.size() != 14)
        return QString();
    const QString f = m.mid(0, 2) + QLatin1Char('.') + m.mid(2, 3) + QLatin1Char('.') + m.mid(5, 3)
                      + QLatin1Char('/') + m.mid(8, 4) + QLatin1Char('-') + m.mid(12, 2);
    return ValidaCNPJ(f) ? f : QString();
}

void DefineVerificadorInscricaoEstadual(VerificadorInscricaoEstadual verificador)
{
    Verificador() = std::move(verificador);
    AvisoSemVerificador() = false;
}

bool ValidaInscricaoEstadual(const QString &inscricao, const QString &uf)
{
    return VerificaInscricaoEstadual(inscricao, uf) != SituacaoInscricao::Invalida;
}

SituacaoInscricao VerificaInscricaoEstadual(const QString &inscricao, const QString &uf)
{
    if (inscricao == QLatin1String("ISENTO") || inscricao == QLatin1String("ISENTA")
        || inscricao == QLatin1String("NAOCONTRIBUINTE"))
        return SituacaoInscricao::Valida;
    const VerificadorInscricaoEstadual &v = Verificador();
    if (!v) {
        // Nothing to check with: the cashier is not stopped at every
        // customer; support finds the reason once in the error log.
        if (!AvisoSemVerificador()) {
            AvisoSemVerificador() = true;
            try {
                ExceptionGuard::errorLog().write(
                    QStringLiteral("Inscrição Estadual"),
                    QStringLiteral("Inscrições estaduais não verificadas: nenhuma verificação instalada; "
                                   "as inscrições são aceitas como informadas."),
                    DataHoraAtualLogs());
            } catch (...) {
            }
        }
        return SituacaoInscricao::NaoVerificada;
    }
    return v(RetiraMascara(inscricao), uf) == 0 ? SituacaoInscricao::Valida : SituacaoInscricao::Invalida;
}
