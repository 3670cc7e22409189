/*
 * Registers a factory for each register screen under its key, so that the screens are created on
 * request and not at start-up.
 */
#include "cash_receivables/register/InstalaCaixa.h"

#include "cash_receivables/register/UAberturaCaixa.h"
#include "cash_receivables/register/UConsVendaCaixa.h"
#include "cash_receivables/register/UEntradaValores.h"
#include "cash_receivables/register/UFechamento.h"
#include "core/routines/Telas.h"

void InstalaCaixa()
{
    RegistraTela(Telas::AberturaCaixa, [](QWidget *pai, const PedidoTela &) { return new TFrmAberturaCaixa(pai); });
    // The request's tag is copied to the screen before it is handed back, so the opener already
    // receives it set.
    RegistraTela(Telas::EntradaValores, [](QWidget *pai, const PedidoTela &p) {
        auto *f = new TFrmEntradaValores(pai);
        f->Tag = p.tag;
        return f;
    });
    RegistraTela(Telas::Fechamento, [](QWidget *pai, const PedidoTela &p) {
        auto *f = new TFrmFechamento(pai);
        f->Tag = p.tag;
        return f;
    });
    // The review screen is also kept in the global FrmConsVendaCaixa, which each new opening
    // replaces.
    RegistraTela(Telas::ConsVendaCaixa, [](QWidget *pai, const PedidoTela &) {
        FrmConsVendaCaixa = new TFrmConsVendaCaixa(pai);
        return FrmConsVendaCaixa.data();
    });
}

// This list must name the same keys as InstalaCaixa, or an entry stays registered.
void DesinstalaCaixa()
{
    for (const QString &t : {Telas::AberturaCaixa, Telas::EntradaValores, Telas::Fechamento, Telas::ConsVendaCaixa})
        RemoveEntradaTela(t);
}
