// The sale screen's item road: the code field's Enter, the sale opened at
// the first item, the product look-up with its price and promotion, the
// items that wait for a weight, quantity or price, the recording, the grid
// and the clearing for the next item and the next sale.
#include "sale/screens/UVendasCaixa.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"
#include "platform/ui/X11Windows.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/ConsultaRapida.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"
#include "sale/screens/UMonitorDuplo.h"
#include "sale/screens/USenhaLiberaVenda.h"
#include "scales/VUZoBAL.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;

namespace {

// Background colour name for the code field of an ordinary sale. LimpaNovaVenda swaps it for
// sCor99 when BuscaECF_ST answers 2 or more.
const QString kCl3DLight = QStringLiteral("cl3DLight");

// Reads one column of the company's PARAMETROS row, trimmed so that callers can compare it
// directly with values such as "S". A database error is not handled here, so call it inside a try
// block as the callers below do.
QString Parametro(const char *coluna)
{
    return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                   iCodEmpresa)
        .trimmed();
}

// The text typed for the item being entered, kept so that a failed
// recording puts it back in the code field.
QString &TextoDigitado()
{
    // A function-local static, so the text outlives each event handler and is shared by every
    // instance of the screen. edtCodBarraEnter writes it; the look-up, price, tax index and
    // recording steps read it back when they fail.
    static QString t;
    return t;
}

} // namespace

// ---- The code field's Enter ----------------------------------------------------------

// What a checkout scale weighs at most: a weight typed above it is more
// likely a code typed into the quantity field than goods on the counter.
static const Currency kPesoMaximoBalanca = Currency::fromInt(30);

// The bar code columns' size (PRODUTOS.CODIGO_BARRA_PRO, PRODUTO_EMBALAGENS.CODIGO_BARRA).
static constexpr int kTamanhoMaximoCodigo = 20;

// Checks the entry in stages and, once the code is accepted, disables the field so that no second
// item starts while this one is in progress. Any later path that gives the item up has to enable
// the field again, which LimpaProduto and RetomaCodigo both do.
void TFrmVendasCaixa::edtCodBarraEnter()
{
    // Back after a lost connection, the code typed is not recorded: the
    // message of the connection back names it, to be read again.
    bool reconectou = false;
    if (!DM->VerificaConexaoBanco(&reconectou) || reconectou)
        return;
    edtNomeProdutoTag = 0;
    pnlConsProd->hide();
    // Zero means that nobody has given the quantity yet. It becomes 1 when the quantity comes with
    // the code, from a label, from the scale or through the opened quantity field, and
    // BuscaProduto reads it to decide whether a weight must still be obtained.
    edtQuantTag = 0;
    if (EdtCodVend->text().trimmed().isEmpty()) {
        pnlVendedor->setEnabled(true);
        EdtCodVend->setEnabled(true);
        MensagemAtencao(QStringLiteral("Informe o Vendedor!"));
        EdtCodVend->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString texto = edtCodBarra->text().trimmed();
    if (texto.isEmpty()) {
        edtCodBarra->setEnabled(true);
        FocaCodigo();
        return;
    }
    // Taken before the field is overwritten with the bare code below; otherwise a retry would lose
    // the quantity or value typed along with it.
    TextoDigitado() = texto;
    const EntradaCodigo e = InterpretaEntrada(texto, m_vendaEstoqueNegativo);
    if (e.produtoNaoInformado) {
        edtQuant->setValor(Currency::fromInt(1));
        MensagemAtencao(QStringLiteral("Produto não informado!"));
        edtCodBarra->clear();
        edtCodBarra->setEnabled(true);
        FocaCodigo();
        return;
    }
    if (e.quantidadeInvalida || e.valorInvalido) {
        MensagemAtencao(e.quantidadeInvalida ? QStringLiteral("Quantidade inválida!") : QStringLiteral("Valor inválido!"));
        RetomaCodigo(texto);
        return;
    }
    // Marking the quantity as given keeps BuscaProduto from starting the scale or opening the
    // quantity field for a weighed product.
    if (e.quantidadeDada) {
        edtQuant->setValor(e.quantidade);
        edtQuantTag = 1;
    }
    // No product or bar code is longer than the bar code column; a longer
    // text (a paste gone wrong) is refused here, before any look-up.
    if (e.codigo.size() > kTamanhoMaximoCodigo) {
        MensagemAtencao(QStringLiteral("Código inválido: um código de produto ou de barras tem no máximo %1 "
                                       "caracteres.")
                            .arg(kTamanhoMaximoCodigo));
        edtCodBarra->clear();
        edtCodBarra->setEnabled(true);
        FocaCodigo();
        return;
    }
    // Held until BuscaIndice, where a positive value replaces the unit price. While it is not
    // zero, BuscaProduto also skips the step that lets the operator edit the price.
    cValorDigitado = e.valorDigitado;
    edtCodBarra->setText(e.codigo);
    edtCodBarra->setEnabled(false);

    // Compares the total before this item is added: with 500.00 available, a sale at 499.99 still
    // takes the item, while one at 500.00 asks for a release. A refusal drops the item but leaves
    // the sale as it was.
    if (bControlarLimite && iCodCliente > 0 && cTotalVenda >= cLimiteDisponivelCliente && !bVendaLiberada) {
        if (!PedeLiberacaoVenda(this, 0, cLimiteDisponivelCliente)) {
            LimpaProduto(true);
            return;
        }
    }
    // A sale in progress is recognised by its code or by a total on the screen. Both have to be
    // cleared between sales, as LimpaNovaVenda does, or the next item would skip AbreVenda.
    if (iCodVendaAtual != 0 || !EdtTotalVenda->Valor().isZero()) {
        BuscaProduto();
    } else if (AbreVenda()) {
        // AbreVenda returns true when it fails. The whole typed text goes back, so pressing Enter
        // again retries the opening with the same quantity and code.
        RetomaCodigo(texto);
    } else {
        BuscaProduto();
        show();
    }
}

// Puts a text back for another try. The field is enabled first because a disabled Qt widget cannot
// take the focus, and the text is selected so that the next scan replaces it instead of being
// appended.
void TFrmVendasCaixa::RetomaCodigo(const QString &codigo)
{
    edtCodBarra->setEnabled(true);
    edtCodBarra->setText(codigo);
    edtCodBarra->setFocus(Qt::OtherFocusReason);
    edtCodBarra->selectAll();
}

// ---- Opening the sale ---------------------------------------------------------------------

void TFrmVendasCaixa::PreparaAberturaVenda()
{
    // The payment form is asked for up front only when the sale starts from nothing; one made from
    // a pre-sale, an order or a service order skips the question.
    if (iCodPreVenda == 0 && iCodOrcamento == 0 && iCodOrdemServico == 0 && bIniciarVendaFormaPagamento)
        EscolheFormaPagamentoVenda(this);
    // A card exchange's marker left by an earlier sale.
    QFile::remove(QStringLiteral("TEF.TXT"));
    // A name already set, for example by an earlier step of this sale, is kept. The customer row
    // is read only when there is none, which is why LimpaNovaVenda must empty this name.
    if (sNomeClienteCupom.isEmpty()) {
        try {
            ReiniciaLeitura(DM->IBTransaction);
            Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("SELECT COD_CLI, NOME_CLI, ENDRES_CLI, CNPJ_CLI, CPF_CLI, CIDRES_CLI, ESTRES_CLI "
                                    "FROM CLIENTE WHERE COD_CLI = :COD"));
            // The customer of a typed account takes precedence, but only when both the account and
            // its customer code are positive; otherwise the sale's own customer is read.
            q.paramByName(QStringLiteral("COD")).setInteger(
                iCodContaClienteDigitada > 0 && iCodClienteConta > 0 ? iCodClienteConta : iCodCliente);
            q.open();
            const auto f = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asString(); };
            sNomeClienteCupom = f("NOME_CLI");
            sEnderecoClienteCupom = f("ENDRES_CLI") + QStringLiteral(" - ") + f("CIDRES_CLI") + QStringLiteral(" - ") +
                                    f("ESTRES_CLI");
            // The formatters serve here only as a test for a usable number: the field is stored as
            // it was read, not formatted. The CNPJ is tried before the CPF, and with neither the
            // receipt's number is emptied.
            if (!FormataCNPJ(f("CNPJ_CLI")).isEmpty())
                sCpfCnpjClienteCupom = f("CNPJ_CLI");
            else if (!FormataCPF(f("CPF_CLI")).isEmpty())
                sCpfCnpjClienteCupom = f("CPF_CLI");
            else
                sCpfCnpjClienteCupom.clear();
            q.close();
            DM->IBTransaction.commit();
        } catch (const std::exception &) {
            // The read is undone and the operator told, but the opening goes on: a sale can start
            // without the customer's details.
            DesfazTransacao(DM->IBTransaction);
            DM->AvisaFalha(QStringLiteral("Erro ao buscar os dados do cliente"));
        }
    }
    iCooVendaAtual = 0;
    if (iCodVendedorMesa != 0) {
        // The tab's waiter, with his name as if typed.
        EdtCodVend->setText(QString::number(iCodVendedorMesa));
        // Setting the text from code does not leave the field, so the exit handler is called by
        // hand to fill in the name. This has to happen before AbreVenda reads the salesperson's
        // code, and the waiter's code is then zeroed so that the next sale does not inherit it.
        EdtCodVendExit();
        iCodVendedorMesa = 0;
    }
    // The additional information is optional, so a failure to read its parameter or to collect it
    // does not stop the sale from opening.
    try {
        if (Parametro("PDV_INFO_ADICIONAL") == QLatin1String("S"))
            InformacoesAdicionaisVenda(this, sInfComplOrc);
    } catch (const std::exception &) {
    }
}

