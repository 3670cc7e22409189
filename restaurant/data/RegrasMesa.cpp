/*
 * Holds the rules for tab numbers, bill amounts, fractions and ticket texts as plain functions
 * without database access. The number range of a tab decides its kind, which in turn picks the
 * order's label and the print setting column. The bill calculation depends on the people test
 * before it divides, and the padded numbers in item descriptions and pick-up codes come from one
 * helper.
 */
#include "restaurant/data/RegrasMesa.h"

#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Rounding.h"

#include <QRegularExpression>

#include <cstdlib>

// Below 1000 is "M", 1000 to 2999 "B" and 3000 upwards "D". TipoPedido and ColunaImpressaoComanda
// both switch on this letter, so a changed limit moves them together.
QChar TipoConta(int conta)
{
    if (conta < 1000)
        return QLatin1Char('M');
    if (conta < 3000)
        return QLatin1Char('B');
    return QLatin1Char('D');
}

QString TipoPedido(int conta, const QString &tipoDelivery)
{
    switch (TipoConta(conta).toLatin1()) {
    case 'M': return QStringLiteral("Mesa");
    case 'B': return QStringLiteral("Balcão");
    default:
        return tipoDelivery.trimmed() == QLatin1String("R") ? QStringLiteral("A Retirar") : QStringLiteral("Entrega");
    }
}

QString ColunaImpressaoComanda(int conta)
{
    switch (TipoConta(conta).toLatin1()) {
    case 'M': return QStringLiteral("IMP_COMANDA_MESA");
    case 'B': return QStringLiteral("IMP_COMANDA_BALCAO");
    default: return QStringLiteral("IMP_COMANDA_DELIVERY");
    }
}

QString NomeBotaoMesa(int conta)
{
    if (conta >= 0 && conta <= 1000)
        return QStringLiteral("btnM") + QString::number(conta);
    if (conta >= 1001 && conta <= 2999)
        return QStringLiteral("btnB") + QString::number(conta - 1000);
    return QString();
}

