/*
 * Connects the sale closing to the card screens. The closing's requests are copied into the
 * requests of IPagamentoCartao, run by the implementation registered in g_pagamento, and reduced
 * to a yes or no. The SmartTEF functions also read the journal of pending orders, so that a
 * payment already approved for the sale is used or reversed instead of charged again. InstalaTef
 * registers the screens and chains the recovery of open card payments onto ConfiguraNFCeEmpresa;
 * DesinstalaTef puts both back. While nothing is registered, the two payment functions return
 * false.
 */
#include "tef/InstalaTef.h"

#include "core/routines/Telas.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/USelEmp.h"
#include "platform/base/Format.h"
#include "sale/screens/PagamentosFechamento.h"
#include "tef/ServicosTef.h"
#include "tef/SmartTefPendente.h"
#include "tef/TfrmSmartTef.h"
#include "tef/TfrmTefDiscado.h"
#include "tef/discado/DiarioTef.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Runs the real screens. Each call builds a modal screen on the stack, copies the request into its
// fields, runs exec() and copies the result out before the screen is destroyed. No state is kept
// between calls, so one shared instance is enough.
class PagamentoCartaoTelasImpl : public IPagamentoCartao {
public:
    ResultadoTefDiscado PagaTefDiscado(QWidget *pai, const PedidoTefDiscado &p) override
    {
        TfrmTefDiscado f(pai, 0);
        f.iCodVenda = p.iCodVenda;
        f.numerocupom = QString::number(p.iCodVenda);
        f.rValorTotalVenda = p.cTotalVenda;
        f.rValorCartao = p.cValorCartao;
        f.rValorCheque = p.cValorCheque;
        f.rValorDinheiro = p.cValorDinheiro;
        f.iCodFormaPagamentoCARTAOTef = p.iCodFormaPagamentoCartaoTef;
        f.iCodCliente = p.iCodCliente;
        f.iNumeroPreVenda = p.iNumeroPreVenda;
        f.fechaVenda = p.fechaVenda;
        // The fields must be filled before this call, which blocks until the screen closes;
        // fechaVenda is the screen's way back to the closing meanwhile.
        f.exec();
        ResultadoTefDiscado r;
        r.bFechaVenda = f.bFechaVenda;
        r.resultadoImpressao = f.resultadoImpressao;
        r.cartoes = f.cartoes;
        return r;
    }

    ResultadoSmartTef PagaSmartTef(QWidget *pai, const PedidoSmartTef &p) override
    {
        TfrmSmartTef f(pai);
        f.Tag = 1;
        // Starts as false, so leaving the screen without an approval counts as not paid.
        f.bPodeLancamentoEfetuado = false;
        f.edtCodCli->setText(QString::number(p.iCodCliente));
        f.edtValor->setText(FormatFloat(QStringLiteral("0.00"), p.cValor));
        f.iCodigo_Venda = p.iCodVenda;
        f.iCodigo_Orcamento = p.iCodOrcamento;
        f.sPreTexto = p.sPreTexto;
        f.iCodigo_FormaPagamento = p.iCodFormaPagamento;
        // Empty in the ordinary case; SmartTefFechamento fills it when the journal holds a
        // matching approved order.
        f.sPayIdentAprovado = p.sPayIdentAprovado;
        f.exec();
        ResultadoSmartTef r;
        r.bPodeLancamentoEfetuado = f.bPodeLancamentoEfetuado;
        r.sPayIdent = f.sPayIdent;
        r.sCodTransacao = f.sCodTransacao;
        // Only a reference into the screen: what is needed from it must be copied into r before f
        // goes out of scope.
        const TVUZoSmartTEFCardDetails &o = f.OrdemAtual;
        r.sBandeira = o.card_brand;
        // nsu_host is preferred and nsu_sitef stands in when it is empty, the same choice
        // ResolveSmartTefPendente makes for the order's detail.
        r.sNSU = o.nsu_host.isEmpty() ? o.nsu_sitef : o.nsu_host;
        r.sAutorizacao = o.autorization_code;
        r.sAdquirente = o.acquirer;
        r.sTipoPagamento = SmartTEFPaymentTypeToString(o.payment_type);
        r.dValorPago = o.payment_value;
        return r;
    }
};

