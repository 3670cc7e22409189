/*
 * Passes a chosen customer to the sale in progress, and provides an in-memory sale that logs what
 * it is told. EntregaClienteVenda writes the shared EstadoClienteVenda and the panels first, then
 * the open sale's row through DM's shared transaction, and last loads the price table for the
 * resulting sale type. DM must therefore exist before it is called.
 */
#include "customers_products/rules/VendaCliente.h"

#include "core/data/UDM.h"
#include "platform/db/Query.h"

#include <QStringList>

bool EntregaClienteVenda(IVendaCliente &venda, int iCodCli, const QString &nome, const QString &tipoCredito,
                         QString &erro)
{
    EstadoClienteVenda &e = venda.EstadoCliente();
    e.iCodCliente = iCodCli;
    venda.DefinePainel(3, nome);
    static const QStringList aPrazo = {QStringLiteral("PR"), QStringLiteral("CH"), QStringLiteral("CC"),
                                       QStringLiteral("BO"), QStringLiteral("PC")};
    // Other types, such as "DN", leave the sale type and panel 4 as they were.
    if (aPrazo.contains(tipoCredito.trimmed())) {
        e.iCodTipoVenda = e.iCodTipoVendaPrazo;
        venda.DefinePainel(4, DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                      QStringLiteral("COD_TPV"), e.iCodTipoVendaPrazo));
    }
    bool ok = true;
    // With no open sale there is no row to update, and the hand-over counts as successful.
    if (e.iCodVendaAtual > 0) {
        try {
            ReiniciaTransacao(DM->IBTransaction);
            pdv::db::Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_CLI = :CODCLI WHERE COD_VEN = :CODVEN"));
            q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
            q.paramByName(QStringLiteral("CODVEN")).setInteger(e.iCodVendaAtual);
            q.execSQL();
            DM->IBTransaction.commit();
        } catch (const std::exception &ex) {
            // Ends the shared transaction so that the failed update does not stay pending in it.
            // The state and panels already written are kept.
            DM->IBTransaction.rollbackQuietly();
            erro = QString::fromUtf8(ex.what());
            ok = false;
        }
    }
    // Runs after a failed update too, and must follow the sale type change above, since it uses
    // that type.
    DM->TabelaPreco(e.iCodTipoVenda);
    return ok;
}

QString VendaClienteSubstituta::Painel(int painel) const
{
    return painel >= 0 && painel < 8 ? paineis[painel] : QString();
}

void VendaClienteSubstituta::DefinePainel(int painel, const QString &texto)
{
    if (painel >= 0 && painel < 8)
        paineis[painel] = texto;
    // Recorded even for a panel outside 0 to 7, which is not stored.
    chamadas.registra(QStringLiteral("DefinePainel"), {QString::number(painel), texto});
}

void VendaClienteSubstituta::ClienteEntregue()
{
    chamadas.registra(QStringLiteral("ClienteEntregue"), {QString::number(estado.iCodCliente)});
}
