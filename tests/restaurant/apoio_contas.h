#pragma once
// Tabs and lines written straight through the data layer, for the tests
// that start from tables already in use.
#include "restaurant/data/ContasMesa.h"

#include <QDate>
#include <QTime>

// The number's tab on register `caixa` of company 1, opened at `hora`
// today unless another day is given.
inline NovaConta Mesa(int numero, int caixa = 1, const QTime &hora = QTime::currentTime(),
                      const QDate &data = QDate::currentDate())
{
    NovaConta n;
    n.data = data;
    n.hora = hora;
    n.conta = numero;
    n.codCaixa = caixa;
    n.codEmpresa = 1;
    return n;
}

// A line of the product by the waiter, quantity and price as written
// ("0.333", "9.99").
inline NovoItem Linha(int codigo, int produto, const char *quant, const char *valor, int vendedor = 2)
{
    NovoItem i;
    i.codigo = codigo;
    i.codProduto = produto;
    i.codVendedor = vendedor;
    i.quant = *Currency::parse(QString::fromLatin1(quant));
    i.valor = *Currency::parse(QString::fromLatin1(valor));
    i.codEmpresa = 1;
    return i;
}
