/*
 * Connects the receivables screens to the rest of the program. PagamentosReceber answers the sale
 * closing's requests by opening a dialog over the active window, running it and handing back its
 * result. InstalaReceber puts this object, the customer screen's factory and the registered
 * screens in place, and DesinstalaReceber takes them out again.
 */
#include "cash_receivables/screens/InstalaReceber.h"

#include "cash_receivables/screens/ConsultasReceber.h"
#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/UDadosAdm.h"
#include "cash_receivables/screens/UDadosCliente.h"
#include "cash_receivables/screens/ULancCheques.h"
#include "cash_receivables/screens/uLancCreditoDebito.h"
#include "core/data/Modulos.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/PagamentosFechamento.h"
#include "sale/screens/UVendasCaixa.h"

#include <QApplication>
#include <QLineEdit>

namespace {

QWidget *Pai()
{
    // A modal window comes first, so that a new dialog opens above it and not behind it. The
    // result is null when the program has no active window.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

class PagamentosReceber : public IPagamentosReceber {
public:
    RespostaCreditoCliente CreditoCliente(const PedidoCreditoCliente &p) override
    {
        // The dialog lives on the stack: its inputs are set before exec, and its results must be
        // copied into the answer before it goes out of scope.
        TfrmLancCreditoDebito frm(Pai());
        frm.Tag = 1;
        frm.edtCodCli->setText(QString::number(p.iCodCliente));
        frm.edtValorDebito->setValue(p.cValor);
        frm.iCodigo_Venda = p.iCodVenda;
        frm.iCodigo_Orcamento = p.iCodOrcamento;
        // The pre-sale and the service order come from the program's globals and not from the
        // request, so they must still be those of the sale being closed.
        frm.iCodigo_PreVenda = iCodPreVenda;
        frm.iCodigo_OrdemServico = iCodOrdemServico;
        frm.iCodigo_FormaPagamento = p.iCodFormaPagamento;
        frm.sTitulo = p.sTitulo;
        frm.exec();
        return {frm.bPodeLancamentoEfetuado, frm.sJustificativa};
    }
    bool Cheques(int iCodCliente) override { return LancaChequesVenda(iCodCliente, Pai()); }
    bool DadosCliente(const PedidoDadosCliente &p) override
    {
        // The module's screen, kept for the run; a screen of its own when
        // the start-up made none.
        auto *tela = dynamic_cast<TFrmDadosClienteTela *>(FrmDadosCliente);
        // Owns the screen only when it was made here; the one kept for the run is used through the
        // plain pointer and not freed.
        std::unique_ptr<TFrmDadosClienteTela> propria;
        if (!tela) {
            propria = std::make_unique<TFrmDadosClienteTela>(Pai());
            tela = propria.get();
        }
        // Without a payment type this is only a choice of customer. The request's code wins when
        // above 0, then the open sale's customer, then 0 when there is no sale screen.
        if (p.sTipoPagamento.trimmed().isEmpty())
            return tela->EscolheCliente(p.iCodCliente > 0 ? p.iCodCliente
                                                          : (FrmVendasCaixa ? FrmVendasCaixa->iCodCliente : 0));
        return tela->Lanca(p);
    }
    bool CartaoManual(const PedidoCartaoManual &p) override { return LancaCartaoManual(p, Pai()); }
};

} // namespace

void InstalaReceber()
{
    DefinePagamentosReceber(std::make_shared<PagamentosReceber>());
    FabricasDosModulos().dadosCliente = [] { return std::make_unique<TFrmDadosClienteTela>(); };
    InstalaConsultasReceber();
    InstalaTelaContasReceber();
}

void DesinstalaReceber()
{
    // Taken out in the reverse order of InstalaReceber.
    DesinstalaTelaContasReceber();
    DesinstalaConsultasReceber();
    FabricasDosModulos().dadosCliente = nullptr;
    DefinePagamentosReceber(nullptr);
}
