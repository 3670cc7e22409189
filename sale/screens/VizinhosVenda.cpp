#include "sale/screens/VizinhosVenda.h"

VizinhosVenda &Vizinhos()
{
    static VizinhosVenda v;
    return v;
}

void ReiniciaVizinhosVenda()
{
    Vizinhos() = VizinhosVenda();
}

RegistroChamadas &ChamadasVizinhosVenda()
{
    static RegistroChamadas r;
    return r;
}

namespace {
void Registra(const char *nome, const QStringList &args = {})
{
    ChamadasVizinhosVenda().registra(QString::fromLatin1(nome), args);
}
} // namespace

bool ConsultaProdutoVenda(QWidget *pai, int modo, const QString &texto, ProdutoCapturado &capturado)
{
    if (Vizinhos().ConsultaProduto)
        return Vizinhos().ConsultaProduto(pai, modo, texto, capturado);
    Registra("TFrmConsProd", {QString::number(modo), texto});
    return false;
}

void AlteraPrecoVenda(QWidget *pai, const ProdutoSemPreco &produto)
{
    if (Vizinhos().AlteraPreco)
        return Vizinhos().AlteraPreco(pai, produto);
    Registra("TfrmAlteracaoDePreco", {QString::number(produto.codProduto), produto.descricao});
}

void ProdutoNaoCadastradoVenda(QWidget *pai, const QString &codigo)
{
    if (Vizinhos().ProdutoNaoCadastrado)
        return Vizinhos().ProdutoNaoCadastrado(pai, codigo);
    Registra("TFrmProdutoNaoCadastrado", {codigo});
}

QString EscolheTipoPrecoVenda(QWidget *pai)
{
    if (Vizinhos().EscolheTipoPreco)
        return Vizinhos().EscolheTipoPreco(pai);
    Registra("TfrmConsTipoPreco");
    return QString();
}

void EscolheFormaPagamentoVenda(QWidget *pai)
{
    if (Vizinhos().EscolheFormaPagamento)
        return Vizinhos().EscolheFormaPagamento(pai);
    Registra("TFrmFormasPagamento");
}

bool InformacoesAdicionaisVenda(QWidget *pai, QString &texto)
{
    if (Vizinhos().InformacoesAdicionais)
        return Vizinhos().InformacoesAdicionais(pai, texto);
    Registra("TfrmInformacoesAdicionais", {texto});
    return false;
}

bool ConsultaVendedorVenda(QWidget *pai, int &codigo, QString &nome)
{
    if (Vizinhos().ConsultaVendedor)
        return Vizinhos().ConsultaVendedor(pai, codigo, nome);
    Registra("TFrmConsVend", {QString::number(codigo)});
    return false;
}

bool SelecionaClienteVenda(QWidget *pai, int iCodCliente, ClienteVenda &cliente)
{
    if (Vizinhos().SelecionaCliente)
        return Vizinhos().SelecionaCliente(pai, iCodCliente, cliente);
    Registra("TfrmSelecionaCliente", {QString::number(iCodCliente)});
    return false;
}

bool ProgramaFidelidadeVenda(QWidget *pai, const QString &valorVenda, int &iCodCliente, QString &sNome)
{
    if (Vizinhos().ProgramaFidelidade)
        return Vizinhos().ProgramaFidelidade(pai, valorVenda, iCodCliente, sNome);
    Registra("TfrmProgramaDeFidelidade", {valorVenda});
    return false;
}

void IniciaVendaPopUpVenda(QWidget *pai)
{
    if (Vizinhos().IniciaVendaPopUp)
        return Vizinhos().IniciaVendaPopUp(pai);
    Registra("TfrmIniciaVenda");
}

bool FechaVendaVenda(QWidget *pai, const PedidoFechamento &pedido)
{
    if (Vizinhos().FechaVenda)
        return Vizinhos().FechaVenda(pai, pedido);
    Registra("TFrmFechaVenda", {QString::number(pedido.iCodVenda), pedido.cValorVenda.toPlainString()});
    return false;
}

bool SituacaoClienteVenda(QWidget *pai, int iCodCliente)
{
    if (Vizinhos().SituacaoCliente)
        return Vizinhos().SituacaoCliente(pai, iCodCliente);
    Registra("TFrmSitCli", {QString::number(iCodCliente)});
    return false;
}

TaxasDaMesa TaxasMesaVenda(QWidget *pai)
{
    if (Vizinhos().TaxasMesa)
        return Vizinhos().TaxasMesa(pai);
    Registra("TaxasMesa");
    return {};
}

void LimpaTelaMesaVenda(QWidget *pai, int tag)
{
    if (Vizinhos().LimpaTelaMesa)
        return Vizinhos().LimpaTelaMesa(pai, tag);
    Registra("LimpaTudo", {QString::number(tag)});
}

void EmitePedidoMesaVenda(QWidget *pai, int iCodConta)
{
    if (Vizinhos().EmitePedidoMesa)
        return Vizinhos().EmitePedidoMesa(pai, iCodConta);
    Registra("EmitePedido", {QString::number(iCodConta)});
}
