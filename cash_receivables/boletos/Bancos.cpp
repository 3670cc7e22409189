/*
 * Turns a title and an account into the numbers each bank expects. CriaBanco picks one class per
 * collection type; Banco::MontarCodigoBarras then asks that class for its CampoLivre and passes
 * the 25 digits on to MontaCodigoBarras. The classes hold no data of their own, so a result
 * depends only on the title and account given. Sequencia checks the title's number first and Zeros
 * then enforces the bank's width; both throw ErroBoleto rather than cut a number. The lookups at
 * the end map an account's bank name to a type and back.
 */
#include "cash_receivables/boletos/Bancos.h"

#include "platform/base/DocumentChecks.h"

namespace boletos {

namespace {

// The field name Zeros puts in its message when a sequence is too wide for the bank.
const QString kNossoNumero = QStringLiteral("Nosso Número");

// Meant for 0 to 9: a 10 would give two characters and shift everything after it, so the callers
// turn it into X, P, 0 or another digit first.
QString D(int digito) { return QString::number(digito); }

// Without a check digit the bare number comes back, with no trailing dash. Banco do Brasil's
// 17-digit numbers rely on this.
QString ComTraco(const QString &numero, const QString &digito)
{
    return digito.isEmpty() ? numero : numero + QLatin1Char('-') + digito;
}

// Weights taken from the left, cycling (Sicoob: 3, 1, 9, 7).
int SomaPesosEsquerda(const QString &digitos, const QList<int> &pesos)
{
    // The position from the left picks the weight, unlike in SomaPonderada, so leading zeros
    // change the result. With weights 3, 1, 9, 7 the digits 0012 give 1 x 9 + 2 x 7 = 23.
    int soma = 0;
    for (qsizetype i = 0; i < digitos.size(); ++i)
        soma += digitos.at(i).digitValue() * pesos.at(i % pesos.size());
    return soma;
}

// The length of the convenant decides the form of the title number, whether it has a check digit
// and how the free field is laid out.
class BancoDoBrasil : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::BancoDoBrasil; }
    QString Numero() const override { return QStringLiteral("001"); }
    QString DigitoNumero() const override { return QStringLiteral("9"); }
    QString Nome() const override { return QStringLiteral("BANCO DO BRASIL S.A."); }

    static QString Convenio(const Cedente &c)
    {
        // Punctuation is dropped before the length is tested. The length has to be exact because
        // it alone chooses the layout; padding a short convenant would silently choose another
        // one.
        const QString conv = SomenteDigitos(c.Convenio);
        if (conv.size() != 4 && conv.size() != 6 && conv.size() != 7)
            throw ErroBoleto(QStringLiteral("O convênio do Banco do Brasil deve ter 4, 6 ou 7 dígitos: [%1]").arg(c.Convenio));
        return conv;
    }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &c) const override
    {
        // 7-digit convenants: 17 digits; the others: 11.
        const QString conv = Convenio(c);
        // The sequence gets the room the convenant leaves: 10 digits after a convenant of 7, 7
        // after one of 4, 5 after one of 6. With a convenant of 6 digits a sequence above 99999
        // therefore throws in Zeros.
        const int largura = conv.size() == 7 ? 10 : 11 - int(conv.size());
        return conv + Zeros(Sequencia(t), largura, kNossoNumero);
    }
    // Convenants of 7 digits have no check digit on their 17-digit number.
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        const QString nn = NossoNumeroSemDigito(t, c);
        if (nn.size() == 17)
            return QString();
        // Rest 0 gives 11, which the second modulo brings to 0; rest 1 gives 10, written as X;
        // rest 4 gives 7.
        const int dv = (11 - RestoModulo11(nn)) % 11;
        return dv == 10 ? QStringLiteral("X") : D(dv);
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // Both forms add up to 25 digits: 6 + 17 + 2, or 11 + 4 + 8 + 2. The check digit stays out of
    // the shorter number, since it can be X and the bar code takes digits only.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        const QString nn = NossoNumeroSemDigito(t, c);
        const QString carteira = Zeros(t.Carteira, 2, QStringLiteral("Carteira"));
        if (nn.size() == 17)
            return QStringLiteral("000000") + nn + carteira;
        return nn + Zeros(c.Agencia, 4, QStringLiteral("Agência")) + Zeros(c.Conta, 8, QStringLiteral("Conta"))
               + carteira;
    }
};

