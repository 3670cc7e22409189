/*
 * Builds two receipt-printer texts as lists of lines and leaves the printing to the caller. The
 * summary takes its totals ready from a loaded review and calculates just one figure, the cash net
 * of change. The voucher copy turns one movement into a withdrawal or deposit slip, chosen by its
 * type. Nothing here queries the database or keeps state between calls.
 */
#include "cash_receivables/register/ImpressoesConferencia.h"

#include "core/routines/untFuncoes.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"

namespace caixa {

namespace {

const QString kIgual = QStringLiteral("=================================");

QString Coluna(Currency v)
{
    return PreencheEsquerda(FormatFloat(QStringLiteral("0.00"), v), QStringLiteral("11"), QStringLiteral(" "));
}

} // namespace

// The lines come out in reading order: status, period, register, forms, totals. The end date is
// added only with temDataFim, the same flag that picks the closed heading.
QStringList LinhasResumoConferencia(const ConferenciaCarregada &c, const ResumoConferencia &r)
{
    QStringList l;
    l << kIgual
      << (r.temDataFim ? QStringLiteral("      CAIXA FECHADO              ")
                       : QStringLiteral("      CAIXA ABERTO               "))
      << kIgual << QStringLiteral("Período: ") << QStringLiteral("de ") + r.dataIni;
    if (r.temDataFim)
        l << QStringLiteral("a ") + r.dataFin;
    l << r.caixa << kIgual;
    const pdv::db::ResultSetPtr &f = c.totalFormas;
    const Currency troco = c.vendas.value(QStringLiteral("TR"));
    // A null result set gives no form lines, and the rest of the summary still prints. Each row
    // must carry DESCRICAO, TIPO and TOTAL.
    for (size_t i = 0; f && i < f->rows.size(); ++i) {
        const QString descricao = f->rows[i][size_t(f->indexOf(QStringLiteral("DESCRICAO")))].asString();
        const QString tipo = f->rows[i][size_t(f->indexOf(QStringLiteral("TIPO")))].asString().trimmed();
        Currency valor = f->rows[i][size_t(f->indexOf(QStringLiteral("TOTAL")))].asCurrency();
        // Cash is shown net of the change handed back: 150.00 received with 8.00 of change prints
        // 142.00. Other forms print as totalled.
        if (tipo == QLatin1String("DN"))
            valor -= troco;
        l << PreencheDireita(descricao.left(11), QStringLiteral("12"), QStringLiteral(" ")) + Coluna(valor);
    }
    l << QString();
    l << QStringLiteral("Total Venda ") + Coluna(c.totalVendas) << QStringLiteral("Recebimento ") + Coluna(c.recebimento)
      << QStringLiteral("Pagamento   ") + Coluna(c.pagamento);
    l << QString();
    l << QStringLiteral("Sangria     ") + Coluna(c.sangria) << QStringLiteral("Suprimento  ") + Coluna(c.suprimento);
    l << QString() << QString();
    l << QStringLiteral("Total Venda ") + Coluna(c.total) << QStringLiteral("(Ven+Rec+Sup-Pag-San)")
      << QStringLiteral("---------------------------------");
    return l;
}

// Any type other than "D" prints as a deposit. A withdrawal is listed negative, so its sign is
// turned for the slip: -50.00 prints as 50.00.
QStringList LinhasSegundaVia(const MovimentoCaixa &m, const QDateTime &emissao, const QString &usuarioLogado)
{
    const bool sangria = m.tipo == QLatin1String("D");
    QStringList l;
    l << QString() << (sangria ? QStringLiteral("    SANGRIA DE CAIXA") : QStringLiteral("    SUPRIMENTO DE CAIXA"))
      << QStringLiteral("    CODIGO: ") + QString::number(m.codigo) << QStringLiteral("    2º VIA") << QString()
      << QStringLiteral("Caixa:   ") + QString::number(m.caixa)
      << (sangria ? QStringLiteral("Data Sangria: ") : QStringLiteral("Data Suprimento: ")) + DateTimeToStr(m.dataHora)
      << QStringLiteral("Emissao: ") + DateTimeToStr(emissao)
      << QStringLiteral("Usuario: ") + QString::number(m.usuario) + QStringLiteral(" - ") + m.nomeUsuario << QString()
      << QString()
      << (sangria ? QStringLiteral("Valor Sangria: ") + Valor2(-m.valor)
                  : QStringLiteral("Valor Suprimento: ") + Valor2(m.valor))
      << m.motivo << QString();
    // Account 0 means no transfer was made, so the line is left out.
    if (m.conta > 0)
        l << QStringLiteral("Transf. ") + QString::number(m.conta) + QStringLiteral(" - ") + m.nomeConta;
    l << QString() << QString() << QStringLiteral("   ____________________") << QStringLiteral("    ") + usuarioLogado;
    return l;
}

} // namespace caixa
