// Imports into the sale: a pre-sale, a budget, a service order or a tab,
// typed into the import panel, becomes the open sale. Its header sets the
// sale's customer, sale type, salesperson and payment form; its items are
// sold through the screen's own item registration, and cancelled source
// items are sold and cancelled at once, so the sale keeps their numbering.
// The document is this station's from the moment its sale opens until the
// closing marks it sold or the cancellation gives it back; a document whose
// items could not all be sold is given back and its partial sale cancelled.
#include "sale/screens/UVendasCaixa.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"
#include "sale/data/DocumentosImportados.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UConsOrcamento.h"
#include "sale/screens/UFechaVenda.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <limits>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;

namespace {

enum TagImportacao { TagPreVenda = 0, TagOrcamento = 1, TagOrdemServico = 2, TagConta = 3 };

bool EhEnter(const QKeyEvent *ke)
{
    return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
}

// A number typed for a budget, service order or tab: a whole number the
// database's columns can hold.
bool NumeroDigitado(const QString &texto, int &numero)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > std::numeric_limits<int>::max())
        return false;
    numero = int(n);
    return true;
}

int FormaPagamentoDoTipo(int iParcelas, int iDias)
{
    return DM->BuscaFormaPagamento(VendaParcelada(iParcelas, iDias) ? QStringLiteral("PR") : QStringLiteral("DN"));
}

} // namespace

// ---- The panel -------------------------------------------------------------------

void TFrmVendasCaixa::CriaPainelImportacao()
{
    // The panel's caption, edit and buttons are made with the screen; here
    // what the import adds to them.
    MaiusculasAoDigitar(EdtAuxVenda);
    // The print number of a budget typed as "print-number".
    EdtAuxVenda1 = new QLineEdit(PanelAuxVenda);
    EdtAuxVenda1->setObjectName(QStringLiteral("EdtAuxVenda1"));
    EdtAuxVenda1->setMaximumWidth(40);
    EdtAuxVenda1->hide();
    btnConsOrc->setText(QStringLiteral("Consultar [F2]"));
    btnConsOrc->setToolTip(QStringLiteral("Consultar Orçamento"));
    lblStatusAuxVenda = new QLabel(QStringLiteral("ESC p/fechar"), PanelAuxVenda);
    lblStatusAuxVenda->setObjectName(QStringLiteral("lblStatusAuxVenda"));
    if (auto *l = qobject_cast<QBoxLayout *>(PanelAuxVenda->layout())) {
        l->insertWidget(l->indexOf(EdtAuxVenda), EdtAuxVenda1);
        l->addWidget(lblStatusAuxVenda);
    }
    PanelAuxVenda->setStyleSheet(QStringLiteral("#PanelAuxVenda { background-color: #FFF2C0; }"));

    // The fee and cover of a tab, kept beside the hidden fee edit.
    edtTaxaCover = new EditValor(QStringLiteral(",#0.00"), this);
    edtTaxaCover->setObjectName(QStringLiteral("edtTaxaCover"));
    edtQuantCover = new EditValor(QStringLiteral(",#0.00"), this);
    edtQuantCover->setObjectName(QStringLiteral("edtQuantCover"));
    edtTaxaCover->hide();
    edtQuantCover->hide();
}

void TFrmVendasCaixa::SelecionaAuxVenda()
{
    activateWindow();
    EdtAuxVenda->setFocus(Qt::OtherFocusReason);
    EdtAuxVenda->selectAll();
}

bool TFrmVendasCaixa::EdtAuxVendaKeyDown(QKeyEvent *ke)
{
    const int k = ke->key();
    const bool ctrl = ke->modifiers() & Qt::ControlModifier;
    if (k == Qt::Key_F2) {
        // Only the budget panel has a look-up.
        if (EdtAuxVendaTag == TagOrcamento)
            btnConsOrcClick();
        return true;
    }
    if (ctrl && EhEnter(ke)) {
        MensagemAtencao(QStringLiteral("Função Desativada\rAperte CTRL separadamente do ENTER"));
        return true;
    }
    if (ctrl) {
        // A held Ctrl switches the document model, as in the code field.
        if (k == Qt::Key_Control && !ke->isAutoRepeat() && iCodVendaAtual == 0 && iTempoTecla > 0) {
            TimerEcf->setInterval(iTempoTecla);
            TimerEcf->start();
        }
        return false;
    }
    if (k == Qt::Key_F12) {
        iModeloDocumento = MODELO_NAO_FISCAL;
        DefineCorCodigo(sCor99);
    }
    if (EhEnter(ke) || k == Qt::Key_F5 || k == Qt::Key_F12) {
        TimerEcf->stop();
        if (!EdtAuxVenda->text().trimmed().isEmpty())
            ImportaDocumento();
        return true;
    }
    if (k == Qt::Key_Escape) {
        // The code field takes no Enter while the panel's edit holds text.
        EdtAuxVenda->clear();
        EdtAuxVenda1->clear();
        edtCodBarra->setEnabled(true);
        edtCodBarra->setFocus(Qt::OtherFocusReason);
        PanelAuxVenda->hide();
        return true;
    }
    return false;
}