// The carteira takes part in the check digit, so the same sequence can have another digit in
// another carteira.
class Bradesco : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::Bradesco; }
    QString Numero() const override { return QStringLiteral("237"); }
    QString DigitoNumero() const override { return QStringLiteral("2"); }
    QString Nome() const override { return QStringLiteral("BRADESCO"); }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        return Zeros(Sequencia(t), 11, kNossoNumero);
    }
    // Modulo 11 with weights 2 to 7 over carteira and number; rest 1 is "P".
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        // The carteira must be padded to two digits here as in the free field. Carteira 9 with
        // sequence 1 weighs 0900000000001: 9 x 7 + 1 x 2 = 65, rest 10, digit 1.
        const int r = SomaPonderada(Zeros(t.Carteira, 2, QStringLiteral("Carteira")) + NossoNumeroSemDigito(t, c), 2, 7) % 11;
        return r == 0 ? QStringLiteral("0") : r == 1 ? QStringLiteral("P") : D(11 - r);
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return Zeros(t.Carteira, 2, QStringLiteral("Carteira")) + QLatin1Char('/')
               + ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // 4 + 2 + 11 + 7 + 1 = 25 digits. The title's check digit is not among them; a P would make
    // MontaCodigoBarras refuse the field.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        return Zeros(c.Agencia, 4, QStringLiteral("Agência")) + Zeros(t.Carteira, 2, QStringLiteral("Carteira"))
               + NossoNumeroSemDigito(t, c) + Zeros(c.Conta, 7, QStringLiteral("Conta")) + QLatin1Char('0');
    }
};

// All check digits here are modulo 10, and the account's own digit is computed from agency and
// account instead of being read from the account's data.
class Itau : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::Itau; }
    QString Numero() const override { return QStringLiteral("341"); }
    QString DigitoNumero() const override { return QStringLiteral("7"); }
    QString Nome() const override { return QStringLiteral("BANCO ITAU SA"); }

    // Padding comes before the list is searched, so the comparison is between three-digit texts.
    // The check digit, the printed number and the free field all pass through here and throw for a
    // listed carteira; NossoNumeroSemDigito alone does not look at it.
    static QString Carteira(const Titulo &t)
    {
        const QString c = Zeros(t.Carteira, 3, QStringLiteral("Carteira"));
        // These carry the payer's own number in the free field instead.
        static const QStringList especiais = {QStringLiteral("106"), QStringLiteral("107"), QStringLiteral("122"),
                                              QStringLiteral("142"), QStringLiteral("143"), QStringLiteral("195"),
                                              QStringLiteral("196"), QStringLiteral("198")};
        if (especiais.contains(c))
            throw ErroBoleto(QStringLiteral("Carteira %1 do Itaú não é emitida por este programa").arg(c));
        return c;
    }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        return Zeros(Sequencia(t), 8, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        const QString carteira = Carteira(t);
        static const QStringList semConta = {QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"),
                                             QStringLiteral("150"), QStringLiteral("168")};
        // For the listed carteiras the digit covers only carteira and number; for the others
        // agency and account come in front. The weights run from the right, so carteira and number
        // keep the same weights in both cases.
        const QString base = semConta.contains(carteira)
                                 ? carteira + NossoNumeroSemDigito(t, c)
                                 : AgenciaConta(c) + carteira + NossoNumeroSemDigito(t, c);
        return D(Modulo10(base));
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return Carteira(t) + QLatin1Char('/') + ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // Exactly 9 digits, shared by the title's digit, the account's digit and the free field, so
    // that all three weigh the same text.
    static QString AgenciaConta(const Cedente &c)
    {
        return Zeros(c.Agencia, 4, QStringLiteral("Agência")) + Zeros(c.Conta, 5, QStringLiteral("Conta"));
    }
    // 3 + 8 + 1 + 9 + 1 + 3 = 25 digits.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        return Carteira(t) + NossoNumeroSemDigito(t, c) + DigitoNossoNumero(t, c) + AgenciaConta(c)
               + D(Modulo10(AgenciaConta(c))) + QStringLiteral("000");
    }
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        return Zeros(c.Agencia, 4, QStringLiteral("Agência")) + QStringLiteral(" / ")
               + Zeros(c.Conta, 5, QStringLiteral("Conta")) + QLatin1Char('-') + D(Modulo10(AgenciaConta(c)));
    }
};

