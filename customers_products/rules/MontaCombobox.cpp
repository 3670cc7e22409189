/*
 * Builds the texts of the combo boxes, each a code in square brackets followed by a description,
 * and reads the code back out of a chosen text. The MontaCombo functions differ in their SELECT,
 * code width and error text; Monta runs the query for them on the data module's shared combo query
 * and transaction. ItemCombo and CodigoItemCombo are the two directions of the format, so a change
 * in one has to be matched in the other.
 */
#include "customers_products/rules/MontaCombobox.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace {

QString PrimeiroItem(const QString &texto, int largura)
{
    if (texto.contains(QLatin1Char('[')))
        return texto;
    return QStringLiteral("[") + QString(largura, QLatin1Char('0')) + QStringLiteral("] ") + texto;
}

// The SELECT must give the code as its first column and the description as its second, since they
// are read by position. Without a data module the list holds at most the first item, and no
// message is shown.
QStringList Monta(const QString &sql, const QString &primeiroItem, int largura, const QString &erro,
                  bool mantemLidos)
{
    QStringList lista;
    if (!primeiroItem.isEmpty())
        lista << PrimeiroItem(primeiroItem, largura);
    if (!DM)
        return lista;
    pdv::db::Transaction &tr = DM->IBTCBX;
    try {
        ReiniciaLeitura(tr);
        pdv::db::Query &q = DM->qCBX;
        // The query is shared by the combos, so it is closed before it gets another SQL text.
        q.close();
        q.setSQL(sql);
        q.open();
        for (; !q.eof(); q.next())
            lista << ItemCombo(q.field(0).asInteger(), q.field(1).asString(), largura);
        q.close();
        tr.commit();
    } catch (const std::exception &) {
        if (tr.inTransaction())
            tr.rollback();
        // Clearing also removes the caller's first item, so a failed load gives an empty list;
        // with `mantemLidos` the first item and the rows read so far stay.
        if (!mantemLidos)
            lista.clear();
        MensagemAtencao(erro);
    }
    return lista;
}

} // namespace

// Code 7 with width 4 gives "[0007] " and the description. The width is a minimum: 12345 keeps its
// five digits.
QString ItemCombo(qint64 codigo, const QString &descricao, int largura)
{
    return QStringLiteral("[") + QString::number(codigo).rightJustified(largura, QLatin1Char('0')) +
           QStringLiteral("] ") + descricao.trimmed();
}

// "[0012] Caixa" gives 12. A text without a recognised code, or with a number too large for an
// int, gives -1, which cannot be confused with the first item's 0.
int CodigoItemCombo(const QString &item)
{
    static const QRegularExpression inicio(QStringLiteral("^\\[(\\d+)\\]"));
    static const QRegularExpression fim(QStringLiteral("\\[(\\d+)\\].$"));
    QRegularExpressionMatch m = inicio.match(item);
    if (!m.hasMatch())
        m = fim.match(item);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int codigo = m.captured(1).toInt(&ok);
    return ok ? codigo : -1;
}

QStringList MontaComboGenerico(const QString &tabela, const QString &colunaCodigo, const QString &colunaDescricao,
                               const QString &primeiroItem)
{
    const QString erro = QStringLiteral("Erro ao buscar [") + tabela + QLatin1Char(']');
    QString sql;
    // Table and column names cannot be bound as parameters, so they pass through
    // VerificaIdentificador before they become part of the SQL. An exception there ends in the
    // same message as a failed query, with an empty list.
    try {
        sql = QStringLiteral("SELECT ") + VerificaIdentificador(colunaCodigo) + QStringLiteral(", ") +
              VerificaIdentificador(colunaDescricao) + QStringLiteral(" FROM ") + VerificaIdentificador(tabela) +
              QStringLiteral(" ORDER BY ") + colunaCodigo;
    } catch (const std::exception &) {
        MensagemAtencao(erro);
        return {};
    }
    return Monta(sql, primeiroItem, 4, erro, false);
}

QStringList MontaComboTributacao(const QString &primeiroItem)
{
    return Monta(QStringLiteral("SELECT CODIGO, DESCRICAO FROM TRIBUTACOES ORDER BY CODIGO"), primeiroItem, 4,
                 QStringLiteral("Erro ao buscar Tributação"), false);
}

QStringList MontaComboSecao(const QString &primeiroItem)
{
    return Monta(QStringLiteral("SELECT COD_SEC, NOME_SEC FROM SECAO ORDER BY COD_SEC"), primeiroItem, 4,
                 QStringLiteral("Erro ao buscar Secao"), false);
}

// Differs from the other combos in its two-digit codes and in keeping the rows already read when
// the query fails.
QStringList MontaComboTipoProduto(const QString &primeiroItem)
{
    return Monta(QStringLiteral("SELECT CODIGO, DESCRICAO FROM TIPO_PRODUTO ORDER BY CODIGO"), primeiroItem, 2,
                 QStringLiteral("Erro ao buscar o tipo de produto"), true);
}

QStringList MontaComboUnidadeMedida(const QString &primeiroItem)
{
    // The condition leaves out units with an empty description, and null ones too, because a
    // comparison with null is not true in SQL.
    return Monta(QStringLiteral("SELECT CODIGO, DESCRICAO FROM UNIDADE_MEDIDA WHERE DESCRICAO <> '' ORDER BY CODIGO"),
                 primeiroItem, 4, QStringLiteral("Erro ao buscar Unidade Medida"), false);
}
