/*
 * Routes each payment call of the sale closing to the screens installed for its group. Two shared
 * pointers, each inside its own function, hold the receivables group and the outside-service
 * group, and both start with the recording fallback. The Define functions replace what the
 * pointers hold, while callers keep one forwarding object that looks the pointer up on each call.
 * A group can therefore change without anybody fetching the interface again.
 */
#include "sale/screens/PagamentosFechamento.h"

#include "core/data/Modulos.h"

namespace {

QString V(Currency c)
{
    return c.toPlainString();
}

// Implements both groups, so the same class can fill either pointer. It leaves the three methods
// that have a body in the interface as they are: no PIX charge is open, no SmartTEF payment is
// waiting, and a reversal fails with its reason.
class PagamentosAusentes : public IPagamentosFechamento {
public:
    RespostaCreditoCliente CreditoCliente(const PedidoCreditoCliente &p) override
    {
        ChamadasModulos().registra(QStringLiteral("CreditoCliente"),
                                   {QString::number(p.iCodCliente), V(p.cValor), QString::number(p.iCodVenda)});
        // The justification is the title plus the sale number: the default title and sale 12 give
        // "VENDA 12".
        return {true, p.sTitulo + QLatin1Char(' ') + QString::number(p.iCodVenda)};
    }
    bool Cheques(int iCodCliente) override
    {
        ChamadasModulos().registra(QStringLiteral("Cheques"), {QString::number(iCodCliente)});
        return true;
    }
    bool DadosCliente(const PedidoDadosCliente &p) override
    {
        ChamadasModulos().registra(QStringLiteral("DadosCliente"),
                                   {p.sTipoPagamento, QString::number(p.iCodCliente), V(p.cValor)});
        return true;
    }
    RespostaCobrancaPix CobrancaPix(const PedidoCobrancaPix &p) override
    {
        ChamadasModulos().registra(QStringLiteral("CobrancaPix"),
                                   {QString::number(p.iCodFormaPagamento), V(p.cValor), QString::number(p.iCodVenda)});
        // A default answer has an empty sE2E, so paga() is false, and bCobrancaAberta stays false
        // because no charge was created.
        return {};
    }
    bool CartaoManual(const PedidoCartaoManual &p) override
    {
        ChamadasModulos().registra(QStringLiteral("CartaoManual"),
                                   {QString::number(p.iCodFormaPagamento), V(p.cValor),
                                    p.bDebito ? QStringLiteral("DÉBITO") : QStringLiteral("CRÉDITO")});
        return true;
    }
    bool SmartTef(const PedidoSmartTefFechamento &p) override
    {
        ChamadasModulos().registra(QStringLiteral("SmartTef"),
                                   {QString::number(p.iCodFormaPagamento), V(p.cValor), QString::number(p.iCodVenda)});
        return false;
    }
    bool TefDiscado(const PedidoTefDiscadoFechamento &p) override
    {
        ChamadasModulos().registra(QStringLiteral("TefDiscado"),
                                   {QString::number(p.iModo), p.sCodVenda, QString::number(p.cValorCartao.toDouble(), 'f', 2)});
        // fechaVenda is not called on this path, so the closing is not recorded from here.
        return false;
    }
};

// Returns a reference so that DefinePagamentosReceber can assign through it. The pointer is
// created at the first call, whichever caller comes first.
std::shared_ptr<IPagamentosReceber> &Receber()
{
    static std::shared_ptr<IPagamentosReceber> p = std::make_shared<PagamentosAusentes>();
    return p;
}

std::shared_ptr<IPagamentosExternos> &Externos()
{
    static std::shared_ptr<IPagamentosExternos> p = std::make_shared<PagamentosAusentes>();
    return p;
}

// What the closing calls: each call goes to its group's installed screens.
class PagamentosInstalados : public IPagamentosFechamento {
public:
    RespostaCreditoCliente CreditoCliente(const PedidoCreditoCliente &p) override { return Receber()->CreditoCliente(p); }
    bool Cheques(int iCodCliente) override { return Receber()->Cheques(iCodCliente); }
    bool DadosCliente(const PedidoDadosCliente &p) override { return Receber()->DadosCliente(p); }
    bool CartaoManual(const PedidoCartaoManual &p) override { return Receber()->CartaoManual(p); }
    RespostaCobrancaPix CobrancaPix(const PedidoCobrancaPix &p) override { return Externos()->CobrancaPix(p); }
    bool SmartTef(const PedidoSmartTefFechamento &p) override { return Externos()->SmartTef(p); }
    bool TefDiscado(const PedidoTefDiscadoFechamento &p) override { return Externos()->TefDiscado(p); }
    // The interface already has a body for this method and the next two. Without these overrides
    // the closing would get those default answers even with a real group installed.
    PixAbertoVenda PixEmAberto(int iCodVenda) override { return Externos()->PixEmAberto(iCodVenda); }
    SmartTefAprovado SmartTefAprovadoDaVenda(int iCodVenda) override
    {
        return Externos()->SmartTefAprovadoDaVenda(iCodVenda);
    }
    bool EstornaSmartTef(int iCodVenda, QString &sErro) override { return Externos()->EstornaSmartTef(iCodVenda, sErro); }
};

} // namespace

void DefinePagamentosReceber(std::shared_ptr<IPagamentosReceber> pagamentos)
{
    // The pointer must not become null, because the forwarding methods use it without a test.
    // Assigning drops this reference to the old group, so replace a group only while none of its
    // calls is running.
    Receber() = pagamentos ? std::move(pagamentos) : std::make_shared<PagamentosAusentes>();
}

void DefinePagamentosExternos(std::shared_ptr<IPagamentosExternos> pagamentos)
{
    Externos() = pagamentos ? std::move(pagamentos) : std::make_shared<PagamentosAusentes>();
}

void DefinePagamentosFechamento(std::shared_ptr<IPagamentosFechamento> pagamentos)
{
    // Both groups share ownership of the one object. An empty pointer stays empty in both
    // conversions, so each group gets its own fallback.
    DefinePagamentosReceber(pagamentos);
    DefinePagamentosExternos(pagamentos);
}

IPagamentosFechamento &PagamentosFechamento()
{
    static PagamentosInstalados instalados;
    return instalados;
}
