#pragma once
// The sale in progress as the customer screens see it (customer choice,
// card look-up, customer situation): what they read of it and what they hand
// over to it. The sale screen implements it; until a screen is given, the
// stand-in below keeps the state and records each call.
#include "core/data/Modulos.h"
#include "platform/base/Currency.h"

#include <QString>

// The sale's customer state the customer screens write (and the few sale
// values they read).
struct EstadoClienteVenda {
    int iCodCliente = 0;              // customer of the sale
    QString sTipoCreditoCliente;      // two letters; "DI" after a released block
    Currency cLimiteDisponivelCliente; // credit still available
    bool bControlarLimite = false;
    Currency cDescontoConvenio;       // agreement discount, percent
    bool bVendaLiberada = false;      // false after a refused release
    bool bPrecoAtacado = false;       // the customer buys at wholesale prices
    int iCodTipoVenda = 0;            // sale type
    // Read only by the customer screens.
    int iCodTipoVendaPrazo = 0;       // default credit sale type
    int iCodVendaAtual = 0;           // VENDAS.COD_VEN of the open sale, 0 = none
};

class IVendaCliente {
public:
    virtual ~IVendaCliente() = default;
    virtual EstadoClienteVenda &EstadoCliente() = 0;
    // Status bar panels of the sale screen: 3 customer name, 4 sale type
    // name, 7 customer code.
    virtual QString Painel(int painel) const = 0;
    virtual void DefinePainel(int painel, const QString &texto) = 0;
    // The customer screen handed a customer over: the state holds it; the
    // sale screen refreshes what depends on it.
    virtual void ClienteEntregue() = 0;
};

// The hand-over steps the customer screens share: the customer's code and
// name (panel 3); for a credit customer ("PR", "CH", "CC", "BO", "PC") the
// term sale type and its name (panel 4); the open sale's VENDAS.COD_CLI; the
// sale type's price-table settings. False, with the reason, when the sale row
// could not be updated (rolled back; the rest of the hand-over still
// happened). The caller sets the credit type before and calls
// ClienteEntregue after.
bool EntregaClienteVenda(IVendaCliente &venda, int iCodCli, const QString &nome, const QString &tipoCredito,
                         QString &erro);

// Stand-in for the sale screen: keeps the state and the panels and records
// "DefinePainel(n|text)" and "ClienteEntregue(code)".
class VendaClienteSubstituta : public IVendaCliente {
public:
    EstadoClienteVenda estado;
    QString paineis[8];
    RegistroChamadas chamadas;

    EstadoClienteVenda &EstadoCliente() override { return estado; }
    QString Painel(int painel) const override;
    void DefinePainel(int painel, const QString &texto) override;
    void ClienteEntregue() override;
};