// The hook ConfiguraNFCeEmpresa held before InstalaTef replaced it. It may be empty, so it is
// tested before being called.
std::function<void()> g_configuraAnterior;
// Not owned: the registered object must outlive its registration. Null means that no card payment
// is available.
IPagamentoCartao *g_pagamento = nullptr;

} // namespace

IPagamentoCartao *PagamentoCartao()
{
    return g_pagamento;
}

void DefinePagamentoCartao(IPagamentoCartao *pagamento)
{
    g_pagamento = pagamento;
}

IPagamentoCartao &PagamentoCartaoTelas()
{
    // Built at the first call and kept until the program ends, so the pointer InstalaTef registers
    // stays valid.
    static PagamentoCartaoTelasImpl impl;
    return impl;
}

namespace {

// The closing that opened the card screen.
QWidget *TelaChamadora()
{
    // A modal dialog is preferred because the card screen has to open above it. The result can be
    // null when no window is active, and the screen then has no parent.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

} // namespace

// Clears settled orders from the journal, looks for an approved one to reuse, then opens the
// screen. Reuse needs the same sale, the same payment form and exactly the same value: an order of
// 50.00 on form 3 serves a request for 50.00 on form 3, but not one for 60.00. When several match,
// the last in the journal is taken.
bool SmartTefFechamento(const PedidoSmartTefFechamento &p)
{
    IPagamentoCartao *cartao = PagamentoCartao();
    if (!cartao)
        return false;
    PedidoSmartTef pedido;
    pedido.iCodVenda = p.iCodVenda;
    pedido.iCodOrcamento = p.iCodOrcamento;
    pedido.iCodFormaPagamento = p.iCodFormaPagamento;
    pedido.iCodCliente = p.iCodCliente;
    pedido.cValor = p.cValor;
    pedido.sPreTexto = p.sPreTexto;
    // Orders of sales recorded since are settled: only the open ones stay.
    try {
        // The loop walks a list read from the file beforehand, so forgetting an order rewrites the
        // file without disturbing the iteration.
        for (const OrdemSmartTefPendente &o : OrdensSmartTefPendentes())
            if (VendaRegistradaComForma(o.iCodVenda, o.iCodFormaPagamento))
                EsqueceOrdemSmartTef(o.sChargeId, o.sPayIdent);
    } catch (const std::exception &) {
        // Looked at again at the next start.
    }
    // The sale's payment approved before a stop is taken, not asked again.
    for (const OrdemSmartTefPendente &o : OrdensAprovadasDaVenda(p.iCodVenda))
        if (o.iCodFormaPagamento == p.iCodFormaPagamento && ValorOrdemSmartTef(o) == p.cValor && !o.sPayIdent.isEmpty())
            pedido.sPayIdentAprovado = o.sPayIdent;
    return cartao->PagaSmartTef(TelaChamadora(), pedido).bPodeLancamentoEfetuado;
}

// Finds the approved payment to offer for a sale. Orders already recorded with it are skipped, and
// a later order overwrites an earlier one, so the last in the journal is returned. A default
// result means there is nothing to offer.
SmartTefAprovado SmartTefAprovadoVenda(int iCodVenda)
{
    SmartTefAprovado r;
    if (!PagamentoCartao())
        return r;
    for (const OrdemSmartTefPendente &o : OrdensAprovadasDaVenda(iCodVenda)) {
        try {
            // Recorded with the sale already: nothing to offer.
            if (VendaRegistradaComForma(o.iCodVenda, o.iCodFormaPagamento))
                continue;
        } catch (const std::exception &) {
        }
        r.iCodFormaPagamento = o.iCodFormaPagamento;
        r.cValor = ValorOrdemSmartTef(o);
        r.sDetalhe = o.sDetalhe;
    }
    return r;
}

// Reverses the sale's approved orders one by one and stops at the first failure, with the reason
// in sErro. Orders reversed before that have already left the journal, so a repeated call takes up
// only the rest. Having nothing to reverse counts as success.
bool EstornaSmartTefVenda(int iCodVenda, QString &sErro)
{
    TfrmStatus::Mostra(QStringLiteral("Estornando o pagamento SmartTEF..."));
    // Hides the status window on every way out, the early return and exceptions included.
    const auto esconde = qScopeGuard([] { TfrmStatus::Esconde(); });
    for (const OrdemSmartTefPendente &o : OrdensAprovadasDaVenda(iCodVenda)) {
        try {
            // Recorded with the sale: kept, as the offer keeps it.
            if (VendaRegistradaComForma(o.iCodVenda, o.iCodFormaPagamento))
                continue;
        } catch (const std::exception &) {
        }
        if (!EstornaOrdemSmartTef(o, sErro))
            return false;
    }
    return true;
}

bool TefDiscadoFechamento(const PedidoTefDiscadoFechamento &p)
{
    IPagamentoCartao *cartao = PagamentoCartao();
    if (!cartao)
        return false;
    PedidoTefDiscado pedido;
    // The sale code comes as text; text that is not a number becomes 0.
    pedido.iCodVenda = p.sCodVenda.trimmed().toInt();
    pedido.cTotalVenda = p.cValorTotalVenda;
    pedido.cValorCartao = p.cValorCartao;
    pedido.cValorCheque = p.cValorCheque;
    pedido.cValorDinheiro = p.cValorDinheiro;
    pedido.iCodFormaPagamentoCartaoTef = p.iCodFormaPagamentoCartaoTef;
    pedido.iCodCliente = p.iCodCliente;
    pedido.iNumeroPreVenda = p.iNumeroPreVenda;
    // The closing's routine wants only the amounts, so the wrapper reduces the cards to their
    // values in the same order: cards of 30.00 and 20.00 give the list 30.00, 20.00. The routine
    // is captured by copy, and without one fechaVenda stays empty.
    if (p.fechaVenda)
        pedido.fechaVenda = [registra = p.fechaVenda](const QList<CartaoTef> &cartoes) {
            QList<Currency> valores;
            for (const CartaoTef &c : cartoes)
                valores << c.cValor;
            return registra(valores);
        };
    return cartao->PagaTefDiscado(TelaChamadora(), pedido).bFechaVenda;
}

void ResolveTefNaPartida()
{
    // Declared before tef so that it is destroyed after it. It has no label, so messages go to the
    // status window.
    AmbienteTefTela ambiente;
    tef::TTefDiscado tef(ambiente, PastaLocalTef());
    // Any one of the three files is enough to start the resolution; with none of them there is
    // nothing to settle and the start goes on at once.
    if (!tef::DiarioTef::Existe(PastaLocalTef()) && !QFile::exists(tef.ArquivoLocal(QStringLiteral("TEF.TXT"))) &&
        !QFile::exists(tef.ArquivoLocal(QStringLiteral("PENDENTE.TXT"))))
        return;
    ResolveTefPendente(tef);
}

// Call it once before each DesinstalaTef: a second call would save the replacement hook as the
// previous one, and the hook would then call itself.
void InstalaTef()
{
    DefinePagamentoCartao(&PagamentoCartaoTelas());
    RegistraTela(Telas::TefDiscado, [](QWidget *pai, const PedidoTela &pedido) -> QWidget * {
        auto *f = new TfrmTefDiscado(pai, pedido.tag);
        // The names are the object names of the screen's buttons; a name without a matching button
        // is skipped.
        for (const QString &nome : pedido.campos.value(QStringLiteral("OcultaBotoes")).toStringList())
            if (auto *b = f->findChild<QPushButton *>(nome))
                b->hide();
        return f;
    });
    // After the company choice (the NFC-e of a stopped sale is completed
    // there first), a card closing left open is settled.
    g_configuraAnterior = ConfiguraNFCeEmpresa;
    // The earlier hook must run first, because the resolutions below decide by what the database
    // says about the sale.
    ConfiguraNFCeEmpresa = [] {
        if (g_configuraAnterior)
            g_configuraAnterior();
        ResolveTefNaPartida();
        ResolveSmartTefPendente();
    };
}

void DesinstalaTef()
{
    DefinePagamentoCartao(nullptr);
    RemoveEntradaTela(Telas::TefDiscado);
    ConfiguraNFCeEmpresa = g_configuraAnterior;
    g_configuraAnterior = nullptr;
}
