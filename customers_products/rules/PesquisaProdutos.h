#pragma once
// The product look-up's search on PRODUTO: by code (an empty or invalid
// code lists every product), bar code, name start, reference start or
// keywords (the words in their order anywhere in the name, "ARROZ TIPO"
// finds "ARROZ AGULHINHA TIPO 1" and not "TIPO ARROZ"), filtered by status,
// product type and, when the company shows only products in stock, stock.
// Rows come in name order a page at a time. Every typed text is bound;
// price columns come only from the fixed list of PRODUTO price columns.
//
// The keyword search takes the longest piece of the text. When few words of
// the name-word index (PRODUTO_PALAVRAS) start with it, it reads each
// word's products from the index in name order and merges them (a page
// costs about its own rows); otherwise it reads the index when few names
// hold the piece, or walks the names in order (common texts fill a page at
// once).
#include "platform/db/Query.h"
#include "platform/db/ResultSet.h"

#include <QString>
#include <QStringList>

namespace pdv::db {
class Database;
class Transaction;
}

// Criteria of the look-up, in the order of its radio group.
enum CriterioProduto { ProCodigo = 0, ProCodBarras = 1, ProNome = 2, ProReferencia = 3, ProPalavraChave = 4 };
// Situations of its second radio group.
enum SituacaoProduto { ProAtivos = 0, ProDesativados = 1, ProTodos = 2 };

// Grid title of a price column ("VR. VV" ...); empty for another text.
QString TituloColunaPreco(const QString &coluna);

struct FiltroProdutos {
    int criterio = ProPalavraChave;
    QString texto;
    int situacao = ProAtivos;
    int tipo = 0;               // product type, 0: any
    bool somenteComEstoque = false;
    int codEmpresa = 1;
    QString colunaPreco = QStringLiteral("VALOR_PRO");  // shown as VALOR_TABELA
    QString colunaPreco2 = QStringLiteral("VALOR_PRO"); // shown as VALOR2_PRO
};

class PesquisaProdutos {
public:
    PesquisaProdutos(pdv::db::Database *banco, pdv::db::Transaction *tr);

    void Prepara(const FiltroProdutos &filtro);
    // Rows `primeira` to `ultima` (1-based) read in a read-only run of the
    // transaction: COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM,
    // REFERENCIA_PRO, ESTOQUE, UN_MEDIDA, DESCRICAO (of the unit), VALOR_PRO
    // (the product's own retail price), PRECO_PRAZO_PRO, VALOR_ATACADO_PRO,
    // PRECO_PRAZO_ATACADO_PRO, VALOR_TABELA, VALOR2_PRO, CFOP_VENDAS_CF_EST,
    // CST_CF_EST, COD_NCM, CEST, ATIVO_PRO.
    pdv::db::ResultSetPtr Le(int primeira, int ultima);

    QString Sql() const { return m_q.sql(); }
    bool UsaIndicePalavras() const { return m_indicePalavras || m_porTermos; }

private:
    pdv::db::Transaction *m_tr;
    pdv::db::Query m_q;
    bool m_indicePalavras = false;
    // The keyword search reads these index words one by one.
    bool m_porTermos = false;
    QStringList m_termos;
};

// LIKE pattern of a keyword text (ESCAPE '\'): "%", "_" and "\" taken
// literally, every blank a "%", in upper case, between "%".
QString PadraoPalavrasChave(const QString &texto);
