/*
 * Builds the product look-up's SQL from a filter and reads its result a page at a time. Prepara
 * picks the condition for the criterion, adds the status, type and stock filters, and binds the
 * values once the statement is set. A keyword search goes through the word index in m_busca,
 * through a join on that index, or through the product table alone. Le depends on that choice, so
 * Prepara must run before it. The two helpers ahead of the class give a price column's title and
 * the keyword pattern.
 */
#include "customers_products/rules/PesquisaProdutos.h"

#include "customers_products/rules/PalavrasChave.h"

#include "core/data/UDM.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Transaction.h"
#include "sale/rules/RegrasPreco.h"

#include <QHash>
#include <QStringList>

using pdv::db::ResultSetPtr;

namespace {

const QHash<QString, QString> &TitulosPreco()
{
    // Built once, on the first call. The keys are upper case, which the look-up relies on.
    static const QHash<QString, QString> t = {
        {QStringLiteral("VALOR_PRO"), QStringLiteral("VR. VV")},
        {QStringLiteral("PRECO_PRAZO_PRO"), QStringLiteral("VR. VP")},
        {QStringLiteral("VALOR_ATACADO_PRO"), QStringLiteral("VR. AV")},
        {QStringLiteral("PRECO_PRAZO_ATACADO_PRO"), QStringLiteral("VR. AP")},
        {QStringLiteral("PRECO_LOJAVIRTUAL_PRO"), QStringLiteral("VR. LV_V")},
        {QStringLiteral("PRECO_LOJAVIRTUAL_ATACADO_PRO"), QStringLiteral("VR. LV_A")},
    };
    return t;
}

} // namespace

QString TituloColunaPreco(const QString &coluna)
{
    // " valor_pro " gives "VR. VV"; a column outside the table gives an empty title.
    return TitulosPreco().value(coluna.trimmed().toUpper());
}

// Each blank becomes a wildcard, so the pieces must appear in the typed order with anything
// between them. Typed wildcards and backslashes are escaped to stay plain characters, which needs
// the ESCAPE '\' of the statement: "coca 2%" becomes "%COCA%2\%%".
QString PadraoPalavrasChave(const QString &texto)
{
    QString p;
    for (const QChar c : texto.toUpper()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            p += QLatin1Char('\\');
        p += c == QLatin1Char(' ') ? QLatin1Char('%') : c;
    }
    return QLatin1Char('%') + p + QLatin1Char('%');
}

PesquisaProdutos::PesquisaProdutos(pdv::db::Database *banco, pdv::db::Transaction *tr) : m_tr(tr), m_q(banco, tr) {}