// Creates the sale's row and returns true on failure, false on success. The screen is marked busy
// before IniciaVenda runs, and each of those marks is taken back if no valid code comes out.
bool TFrmVendasCaixa::AbreVenda()
{
    PreparaAberturaVenda();
    pnlVendedor->setEnabled(false);
    bCaixaLivre = false;
    lblMensagemNFCe->setText(QStringLiteral("-"));
    iCodVendaAtual = IniciaVenda(iCooVendaAtual, 0, iCerConferenciaMesa, iCodCliente, StrParaInteiro(EdtCodVend->text()),
                                 iCodTipoVenda, 0, iCodVendaAtual, sInfComplOrc);
    // Codes start at 1. Anything lower is reset to exactly zero, because edtCodBarraEnter tests
    // for a code different from zero and would take a negative one for an open sale.
    if (iCodVendaAtual < 1) {
        // No row was written: the screen stays free.
        iCodVendaAtual = 0;
        bCaixaLivre = true;
        pnlVendedor->setEnabled(true);
        lblMensagemNFCe->setText(QStringLiteral("o"));
        return true;
    }
    VendaAberta();
    return false;
}

// Puts the screen in the state of a newly opened sale. iCodVendaAtual must already hold the new
// code, since the sale's button and the status text are made from it; the running total restarts
// at zero.
void TFrmVendasCaixa::VendaAberta()
{
    pnlVendedor->setEnabled(false);
    bCaixaLivre = false;
    lblMensagemNFCe->setText(QStringLiteral("-"));
    AtivaBotao(iCodVendaAtual, true, QString());
    cTotalVenda = Currency();
    DefineTextoStatus(1, QString::number(iCodVendaAtual));
}

// ---- Product look-up --------------------------------------------------------------------------

void TFrmVendasCaixa::CarregaSqlProduto()
{
    // The price types are read once and then kept until LimpaNovaVenda empties them, so a changed
    // parameter takes effect from the next sale. With no parameter set, the VALOR_PRO column is
    // used.
    if (sTipoPreco.isEmpty()) {
        sTipoPreco = Parametro("PAF_TIPO_PRECO");
        sTipoPreco2 = Parametro("PAF_TIPO_PRECO2");
        if (sTipoPreco.isEmpty())
            sTipoPreco = QStringLiteral("VALOR_PRO");
    }
    // The answer replaces "PERGUNTAR" in the field, so the operator is asked at the first product
    // and not again during the sale. Closing the question without a choice gives VALOR_PRO.
    if (sTipoPreco.toUpper() == QLatin1String("PERGUNTAR")) {
        const QString escolhido = EscolheTipoPrecoVenda(this).trimmed();
        sTipoPreco = escolhido.isEmpty() ? QStringLiteral("VALOR_PRO") : escolhido;
    }
    // Worked out at every look-up, not just the first, because the term table and wholesale flags
    // can change while sTipoPreco stays the same.
    m_colunas = EscolheColunasPreco(sTipoPreco, sTipoPreco2, bTabelaPrecoPrazo, bPrecoAtacado);
}

ConfigCodigo TFrmVendasCaixa::ConfiguracaoCodigo() const
{
    ConfigCodigo c;
    c.tamanhoCodigoBalanca = iTamanhoCodigoBalanca;
    c.precoPesoBalanca = iPrecoPesoBalanca;
    c.consultaPorCodigo = m_consultaPorCodigo;
    return c;
}

