#include "sale/screens/PagamentosFechamento.h"

#include "core/Modulos.h"

namespace {

QString V(Currency c)
{
    return c.toPlainString();
}

class PagamentosAusentes : public IPagamentosFechamento {
public:
    RespostaCreditoCliente CreditoCliente(const PedidoCreditoCliente &p) override
    {
        ChamadasModulos().registra(QStringLiteral("CreditoCliente"),
                                   {QString::number(p.iCodCliente), V(p.cValor), QString::number(p.iCodVenda)});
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
        return false;
    }
};

std::shared_ptr<IPagamentosFechamento> &Instalados()
{
    static std::shared_ptr<IPagamentosFechamento> p = std::make_shared<PagamentosAusentes>();
    return p;
}

} // namespace

void DefinePagamentosFechamento(std::shared_ptr<IPagamentosFechamento> pagamentos)
{
    Instalados() = pagamentos ? std::move(pagamentos) : std::make_shared<PagamentosAusentes>();
}

IPagamentosFechamento &PagamentosFechamento()
{
    return *Instalados();
}
