#include "customers_products/Clientes.h"

#include "core/Telas.h"
#include "customers_products/screens/UConsCli.h"

namespace {
const QString kConsCli = QStringLiteral("TFrmConsCli");
}

void InstalaClientes()
{
    RegistraTela(kConsCli, [](QWidget *pai, const PedidoTela &pedido) {
        return CriaFrmConsCli(pai, pedido.tag, pedido.campos);
    });
}

void DesinstalaClientes()
{
    RemoveEntradaTela(kConsCli);
}
