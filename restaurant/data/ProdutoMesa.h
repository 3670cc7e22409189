#pragma once
// A product typed on a table screen and its unit price: a name with "#" and
// a number is that percentage of what the tab holds; otherwise the same
// dated and weekday promotions as at the checkout; otherwise the size
// column chosen on the product button, or the customer's price table.
#include "platform/base/Currency.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QString>

struct ProdutoMesa {
    bool encontrado = false; // false also for an inactive product
    int codigo = 0;
    QString nome;
    Currency preco;
    QString nota;            // the size's note for the kitchen ("MEDIA", ...)
};

struct PedidoPrecoMesa {
    int codProduto = 0;
    Currency totalTab;       // the tab's gross total (for "#" products)
    int codigoConta = 0;     // its customer's price table decides (0: none)
    int tamanho = 0;         // 0 normal, 1 media, 2 pequena, 3 suco, 4 creme
    QDateTime agora;
};

// The product on the register's database (`local`) and the tab's customer
// on the server's (`servidor`, may be the same). Errors reach the caller.
ProdutoMesa BuscaProdutoMesa(pdv::db::Transaction &local, pdv::db::Transaction &servidor, const PedidoPrecoMesa &p);