// Resolves the code, decides the price, refuses what may not be sold, settles the quantity and
// goes on to BuscaIndice. It may return early to wait for the scale, a typed weight or a typed
// price, and the handlers of those events carry the item on. After a scale reading the whole
// method runs a second time for the same item.
void TFrmVendasCaixa::BuscaProduto()
{
    iTimeOutBalanca = 2000;
    const QString codigo = edtCodBarra->text().trimmed();
    if (codigo.isEmpty()) {
        LimpaProduto(true);
        return;
    }
    ProdutoEncontrado p;
    PrecoItem preco;
    try {
        CarregaSqlProduto();
        p = ResolveCodigo(edtCodBarra->text(), m_colunas, ConfiguracaoCodigo());
        // The price is decided only for a product that can be sold. The other cases all return
        // further down before preco is used, so its default values never reach the item.
        if (p.encontrado && !p.descricaoVazia && !p.precoNulo && !p.preco.valor.isZero()) {
            ContextoPreco ctx;
            ctx.tabelaPrazo = bTabelaPrecoPrazo;
            // A factor of zero or less would wipe out the price, so it counts as 1.0, which means
            // no increase.
            ctx.fator = fFatorAcrescimoTPV > 0 ? fFatorAcrescimoTPV : 1.0;
            ctx.agora = AgoraVenda();
            ctx.totalVenda = EdtTotalVenda->Valor();
            ctx.quantidade = edtQuant->Valor();
            // The registered items are handed over only when the grid has been read; the flag lets
            // DecidePreco tell a sale without items from one whose items are unknown.
            ctx.itensLidos = m_itensLidos;
            if (m_itensLidos)
                ctx.itens = qBuscaItensGrid->Registrados();
            PromocaoQuantidade qtd;
            // The quantity promotion is queried only when the term table is off and neither a
            // dated nor a weekday promotion applies. In the other cases DecidePreco receives an
            // empty one.
            if (!ctx.tabelaPrazo && !PromocaoDatada(p.preco, ctx.agora.date()) && !PromocaoDiaSemana(p.preco, ctx.agora))
                qtd = BuscaPromocaoQuantidade(p.codProduto, ctx.agora.date());
            preco = DecidePreco(p.codProduto, p.preco, qtd, ctx);
        }
    } catch (const std::exception &e) {
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o produto\r") + TextoErro(e));
        RetomaCodigo(TextoDigitado());
        return;
    }

    // LimpaProduto empties the code field, so the search and the unregistered product notice below
    // use the copy taken at the start of the method.
    if (!p.encontrado) {
        LimpaProduto(true);
        if (bConsultarProduto) {
            ProdutoCapturado capturado;
            if (ConsultaProdutoVenda(this, 100, codigo, capturado))
                CapturaProduto(capturado);
        } else {
            ProdutoNaoCadastradoVenda(this, codigo);
        }
        return;
    }
    // Refuses the product but leaves the code selected and the quantity as it was, unlike
    // LimpaProduto, so the operator can see what was refused and type over it.
    const auto recusa = [this](const QString &mensagem) {
        MensagemAviso(mensagem);
        edtCodBarra->setEnabled(true);
        edtCodBarra->setFocus(Qt::OtherFocusReason);
        edtCodBarra->selectAll();
    };
    if (p.descricaoVazia)
        return recusa(QStringLiteral("Produto sem Descrição"));
    if (p.bloqueiaCupom && iModeloDocumento != MODELO_NAO_FISCAL)
        return recusa(QStringLiteral("Produto não pode tirar Cupom Fiscal"));
    // Checked against the price read from the product, before any promotion. As with the quantity
    // limit below, a maximum of zero means no limit.
    if (cValorMaximoVenda > Currency() && p.preco.valor > cValorMaximoVenda)
        return recusa(QStringLiteral("Valor maior que o máximo permitido"));
    if (cQuantidadeMaxima > Currency() && edtQuant->Valor() > cQuantidadeMaxima)
        return recusa(QStringLiteral("Quantidade maior que o máximo permitido"));

    sDescricao = p.descricao;
    sCest = p.cest;
    sCodigoBarra = p.codigoBarra;
    PanelNomeProduto->setText(sDescricao);
    edtNomeProduto->setText(sDescricao);
    PanelValorProduto->setText(FormatFloat(QStringLiteral("##0.00"), p.preco.valor));

    // A product without a price opens the price screen and the item is then dropped. The code has
    // to be entered again, and that new look-up reads the product afresh.
    if (p.precoNulo || p.preco.valor.isZero()) {
        ProdutoSemPreco semPreco;
        semPreco.codProduto = p.codProduto;
        semPreco.descricao = p.descricao;
        semPreco.codigoBarra = p.codigoBarra;
        semPreco.ncm = p.ncm;
        AlteraPrecoVenda(this, semPreco);
        LimpaProduto(true);
        return;
    }

    // From here on the members describe the item in progress. The later steps, up to GravaProduto,
    // take the product, price and discount from them and not from a new look-up.
    iCodProduto = p.codProduto;
    cValorUnitario = preco.valorUnitario;
    cDescontoPromocao = preco.descontoPromocao;
    bPromocao = preco.promocao;
    // The price as read from the product is kept apart from the decided one: ConfirmaPreco divides
    // by it when the operator types an amount of money instead of a price.
    m_valorMostrado = p.preco.valor;
    EdtValorUnitario->setValor(preco.valorExibido);
    cQuantidadeEmbalagem = p.porEmbalagem ? p.quantidadeEmbalagem : Currency::fromInt(1);

    // A scale label carries either a quantity or an amount to pay. A quantity is used as it
    // stands; an amount is divided by the price net of promotion. A label of 12.50 for a product
    // at 27.00 with 2.00 off gives 12.50 / 25.00 = 0.5000.
    if (p.etiqueta) {
        if (iPrecoPesoBalanca != 0 && p.pesado != QLatin1String("U")) {
            edtQuant->setText(FormatFloat(QStringLiteral("##0.000"), p.valorEtiqueta));
        } else {
            const Currency liquido = cValorUnitario - cDescontoPromocao;
            // Guards the division below: a promotion that takes away the whole price would leave
            // zero or a negative divisor.
            if (liquido <= Currency()) {
                MensagemAviso(QStringLiteral("Preço inválido para etiqueta"));
                LimpaProduto(true);
                return;
            }
            edtQuant->setText(FormatFloat(QStringLiteral("##0.0000"), p.valorEtiqueta / liquido));
        }
        edtQuantTag = 1;
    } else if (p.pesado == QLatin1String("P") && iModeloBalanca >= 1 && !bBalancaAtiva && edtQuantTag == 0) {
        // With a scale configured, a quantity other than 1 that nobody marked as given needs a
        // release instead of a reading. If it is granted, the item goes on with the quantity in
        // the field.
        if (edtQuant->Valor() != Currency::fromInt(1)) {
            bPesoLiberado = false;
            if (!PedeLiberacaoVenda(this, 3)) {
                edtCodBarra->setEnabled(true);
                edtCodBarra->setFocus(Qt::OtherFocusReason);
                return;
            }
        } else {
            // Both marks must be set before the scale is started. VUZoBAL1LePeso ignores a reading
            // unless the status is "A", and the tag keeps the second pass through this method from
            // asking for the weight again. The item stops here until the reading arrives.
            sStatusPeso = QStringLiteral("A");
            edtQuantTag = 1;
            AtivaBalanca();
            return;
        }
    }

    // In this mode the number typed is what remains in stock and the sale takes the difference:
    // with 10 in stock and 4 typed, 6 are recorded. A result of zero or less is refused.
    if (m_corQuantidade == sCor99) {
        cQuantidade = p.estoque - edtQuant->Valor();
        if (cQuantidade <= Currency()) {
            MensagemAviso(QStringLiteral("Quantidade inválida: o estoque do produto é ") +
                          FormatFloat(QStringLiteral(",#0.###"), p.estoque));
            LimpaProduto(true);
            return;
        }
    } else {
        // A package code sells its contents: 2 packages of 12 are recorded as 24. For a single
        // product the factor is 1.
        cQuantidade = edtQuant->Valor() * cQuantidadeEmbalagem;
    }
    // Cleared so that a discount given to the previous item does not pass to this one.
    cDescontoItem = Currency();
    iGrupoIcms = p.grupoIcms;
    sUnidade = p.unidade.left(2);
    if (sTipoDesconto.trimmed().isEmpty())
        sTipoDesconto = QStringLiteral("$");
    CalculaTotalProduto();

    // A weighed product without a scale, and with no quantity given, waits for a typed weight. The
    // price is locked, the quantity field opened, and m_aguardaPeso keeps the total blank and
    // makes edtQuantEnter check the weight. The code field stays disabled, which is how
    // edtQuantEnter knows that an item is pending.
    if (p.pesado == QLatin1String("P") && iModeloBalanca == 0 && edtQuantTag == 0) {
        EdtValorUnitario->setReadOnly(true);
        edtQuantTag = 1;
        m_aguardaPeso = true;
        edtQuant->setText(QStringLiteral("0"));
        edtQuant->setReadOnly(false);
        edtQuant->setFocusPolicy(Qt::StrongFocus);
        edtQuant->setFocus(Qt::OtherFocusReason);
        edtQuant->selectAll();
        return;
    }
    // A weight typed with the code ("43*43"): neither read by the scale nor
    // printed on its label.
    if (p.pesado == QLatin1String("P") && edtQuantTag == 1 && !p.etiqueta && sStatusPeso != QLatin1String("P") &&
        m_corQuantidade != sCor99 && !ConfirmaPesoDigitado(cQuantidade)) {
        // The order matters: LimpaProduto empties the code field, so the typed text can only be
        // put back after it.
        LimpaProduto(true);
        RetomaCodigo(TextoDigitado());
        return;
    }
    // Selling down to exactly zero is allowed: with 5 in stock, 5 pass and 6 are refused. The
    // quantity compared is the one to be recorded, with package contents already multiplied in.
    if (!bSaidasEstoqueNegativo) {
        const Currency estoque = DM->BuscaEstoqueProduto(iCodProduto, iCodEmpresa);
        if (estoque - cQuantidade < Currency()) {
            MensagemAviso(QStringLiteral("Verifique o estoque do produto"));
            LimpaProduto(true);
            return;
        }
    }
    // The price is opened for editing only if the station and the product both allow it and no
    // value was typed with the code. The item then waits for EdtValorUnitarioEnter.
    if (bAlterarPreco && p.permiteAlterarPreco && cValorDigitado.isZero()) {
        EdtValorUnitario->setReadOnly(false);
        EdtValorUnitario->setFocusPolicy(Qt::StrongFocus);
        EdtValorUnitario->setFocus(Qt::OtherFocusReason);
        EdtValorUnitario->selectAll();
        return;
    }
    BuscaIndice();
}