void PesquisaProdutos::Prepara(const FiltroProdutos &f)
{
    m_indicePalavras = false;
    // Le tests m_busca first, so one kept from an earlier keyword search would be run with this
    // statement.
    m_busca.reset();
    QString de = QStringLiteral(" FROM PRODUTO P");
    QString ordem = QStringLiteral(" ORDER BY P.NOME_PRO");
    QString condicao;
    // Values wait here until the statement is complete, since each branch adds only the parameters
    // its own SQL names.
    QList<QPair<QString, QString>> textos;
    int codigo = 0;
    bool porCodigo = false;

    switch (f.criterio) {
    case ProCodigo:
        codigo = StrParaInteiro(f.texto.trimmed());
        porCodigo = true;
        // Code 0 makes the second test true for every row, so it lists all products that pass the
        // other filters.
        condicao = QStringLiteral(" WHERE ((P.COD_PRO = :CODPRO) OR (0 = :CODPRO))");
        break;
    case ProCodBarras:
        // The whole barcode must match, apart from case, and unlike the name and reference it is
        // not trimmed.
        condicao = QStringLiteral(" WHERE UPPER(P.CODIGO_BARRA_PRO) = :CODBARRA");
        textos.append({QStringLiteral("CODBARRA"), f.texto.toUpper()});
        break;
    case ProNome:
        condicao = QStringLiteral(" WHERE UPPER(P.NOME_PRO) STARTING WITH :TEXTO");
        textos.append({QStringLiteral("TEXTO"), f.texto.trimmed().toUpper()});
        break;
    case ProReferencia:
        condicao = QStringLiteral(" WHERE UPPER(P.REFERENCIA_PRO) STARTING WITH :TEXTO");
        textos.append({QStringLiteral("TEXTO"), f.texto.trimmed().toUpper()});
        break;
    case ProPalavraChave:
    default: {
        // The pattern is applied on the index paths too. The walk finds the pieces in any order,
        // so for "AGUA GAS" it may offer a name reading "GAS AGUA", which this condition then
        // drops.
        textos.append({QStringLiteral("PADRAO"), PadraoPalavrasChave(f.texto)});
        condicao = QStringLiteral(" WHERE P.NOME_PRO COLLATE WIN_PTBR LIKE :PADRAO ESCAPE '\\'");
        // Every piece that few index words start with is sought in the index.
        QList<QStringList> termosPorPeca =
            TermosDasPecas(m_q.database(), m_tr, QStringLiteral("PRODUTO_PALAVRAS"), f.texto, kTermosPorPeca);
        // Pieces under three characters or with more than kTermosPorPeca index words are left out
        // of the list; one usable piece is enough to take the walk.
        if (!termosPorPeca.isEmpty()) {
            m_busca = std::make_unique<BuscaPorPecas>(m_q.database(), m_tr, QStringLiteral("PRODUTO_PALAVRAS"),
                                                      QStringLiteral("COD_PRO"), std::move(termosPorPeca));
        } else {
            const QString chave = PecaMaisLonga(f.texto);
            // The fallback tries only the longest piece. If that is short or common too, the
            // statement keeps to PRODUTO and reads it in name order.
            if (chave.size() >= 3 && PalavraRara(m_q.database(), m_tr, QStringLiteral("PRODUTO_PALAVRAS"), chave)) {
                m_indicePalavras = true;
                de = QStringLiteral(" FROM (SELECT DISTINCT W.COD_PRO FROM PRODUTO_PALAVRAS W WHERE W.PALAVRA "
                                    "STARTING WITH :CHAVE) K INNER JOIN PRODUTO P ON (P.COD_PRO = K.COD_PRO)");
                textos.append({QStringLiteral("CHAVE"), chave});
            }
        }
        break;
    }
    }
    // Any other status value adds no condition, so active and inactive products both come.
    if (f.situacao == ProAtivos)
        condicao += QStringLiteral(" AND P.ATIVO_PRO = 'S'");
    else if (f.situacao == ProDesativados)
        condicao += QStringLiteral(" AND P.ATIVO_PRO = 'N'");
    if (f.tipo > 0)
        condicao += QStringLiteral(" AND P.CODIGO_TIPO = :CODTIPO");
    // A product without stock rows for the company has a NULL sum, which is not greater than 0, so
    // it is left out like one with zero stock.
    if (f.somenteComEstoque)
        condicao += QStringLiteral(" AND (SELECT SUM(E.ESTOQUE) FROM ESTOQUE E WHERE E.COD_PRO = P.COD_PRO AND "
                                   "E.COD_EMP = :CODEMP) > 0");

    // The unit and the stock are read per row of the page, so the walk in
    // name order needs no join.
    const QString campos = QStringLiteral(
        "SELECT P.COD_PRO, P.CODIGO_BARRA_PRO, P.NOME_PRO, P.DESC_CUPOM, P.REFERENCIA_PRO, "
        "(SELECT SUM(E.ESTOQUE) FROM ESTOQUE E WHERE E.COD_PRO = P.COD_PRO AND E.COD_EMP = :CODEMP) ESTOQUE, "
        "(SELECT U.APELIDO FROM UNIDADE_MEDIDA U WHERE U.CODIGO = P.CODIGO_UNIDADE_SAIDA) UN_MEDIDA, "
        "(SELECT U.DESCRICAO FROM UNIDADE_MEDIDA U WHERE U.CODIGO = P.CODIGO_UNIDADE_SAIDA) DESCRICAO, "
        "P.VALOR_PRO, P.PRECO_PRAZO_PRO, P.VALOR_ATACADO_PRO, P.PRECO_PRAZO_ATACADO_PRO, P.%1 VALOR_TABELA, "
        "P.%2 VALOR2_PRO, P.CFOP_VENDAS_CF_EST, P.CST_CF_EST, P.COD_NCM, P.CEST, P.ATIVO_PRO")
                                .arg(ColunaPrecoSegura(f.colunaPreco), ColunaPrecoSegura(f.colunaPreco2));
    // The price columns went into the text by name, as a column cannot be a bound parameter; that
    // is why both pass through ColunaPrecoSegura. The walk's form has no order or row range, since
    // BuscaPorPecas supplies both.
    m_q.close();
    // The index search reads the records it found by their codes.
    m_q.setSQL(campos + de + condicao +
               (m_busca ? QStringLiteral(" AND P.COD_PRO IN ") + BuscaPorPecas::ListaCodigos()
                        : ordem + QStringLiteral(" ROWS :PRIMEIRA TO :ULTIMA")));
    for (const auto &[nome, valor] : textos)
        m_q.paramByName(nome).setString(valor);
    if (porCodigo)
        m_q.paramByName(QStringLiteral("CODPRO")).setInteger(codigo);
    // This must test the same condition that added :CODTIPO above, or the name would be missing
    // from the statement.
    if (f.tipo > 0)
        m_q.paramByName(QStringLiteral("CODTIPO")).setInteger(f.tipo);
    // Bound without a test because the ESTOQUE column uses it even when the stock filter is off.
    m_q.paramByName(QStringLiteral("CODEMP")).setInteger(f.codEmpresa);
}

ResultSetPtr PesquisaProdutos::Le(int primeira, int ultima)
{
    // The walk runs m_q in groups of codes, possibly several times for one page; LePagina runs it
    // once.
    if (m_busca)
        return m_busca->Le(m_q, primeira, ultima);
    return LePagina(m_q, *m_tr, primeira, ultima);
}