// The beneficiary code, not the account number, identifies the account both in the free field and
// on the slip.
class Santander : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::Santander; }
    QString Numero() const override { return QStringLiteral("033"); }
    QString DigitoNumero() const override { return QStringLiteral("7"); }
    QString Nome() const override { return QStringLiteral("SANTANDER"); }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        return Zeros(Sequencia(t), 12, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        const int r = RestoModulo11(NossoNumeroSemDigito(t, c));
        // Rests 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0;
        // rest 3 gives 8.
        return D(r <= 1 ? 0 : 11 - r);
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return NossoNumeroSemDigito(t, c) + QLatin1Char(' ') + DigitoNossoNumero(t, c);
    }
    // 1 + 7 + 12 + 1 + 1 + 3 = 25 digits.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        return QStringLiteral("9") + Zeros(c.CodigoCedente, 7, QStringLiteral("Código do beneficiário"))
               + NossoNumeroSemDigito(t, c) + DigitoNossoNumero(t, c) + QStringLiteral("0")
               + Zeros(t.Carteira, 3, QStringLiteral("Carteira"));
    }
    // The code is printed as the account holds it, while the free field pads it to 7 digits.
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        return ComTraco(c.Agencia, c.AgenciaDigito) + QStringLiteral(" / ") + c.CodigoCedente;
    }
};

// Caixa's current collection (beneficiary code of 6 digits, 17-digit number
// made of the modality, the issuer and 15 digits).
class Caixa : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::CaixaEconomica; }
    QString Numero() const override { return QStringLiteral("104"); }
    QString DigitoNumero() const override { return QStringLiteral("0"); }
    QString Nome() const override { return QStringLiteral("C ECON FEDERAL"); }

    // 1: registered, 2: not registered; the account's carteira "RG"/"SR"
    // or the digit itself.
    static QString Modalidade(const Titulo &t)
    {
        // Anything other than SR or 2, an empty carteira included, counts as registered. No value
        // is refused here.
        const QString c = t.Carteira.trimmed().toUpper();
        return (c == QLatin1String("SR") || c == QLatin1String("2")) ? QStringLiteral("2") : QStringLiteral("1");
    }
    static QString Codigo(const Cedente &c) { return Zeros(c.CodigoCedente, 6, QStringLiteral("Código do beneficiário")); }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        // Sequencia lets at most 10 digits through, so the 15-digit part starts with five zeros or
        // more. Sequence 123 gives 14000000000000123 when registered.
        return Modalidade(t) + QStringLiteral("4") + Zeros(Sequencia(t), 15, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        return D(Modulo11(NossoNumeroSemDigito(t, c)));
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // The 15 digits are split into 3, 3 and 9, with the modality after the first part and the 4
    // after the second. 6 + 1 + 3 + 1 + 3 + 1 + 9 make 24 digits; the closing digit covers all of
    // them and so has to be computed last.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        const QString seq = Zeros(Sequencia(t), 15, kNossoNumero);
        const QString sem = Codigo(c) + D(Modulo11(Codigo(c))) + seq.left(3) + Modalidade(t) + seq.mid(3, 3)
                            + QStringLiteral("4") + seq.mid(6);
        return sem + D(Modulo11(sem));
    }
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        return Zeros(c.Agencia, 4, QStringLiteral("Agência")) + QStringLiteral(" / ") + Codigo(c) + QLatin1Char('-')
               + D(Modulo11(Codigo(c)));
    }
};