// Shows the product picked in the search and puts its code in the field without recording
// anything; Enter on the field then runs the normal path. A product without a bar code is refused
// even where the station looks products up by their own code.
void TFrmVendasCaixa::CapturaProduto(const ProdutoCapturado &p)
{
    if (p.codigoBarra.trimmed().isEmpty()) {
        MensagemAviso(QStringLiteral("Produto sem Código de Barras"));
        return;
    }
    edtCodBarra->setEnabled(true);
    // The field must receive the kind of code this station looks up, or the Enter that follows
    // would search for the wrong thing.
    edtCodBarra->setText(ConsultaPorCodigoEstacao() ? QString::number(p.codProduto) : p.codigoBarra);
    PanelNomeProduto->setText(p.descricao.left(34));
    edtNomeProduto->setText(p.descricao.left(34));
    EdtValorUnitario->setValor(p.preco);
    PanelValorProduto->setText(FormatFloat(QStringLiteral("##0.00"), p.preco));
    CalculaTotalProduto();
    edtCodBarra->setFocus(Qt::OtherFocusReason);
}

// ---- The scale --------------------------------------------------------------------------------

void TFrmVendasCaixa::AtivaBalanca()
{
    // A scale still active from an earlier reading is stopped before it is started again. No
    // weight is returned here: it comes to VUZoBAL1LePeso.
    try {
        if (VUZoBAL1->Ativo())
            VUZoBAL1->Desativar();
        VUZoBAL1->Ativar();
        VUZoBAL1->LePeso(iTimeOutBalanca);
    } catch (const std::exception &) {
        // Leaving the "A" status means that a reading arriving after the failure is ignored.
        sStatusPeso = QStringLiteral("E");
        MensagemAtencao(QStringLiteral("Não foi possivel conectar na balança"));
        edtCodBarra->setEnabled(true);
        edtCodBarra->setFocus(Qt::OtherFocusReason);
    }
}

// A positive value is the weight; zero or a negative one is a result code. A weight goes into the
// quantity field and BuscaProduto runs again, using the code that is still in the disabled code
// field.
void TFrmVendasCaixa::VUZoBAL1LePeso(double peso, const QByteArray &)
{
    // Only the reading this screen asked for.
    if (sStatusPeso != QLatin1String("A"))
        return;
    if (peso > 0) {
        // "P" tells BuscaProduto that the weight came from the scale, so it is not questioned the
        // way a typed one would be.
        sStatusPeso = QStringLiteral("P");
        edtQuant->setText(FormatFloat(QStringLiteral("##0.000"), peso));
        BuscaProduto();
        return;
    }
    sStatusPeso = QStringLiteral("E");
    // The fraction is cut off, not rounded, to get a whole code: -1.0 selects the unstable weight
    // message, and anything between -1 and 0 counts as 0, the time-out.
    const int resultado = int(std::trunc(peso));
    switch (resultado) {
    case 0: MensagemAtencao(QStringLiteral("TimeOut !\r\nColoque o produto sobre a Balança!")); break;
    case -1: MensagemAtencao(QStringLiteral("Peso Instavel ! \r\nTente Nova Leitura")); break;
    case -2: MensagemAtencao(QStringLiteral("Peso Negativo !")); break;
    case -9: MensagemAtencao(QStringLiteral("Erro de Leitura !")); break;
    case -10: MensagemAtencao(QStringLiteral("Sobrepeso !")); break;
    default: MensagemAtencao(QStringLiteral("Erro de Leitura ! (código %1)").arg(resultado)); break;
    }
    // The code stays: Enter reads the scale again.
    edtCodBarra->setEnabled(true);
    edtCodBarra->setFocus(Qt::OtherFocusReason);
}

// ---- Quantity and price typed -------------------------------------------------------------------

void TFrmVendasCaixa::edtQuantEnter()
{
    // A read-only quantity field means that no item is waiting for a quantity, so Enter merely
    // takes the operator back to the code.
    if (edtQuant->isReadOnly()) {
        FocaCodigo();
        return;
    }
    Currency q;
    // The quantity is tested as it would be recorded, so one that is positive when typed but
    // rounds to nothing is refused too.
    if (!LeValorDigitado(edtQuant->text(), q) || QuantidadeGravada(q) <= Currency()) {
        MensagemAtencao(QStringLiteral("Digite a Quantidade"));
        AguardaQuantidade();
        return;
    }
    if (cQuantidadeMaxima > Currency() && q > cQuantidadeMaxima) {
        MensagemAtencao(QStringLiteral("A Quant.digitada ultrapassou a quantidade máxima"));
        AguardaQuantidade();
        return;
    }
    if (m_aguardaPeso && !ConfirmaPesoDigitado(q)) {
        AguardaQuantidade();
        return;
    }
    // Cleared only once the weight is accepted. After each refusal above the field is still
    // waiting for a weight, and the next attempt goes through the same check.
    m_aguardaPeso = false;
    edtQuant->setReadOnly(true);
    edtQuant->setFocusPolicy(Qt::NoFocus);
    // An enabled code field means no item is pending, so the focus simply returns there. Otherwise
    // an open price field comes next, and if the price is locked the item goes straight on. The
    // true passed to ConfirmaPreco makes it take the quantity from the field, since cQuantidade
    // was set before the weight was typed.
    if (edtCodBarra->isEnabled())
        edtCodBarra->setFocus(Qt::OtherFocusReason);
    else if (!EdtValorUnitario->isReadOnly())
        EdtValorUnitario->setFocus(Qt::OtherFocusReason);
    else
        ConfirmaPreco(true);
}

void TFrmVendasCaixa::AguardaQuantidade()
{
    // Emptied, the field shows what it waits for; the code typed next as if
    // the item had gone becomes no quantity unseen.
    edtQuant->clear();
    EdtTotalItem->clear();
    edtQuant->setFocus(Qt::OtherFocusReason);
    edtQuant->selectAll();
}

