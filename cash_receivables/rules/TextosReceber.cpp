/*
 * Composes short texts and takes codes back out of them. Two pairs have to change together,
 * CodigoBarraCarne with CodigoParcelaDoCarne and ItemFormaPagamento with CodigoItemFormaPagamento,
 * because the reader finds the code by the separator the writer puts in. Both readers answer 0 for
 * text without a usable code, so a caller cannot tell a real code 0 from a failed reading.
 */
#include "cash_receivables/rules/TextosReceber.h"

#include <QRegularExpression>

QString JustificativaAutomatica(const QString &sOrigem, int iVenda, int iOrcamento, int iPreVenda,
                                int iOrdemServico, const QString &sReceber)
{
    QString j = QStringLiteral("AUTO-LANC. ") + sOrigem;
    if (iVenda > 0)
        j += QStringLiteral(" # Venda: ") + QString::number(iVenda);
    if (iOrcamento > 0)
        j += QStringLiteral(" # Orçamento: ") + QString::number(iOrcamento);
    if (iPreVenda > 0)
        j += QStringLiteral(" # Pre-Venda: ") + QString::number(iPreVenda);
    if (iOrdemServico > 0)
        j += QStringLiteral(" # OS: ") + QString::number(iOrdemServico);
    if (!sReceber.isEmpty())
        j += QStringLiteral(" # Receber: ") + sReceber;
    return j;
}

QString ContratoCarne(const QString &sNotaFiscal, const QString &sVenda, int iCodCtr)
{
    const QString nota = sNotaFiscal.trimmed();
    if (!nota.isEmpty() && nota != QLatin1String("0"))
        return nota;
    if (!sVenda.trimmed().isEmpty())
        return sVenda.trimmed();
    return QString::number(iCodCtr);
}

QString CodigoBarraCarne(const QString &sNotaFiscal, const QString &sVenda, const QString &sParcela, int iCodCtr)
{
    const QString nota = sNotaFiscal.trimmed();
    // Invoice "0", sale "812", instalment "2" and code 4057 give "812/2#4057". Unlike
    // ContratoCarne, there is no fallback to iCodCtr, which follows the "#" in any case.
    const QString contrato = !nota.isEmpty() && nota != QLatin1String("0") ? nota : sVenda.trimmed();
    return contrato + QLatin1Char('/') + sParcela.trimmed() + QLatin1Char('#') + QString::number(iCodCtr);
}

int CodigoParcelaDoCarne(const QString &sLeitura)
{
    // Upper case first, so that "ctr" and "/c" are recognised too.
    QString texto = sLeitura.trimmed().toUpper();
    // A scanner not set to full ASCII types the booklet's "#" as "/C".
    if (!texto.contains(QLatin1Char('#')))
        texto.replace(QLatin1String("/C"), QLatin1String("#"));
    QString codigo;
    const int ctr = texto.indexOf(QLatin1String("CTR"));
    if (ctr >= 0) {
        // With the "#" among the ten characters, at most nine are left for the code, as many as
        // the pattern below accepts.
        codigo = texto.mid(ctr + 3, 10);
        const int fim = codigo.indexOf(QLatin1Char('#'));
        if (fim < 0)
            return 0; // the code has no end within its ten characters
        codigo = codigo.left(fim);
    } else {
        // The last "#" counts, so one inside the contract does no harm: "A#1/2#4057" gives 4057.
        const int fim = texto.lastIndexOf(QLatin1Char('#'));
        if (fim < 0)
            return 0;
        codigo = texto.mid(fim + 1);
    }
    // Nine digits at most keep toInt within the range of int.
    static const QRegularExpression digitos(QStringLiteral("^\\d{1,9}$"));
    return digitos.match(codigo).hasMatch() ? codigo.toInt() : 0;
}

QString RotuloTipoCredito(const QString &sTipo)
{
    const QString t = sTipo.trimmed();
    if (t == QLatin1String("PR"))
        return QStringLiteral("PROMISSORIA");
    if (t == QLatin1String("CH"))
        return QStringLiteral("CHEQUE");
    if (t == QLatin1String("CC"))
        return QStringLiteral("CONTAS CORRENTE");
    // Blank and unknown types get the joint label, and so do lower-case ones.
    return QStringLiteral("PROMISSÓRIA/CHEQUE");
}

QString ItemFormaPagamento(int iCodigo, const QString &sTipo, const QString &sDescricao)
{
    // Padding only widens: 6 becomes "06", while 123 stays "123".
    return QString::number(iCodigo).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-') + sTipo.trimmed() +
           QLatin1Char('-') + sDescricao.trimmed();
}

int CodigoItemFormaPagamento(const QString &sItem)
{
    const QString codigo = sItem.section(QLatin1Char('-'), 0, 0).trimmed();
    bool ok = false;
    const int c = codigo.toInt(&ok);
    return ok ? c : 0;
}