// Caixa's older collection: a 10-digit number beginning with 9 and the
// beneficiary code agency + operation + code (the account's code holds the
// operation and code, 11 digits).
class CaixaSicob : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::CaixaSicob; }
    QString Numero() const override { return QStringLiteral("104"); }
    QString DigitoNumero() const override { return QStringLiteral("0"); }
    QString Nome() const override { return QStringLiteral("C ECON FEDERAL"); }
    // Narrows the default of Banco, which offers C400 as well.
    QList<LayoutRemessa> LayoutsRemessa() const override { return {LayoutRemessa::C240}; }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        // Nine places remain after the leading 9, so a 10-digit sequence that Sequencia accepts
        // still throws here.
        return QStringLiteral("9") + Zeros(Sequencia(t), 9, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        return D(Modulo11(NossoNumeroSemDigito(t, c)));
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // Always 15 digits, which fill the free field exactly together with the 10-digit number. There
    // is no room for the title's check digit, so it appears only in the printed form.
    static QString Codigo(const Cedente &c)
    {
        return Zeros(c.Agencia, 4, QStringLiteral("Agência"))
               + Zeros(c.CodigoCedente, 11, QStringLiteral("Operação e código do beneficiário"));
    }
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        return NossoNumeroSemDigito(t, c) + Codigo(c);
    }
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        // Cut by position into 4, 3 and 8 digits, which works because Codigo pads both parts.
        // Agency 123 with code 87000000123 prints as 0123.870.00000123, a dash and the digit over
        // all 15.
        const QString k = Codigo(c);
        return k.left(4) + QLatin1Char('.') + k.mid(4, 3) + QLatin1Char('.') + k.mid(7) + QLatin1Char('-')
               + D(Modulo11(k));
    }
};

// Banrisul's two check digits: modulo 10, then modulo 11 with weights 2 to 7
// over the number and the first digit; a rest of 1 raises the first digit
// and the second is computed again.
QString DuploDigitoBanrisul(const QString &numero)
{
    // Number 21 starts with the first digit 6: 6 x 2 + 1 x 3 + 2 x 4 = 23, rest 1, so it is raised
    // to 7. The sum is then 25, rest 3, and the result is 78.
    int d1 = Modulo10(numero);
    for (;;) {
        const int r = SomaPonderada(numero + D(d1), 2, 7) % 11;
        if (r == 0)
            return D(d1) + QLatin1Char('0');
        if (r != 1)
            return D(d1) + D(11 - r);
        // The first digit has weight 2, so raising it by one turns rest 1 into rest 3, and going
        // from 9 back to 0 turns it into rest 5. Neither is 1 again, so the loop ends in its
        // second round at the latest.
        d1 = (d1 + 1) % 10;
    }
}

// The title number and the free field each end in their own pair from DuploDigitoBanrisul. The
// pair is two characters in every case, which the fixed widths depend on.
class Banrisul : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::Banrisul; }
    QString Numero() const override { return QStringLiteral("041"); }
    QString DigitoNumero() const override { return QStringLiteral("8"); }
    QString Nome() const override { return QStringLiteral("BANRISUL"); }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        return Zeros(Sequencia(t), 8, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        return DuploDigitoBanrisul(NossoNumeroSemDigito(t, c));
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return NossoNumeroSemDigito(t, c) + QLatin1Char('.') + DigitoNossoNumero(t, c);
    }
    static QString Codigo(const Cedente &c) { return Zeros(c.CodigoCedente, 7, QStringLiteral("Código do beneficiário")); }
    // 2 + 4 + 7 + 8 + 2 make 23 digits, and the pair computed over all of them completes the 25.
    // The title's own pair is not part of the field.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        // 2: the beneficiary prints the slips; 1: constant; 40: constant.
        const QString sem = QStringLiteral("21") + Zeros(c.Agencia, 4, QStringLiteral("Agência")) + Codigo(c)
                            + NossoNumeroSemDigito(t, c) + QStringLiteral("40");
        return sem + DuploDigitoBanrisul(sem);
    }
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        return Zeros(c.Agencia, 4, QStringLiteral("Agência")) + QStringLiteral(" / ") + Codigo(c);
    }
};