// Returns true without asking for an ordinary weight: at most 30 and equal to neither the
// product's code nor its bar code. For product 43, a typed 43 asks because it is over 30; for
// product 5, a typed 5 asks because it matches the code. Exactly 30 passes unless it matches one.
bool TFrmVendasCaixa::ConfirmaPesoDigitado(Currency peso)
{
    const bool acimaDaBalanca = peso > kPesoMaximoBalanca;
    Currency codigoBarra;
    // A bar code that does not read as a number cannot match a weight, so only the product's own
    // code is compared then.
    const bool codigo = peso == Currency::fromInt(iCodProduto) ||
                        (LeValorDigitado(sCodigoBarra.trimmed(), codigoBarra) && peso == codigoBarra);
    if (!acimaDaBalanca && !codigo)
        return true;
    const QString motivo = acimaDaBalanca
                               ? QStringLiteral("É mais do que uma balança de caixa pesa (%1 kg).")
                                     .arg(FormatFloat(QStringLiteral("0"), kPesoMaximoBalanca))
                               : QStringLiteral("É o número do código do produto.");
    // The amount shown uses ItemAmount with the same truncation setting as the item totals, so the
    // operator judges the weight by a figure worked out the same way.
    return Pergunta(QStringLiteral("Peso digitado de %1: %2 kg = R$ %3.\r%4\rConfirma este peso?")
                        .arg(sDescricao.trimmed(), FormatFloat(QStringLiteral(",#0.000"), peso),
                             FormatFloat(QStringLiteral(",#0.00"), ItemAmount(peso, EdtValorUnitario->Valor(), bTruncar)), motivo),
                    QStringLiteral("Conferir o peso")) == IDYES;
}

// Passing false keeps the cQuantidade worked out by BuscaProduto, which may include the package
// contents or be the difference from the stock; the number in the quantity field may not.
void TFrmVendasCaixa::EdtValorUnitarioEnter()
{
    if (EdtValorUnitario->isReadOnly())
        return;
    ConfirmaPreco(false);
}

