// CPF, CNPJ and state-registration checks and masks.

#include "core/untFuncoes.h"

#include "core/Mensagens.h"
#include "platform/base/DocumentChecks.h"

namespace {

// The verifier lives in a function-local static, built on first use and empty until
// DefineVerificadorInscricaoEstadual fills it.
VerificadorInscricaoEstadual &Verificador()
{
    static VerificadorInscricaoEstadual v;
    return v;
}

// An empty text gives false: the loop does not run, so the size test decides.
bool DigitosIguais(const QString &t)
{
    for (QChar c : t)
        if (c != t.at(0))
            return false;
    return !t.isEmpty();
}

} // namespace

// SomenteNumeros runs first, so "111.111.111-11" and "11111111111" get the same answer. A number
// short of eleven digits is refused here, not padded.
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
    // A shorter number is filled with zeros on the left, so 13 digits are checked as 14 with a
    // leading zero.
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
    // The masked text can be checked again because ValidaCPF drops the punctuation. 11111111111
    // comes back as 111.111.111-11; a refused number gives an empty string.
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
    // 11111111111111 comes back as 11.111.111/1111-11, and ValidaCNPJ reads the masked form as the
    // same digits.
    return ValidaCNPJ(f) ? f : QString();
}

void DefineVerificadorInscricaoEstadual(VerificadorInscricaoEstadual verificador)
{
    Verificador() = std::move(verificador);
}

bool ValidaInscricaoEstadual(const QString &inscricao, const QString &uf)
{
    // These words stand in for a number and are compared exactly, capitals included, before the
    // verifier is looked at.
    if (inscricao == QLatin1String("ISENTO") || inscricao == QLatin1String("ISENTA")
        || inscricao == QLatin1String("NAOCONTRIBUINTE"))
        return true;
    const VerificadorInscricaoEstadual &v = Verificador();
    if (!v) {
        MensagemAtencao(QStringLiteral("Dll não carregada"));
        return true;
    }
    // The verifier answers 0 for a registration it accepts; it gets the number without its mask.
    return v(RetiraMascara(inscricao), uf) == 0;
}