// The title's check digit depends on the cooperative and the client as well as on the sequence,
// and its weights run from the left.
class Sicoob : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::Bancoob; }
    QString Numero() const override { return QStringLiteral("756"); }
    QString DigitoNumero() const override { return QStringLiteral("0"); }
    QString Nome() const override { return QStringLiteral("BANCOOB"); }
    static QString Cooperativa(const Cedente &c) { return Zeros(c.Agencia, 4, QStringLiteral("Cooperativa")); }
    static QString Cliente(const Cedente &c) { return Zeros(c.CodigoCedente, 7, QStringLiteral("Código do cliente")); }
    // The account's modality when it is a number of up to two digits,
    // otherwise 01 (simple collection).
    static QString Modalidade(const Cedente &c)
    {
        // 1 becomes 01 and 12 stays 12; an empty, longer or lettered value falls back to 01
        // without an error.
        const QString m = c.Modalidade.trimmed();
        return (!m.isEmpty() && m.size() <= 2 && SomenteDigitos(m) == m) ? m.rightJustified(2, QLatin1Char('0'))
                                                                           : QStringLiteral("01");
    }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        return Zeros(Sequencia(t), 7, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        // The client has 7 digits in the free field but 10 here. As the weights count from the
        // left, this padding decides which weight each later digit gets. Cooperative 1, client 1
        // and sequence 2 give 1 x 7 + 1 x 1 + 2 x 3 = 14, rest 3, digit 8.
        const QString base = Cooperativa(c) + Cliente(c).rightJustified(10, QLatin1Char('0')) + NossoNumeroSemDigito(t, c);
        const int r = SomaPesosEsquerda(base, {3, 1, 9, 7}) % 11;
        return D(r <= 1 ? 0 : 11 - r);
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // Each instalment has a number of its own: always its first part.
    static QString Parcela() { return QStringLiteral("001"); }
    // 1 + 4 + 2 + 7 + 7 + 1 + 3 = 25 digits. The carteira has a single place, so even 01 throws in
    // Zeros.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        return Zeros(t.Carteira, 1, QStringLiteral("Carteira")) + Cooperativa(c) + Modalidade(c) + Cliente(c)
               + NossoNumeroSemDigito(t, c) + DigitoNossoNumero(t, c) + Parcela();
    }
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        return Cooperativa(c) + QStringLiteral(" / ") + Cliente(c);
    }
};

