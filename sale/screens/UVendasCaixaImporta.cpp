// Imports into the sale: pre-sales, budgets, service orders and tabs.
// Until the imports are built, each entry records its call and imports
// nothing, so the sale screen's commands can already call them.
#include "sale/screens/UVendasCaixa.h"

#include <QKeyEvent>

void TFrmVendasCaixa::EdtAuxVendaKeyDown(QKeyEvent *ke)
{
    ChamadasVizinhosVenda().registra(QStringLiteral("EdtAuxVendaKeyDown"), {QString::number(ke->key())});
}

void TFrmVendasCaixa::btnConsOrcClick()
{
    ChamadasVizinhosVenda().registra(QStringLiteral("btnConsOrcClick"), {});
}

void TFrmVendasCaixa::VendeItensContaCliente(int iCodigoConta)
{
    ChamadasVizinhosVenda().registra(QStringLiteral("VendeItensContaCliente"), {QString::number(iCodigoConta)});
}

void TFrmVendasCaixa::AtualizaPreVenda(int iAux)
{
    ChamadasVizinhosVenda().registra(QStringLiteral("AtualizaPreVenda"), {QString::number(iAux)});
}

void TFrmVendasCaixa::AtualizaOrcamento(int iAux, int iCodOrc, int iCodVendaa)
{
    ChamadasVizinhosVenda().registra(QStringLiteral("AtualizaOrcamento"),
                                     {QString::number(iAux), QString::number(iCodOrc), QString::number(iCodVendaa)});
}

void TFrmVendasCaixa::AtualizaOrdemServico(int iAux)
{
    ChamadasVizinhosVenda().registra(QStringLiteral("AtualizaOrdemServico"), {QString::number(iAux)});
}

void TFrmVendasCaixa::AtualizaContaCliente(int iAux, int iCodigoConta)
{
    ChamadasVizinhosVenda().registra(QStringLiteral("AtualizaContaCliente"),
                                     {QString::number(iAux), QString::number(iCodigoConta)});
}