void TFrmVendasCaixa::btnFecharClick()
{
    QKeyEvent ke(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    EdtAuxVendaKeyDown(&ke);
}

void TFrmVendasCaixa::btnConsOrcClick()
{
    qint64 escolhido = 0;
    {
        TFrmConsOrcamento f(this);
        f.Tag = 1;
        f.exec();
        escolhido = f.iSequenciaEscolhida;
    }
    // The sale screen takes the keys again.
    activateWindow();
    if (escolhido <= 0) {
        if (PanelAuxVenda->isVisible())
            EdtAuxVenda->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The chosen budget comes in as a non-fiscal receipt.
    if (!PanelAuxVenda->isVisible() || EdtAuxVendaTag != TagOrcamento)
        MostraPainelImportacao(TagOrcamento);
    EdtAuxVenda->setText(QString::number(escolhido));
    btnFecharClick();
}

// ---- The import -------------------------------------------------------------------

void TFrmVendasCaixa::MostraTipoVenda()
{
    if (iCodTipoVenda <= 0)
        return;
    try {
        DefineTextoStatus(4, DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                     QStringLiteral("COD_TPV"), iCodTipoVenda));
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao buscar os dados do tipo de venda"));
    }
}

void TFrmVendasCaixa::ImportaDocumento()
{
    const auto nomeCliente = [this] {
        try {
            DefineTextoStatus(3, DM->RetornaStringTabela(QStringLiteral("nome_cli"), QStringLiteral("cliente"),
                                                         QStringLiteral("cod_cli"), iCodCliente));
        } catch (const std::exception &) {
        }
    };
    // The typed number of a budget, service order or tab.
    const auto numero = [this](const QString &texto, int &n) {
        if (NumeroDigitado(texto, n))
            return true;
        MensagemAtencao(QStringLiteral("Número inválido: digite somente números"));
        SelecionaAuxVenda();
        return false;
    };
    // The road every kind takes once its header was looked up: refused when
    // not found; its panels (`prepara`, which may still refuse it); taken for
    // this station; the sale opened; the items sold.
    const auto importa = [this](int &codigo, int encontrado, const char *naoEncontrado, TipoDocumento tipo,
                                const std::function<bool()> &prepara, const std::function<void()> &vende) {
        codigo = encontrado;
        if (codigo < 1) {
            codigo = 0;
            MensagemAviso(QString::fromUtf8(naoEncontrado));
            SelecionaAuxVenda();
            return;
        }
        if (!prepara() || !TomaDocumento(int(tipo), codigo))
            return;
        // Opening the sale of a budget marks it sold with the sale's code.
        if (AbreVenda())
            return AbandonaImportacao(QString());
        vende();
    };
    const auto clienteETipo = [this, nomeCliente] {
        if (iCodCliente > 0)
            nomeCliente();
        MostraTipoVenda();
        return true;
    };

    switch (EdtAuxVendaTag) {
    case TagPreVenda:
        importa(iCodPreVenda, BuscaCodigoPreVenda(EdtAuxVenda->text().trimmed()), "pré-venda não encontrada",
                TipoDocumento::PreVenda, clienteETipo, [this] { VendeItensPreVenda(); });
        return;

    case TagOrcamento: {
        const QString texto = EdtAuxVenda->text().trimmed();
        const int hifen = texto.indexOf(QLatin1Char('-'));
        if (hifen >= 0) {
            EdtAuxVenda1->setText(texto.left(hifen));
            EdtAuxVenda->setText(texto.mid(hifen + 1).left(20));
        } else {
            EdtAuxVenda1->setText(QStringLiteral("0"));
        }
        int sequencia = 0, impressao = 0;
        if (!numero(EdtAuxVenda1->text(), impressao)) {
            EdtAuxVenda->setText(texto);
            SelecionaAuxVenda();
            return;
        }
        if (!numero(EdtAuxVenda->text(), sequencia))
            return;
        importa(iCodOrcamento, BuscaCodigoOrcamento(sequencia, impressao), "Orçamento não encontrado",
                TipoDocumento::Orcamento,
                [this, nomeCliente] {
                    if (iCodCliente > 0)
                        DefineTextoStatus(7, QString::number(iCodCliente));
                    nomeCliente();
                    if (bExibirSituacaoCliente && SituacaoClienteVenda(this, iCodCliente)) {
                        DesfazCabecalhoImportado();
                        SelecionaAuxVenda();
                        return false;
                    }
                    MostraTipoVenda();
                    return true;
                },
                [this] { VendeItensOrcamento(); });
        return;
    }

    case TagOrdemServico: {
        int sequencia = 0;
        if (numero(EdtAuxVenda->text(), sequencia))
            importa(iCodOrdemServico, BuscaCodigoOrdemServico(sequencia), "OS não encontrada ou Fechada",
                    TipoDocumento::OrdemServico, clienteETipo, [this] { VendeItensOrdemServico(); });
        return;
    }

    case TagConta: {
        int conta = 0;
        if (!numero(EdtAuxVenda->text(), conta))
            return;
        importa(iCodContaClienteDigitada, BuscaCodigoContaCliente(conta), "Conta do Cliente não encontrada ou Fechada",
                TipoDocumento::ContaCliente,
                [this, nomeCliente] {
                    // The tab's customer is the sale's.
                    if (iCodClienteConta > 0) {
                        iCodCliente = iCodClienteConta;
                        DefineTextoStatus(7, QString::number(iCodCliente));
                        nomeCliente();
                    }
                    return true;
                },
                [this] { VendeItensContaCliente(iCodContaClienteDigitada); });
        if (iCodContaClienteDigitada == 0)
            iCodClienteConta = 0;
        return;
    }
    default:
        return;
    }
}

bool TFrmVendasCaixa::TomaDocumento(int tipo, int iCodigo)
{
    static const char *const emUso[] = {"Pré-venda já está sendo vendida em outro caixa",
                                        "Orçamento já está sendo vendido em outro caixa",
                                        "OS já está sendo vendida em outro caixa",
                                        "Conta do Cliente já está sendo vendida em outro caixa"};
    Reserva r = Reserva::EmOutroCaixa;
    try {
        r = ReservaDocumento(DM->IBDatabaseServer, TipoDocumento(tipo), iCodigo, RetornaNomeComputador());
    } catch (const std::exception &e) {
        MensagemAviso(QStringLiteral("Erro ao reservar o documento para a venda\r") + TextoErro(e));
        DesfazCabecalhoImportado();
        SelecionaAuxVenda();
        return false;
    }
    if (r == Reserva::Tomada)
        return true;
    MensagemAtencao(QString::fromUtf8(emUso[tipo]));
    DesfazCabecalhoImportado();
    SelecionaAuxVenda();
    return false;
}

void TFrmVendasCaixa::DesfazCabecalhoImportado()
{
    iCodPreVenda = iCodOrcamento = iCodOrdemServico = iCodContaClienteDigitada = iCodClienteConta = 0;
    iNumeroPreVenda = iNumeroOrcamento = iNumeroOrdemServico = 0;
    cDescontoPreVenda = cValorFreteOrcamento = cValorSeguroOrcamento = cOutrasDespesasOrcamento = Currency();
    sInfComplOrc.clear();
    sNomeClienteCupom.clear();
    sEnderecoClienteCupom.clear();
    sCpfCnpjClienteCupom.clear();
    iTipoVendaPrazo = iTipoVendaPrazoPadrao;
    try {
        iCodFormaPagamentoVenda = DM->BuscaFormaPagamento(QStringLiteral("DN"));
    } catch (const std::exception &) {
    }
    // Customer, sale type and salesperson back to the company's defaults.
    BuscaPadroes();
    DefineTextoStatus(7, QString::number(iCodCliente));
}

void TFrmVendasCaixa::AbandonaImportacao(const QString &sMotivo)
{
    if (!sMotivo.isEmpty())
        MensagemAviso(sMotivo + QStringLiteral("\rA venda foi cancelada; o documento continua disponível para importar."));
    // The document goes back as it was before this import.
    if (iCodOrcamento > 0)
        AtualizaStatusOrcamento(iCodOrcamento, OrcamentoNoCaixa, iCodVendaAtual, 0, RetornaNomeComputador());
    LiberaReserva();
    iCodPreVenda = iCodOrcamento = iCodOrdemServico = iCodContaClienteDigitada = 0;
    if (iCodVendaAtual > 0) {
        CancelaVenda();
        if (iCodVendaAtual == 0)
            return;
    }
    DesfazCabecalhoImportado();
    if (PanelAuxVenda->isVisible())
        SelecionaAuxVenda();
}

// ---- Header look-ups --------------------------------------------------------------

int TFrmVendasCaixa::BuscaCodigoPreVenda(const QString &sSenha)
{
    try {
        const auto p = LePreVenda(DM->IBDatabaseServer, sSenha);
        if (!p)
            return 0;
        iCodCliente = p->iCodCliente;
        iCodTipoVenda = p->iCodTipoVenda;
        iNumeroPreVenda = p->iNumero;
        EdtCodVend->setText(p->sCodVendedor);
        EdtCodVendExit();
        cDescontoPreVenda = p->cDesconto;
        iCodFormaPagamentoVenda = FormaPagamentoDoTipo(p->iParcelas, p->iDiasPrimeiraParcela);
        return p->iCodigo;
    } catch (const std::exception &e) {
        MensagemAviso(QStringLiteral("Erro ao buscar o código da pré-venda\r") + TextoErro(e));
        return 0;
    }
}

int TFrmVendasCaixa::BuscaCodigoOrcamento(int iSequencia, int iQtdImpressao)
{
    try {
        const auto o = LeOrcamento(DM->IBDatabaseServer, iSequencia);
        if (!o)
            return 0;
        if (o->iStatus == OrcamentoAberto) {
            MensagemAtencao(QStringLiteral("Venda Aberta, precisa ser enviada ao caixa"));
            return 0;
        }
        // A sale of this register already made from it: the budget is marked sold.
        const int venda = VendaDoOrcamento(DM->IBDatabase, o->iCodigo);
        if (o->iStatus == OrcamentoVendido || venda > 0) {
            if (venda > 0)
                AtualizaOrcamento(OrcamentoVendido, o->iCodigo, venda);
            MensagemAtencao(QStringLiteral("Venda já fechada"));
            return 0;
        }
        if (bVenOrcRegConferencia && o->iAcaoConferencia != 11) {
            MensagemAtencao(QStringLiteral("Orçamento Não Conferido"));
            return 0;
        }
        if (iQtdImpressao > 0 && o->iQtdImpressao != iQtdImpressao) {
            MensagemAtencao(QStringLiteral("Leitura de Orçamento de impressão errada"));
            RegistraLogOrcamento(o->iCodigo, o->iQtdImpressao, 96,
                                 QStringLiteral("Orçamento Lido no caixa impressão errada [%1]").arg(iQtdImpressao));
            return 0;
        }
        if (iDiasBloqueioDav > 0 && QDateTime(o->dData.addDays(iDiasBloqueioDav), QTime(0, 0)) < AgoraVenda()) {
            iLibCodOrcamento = o->iCodigo;
            iLibCodCliente = o->iCodCliente;
            iLibCodVenda = 0;
            if (!PedeSenhaEspecial(QStringLiteral("S24384"), true, true))
                return 0;
        }
        if (o->iStatus != OrcamentoNoCaixa) {
            if (o->iStatus == OrcamentoCancelado)
                MensagemAtencao(QStringLiteral("Venda está Cancelada"));
            return 0;
        }
        iCodCliente = o->iCodCliente;
        iCodTipoVenda = o->iCodTipoVenda;
        iNumeroOrcamento = o->iSequencia;
        iTipoVendaPrazo = o->iCodTipoVenda;
        EdtCodVend->setText(o->sCodVendedor);
        sNomeClienteCupom = o->sNomeCliente;
        sEnderecoClienteCupom = o->sEnderecoCliente;
        sInfComplOrc = o->sInfCompl;
        cValorFreteOrcamento = o->cFrete;
        cValorSeguroOrcamento = o->cSeguro;
        cOutrasDespesasOrcamento = o->cOutrasDespesas;
        sCpfCnpjClienteCupom.clear();
        EdtCodVendExit();
        iCodFormaPagamentoVenda = FormaPagamentoDoTipo(o->iParcelas, o->iDiasPrimeiraParcela);
        return o->iCodigo;
    } catch (const std::exception &e) {
        MensagemAviso(QStringLiteral("Erro ao buscar o código do Orçamento\r") + TextoErro(e));
        return 0;
    }
}

int TFrmVendasCaixa::BuscaCodigoOrdemServico(int iSequencia)
{
    try {
        const auto o = LeOrdemServico(DM->IBDatabaseServer, iSequencia);
        if (!o)
            return 0;
        iCodCliente = o->iCodCliente;
        iCodTipoVenda = o->iCodTipoVenda;
        iNumeroOrdemServico = o->iNumero;
        iCodFormaPagamentoVenda = FormaPagamentoDoTipo(o->iParcelas, o->iDiasPrimeiraParcela);
        return o->iCodigo;
    } catch (const std::exception &e) {
        MensagemAviso(QStringLiteral("Erro ao buscar o código da OS\r") + TextoErro(e));
        return 0;
    }
}

int TFrmVendasCaixa::BuscaCodigoContaCliente(int iConta)
{
    try {
        const auto c = LeContaCliente(DM->IBDatabaseServer, iConta);
        if (!c)
            return 0;
        iCodClienteConta = c->iCodCliente;
        return c->iCodigo;
    } catch (const std::exception &e) {
        MensagemAviso(QStringLiteral("Erro ao buscar o código da conta do cliente\r") + TextoErro(e));
        return 0;
    }
}

// ---- Selling the items ---------------------------------------------------------------

bool TFrmVendasCaixa::VendeItensImportados(const QList<ItemImportado> &itens, int tipo)
{
    const auto t = TipoDocumento(tipo);
    for (const ItemImportado &i : itens)
        if (!i.bProdutoCadastrado) {
            AbandonaImportacao(QStringLiteral("O produto %1 do item %2 não está cadastrado").arg(i.iCodProduto).arg(i.iOrdem));
            return false;
        }
    bool observacaoMesa = false;
    if (t == TipoDocumento::ContaCliente) {
        try {
            observacaoMesa = DM->RetornaStringTabela(QStringLiteral("MESA_ENVIA_INF_AD_VENDA"), QStringLiteral("PARAMETROS"),
                                                     QStringLiteral("COD_EMP"), iCodEmpresa)
                                 .trimmed() == QLatin1String("S");
        } catch (const std::exception &) {
        }
    }
    for (const ItemImportado &i : itens) {
        iCodProduto = i.iCodProduto;
        sCodigoBarra = i.sCodigoBarra;
        sDescricao = i.sDescricao;
        cValorUnitario = i.cValor;
        cQuantidade = i.cQuantidade;
        cDescontoItem = i.cDesconto;
        cDescontoPromocao = cValorDigitado = Currency();
        iGrupoIcms = i.iGrupoIcms;
        sUnidade = i.sUnidade;
        bPromocao = i.bPromocao;
        sTipoDesconto = QStringLiteral("$");
        iCodGrade = i.iCodGrade;
        iCodCor = i.iCodCor;
        iCodTamanho = i.iCodTamanho;
        sInformacoesProduto = t == TipoDocumento::Orcamento || observacaoMesa ? i.sInformacoes : QString();
        if (t == TipoDocumento::OrdemServico) {
            EdtCodVend->setText(i.iCodVendedor > 0 ? QString::number(i.iCodVendedor) : QString());
            EdtCodVendExit();
        }
        if (t == TipoDocumento::ContaCliente)
            EdtTotalItem->setValor(i.cValor * i.cQuantidade);

        IndiceFiscal indice;
        try {
            indice = BuscaIndiceFiscal(iGrupoIcms);
        } catch (const std::exception &e) {
            AbandonaImportacao(QStringLiteral("Erro ao buscar o produto\r") + TextoErro(e));
            return false;
        }
        const int antes = iOrdemItem;
        BuscaIndice();
        if (iOrdemItem == antes) {
            // Without a tax index the item is left out ("Indice não
            // Cadastrado" was shown); any other failure stops the import.
            if (!indice.cadastrado)
                continue;
            AbandonaImportacao(QStringLiteral("O item %1 (%2) não pôde ser registrado").arg(i.iOrdem).arg(i.sDescricao));
            return false;
        }
        if (i.bCancelado && !CancelaItemMesaPreVenda(cQuantidade)) {
            AbandonaImportacao(QStringLiteral("O item %1 (%2) não pôde ser cancelado").arg(i.iOrdem).arg(i.sDescricao));
            return false;
        }
    }
    // What the budget set for its items does not carry over to items typed later.
    iCodGrade = iCodCor = iCodTamanho = 0;
    sInformacoesProduto.clear();
    return true;
}

namespace {

// The end of an import: the document named in the top band, the code
// field ready, the panel hidden.
void FimDaImportacao(TFrmVendasCaixa *t, const QString &documento)
{
    t->PanelNomeProduto->setText(documento);
    t->PanelValorProduto->clear();
    // Back from the messages of the import, the screen takes the keys.
    t->activateWindow();
    t->edtCodBarra->setEnabled(true);
    t->edtCodBarra->setFocus(Qt::OtherFocusReason);
    t->PanelAuxVenda->hide();
}

} // namespace

void TFrmVendasCaixa::VendeItensPreVenda()
{
    QList<ItemImportado> itens;
    try {
        itens = LeItensPreVenda(DM->IBDatabaseServer, iCodPreVenda);
    } catch (const std::exception &e) {
        return AbandonaImportacao(QStringLiteral("Erro ao buscar os itens da pré-venda\r") + TextoErro(e));
    }
    if (VendeItensImportados(itens, int(TipoDocumento::PreVenda)))
        FimDaImportacao(this, QStringLiteral("PRÉ-VENDA %1").arg(iNumeroPreVenda));
}

void TFrmVendasCaixa::VendeItensOrcamento()
{
    QList<ItemImportado> itens;
    QList<ItemEntregaOrcamento> entrega;
    try {
        itens = LeItensOrcamento(DM->IBDatabaseServer, iCodOrcamento);
        entrega = LeItensEntregaOrcamento(DM->IBDatabaseServer, iCodOrcamento);
    } catch (const std::exception &e) {
        return AbandonaImportacao(QStringLiteral("Erro ao buscar os itens do orçamento\r") + TextoErro(e));
    }
    if (!VendeItensImportados(itens, int(TipoDocumento::Orcamento)))
        return;
    // The delivery rows leave the stock as a stock exit of the sale.
    if (!entrega.isEmpty())
        GravaSaidaEstoqueOrcamento({iCodVendaAtual, iCodCliente, iCodEmpresa, iCodES, QDate::currentDate()}, entrega);
    FimDaImportacao(this, QStringLiteral("ORÇAMENTO %1").arg(iNumeroOrcamento));
}

void TFrmVendasCaixa::VendeItensOrdemServico()
{
    QList<ItemImportado> itens;
    try {
        itens = LeItensOrdemServico(DM->IBDatabaseServer, iCodOrdemServico);
    } catch (const std::exception &e) {
        return AbandonaImportacao(QStringLiteral("Erro ao buscar os itens da OS\r") + TextoErro(e));
    }
    if (VendeItensImportados(itens, int(TipoDocumento::OrdemServico)))
        FimDaImportacao(this, QStringLiteral("OS %1").arg(iNumeroOrdemServico));
}

void TFrmVendasCaixa::VendeItensContaCliente(int iCodigoConta)
{
    QList<ItemImportado> itens;
    try {
        itens = LeItensContaCliente(DM->IBDatabaseServer, iCodigoConta);
    } catch (const std::exception &e) {
        return AbandonaImportacao(QStringLiteral("Erro ao buscar os itens da conta\r") + TextoErro(e));
    }
    if (!VendeItensImportados(itens, int(TipoDocumento::ContaCliente)))
        return;
    const int vendedor = itens.isEmpty() ? 0 : itens.last().iCodVendedor;

    // Fee and cover: lines of the memo, not items of the sale.
    int linha = iOrdemItem;
    const auto linhaMemo = [&](const QString &descricao, Currency valor, Currency quantidade) {
        iCodProduto = 0;
        sCodigoBarra = QStringLiteral("0");
        sDescricao = descricao;
        cValorUnitario = valor;
        cQuantidade = quantidade;
        cDescontoItem = Currency();
        iGrupoIcms = 1;
        sUnidade = QStringLiteral("SR");
        sInformacoesProduto.clear();
        bPromocao = false;
        EdtTotalItem->setValor(quantidade * valor);
        const int ordem = iOrdemItem;
        iOrdemItem = ++linha;
        ImprimeNoMemo(true);
        iOrdemItem = ordem;
    };
    const TaxasDaMesa taxas = TaxasMesaVenda(this);
    Currency taxa;
    if (taxas.bTaxaServico && taxas.cTaxaServico > Currency()) {
        // The fee is money the customer pays: in cents.
        taxa = PercentOf(cTotalVenda, taxas.cTaxaServico, 2, RoundingMode::HalfAwayFromZero);
        linhaMemo(QStringLiteral("Gorjeta Opcional"), taxa, Currency::fromInt(1));
    }
    edtTaxaServico->setValor(taxa);
    const int pessoas = StrParaInteiro(SomenteNumeros(taxas.sPessoas));
    if (taxas.bTaxaCover && taxas.bPessoasVisivel && pessoas > 0 && taxas.cTaxaCover > Currency()) {
        linhaMemo(QStringLiteral("Taxa de Cover"), taxas.cTaxaCover, Currency::fromInt(pessoas));
        edtTaxaCover->setValor(taxas.cTaxaCover);
        edtQuantCover->setValor(Currency::fromInt(pessoas));
    } else {
        edtTaxaCover->setValor(Currency());
        edtQuantCover->setValor(Currency());
    }
    GravaTaxasVenda(iCodVendaAtual, edtTaxaServico->Valor(), edtQuantCover->Valor() * edtTaxaCover->Valor(), vendedor);
    FimDaImportacao(this, QStringLiteral("CONTA DO CLIENTE"));
    EdtTotalVendaChange();

    if (!cTotalVenda.isZero())
        return;
    // Nothing left to pay: the tab is closed with nothing sold and the sale cancelled.
    FechamentoConta f;
    f.iStatus = 2;
    f.dhFechamento = QDateTime::currentDateTime();
    f.cTaxaServico = edtTaxaServico->Valor();
    f.cTaxaCover = edtTaxaCover->Valor();
    if (iCodContaClienteDigitada > 0)
        AtualizaStatusContaCliente(iCodContaClienteDigitada, f);
    if (iCodContaCliente > 0)
        AtualizaStatusContaCliente(iCodContaCliente, f);
    iCodContaClienteDigitada = 0;
    CancelaVenda();
    if (Tag == 1 || Tag == 2)
        LimpaTelaMesaVenda(this, Tag);
    QTimer::singleShot(0, this, [this] { close(); });
}

bool TFrmVendasCaixa::CancelaItemMesaPreVenda(Currency)
{
    // The item just recorded; the total is read back from the items.
    if (DM->CancelaItemVenda(iCodVendaAtual, iOrdemItem) < Currency())
        return false;
    CarregaItensGrid();
    EdtTotalVendaChange();
    return true;
}

// ---- Status of the imported documents ----------------------------------------------------

void TFrmVendasCaixa::AtualizaPreVenda(int iAux)
{
    if (iCodPreVenda > 0)
        AtualizaStatusPreVenda(iCodPreVenda, iAux);
}

void TFrmVendasCaixa::AtualizaOrcamento(int iAux, int iCodOrc, int iCodVendaa)
{
    const int codigo = iCodOrc > 0 ? iCodOrc : iCodOrcamento;
    if (codigo <= 0)
        return;
    AtualizaStatusOrcamento(codigo, iAux, iCodVendaa > 0 ? iCodVendaa : iCodVendaAtual, iCooVendaAtual,
                            RetornaNomeComputador());
}

void TFrmVendasCaixa::AtualizaOrdemServico(int)
{
    if (iCodOrdemServico > 0)
        FechaOrdemServico(iCodOrdemServico, iCooVendaAtual, QDate::currentDate());
}

void TFrmVendasCaixa::AtualizaContaCliente(int iAux, int iCodigoConta)
{
    if (iCodigoConta <= 0)
        return;
    FechamentoConta f;
    f.iStatus = iAux;
    f.iCodVenda = iCodVendaAtual;
    f.iCoo = iCooVendaAtual;
    f.dhFechamento = QDateTime::currentDateTime();
    f.cTaxaServico = edtTaxaServico->Valor();
    f.cTaxaCover = edtTaxaCover->Valor();
    AtualizaStatusContaCliente(iCodigoConta, f);
}

void TFrmVendasCaixa::GravaCodVendaNaPreVenda()
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("UPDATE PRE_VENDA SET COD_VENDA = :CODVENDA, STATUS_PRE = :STATUS WHERE COD_PRE = :CODPRE"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(iCodVendaAtual);
        q.paramByName(QStringLiteral("STATUS")).setInteger(1);
        q.paramByName(QStringLiteral("CODPRE")).setInteger(iCodPreVenda);
        q.execSQL();
        tr.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(tr);
        MensagemAviso(QStringLiteral("Erro ao gravar o código da venda na Pre-Venda\r") + TextoErro(e));
    }
}

