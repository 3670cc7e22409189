#pragma once
// The banks a shop can issue boletos with: each bank's own numbers (the
// "nosso número" with its check digit as the bank computes it, the 25-digit
// free field of the bar code, the beneficiary code printed on the slip) and
// the remittance layouts it takes.
#include "cash_receivables/boletos/CodigoBarras.h"
#include "cash_receivables/boletos/Titulo.h"

#include <QList>
#include <QString>

#include <memory>

namespace boletos {

class Banco {
public:
    virtual ~Banco() = default;
    virtual TipoCobranca Tipo() const = 0;
    // "341"; with the bank's check digit "341-7".
    virtual QString Numero() const = 0;
    virtual QString DigitoNumero() const = 0;
    QString NumeroComDigito() const { return Numero() + QLatin1Char('-') + DigitoNumero(); }
    // The bank's name as its files and slips carry it.
    virtual QString Nome() const = 0;
    // The bank's title number without and with its check digit (digits
    // only), the check digit alone, and the form printed on the slip.
    virtual QString NossoNumeroSemDigito(const Titulo &t, const Cedente &c) const = 0;
    virtual QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const = 0;
    virtual QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const = 0;
    // The 25 digits after the value in the bar code.
    virtual QString CampoLivre(const Titulo &t, const Cedente &c) const = 0;
    // "Agência/Código do Beneficiário" as printed.
    virtual QString AgenciaCodigoCedente(const Cedente &c) const;
    // The remittance layouts this program writes for the bank.
    virtual QList<LayoutRemessa> LayoutsRemessa() const { return {LayoutRemessa::C240, LayoutRemessa::C400}; }

    // The bar code and digitable line of a title. Throw ErroBoleto when the
    // title or the account lacks what the bank needs.
    QString MontarCodigoBarras(const Titulo &t, const Cedente &c) const;
    QString MontarLinhaDigitavel(const QString &codigoBarras) const { return LinhaDigitavel(codigoBarras); }

    // The title's sequence number; throws ErroBoleto when it is not a
    // number of at most 10 digits (each bank then allows its own width).
    static qint64 Sequencia(const Titulo &t);
};

// The bank of a collection type; null for Nenhum.
std::unique_ptr<Banco> CriaBanco(TipoCobranca tipo);

// CONTAS_CORRENTE.BANCO to the collection type ("Banco do Brasil", "Itau",
// ...); a name not in the table leaves `atual`.
TipoCobranca TipoCobrancaDoNome(const QString &banco, TipoCobranca atual);
// The table's name of a type ("" for Nenhum).
QString NomeTipoCobranca(TipoCobranca tipo);

} // namespace boletos