// Checks the price and sends the item on to BuscaIndice. On a refused price it returns with the
// item still pending, so the operator can correct the field and press Enter again.
// quantidadeDoCampo says whether the quantity field replaces cQuantidade.
void TFrmVendasCaixa::ConfirmaPreco(bool quantidadeDoCampo)
{
    Currency preco;
    if (!LeValorDigitado(EdtValorUnitario->text(), preco) || preco <= Currency()) {
        MensagemAtencao(QStringLiteral("Valor não pode ser NEGATIVO/ZERO"));
        // Restores the last price decided, so the operator does not start again from an invalid
        // text.
        EdtValorUnitario->setValor(cValorUnitario);
        EdtValorUnitario->selectAll();
        return;
    }
    if (cValorMaximoVenda > Currency() && preco > cValorMaximoVenda) {
        MensagemAviso(QStringLiteral("Valor maior que o máximo permitido"));
        EdtValorUnitario->selectAll();
        return;
    }
    try {
        // With this parameter on, the typed number is the money to spend: 10.00 of a product at
        // 25.00 records 0.4000. BuscaProduto turns away a product priced at zero before it sets
        // m_valorMostrado, so the divisor is not zero.
        if (Parametro("QUANT_X_PRECO") == QLatin1String("S")) {
            // The field holds the amount to sell at the product's price.
            EdtValorUnitario->setReadOnly(true);
            cQuantidade = preco / m_valorMostrado;
            edtQuant->setText(FormatFloat(QStringLiteral("##0.0000"), cQuantidade));
            cValorUnitario = m_valorMostrado;
            EdtTotalItem->setValor(cQuantidade * cValorUnitario);
            BuscaIndice();
            return;
        }
        const QString coluna = Parametro("DESC_POR_TIPO_PRECO").toUpper();
        if (!coluna.isEmpty() && coluna != QLatin1String("NENHUM")) {
            const Currency referencia = PrecoDaColuna(iCodProduto, coluna);
            // Allows three cents below the reference price without a password: against 10.00, a
            // price of 9.97 passes and 9.96 asks for one.
            if (referencia > preco + *Currency::parse(QStringLiteral("0.03"))) {
                // Filled in before the password is requested, so that these shared values describe
                // this sale and product while the request is open.
                iLibCodOrcamento = iCodOrcamento;
                iLibCodCliente = 0;
                iLibCodVendedor = StrParaInteiro(EdtCodVend->text());
                iLibCodVenda = iCodVendaAtual;
                iLibCodProduto = iCodProduto;
                if (!PedeSenhaEspecial(QStringLiteral("X49992"))) {
                    EdtValorUnitario->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
        }
    } catch (const std::exception &e) {
        // Unless the connection is lost, the pending item and its price stay as they are, and
        // Enter on the price tries again.
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o produto\r") + TextoErro(e));
        // The code read waits in its field: the reconnection names it.
        if (DM->ConexaoPerdida())
            RetomaCodigo(TextoDigitado());
        return;
    }
    // Locked before recording, so that another Enter in the field finds it read-only and does not
    // confirm the price a second time.
    EdtValorUnitario->setReadOnly(true);
    EdtValorUnitario->setFocusPolicy(Qt::NoFocus);
    if (quantidadeDoCampo)
        cQuantidade = edtQuant->Valor();
    cValorUnitario = preco;
    EdtTotalItem->setValor(cQuantidade * preco);
    BuscaIndice();
}

// ---- Tax index and recording ---------------------------------------------------------------------

void TFrmVendasCaixa::BuscaIndice()
{
    // The last stop before recording: it finds the tax index for the ICMS group that BuscaProduto
    // stored. Without a registered index the item is dropped and nothing is written.
    IndiceFiscal indice;
    try {
        indice = BuscaIndiceFiscal(iGrupoIcms);
    } catch (const std::exception &e) {
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o produto\r") + TextoErro(e));
        // On a lost connection the typed text goes back into the field so that it can be named and
        // read again; after any other error the item is cleared.
        if (DM->ConexaoPerdida())
            RetomaCodigo(TextoDigitado());
        else
            LimpaProduto(true);
        return;
    }
    if (!indice.cadastrado) {
        MensagemAviso(QStringLiteral("Indice não Cadastrado"));
        LimpaProduto(true);
        return;
    }
    sIndiceEcf = indice.indiceEcf;
    sIndiceVuzo = indice.indiceVuzo;
    // A value typed with the code wins over the price chosen by the look-up. It is applied here,
    // after the price steps, so that none of them overwrites it.
    if (cValorDigitado > Currency())
        cValorUnitario = cValorDigitado;
    if (RegistraProduto()) {
        cValorDigitado = Currency();
        edtCodBarra->setEnabled(true);
        edtCodBarra->setFocus(Qt::OtherFocusReason);
        edtCodBarra->selectAll();
        return;
    }
    GravaProduto();
}

bool TFrmVendasCaixa::RegistraProduto()
{
    // Receipt printers of the older models registered the item here; the
    // NFC-e and the non-fiscal receipt record it with the sale.
    return false;
}

// Writes the item in progress to the sale. The item number and the grid move on only after
// GravaItemVenda succeeds; a failure clears the item and puts the typed text back.
void TFrmVendasCaixa::GravaProduto()
{
    // A quantity or an amount that the record rounds to nothing is no item.
    if (!ItemVendavel(cQuantidade, cValorUnitario, bTruncar)) {
        MensagemAtencao(QStringLiteral("Quantidade inválida!"));
        LimpaProduto(true);
        RetomaCodigo(TextoDigitado());
        return;
    }
    // The promotion discount is held per unit and recorded for the whole item: 2.00 off on 0.5 kg
    // becomes 1.00.
    const Currency descontoPromocao = cDescontoPromocao * cQuantidade;
    Currency descontoItem;
    // The item's discount is either an amount, marked "$", or a percentage of the gross total: 10
    // percent on 2 units at 50.00 becomes 10.00. Converting it here lets both discounts be added
    // and recorded as one amount.
    if (cDescontoItem > Currency())
        descontoItem = sTipoDesconto.trimmed() == QLatin1String("$") ? cDescontoItem
                                                                       : PercentOf(cQuantidade * cValorUnitario, cDescontoItem);
    // Kept in a local until the write succeeds, so a failed recording does not use up a number.
    const int ordem = iOrdemItem + 1;
    // Both discounts are amounts by now.
    if (!GravaItemVenda(iCodVendaAtual, iCodProduto, ordem, StrParaInteiro(EdtCodVend->text()), 0, 0, cQuantidade,
                        cValorUnitario, descontoItem + descontoPromocao, QStringLiteral("$"), bPromocao, iCodGrade,
                        iCodCor, iCodTamanho, iGrupoIcms, sInformacoesProduto)) {
        // Nothing was written: the sale and the grid stay as they were.
        LimpaProduto(true);
        RetomaCodigo(TextoDigitado());
        return;
    }
    iOrdemItem = ordem;
    bCaixaLivre = false;
    ImprimeNoMemo(false);
}

// Finishes an item that has been recorded: the grid and totals are brought up to date, then the
// fields are cleared for the next code. With bMesa it also adds a line to the text list, in
// fixed-width columns so that the lines align.
void TFrmVendasCaixa::ImprimeNoMemo(bool bMesa)
{
    const QString texto = bPromocao ? QStringLiteral("Pp ") + sDescricao : sDescricao;
    cValorTotalItem = ItemAmount(cQuantidade, cValorUnitario, bTruncar);
    if (bMesa) {
        MemoItens->show();
        MemoItens->appendPlainText(QString::number(iOrdemItem).leftJustified(6) + QLatin1Char(' ') +
                                   texto.left(40).leftJustified(40) + QLatin1Char(' ') +
                                   FormatFloat(QStringLiteral("0.000"), cQuantidade).rightJustified(10) +
                                   QLatin1Char('x') +
                                   FormatFloat(QStringLiteral("0.00"), cValorUnitario).rightJustified(10) +
                                   FormatFloat(QStringLiteral("0.00"), EdtTotalItem->Valor()).rightJustified(20));
    }
    // Comes before the account total below, because reading the new rows is what refreshes
    // EdtTotalVenda1.
    AcrescentaItensGrid();
    if (iCodContaCliente > 0) {
        EdtTotalVenda->setValor(EdtTotalVenda1->Valor());
        cTotalVenda = EdtTotalVenda1->Valor();
    }
    const Currency despesas = cValorFreteOrcamento + cValorSeguroOrcamento + cOutrasDespesasOrcamento;
    // Freight, insurance and other expenses are only shown in their label here; they are not added
    // to cTotalVenda.
    if (despesas > Currency())
        lblOutrasDespesas->setText(QStringLiteral("Outras Desp: R$ ") + FormatFloat(QStringLiteral("0.00"), despesas));
    EdtTotalVendaChange();
    // Has to come last, because the text line above still reads the item's total from its field.
    // PanelNomeProduto is not cleared, so the name of the last product stays on view.
    LimpaProduto(true);
}

void TFrmVendasCaixa::CarregaItensGrid()
{
    // Marks the grid as holding no known sale until the read succeeds. If both attempts fail, the
    // next recorded item causes a full read instead of being added to stale rows.
    m_vendaItens = -1;
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        try {
            qBuscaItensGrid->Carrega(LeItensVenda(DM->IBDatabase, IBTRItensGrid, iCodVendaAtual), bTruncar);
            m_vendaItens = iCodVendaAtual;
            MostraTotalItens();
            break;
        } catch (const std::exception &e) {
            // The first failure is retried without a message; only the second is reported.
            if (tentativa == 1)
                DM->AvisaFalha(QStringLiteral("Erro ao carregar os itens da venda\r") + TextoErro(e));
        }
    }
    // The customer monitor is loaded in its own try block, so a failure there leaves the sale
    // screen's grid and total in place.
    if (frmMonitorDuplo) {
        try {
            frmMonitorDuplo->CarregaItens(iCodVendaAtual, cTotalVenda);
        } catch (const std::exception &e) {
            DM->AvisaFalha(QStringLiteral("Erro ao carregar os itens da venda\r") + TextoErro(e));
        }
    }
}

// After an item was written, only the rows after the last one shown are
// read and added (the customer monitor gets the same rows); the whole sale
// is read again when the grid holds another sale or the read fails.
void TFrmVendasCaixa::AcrescentaItensGrid()
{
    if (m_vendaItens != iCodVendaAtual) {
        CarregaItensGrid();
        return;
    }
    // Taken before the new rows are added, because adding them moves the grid's last number on.
    // The monitor needs the same starting point to receive the same rows.
    const int depoisDe = qBuscaItensGrid->UltimaOrdem();
    pdv::db::ResultSetPtr novos;
    try {
        novos = LeItensVenda(DM->IBDatabase, IBTRItensGrid, iCodVendaAtual, depoisDe);
    } catch (const std::exception &) {
        CarregaItensGrid();
        return;
    }
    qBuscaItensGrid->Acrescenta(novos, bTruncar);
    MostraTotalItens();
    if (frmMonitorDuplo) {
        try {
            frmMonitorDuplo->AcrescentaItens(iCodVendaAtual, depoisDe, novos, cTotalVenda);
        } catch (const std::exception &e) {
            DM->AvisaFalha(QStringLiteral("Erro ao carregar os itens da venda\r") + TextoErro(e));
        }
    }
}

// The sale's total is taken from the rows in the grid, not by adding the last item to the old
// total, so it follows what was read from the database. Setting m_itensLidos also lets
// BuscaProduto pass these rows to the price decision.
void TFrmVendasCaixa::MostraTotalItens()
{
    m_itensLidos = true;
    cTotalVenda = qBuscaItensGrid->Total();
    EdtTotalVenda->setValor(cTotalVenda);
    EdtTotalVenda1->setValor(cTotalVenda);
    if (qBuscaItensGrid->rowCount() > 0) {
        gridItens->selectRow(qBuscaItensGrid->rowCount() - 1);
        gridItens->scrollToBottom();
    }
}

// Shows the total with the sale's additions included. They go only into this display:
// EdtTotalVenda and cTotalVenda keep the plain total of the items.
void TFrmVendasCaixa::EdtTotalVendaChange()
{
    edtRzTotalVenda->setText(FormatFloat(QStringLiteral("##0.00"), EdtTotalVenda->Valor() + AcrescimosVenda()));
}

// Refreshes the displayed total of the item in progress from the quantity and price fields.
// GravaItemVenda does not receive this figure; it gets the quantity and the unit price.
void TFrmVendasCaixa::CalculaTotalProduto()
{
    // A weight not yet taken (a box about it in front) or a quantity the
    // field refuses (a bar code typed as a weight) is no item's total.
    const Currency quantidade = edtQuant->Valor();
    if (m_aguardaPeso || quantidade <= Currency() ||
        (cQuantidadeMaxima > Currency() && quantidade > cQuantidadeMaxima)) {
        EdtTotalItem->clear();
        return;
    }
    EdtTotalItem->setValor(ItemAmount(quantidade, EdtValorUnitario->Valor(), bTruncar));
}

// Returns the screen to waiting for a code: quantity 1, quantity and price locked, code field
// empty and enabled. The sale, its item number and its totals are not touched, so it serves both
// after a recorded item and to drop a refused one.
void TFrmVendasCaixa::LimpaProduto(bool bFocus)
{
    // A value typed for one item must not become the price of the next.
    cValorDigitado = Currency();
    edtQuant->setValor(Currency::fromInt(1));
    EdtValorUnitario->clear();
    EdtTotalItem->clear();
    edtQuantTag = 0;
    EdtValorUnitario->setReadOnly(true);
    EdtValorUnitario->setFocusPolicy(Qt::NoFocus);
    edtQuant->setReadOnly(true);
    edtQuant->setFocusPolicy(Qt::NoFocus);
    edtCodBarra->setEnabled(true);
    bPesoLiberado = false;
    m_aguardaPeso = false;
    // With the status empty, a scale reading that arrives late is ignored instead of starting a
    // new look-up.
    sStatusPeso.clear();
    edtCodBarra->clear();
    edtNomeProduto->clear();
    pnlConsProd->hide();
    if (bFocus)
        edtCodBarra->setFocus(Qt::OtherFocusReason);
}

// ---- Salesperson -------------------------------------------------------------------------------------

void TFrmVendasCaixa::EdtCodVendExit()
{
    // A code that is zero or lower clears the name without a query. If the look-up fails, the name
    // is emptied as well, but the code typed stays.
    const int codigo = StrParaInteiro(EdtCodVend->text());
    try {
        EdtNomeVend->setText(codigo > 0 ? DM->RetornaStringTabela(QStringLiteral("NOME_VEND"), QStringLiteral("VENDEDOR"),
                                                                  QStringLiteral("COD_VEND"), codigo)
                                        : QString());
        // A name wider than its box shows from its start.
        EdtNomeVend->setCursorPosition(0);
    } catch (const std::exception &) {
        EdtNomeVend->clear();
    }
}

void TFrmVendasCaixa::BtnConsVendClick()
{
    // The panel is disabled once a sale is open, which also keeps the search from changing the
    // salesperson halfway through.
    if (!pnlVendedor->isEnabled())
        return;
    int codigo = StrParaInteiro(EdtCodVend->text());
    QString nome;
    if (ConsultaVendedorVenda(this, codigo, nome)) {
        EdtCodVend->setText(QString::number(codigo));
        EdtNomeVend->setText(nome);
        EdtNomeVend->setCursorPosition(0);
        edtCodBarra->setEnabled(true);
        FocaCodigo();
    } else {
        // When the search is closed without a choice, this window is brought forward first, so
        // that the focus set next actually receives the keys.
        pdv::ui::ativaJanelaDoPrograma(this);
        EdtCodVend->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Clearing for a new sale ----------------------------------------------------------------------------

void TFrmVendasCaixa::LimpaNovaVenda(bool bFocus)
{
    // Resets the screen for the next sale: the sale type and price table, then the codes, totals
    // and customer, then the station's defaults, and finally the document model and the focus.
    // Some values are set twice on purpose, because the defaults read in between may change what
    // they depend on.
    if (frmMonitorDuplo)
        frmMonitorDuplo->MostraPagina(0);
    iCodTipoVenda = iCodTipoVendaPadrao;
    bTabelaPrecoPrazo = false;
    try {
        DM->TabelaPreco(iCodTipoVenda);
    } catch (const std::exception &) {
        fFatorAcrescimoTPV = 1.0;
    }
    PanelAuxVenda->hide();
    try {
        iCodFormaPagamentoVenda = DM->BuscaFormaPagamento(QStringLiteral("DN"));
    } catch (const std::exception &) {
    }
    // Emptied so that CarregaSqlProduto reads the price parameters again, and asks for the price
    // type again where that is configured.
    sTipoPreco.clear();
    sTipoPreco2.clear();
    bPrecoAtacado = false;
    LeOpcoesEstacao();

    iOrdemItem = 0;
    // Zero makes the next code open a new sale, as long as the displayed total is cleared too,
    // which happens further down.
    iCodVendaAtual = 0;
    iCodPreVenda = iCodOrcamento = iCodOrdemServico = iCodContaClienteDigitada = iCodClienteConta = 0;
    iCooVendaAtual = 0;
    cTotalVenda = cLimiteDisponivelCliente = cValorTotalItem = cDescontoConvenio = Currency();
    cValorFreteOrcamento = cValorSeguroOrcamento = cOutrasDespesasOrcamento = cValorUnitario = Currency();
    EdtTotalVenda1->setValor(Currency());
    edtTaxaServico->setValor(Currency());
    lblOutrasDespesas->clear();
    LimpaImportacao();

    bCaixaLivre = true;
    lblMensagemNFCe->setText(QStringLiteral("o"));
    bVendaLiberada = false;
    bPesoLiberado = false;
    bControlarLimite = true;

    iModeloDocumento = iModeloDocumentoCaixa;
    AjustaCpfNoCupom();
    iTipoVendaPrazo = iTipoVendaPrazoPadrao;
    DefineCorCodigo(kCl3DLight);

    pnlVendedor->setEnabled(true);
    edtCodBarraTag = 0;
    MemoItens->hide();
    MemoItens->clear();
    PanelNomeProduto->setText(QStringLiteral("CAIXA LIVRE"));
    edtNomeProduto->clear();
    PanelValorProduto->clear();
    DefineTextoStatus(1, QString());
    // An empty name is what makes PreparaAberturaVenda read the customer again. Left filled, the
    // previous customer's details would go onto the next receipt.
    sNomeClienteCupom.clear();
    sEnderecoClienteCupom.clear();
    sCpfCnpjClienteCupom.clear();
    EdtAuxVenda->clear();
    // These three belong together: no rows, no sale attached to the grid, and no item list for the
    // price decision until a read succeeds.
    qBuscaItensGrid->Limpa();
    m_vendaItens = -1;
    m_itensLidos = false;
    EdtTotalVenda->clear();
    EdtTotalVendaChange();

    LimpaDadosCliente();

    // The station's own picture replaces the banner when its file exists. If no image could be
    // loaded, the one already shown stays. The picture is fitted inside 190 by 190 without
    // distortion.
    QPixmap figura;
    if (QFile::exists(QStringLiteral("BannerPaf.png")))
        figura.load(QStringLiteral("BannerPaf.png"));
    if (!sArquivoImagemCaixa.isEmpty() && QFile::exists(sArquivoImagemCaixa))
        figura.load(sArquivoImagemCaixa);
    if (!figura.isNull())
        Image->setPixmap(figura.scaled(QSize(190, 190), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (bFocus)
        show();

    BuscaPadroes();
    // The default sale type is known now: its price table and factor.
    try {
        DM->TabelaPreco(iCodTipoVenda);
    } catch (const std::exception &) {
        fFatorAcrescimoTPV = 1.0;
    }
    LimpaProduto(bFocus);
    // Stays 0 if the query fails, so the station then works with its own document model. From 2
    // upwards the sale becomes non-fiscal and the code field takes the other colour.
    int st = 0;
    try {
        st = DM->BuscaECF_ST();
    } catch (const std::exception &) {
    }
    if (st >= 2) {
        iModeloDocumento = MODELO_NAO_FISCAL;
        DefineCorCodigo(sCor99);
    } else {
        iModeloDocumento = iModeloDocumentoCaixa;
        DefineCorCodigo(kCl3DLight);
    }
    // Repeated because the document model may have changed since the first call.
    AjustaCpfNoCupom();
    // With a salesperson already filled in the operator can go straight to the code; otherwise the
    // focus goes to the salesperson, without whom edtCodBarraEnter refuses the item.
    if (bFocus) {
        if (!EdtCodVend->text().trimmed().isEmpty()) {
            edtCodBarra->setEnabled(true);
            edtCodBarra->setFocus(Qt::OtherFocusReason);
        } else {
            pnlConteudo->show();
            EdtCodVend->setFocus(Qt::OtherFocusReason);
        }
    }
    AbreConsultaRapida();
}

void TFrmVendasCaixa::LimpaDadosCliente()
{
    bTabelaPrecoPrazo = false;
    cLimiteDisponivelCliente = Currency();
    bControlarLimite = false;
    DefineTextoStatus(3, QString());
    DefineTextoStatus(4, QString());
    try {
        iCodFormaPagamentoVenda = DM->BuscaFormaPagamento(QStringLiteral("DN"));
    } catch (const std::exception &) {
    }
    // Runs after the customer's values were cleared, so that whatever defaults it sets are not
    // wiped out.
    BuscaPadroes();
}

// Takes up a sale that was left open. It first chooses the code, then checks the row and restores
// its customer, salesperson and sale type, then loads the items. It ends with the screen free,
// with an empty sale ready for its first item, or with the whole sale back on the screen.
void TFrmVendasCaixa::BuscaVendaAberta(int iCodVenda)
{
    iCodVendaAtual = 0;
    cTotalVenda = Currency();
    // Which sale: the one given, every open one of the day with the sale
    // buttons (the first is taken up), else the last one of the day.
    try {
        if (iCodVenda > 0) {
            iCodVendaAtual = iCodVenda;
        } else {
            ReiniciaLeitura(DM->IBTransaction);
            Query q(&DM->IBDatabase, &DM->IBTransaction);
            // isHidden tells whether the panel itself was hidden. isVisible would also be false
            // merely because the window had not been shown yet.
            const bool multiVendas = !pnlMultiVendas->isHidden();
            // The list holds only open sales. The other query takes the day's highest code
            // whatever its state, and the check of the row further down decides whether it can be
            // taken up.
            q.setSQL(multiVendas ? QStringLiteral("SELECT COD_VEN, R04_NOME_CLIENTE FROM VENDAS "
                                                  "WHERE DATA_VEN = :DATA AND COD_CAI = :CODCAI AND COD_EMP = :CODEMP "
                                                  "AND TOTAL_VEN = 0 AND CANCELADA_VEN = 0 ORDER BY COD_VEN")
                                 : QStringLiteral("SELECT MAX(COD_VEN) CODVEN FROM VENDAS WHERE DATA_VEN = :DATA AND "
                                                  "COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
            q.paramByName(QStringLiteral("DATA")).setDate(QDate::currentDate());
            q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            q.open();
            QList<std::pair<int, QString>> abertas;
            for (; !q.eof(); q.next()) {
                if (!multiVendas) {
                    // MAX gives one row even when the day has no sales, with a null value that
                    // becomes 0 here.
                    iCodVendaAtual = q.field(0).isNull() ? 0 : q.field(0).asInteger();
                    break;
                }
                abertas.append({q.field(0).asInteger(), q.field(1).asString().trimmed()});
            }
            q.close();
            DM->IBTransaction.commit();
            // The rows are ordered by code, so the first one is the oldest open sale; the others
            // only receive their buttons.
            if (!abertas.isEmpty())
                iCodVendaAtual = abertas.first().first;
            for (const auto &[codigo, nome] : abertas)
                AtivaBotao(codigo, true, nome);
        }
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTransaction);
        iCodVendaAtual = 0;
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o código da última venda\r") + TextoErro(e));
        return;
    }
    if (iCodVendaAtual <= 0) {
        iCodVendaAtual = 0;
        return;
    }
    AtivaBotao(iCodVendaAtual, true);

    // The sale's row: only a sale neither closed nor cancelled is taken up.
    int itens = 0, ultimaOrdem = 0, codOrcamento = 0, codOrdemServico = 0;
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT TOTAL_VEN, CUPOM_FISCAL_VEN, CANCELADA_VEN, COD_VEND, COD_CLI, COD_TPV, COD_DAV, "
                                "COD_OS FROM VENDAS WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
        q.open();
        const auto f = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)); };
        // A missing row, a total above zero or a cancellation means there is nothing to resume.
        // The button switched on above is turned off again and the screen stays free.
        if (q.isEmpty() || f("TOTAL_VEN").asCurrency() > Currency() || f("CANCELADA_VEN").asInteger() == 1) {
            q.close();
            DM->IBTransaction.commit();
            AtivaBotao(iCodVendaAtual, false);
            iCodVendaAtual = 0;
            return;
        }
        iCodCliente = StrParaInteiro(f("COD_CLI").asString());
        const QString vendedor = f("COD_VEND").isNull() ? QString() : f("COD_VEND").asString().trimmed();
        const int tipoVenda = f("COD_TPV").asInteger();
        codOrcamento = f("COD_DAV").isNull() ? 0 : f("COD_DAV").asInteger();
        codOrdemServico = f("COD_OS").isNull() ? 0 : f("COD_OS").asInteger();
        q.close();
        // Two different figures are needed: how many items are still active, and the highest
        // number ever used. With items 1, 2 and 3 of which 3 is cancelled, they are 2 and 3, and
        // the next item becomes 4.
        q.setSQL(QStringLiteral("SELECT COUNT(*) QTD, MAX(ORDEM) ULTIMA, "
                                "(SELECT COUNT(*) FROM ITENS_VENDA A WHERE A.COD_VEN = :CODVEN AND A.CANCELADO = 0) "
                                "ATIVOS FROM ITENS_VENDA WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
        q.open();
        itens = q.fieldByName(QStringLiteral("ATIVOS")).asInteger();
        ultimaOrdem = q.fieldByName(QStringLiteral("ULTIMA")).isNull() ? 0 : q.fieldByName(QStringLiteral("ULTIMA")).asInteger();
        q.close();
        DM->IBTransaction.commit();

        DefineTextoStatus(7, QString::number(iCodCliente));
        DefineTextoStatus(3, DM->RetornaStringTabela(QStringLiteral("NOME_CLI"), QStringLiteral("CLIENTE"),
                                                     QStringLiteral("COD_CLI"), iCodCliente));
        EdtCodVend->setText(vendedor);
        EdtCodVendExit();
        if (tipoVenda > 0) {
            // The sale goes on with its own sale type, so its price table is loaded before another
            // item can be priced. A sale without a type keeps the current one.
            iCodTipoVenda = tipoVenda;
            DM->TabelaPreco(iCodTipoVenda);
            DefineTextoStatus(4, DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                         QStringLiteral("COD_TPV"), iCodTipoVenda));
        }
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTransaction);
        // Without its data the sale is not taken up: the screen stays free.
        AtivaBotao(iCodVendaAtual, false);
        // Zeroed before the message is shown, so the next code entered does not go into a sale
        // that was only half read.
        iCodVendaAtual = 0;
        DM->AvisaFalha(QStringLiteral("Erro ao verificar se o total venda é igual a zero\r") + TextoErro(e));
        return;
    }
    // Numbering goes on after every item already written, cancelled ones
    // included, so item numbers stay unique in the sale.
    iOrdemItem = ultimaOrdem;
    if (itens == 0)
        return; // the next item goes into this sale's row

    CarregaItensGrid();
    // The higher of the two numbers is used, because the grid may hold fewer rows than the table,
    // for example after a failed load.
    iOrdemItem = std::max(ultimaOrdem, qBuscaItensGrid->UltimaOrdem());
    EdtTotalVendaChange();
    bCaixaLivre = false;
    lblMensagemNFCe->setText(QStringLiteral("-"));
    pnlVendedor->setEnabled(false);
    DefineTextoStatus(1, QString::number(iCodVendaAtual));
    PanelNomeProduto->setText(QStringLiteral("VENDA RECUPERADA"));
    // The documents the sale was made from are its again, with their amounts.
    const QString aviso = RetomaDocumentosDaVenda(codOrcamento, codOrdemServico);
    if (aviso.isEmpty())
        return;
    // While m_recarregando is set, the warning is stored in m_avisoRetomada instead of being shown
    // as a message here.
    if (m_recarregando)
        m_avisoRetomada = aviso;
    else
        MensagemAtencao(aviso);
}