// Sicredi: number = year (2 digits) + byte 2 (made by the beneficiary) +
// 5-digit sequence + check digit; the branch "posto" is the account's
// agency digit field.
class Sicredi : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::Sicred; }
    QString Numero() const override { return QStringLiteral("748"); }
    QString DigitoNumero() const override { return QStringLiteral("X"); }
    QString Nome() const override { return QStringLiteral("SICREDI"); }
    static QString Cooperativa(const Cedente &c) { return Zeros(c.Agencia, 4, QStringLiteral("Cooperativa")); }
    static QString Posto(const Cedente &c) { return Zeros(c.AgenciaDigito, 2, QStringLiteral("Posto")); }
    static QString Codigo(const Cedente &c) { return Zeros(c.CodigoCedente, 5, QStringLiteral("Código do beneficiário")); }
    // The instalment's year, so a slip printed again keeps its number.
    static QString Ano(const Titulo &t)
    {
        // The processing date stands in only when the title has no valid document date.
        const QDate d = t.DataDocumento.isValid() ? t.DataDocumento : t.DataProcessamento.date();
        return Zeros(d.year() % 100, 2, QStringLiteral("Ano"));
    }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        // Five places end the sequence at 99999, and the year in front keeps equal sequences of
        // different years apart. Sequence 123 in a year ending in 25 gives 25200123, printed as
        // 25/200123, a dash and the digit.
        return Ano(t) + QStringLiteral("2") + Zeros(Sequencia(t), 5, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        // The weights depend on position, so the order and the padding of the parts matter: 4 + 2
        // + 5 + 8 = 19 digits.
        return D(Modulo11(Cooperativa(c) + Posto(c) + Codigo(c) + NossoNumeroSemDigito(t, c)));
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        const QString nn = NossoNumeroSemDigito(t, c);
        return nn.left(2) + QLatin1Char('/') + nn.mid(2) + QLatin1Char('-') + DigitoNossoNumero(t, c);
    }
    // 2 + 8 + 1 + 4 + 2 + 5 + 1 + 1 make 24 digits, and the digit over all of them is the 25th.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        // 1: registered collection; 1: simple carteira; then whether the
        // value is on the slip and a filler.
        const QString sem = QStringLiteral("11") + NossoNumeroSemDigito(t, c) + DigitoNossoNumero(t, c)
                            + Cooperativa(c) + Posto(c) + Codigo(c)
                            + (t.ValorDocumento.isZero() ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral("0");
        return sem + D(Modulo11(sem));
    }
    QString AgenciaCodigoCedente(const Cedente &c) const override
    {
        return Cooperativa(c) + QLatin1Char('.') + Posto(c) + QLatin1Char('.') + Codigo(c);
    }
};

// The agency enters the title's check digit, so the same sequence can have another digit at
// another agency.
class Mercantil : public Banco {
public:
    TipoCobranca Tipo() const override { return TipoCobranca::BancoMercantil; }
    QString Numero() const override { return QStringLiteral("389"); }
    QString DigitoNumero() const override { return QStringLiteral("1"); }
    QString Nome() const override { return QStringLiteral("MERCANTIL DO BRASIL"); }
    QList<LayoutRemessa> LayoutsRemessa() const override { return {LayoutRemessa::C240}; }
    static QString Contrato(const Cedente &c)
    {
        // A blank convenant is replaced by the beneficiary code; whichever is used may have at
        // most 9 digits.
        return Zeros(c.Convenio.trimmed().isEmpty() ? c.CodigoCedente : c.Convenio, 9, QStringLiteral("Contrato"));
    }
    QString NossoNumeroSemDigito(const Titulo &t, const Cedente &) const override
    {
        return Zeros(Sequencia(t), 10, kNossoNumero);
    }
    QString DigitoNossoNumero(const Titulo &t, const Cedente &c) const override
    {
        return D(Modulo11(Zeros(c.Agencia, 4, QStringLiteral("Agência")) + NossoNumeroSemDigito(t, c)));
    }
    QString NossoNumeroImpresso(const Titulo &t, const Cedente &c) const override
    {
        return ComTraco(NossoNumeroSemDigito(t, c), DigitoNossoNumero(t, c));
    }
    // 4 + 10 + 1 + 9 + 1 = 25 digits.
    QString CampoLivre(const Titulo &t, const Cedente &c) const override
    {
        // 2: no discount.
        return Zeros(c.Agencia, 4, QStringLiteral("Agência")) + NossoNumeroSemDigito(t, c) + DigitoNossoNumero(t, c)
               + Contrato(c) + QStringLiteral("2");
    }
};

} // namespace

// The form for banks that print agency and account; Banco do Brasil, Bradesco and Mercantil
// inherit it. Both are shown as the account holds them, unpadded, and each digit only where there
// is one.
QString Banco::AgenciaCodigoCedente(const Cedente &c) const
{
    return ComTraco(c.Agencia, c.AgenciaDigito) + QStringLiteral(" / ") + ComTraco(c.Conta, c.ContaDigito);
}

