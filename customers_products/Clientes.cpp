/*
 * Connects the customer and product screens to the rest of the program through two routes:
 * factories registered under a screen name, and function entries that the sale screen calls. A
 * factory builds the screen and copies what it needs from the request. The sale entries run their
 * dialogs at once; for a customer choice, a VendaDaTela carries the sale's values into the dialog
 * and the accepted result is copied out into a ClienteVenda. DesinstalaClientes undoes both
 * routes, so whatever InstalaClientes adds has to be removed there too.
 */
#include "customers_products/Clientes.h"

#include "core/data/Produtos.h"
#include "core/routines/Telas.h"
#include "customers_products/screens/UAlteracaoDePrecoCodBarra.h"
#include "customers_products/screens/UAtualizaPromocao.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "customers_products/screens/UConsCli.h"
#include "customers_products/screens/UConsProd.h"
#include "customers_products/screens/UDialogosProduto.h"
#include "customers_products/screens/USitCli.h"
#include "customers_products/screens/uCadClienteSimplificado.h"
#include "customers_products/screens/uConsCliRFID.h"
#include "customers_products/screens/uProgramaDeFidelidade.h"
#include "customers_products/screens/uSelecionaCliente.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/VizinhosVenda.h"

#include <QDialog>
#include <QLineEdit>
#include <QVariant>

namespace {

// Registering and removing share these keys, so a name changed here stays the same on both sides.
const QString kConsCli = QStringLiteral("TFrmConsCli");
const QString kConsProd = QStringLiteral("TFrmConsProd");
const QString kConsultaPreco = QStringLiteral("TfrmConsultaPreco");

// The sale screen as the customer choice sees it, over what the sale's
// neighbour entry hands in and takes back.
class VendaDaTela : public VendaClienteSubstituta {
public:
    // The state starts as a copy of the sale's current values, so what a dialog changes in it does
    // not reach the sale by itself. Panel 7 carries the customer's code as text.
    explicit VendaDaTela(int iCodCliente)
    {
        estado.iCodCliente = iCodCliente;
        estado.iCodVendaAtual = iCodVendaAtual;
        estado.iCodTipoVenda = iCodTipoVenda;
        estado.iCodTipoVendaPrazo = iCodTipoVendaPrazo;
        estado.bPrecoAtacado = bPrecoAtacado;
        paineis[7] = QString::number(iCodCliente);
    }
};

// The sale's customer choice (or card look-up) started on the sale's
// customer; what it handed over goes back to the sale screen.
template <typename Tela, typename Campo>
bool EscolheClienteVenda(QWidget *pai, int iCodCliente, ClienteVenda &cliente, Campo *Tela::*codigo)
{
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    VendaDaTela venda(iCodCliente);
    Tela f(&venda, pai);
    // The pointer to member lets one template serve two dialogs whose code fields have different
    // names. With no customer (0) the field is left as the dialog built it.
    if (iCodCliente > 0)
        (f.*codigo)->setText(QString::number(iCodCliente));
    // On a cancelled dialog `cliente` has not been touched, so the caller keeps what it passed in.
    if (f.exec() != QDialog::Accepted)
        return false;
    const EstadoClienteVenda &e = venda.estado;
    cliente.iCodCliente = e.iCodCliente;
    cliente.sNome = venda.paineis[3];
    // 0 means that the sale type did not change. With the sale at type 1, a dialog that leaves 1
    // gives 0, and one that sets 3 gives 3.
    cliente.iCodTipoVenda = e.iCodTipoVenda != iCodTipoVenda ? e.iCodTipoVenda : 0;
    cliente.sNomeTipoVenda = venda.paineis[4];
    cliente.bPrecoAtacado = e.bPrecoAtacado;
    cliente.bControlarLimite = e.bControlarLimite;
    cliente.cLimiteDisponivel = e.cLimiteDisponivelCliente;
    cliente.sTipoCredito = e.sTipoCreditoCliente;
    cliente.cDescontoConvenio = e.cDescontoConvenio;
    return true;
}

} // namespace