void TFrmVendasCaixa::MarcaDocumentosVendidos()
{
    if (iCodPreVenda > 0)
        AtualizaPreVenda(1);
    if (iCodOrcamento > 0)
        AtualizaOrcamento(1, 0, 0);
    if (iCodOrdemServico > 0)
        AtualizaOrdemServico(1);
    if (iCodContaClienteDigitada > 0)
        AtualizaContaCliente(1, iCodContaClienteDigitada);
    if (iCodContaCliente > 0 && Tag == 1)
        AtualizaContaCliente(1, iCodContaCliente);
    if (iCodContaCliente > 0 && Tag == 2) {
        EmitePedidoMesaVenda(this, iCodContaCliente);
        AtualizaContaCliente(1, iCodContaCliente);
    }
}

TFrmVendasCaixa::DocumentosDaVenda TFrmVendasCaixa::DocumentosImportados() const
{
    DocumentosDaVenda d;
    d.iCodVenda = iCodVendaAtual;
    d.iCodPreVenda = iCodPreVenda;
    d.iCodOrcamento = iCodOrcamento;
    d.iCodOrdemServico = iCodOrdemServico;
    d.iCodContaDigitada = iCodContaClienteDigitada;
    d.iCodContaMesa = Tag == 1 || Tag == 2 ? iCodContaCliente : 0;
    return d;
}