// Each bank's title number starts here, so a bad number stops the slip and the bar code alike.
qint64 Banco::Sequencia(const Titulo &t)
{
    const QString n = t.NossoNumero.trimmed();
    bool ok = false;
    const qint64 v = n.toLongLong(&ok);
    // toLongLong accepts a leading plus sign, hence the comparison with the bare digits. Empty
    // text, zero, negative numbers and numbers too large for 64 bits also end here.
    if (!ok || v < 1 || SomenteDigitos(n) != n)
        throw ErroBoleto(QStringLiteral("Nosso Número inválido: [%1]").arg(t.NossoNumero));
    // Counted on the value and not on the text, so leading zeros do no harm: 000000000123 passes
    // as 123.
    if (QString::number(v).size() > 10)
        throw ErroBoleto(QStringLiteral("Nosso Número [%1] tem mais de 10 dígitos").arg(t.NossoNumero));
    return v;
}

// The bank supplies only its number and free field; the due date, the value and the general check
// digit are handled alike for all banks.
QString Banco::MontarCodigoBarras(const Titulo &t, const Cedente &c) const
{
    return MontaCodigoBarras(Numero(), t.Vencimento, t.ValorDocumento, CampoLivre(t, c));
}

// The caller owns the new object. The choice goes by type and not by bank number because both
// Caixa collections are number 104. Nenhum leaves the switch and gives null, so the result has to
// be tested before use.
std::unique_ptr<Banco> CriaBanco(TipoCobranca tipo)
{
    switch (tipo) {
    case TipoCobranca::BancoDoBrasil: return std::make_unique<BancoDoBrasil>();
    case TipoCobranca::BancoMercantil: return std::make_unique<Mercantil>();
    case TipoCobranca::Bancoob: return std::make_unique<Sicoob>();
    case TipoCobranca::Banrisul: return std::make_unique<Banrisul>();
    case TipoCobranca::Bradesco: return std::make_unique<Bradesco>();
    case TipoCobranca::CaixaEconomica: return std::make_unique<Caixa>();
    case TipoCobranca::CaixaSicob: return std::make_unique<CaixaSicob>();
    case TipoCobranca::Itau: return std::make_unique<Itau>();
    case TipoCobranca::Santander: return std::make_unique<Santander>();
    case TipoCobranca::Sicred: return std::make_unique<Sicredi>();
    case TipoCobranca::Nenhum: break;
    }
    return nullptr;
}

namespace {
// Read in both directions, by name and by type, so names and types must each appear once. The
// names are plain ASCII because the lookups take them as Latin-1. A new bank needs a row here and
// a case in CriaBanco.
const QList<std::pair<const char *, TipoCobranca>> &TabelaBancos()
{
    static const QList<std::pair<const char *, TipoCobranca>> t = {
        {"Banco do Brasil", TipoCobranca::BancoDoBrasil}, {"Banco Mercantil", TipoCobranca::BancoMercantil},
        {"Bancoob", TipoCobranca::Bancoob},                {"Banrisul", TipoCobranca::Banrisul},
        {"Bradesco", TipoCobranca::Bradesco},              {"Caixa Economica", TipoCobranca::CaixaEconomica},
        {"Caixa Sicob", TipoCobranca::CaixaSicob},         {"Itau", TipoCobranca::Itau},
        {"Nenhum", TipoCobranca::Nenhum},                  {"Santander", TipoCobranca::Santander},
        {"Sicred", TipoCobranca::Sicred},
    };
    return t;
}
} // namespace

// Case and outer blanks do not count but accents do: " ITAU " is found, while "Itaú" is not and
// leaves the current type. The name Nenhum is a row of its own and does replace the current type.
TipoCobranca TipoCobrancaDoNome(const QString &banco, TipoCobranca atual)
{
    for (const auto &[nome, tipo] : TabelaBancos())
        if (banco.trimmed().compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            atual = tipo;
    return atual;
}

QString NomeTipoCobranca(TipoCobranca tipo)
{
    // Tested before the search, which would otherwise find the row for Nenhum and return its name.
    if (tipo == TipoCobranca::Nenhum)
        return QString();
    for (const auto &[nome, t] : TabelaBancos())
        if (t == tipo)
            return QString::fromLatin1(nome);
    return QString();
}

} // namespace boletos