// Each name registered here needs its removal in DesinstalaClientes, and each entry filled in
// Vizinhos() needs its reset there.
void InstalaClientes()
{
    RegistraTela(kConsCli, [](QWidget *pai, const PedidoTela &pedido) {
        return CriaFrmConsCli(pai, pedido.tag, pedido.campos);
    });
    RegistraTela(kConsProd, [](QWidget *pai, const PedidoTela &pedido) -> QWidget * {
        auto *f = new TFrmConsProd(pai);
        f->Tag = pedido.tag;
        // A request without this field gives a null Chamador.
        f->Chamador = pedido.campos.value(QStringLiteral("Chamador")).value<QObject *>();
        return f;
    });
    RegistraTela(Telas::CadClienteSimplificado, [](QWidget *, const PedidoTela &pedido) -> QWidget * {
        // Built without a parent, so no parent widget will delete it: `pai` is ignored and the
        // pointer is returned to the caller. The global is set to the same object, and a second
        // request makes it point to the newer screen.
        auto *f = new TfrmCadClienteSimplificado;
        f->Tag = pedido.tag;
        frmCadClienteSimplificado = f;
        return f;
    });
    RegistraTela(Telas::CadProdutoSimplificado, [](QWidget *, const PedidoTela &pedido) -> QWidget * {
        auto *f = new TFrmCadProdutoSimplificado;
        f->Tag = pedido.tag;
        FrmCadProdutoSimplificado = f;
        return f;
    });
    RegistraTela(Telas::AlteracaoDePrecoCodBarra, [](QWidget *, const PedidoTela &) -> QWidget * {
        auto *f = new TfrmAlteracaoDePrecoCodBarra;
        frmAlteracaoDePrecoCodBarra = f;
        return f;
    });
    RegistraTela(Telas::AtualizaPromocao, [](QWidget *pai, const PedidoTela &pedido) -> QWidget * {
        auto *f = new TFrmAtualizaPromocao(pai);
        f->Tag = pedido.tag;
        return f;
    });
    RegistraTela(kConsultaPreco, [](QWidget *pai, const PedidoTela &) -> QWidget * { return new TfrmConsultaPreco(pai); });
    // The central data module opens a product's registration through this function, without
    // including the screens itself.
    DefineAberturaCadastroProduto(AbreCadastroProdutoPorCodigo);

    VizinhosVenda &v = Vizinhos();
    v.ConsultaProduto = ConsultaProdutoParaVenda;
    v.AlteraPreco = AlteraPrecoProdutoVenda;
    // The second argument is accepted to fit the entry's signature; the notice does not use it.
    v.ProdutoNaoCadastrado = [](QWidget *pai, const QString &) {
        TFrmProdutoNaoCadastrado f(pai);
        f.exec();
    };
    v.EscolheTipoPreco = EscolheTipoPreco;
    v.SelecionaCliente = [](QWidget *pai, int iCodCliente, ClienteVenda &cliente) {
        return EscolheClienteVenda(pai, iCodCliente, cliente, &TfrmSelecionaCliente::EdtCodCli);
    };
    v.SelecionaClienteRFID = [](QWidget *pai, int iCodCliente, ClienteVenda &cliente) {
        return EscolheClienteVenda(pai, iCodCliente, cliente, &TfrmConsCliRFID::edtCodCli);
    };
    v.ConsultaPreco = [](QWidget *pai) {
        TfrmConsultaPreco f(pai);
        f.exec();
    };
    v.ProgramaFidelidade = AbreProgramaFidelidade;
    // The answer is the opposite of what MostraSituacaoCliente returns. The VendaDaTela is local,
    // so changes the screen makes in it are dropped when the call ends.
    v.SituacaoCliente = [](QWidget *pai, int iCodCliente) {
        VendaDaTela venda(iCodCliente);
        return !MostraSituacaoCliente(venda, pai);
    };
}

void DesinstalaClientes()
{
    // The seven names registered by InstalaClientes; a screen added there must be added to this
    // list.
    for (const QString &nome : {kConsCli, kConsProd, kConsultaPreco, Telas::CadClienteSimplificado,
                                Telas::CadProdutoSimplificado, Telas::AlteracaoDePrecoCodBarra, Telas::AtualizaPromocao})
        RemoveEntradaTela(nome);
    DefineAberturaCadastroProduto(nullptr);
    // An entry left filled would still lead the sale screen into this area after it has been taken
    // down.
    VizinhosVenda &v = Vizinhos();
    v.ConsultaProduto = nullptr;
    v.AlteraPreco = nullptr;
    v.ProdutoNaoCadastrado = nullptr;
    v.EscolheTipoPreco = nullptr;
    v.SelecionaCliente = nullptr;
    v.SelecionaClienteRFID = nullptr;
    v.ConsultaPreco = nullptr;
    v.SituacaoCliente = nullptr;
    v.ProgramaFidelidade = nullptr;
}