// Undoes the 1000 offset of the "B" buttons: "B5" gives 1005, while "12" stays 12.
int NumeroDaLegenda(const QString &legenda)
{
    const QString t = legenda.trimmed();
    if (t.startsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        return StrParaInteiro(SomenteNumeros(t)) + 1000;
    return StrParaInteiro(t);
}

int NumeroDigitadoConta(const QString &texto)
{
    // Nine digits at most always fit an int, so toInt cannot overflow. Failure is -1 because 0 is
    // a number that can be typed.
    static const QRegularExpression numero(QStringLiteral("^\\s*\\d{1,9}\\s*$"));
    if (!numero.match(texto).hasMatch())
        return -1;
    return texto.trimmed().toInt();
}

bool NumeroAbreConta(int conta)
{
    return conta >= 1 && conta < 3000;
}

// Whether the amount is truncated or rounded follows the global bTruncar, so equal arguments can
// give different totals under another setting.
Currency TotalItem(Currency quant, Currency valor)
{
    return ItemAmount(quant, valor, bTruncar);
}

bool PessoasContam(const TaxasMesa &t)
{
    return t.pessoasVisiveis && t.pessoas > 0;
}

// Service is taken on the subtotal alone, before the cover is added. The shares are rounded to
// cents and some people then pay one cent more or less: 100.00 for 3 gives 33.33 each and one
// person at 33.34; 200.00 gives 66.67 each and one at 66.66.
ValoresMesa CalculaValoresMesa(const TaxasMesa &t)
{
    ValoresMesa v;
    v.subtotal = t.subtotal;
    v.pessoasContam = PessoasContam(t);
    v.pessoas = v.pessoasContam ? t.pessoas : 0;
    if (t.gorjeta && t.subtotal > Currency() && t.percentual > Currency())
        v.servico = PercentOf(t.subtotal, t.percentual, 2, RoundingMode::HalfAwayFromZero);
    if (t.comCover && v.pessoasContam && t.cover > Currency())
        v.cover = t.cover * int64_t(t.pessoas);
    v.total = v.subtotal + v.servico + v.cover;
    if (v.pessoasContam) {
        v.porPessoa = DivRound(v.total, Currency::fromInt(t.pessoas), 2, RoundingMode::HalfAwayFromZero);
        // What the rounded shares leave over (or take too much), a cent each.
        const Currency resto = v.total - v.porPessoa * int64_t(t.pessoas);
        // Raw units are ten-thousandths, so 100 is one cent.
        const Currency centavo = Currency::fromRaw(100);
        if (!resto.isZero()) {
            v.pessoasAjuste = int(std::abs(resto.raw()) / centavo.raw());
            v.valorAjuste = v.porPessoa + (resto < Currency() ? -centavo : centavo);
        }
    }
    return v;
}

int LePessoas(const QString &texto)
{
    static const QRegularExpression digitos(QStringLiteral("^\\s*\\d{1,6}\\s*$"));
    if (!digitos.match(texto).hasMatch())
        return -1;
    return texto.trimmed().toInt();
}

Currency QuantidadeParteFracao(int partes, int indice, int usadas)
{
    Currency parte;
    switch (partes) {
    case 2: parte = Currency::fromRaw(5000); break;
    case 3: parte = Currency::fromRaw(3300); break;
    case 4: parte = Currency::fromRaw(2500); break;
    default: return Currency();
    }
    // The last part takes what is missing to 1, but only when all parts are used: thirds give
    // 0.33, 0.33 and 0.34, while two of three stay at 0.33 each. indice counts from 0.
    if (usadas == partes && indice == usadas - 1)
        return Currency::fromInt(1) - parte * int64_t(usadas - 1);
    return parte;
}

// Gives the blanks to put on the left; a text as wide as the line or wider gets 0.
int CentralizaTexto(int comprimento, int largura)
{
    if (comprimento >= largura)
        return 0;
    const int resto = largura - comprimento;
    // Half rounded to even: 2.5 -> 2, 3.5 -> 4.
    const int metade = resto / 2;
    if (resto % 2 == 0)
        return metade;
    return metade % 2 == 0 ? metade : metade + 1;
}

// Up to 28 characters stay whole; a longer name is cut every 27 without regard to words, so 29
// characters can give 27 and 2. Trimming the rest keeps blanks from opening a piece and ends the
// loop on a blank tail.
QStringList PartesNomeTicket(const QString &nome)
{
    if (nome.size() <= 28)
        return {nome};
    QStringList partes;
    QString resto = nome;
    partes << resto.left(27);
    resto = resto.mid(27).trimmed();
    while (!resto.isEmpty()) {
        partes << resto.left(27);
        resto = resto.mid(27).trimmed();
    }
    return partes;
}

// Order and repeated names are kept, blank entries are dropped.
QStringList SeparaImpressoras(const QString &lista)
{
    QStringList nomes;
    for (const QString &parte : QString(lista).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','))) {
        const QString nome = parte.trimmed();
        if (!nome.isEmpty())
            nomes << nome;
    }
    return nomes;
}

// The minus sign uses one place of the width, so -5 in 3 gives "-05". Longer numbers are not cut.
QString Zeros(qint64 numero, int largura)
{
    if (numero < 0)
        return QLatin1Char('-') + QString::number(-numero).rightJustified(largura - 1, QLatin1Char('0'));
    return QString::number(numero).rightJustified(largura, QLatin1Char('0'));
}

QString DescricaoItemConta(const QString &descCupom, int contaOrigem)
{
    if (contaOrigem >= 1)
        return descCupom + QStringLiteral(" TRANSF. DA MESA ") + Zeros(contaOrigem, 3);
    return descCupom;
}

// Code 12345 gives "345" and 7 gives "007", so codes 1000 apart share a number.
QString SenhaPedido(int codigo)
{
    return Zeros(codigo, 3).right(3);
}

// Reads up to three characters after the first F, or the first three when there is none: "F012"
// gives 12.
int MesaDaFicha(const QString &ficha)
{
    const int f = ficha.indexOf(QLatin1Char('F'), 0, Qt::CaseInsensitive);
    const QString numero = f >= 0 ? ficha.mid(f + 1, 3) : ficha.left(3);
    return StrParaInteiro(numero);
}