void TFrmVendasCaixa::LiberaDocumentosImportados(const DocumentosDaVenda &d)
{
    if (d.iCodPreVenda > 0)
        AtualizaStatusPreVenda(d.iCodPreVenda, 2);
    // A tab, typed or handed over by a table screen, is given back open, so
    // its items can still be billed.
    FechamentoConta aberta;
    aberta.iStatus = 0;
    aberta.cTaxaServico = edtTaxaServico->Valor();
    aberta.cTaxaCover = edtTaxaCover->Valor();
    if (d.iCodContaDigitada > 0)
        AtualizaStatusContaCliente(d.iCodContaDigitada, aberta);
    if (d.iCodContaMesa > 0)
        AtualizaStatusContaCliente(d.iCodContaMesa, aberta);
    if (d.iCodOrcamento > 0)
        AtualizaStatusOrcamento(d.iCodOrcamento, OrcamentoNoCaixa, d.iCodVenda, 0, RetornaNomeComputador());
    // A service order has no status to give back: letting go is enough.
    LiberaReserva();
}

void TFrmVendasCaixa::LimpaImportacao()
{
    // A document still held by a sale that is cleared without being closed
    // or cancelled goes back as it was.
    LiberaReserva();
    iNumeroPreVenda = iNumeroOrcamento = iNumeroOrdemServico = 0;
    cDescontoPreVenda = Currency();
    iCodGrade = iCodCor = iCodTamanho = 0;
    sInformacoesProduto.clear();
    edtTaxaCover->setValor(Currency());
    edtQuantCover->setValor(Currency());
    EdtAuxVenda1->clear();
}

Currency TFrmVendasCaixa::AcrescimosVenda() const
{
    return cValorFreteOrcamento + cValorSeguroOrcamento + cOutrasDespesasOrcamento + edtTaxaServico->Valor() +
           edtQuantCover->Valor() * edtTaxaCover->Valor();
}

void TFrmVendasCaixa::PreencheFechamentoImportacao(VendaFechamento &v) const
{
    v.cDescontoPreVenda = cDescontoPreVenda;
    v.cTaxaServico = edtTaxaServico->Valor();
    v.cTaxaCover = edtTaxaCover->Valor();
    v.cQuantCover = edtQuantCover->Valor();
}

// ---- What the closing asks of the sale screen -----------------------------------------------

namespace {

class TelaVendaFechamento : public ITelaVendaFechamento {
public:
    QPointer<TFrmVendasCaixa> tela;
    void MarcaDocumentosVendidos() override
    {
        if (tela)
            tela->MarcaDocumentosVendidos();
    }
};

} // namespace

ITelaVendaFechamento *TelaFechamentoVenda(QWidget *telaVenda)
{
    static TelaVendaFechamento t;
    t.tela = qobject_cast<TFrmVendasCaixa *>(telaVenda);
    return &t;
}
