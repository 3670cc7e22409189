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
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"
#include "sale/data/DocumentosImportados.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/rules/RegrasCodigo.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"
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

namespace {

// What the message of the connection back says of an import whose sale was
// not written, by the panel's kind (the budget's number, the service
// order's, the tab's).
QString FraseNaoImportado(int tag, const QString &numero)
{
    switch (tag) {
    case TagPreVenda:
        return QStringLiteral("A pré-venda não foi importada: ela continua disponível; importe-a de novo (Ctrl+P).");
    case TagOrcamento:
        return QStringLiteral("O orçamento %1 não foi importado: ele continua disponível; importe-o de novo (Ctrl+O).")
            .arg(numero);
    case TagOrdemServico:
        return QStringLiteral("A OS %1 não foi importada: ela continua disponível; importe-a de novo (Ctrl+S).")
            .arg(numero);
    case TagConta:
        return QStringLiteral("A conta %1 não foi importada: ela continua disponível; importe-a de novo (Ctrl+E).")
            .arg(numero);
    default:
        return QString();
    }
}

} // namespace

void TFrmVendasCaixa::MostraTipoVenda()
{
    if (iCodTipoVenda <= 0)
        return;
    try {
        DefineTextoStatus(4, DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                     QStringLiteral("COD_TPV"), iCodTipoVenda));
    } catch (const std::exception &) {
        DM->AvisaFalha(QStringLiteral("Erro ao buscar os dados do tipo de venda"));
    }
}

void TFrmVendasCaixa::ImportaDocumento()
{
    QString numeroDigitado = EdtAuxVenda->text().trimmed();
    if (EdtAuxVendaTag == TagOrcamento && numeroDigitado.contains(QLatin1Char('-')))
        numeroDigitado = numeroDigitado.mid(numeroDigitado.indexOf(QLatin1Char('-')) + 1);
    m_importacao = {};
    m_importacao.sNaoImportado = FraseNaoImportado(EdtAuxVendaTag, numeroDigitado);
    m_importacao.bEmCurso = true;
    m_importacao.iReconexoes = m_reconexoes;
    struct Fim {
        TFrmVendasCaixa *t;
        ~Fim()
        {
            t->m_importacao.bEmCurso = false;
            // Cut short by a lost connection: the wait for the server comes
            // once the command ends.
            if (!t->m_importacao.bGravada && DM->ConexaoPerdida())
                t->InterrompeImportacao();
        }
    } fim{this};
    // A connection gone before the import is waited for first; the screen
    // then comes back as a start leaves it, and its message says the
    // document was not imported.
    bool reconectou = false;
    if (!DM->VerificaConexaoBanco(&reconectou) || reconectou)
        return;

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
    // not found; its panels (`prepara`, which may still refuse it); then the
    // document taken and sold with its sale.
    const auto importa = [this](int &codigo, int encontrado, const char *naoEncontrado, TipoDocumento tipo,
                                const std::function<bool()> &prepara) {
        codigo = encontrado;
        if (codigo < 1) {
            codigo = 0;
            if (!DM->ConexaoPerdida()) {
                MensagemAviso(QString::fromUtf8(naoEncontrado));
                SelecionaAuxVenda();
            }
            return;
        }
        if (!prepara())
            return;
        VendeDocumento(int(tipo), codigo, true);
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
                TipoDocumento::PreVenda, clienteETipo);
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
                TipoDocumento::Orcamento, [this, nomeCliente] {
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
                });
        return;
    }

    case TagOrdemServico: {
        int sequencia = 0;
        if (numero(EdtAuxVenda->text(), sequencia))
            importa(iCodOrdemServico, BuscaCodigoOrdemServico(sequencia), "OS não encontrada ou Fechada",
                    TipoDocumento::OrdemServico, clienteETipo);
        return;
    }

    case TagConta: {
        int conta = 0;
        if (!numero(EdtAuxVenda->text(), conta))
            return;
        importa(iCodContaClienteDigitada, BuscaCodigoContaCliente(conta), "Conta do Cliente não encontrada ou Fechada",
                TipoDocumento::ContaCliente, [this, nomeCliente] {
                    // The tab's customer is the sale's.
                    if (iCodClienteConta > 0) {
                        iCodCliente = iCodClienteConta;
                        DefineTextoStatus(7, QString::number(iCodCliente));
                        nomeCliente();
                    }
                    return true;
                });
        if (iCodContaClienteDigitada == 0)
            iCodClienteConta = 0;
        return;
    }
    default:
        return;
    }
}

void TFrmVendasCaixa::VendeContaDaMesa()
{
    m_importacao = {};
    m_importacao.sNaoImportado = QStringLiteral("A conta da mesa não foi trazida para a venda: ela continua aberta na "
                                                "mesa; tecle Esc e receba-a de novo.");
    m_importacao.bEmCurso = true;
    m_importacao.iReconexoes = m_reconexoes;
    VendeDocumento(int(TipoDocumento::ContaCliente), iCodContaCliente, false);
    m_importacao.bEmCurso = false;
    if (!m_importacao.bGravada && DM->ConexaoPerdida())
        InterrompeImportacao();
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
        DM->AvisaFalha(QStringLiteral("Erro ao reservar o documento para a venda\r") + TextoErro(e));
        if (!DM->ConexaoPerdida()) {
            DesfazCabecalhoImportado();
            SelecionaAuxVenda();
        }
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
    // Without the connection the defaults are read again when it is back.
    if (DM->ConexaoPerdida())
        return;
    try {
        iCodFormaPagamentoVenda = DM->BuscaFormaPagamento(QStringLiteral("DN"));
    } catch (const std::exception &) {
    }
    // Customer, sale type and salesperson back to the company's defaults.
    BuscaPadroes();
    DefineTextoStatus(7, QString::number(iCodCliente));
}

bool TFrmVendasCaixa::DesisteDaImportacao(const QString &sMotivo)
{
    const bool perdida = DM->ConexaoPerdida();
    // The document goes back as it was before this import; a budget taken
    // while the connection goes is given back once it is back
    // (AcertaOrcamentos).
    if (iCodOrcamento > 0 && !perdida)
        AtualizaStatusOrcamento(iCodOrcamento, OrcamentoNoCaixa, 0, 0, RetornaNomeComputador());
    LiberaReserva();
    if (!sMotivo.isEmpty() && !perdida)
        MensagemAviso(sMotivo + QStringLiteral("\rO documento não foi importado e continua disponível para importar."));
    DesfazCabecalhoImportado();
    if (!perdida && PanelAuxVenda->isVisible())
        SelecionaAuxVenda();
    return false;
}

void TFrmVendasCaixa::InterrompeImportacao()
{
    m_importacao.bInterrompida = true;
    LiberaReserva();
    iCodPreVenda = iCodOrcamento = iCodOrdemServico = iCodContaClienteDigitada = iCodClienteConta = 0;
    // What is read until the wait shows goes to the code field, which the
    // message of the connection back names.
    EdtAuxVenda->clear();
    EdtAuxVenda1->clear();
    PanelAuxVenda->hide();
    edtCodBarra->setEnabled(true);
    edtCodBarra->setFocus(Qt::OtherFocusReason);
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
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o código da pré-venda\r") + TextoErro(e));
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
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o código do Orçamento\r") + TextoErro(e));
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
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o código da OS\r") + TextoErro(e));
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
        DM->AvisaFalha(QStringLiteral("Erro ao buscar o código da conta do cliente\r") + TextoErro(e));
        return 0;
    }
}

// ---- Selling the items ---------------------------------------------------------------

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
    // The code field takes no Enter while the panel's edit holds text: the
    // document's number goes with the panel, or every code read into the
    // sale after it would be dropped.
    t->EdtAuxVenda->clear();
    t->EdtAuxVenda1->clear();
    t->PanelAuxVenda->hide();
}

// A budget's freight, insurance and other expenses beside the total.
void MostraDespesasOrcamento(TFrmVendasCaixa *t)
{
    const Currency despesas = cValorFreteOrcamento + cValorSeguroOrcamento + cOutrasDespesasOrcamento;
    if (despesas > Currency())
        t->lblOutrasDespesas->setText(QStringLiteral("Outras Desp: R$ ") + FormatFloat(QStringLiteral("0.00"), despesas));
    t->EdtTotalVendaChange();
}

} // namespace

bool TFrmVendasCaixa::VendeDocumento(int tipo, int iCodigo, bool bToma)
{
    const auto t = TipoDocumento(tipo);
    // A screen brought back under the import (a wait shown by a window it
    // opened) is a new start: the import is not this screen's any more.
    const auto reconectou = [this] { return m_reconexoes != m_importacao.iReconexoes; };

    // What opening the sale asks comes before the document is taken.
    PreparaAberturaVenda();
    if (reconectou())
        return false;
    if (DM->ConexaoPerdida())
        return DesisteDaImportacao(QString());
    if (bToma && !TomaDocumento(tipo, iCodigo))
        return false;
    AvisaEtapaEmissao(QStringLiteral("importacao-tomada"));

    QList<ItemImportado> itens;
    QList<ItemEntregaOrcamento> entrega;
    try {
        switch (t) {
        case TipoDocumento::PreVenda: itens = LeItensPreVenda(DM->IBDatabaseServer, iCodigo); break;
        case TipoDocumento::Orcamento:
            itens = LeItensOrcamento(DM->IBDatabaseServer, iCodigo);
            entrega = LeItensEntregaOrcamento(DM->IBDatabaseServer, iCodigo);
            break;
        case TipoDocumento::OrdemServico: itens = LeItensOrdemServico(DM->IBDatabaseServer, iCodigo); break;
        case TipoDocumento::ContaCliente: itens = LeItensContaCliente(DM->IBDatabaseServer, iCodigo); break;
        }
    } catch (const std::exception &e) {
        return DesisteDaImportacao(QStringLiteral("Erro ao buscar os itens do documento\r") + TextoErro(e));
    }

    // Every item checked before anything is written.
    bool observacaoMesa = false;
    if (t == TipoDocumento::ContaCliente) {
        try {
            observacaoMesa = DM->RetornaStringTabela(QStringLiteral("MESA_ENVIA_INF_AD_VENDA"), QStringLiteral("PARAMETROS"),
                                                     QStringLiteral("COD_EMP"), iCodEmpresa)
                                 .trimmed() == QLatin1String("S");
        } catch (const std::exception &) {
        }
    }
    const int vendedorVenda = StrParaInteiro(EdtCodVend->text());
    QList<ItemNovoVenda> novos;
    Currency totalItens;
    int ordem = 0, vendedorUltimo = 0;
    for (const ItemImportado &i : itens) {
        vendedorUltimo = i.iCodVendedor;
        if (!i.bProdutoCadastrado)
            return DesisteDaImportacao(
                QStringLiteral("O produto %1 do item %2 não está cadastrado").arg(i.iCodProduto).arg(i.iOrdem));
        IndiceFiscal indice;
        try {
            indice = BuscaIndiceFiscal(i.iGrupoIcms);
        } catch (const std::exception &e) {
            return DesisteDaImportacao(QStringLiteral("Erro ao buscar o produto\r") + TextoErro(e));
        }
        if (!indice.cadastrado) {
            // Left out with its message; the rest is sold.
            MensagemAviso(QStringLiteral("Indice não Cadastrado"));
            continue;
        }
        if (!ItemVendavel(i.cQuantidade, i.cValor, bTruncar))
            return DesisteDaImportacao(
                QStringLiteral("O item %1 (%2) não pôde ser registrado: quantidade inválida").arg(i.iOrdem).arg(i.sDescricao.trimmed()));
        ItemNovoVenda n;
        n.iCodProduto = i.iCodProduto;
        n.iOrdem = ++ordem;
        // A service order's items keep their own salesperson.
        n.iCodVendedor = t == TipoDocumento::OrdemServico ? i.iCodVendedor : vendedorVenda;
        n.bCancelado = i.bCancelado;
        n.cQuantidade = i.cQuantidade;
        n.cPreco = i.cValor;
        n.cDesconto = i.cDesconto;
        n.bPromocao = i.bPromocao;
        n.iCodGrade = i.iCodGrade;
        n.iCodCor = i.iCodCor;
        n.iCodTamanho = i.iCodTamanho;
        n.iCodGrupoIcms = i.iGrupoIcms;
        n.sInformacoesProduto = t == TipoDocumento::Orcamento || observacaoMesa ? i.sInformacoes : QString();
        n.sDescricao = i.sDescricao;
        novos << n;
        if (!i.bCancelado)
            totalItens += ValorTotalItem(i.cQuantidade, i.cValor, i.cDesconto, bTruncar);
    }

    // A tab's fee and cover are recorded with the sale.
    Currency taxaServico, taxaCover, pessoas;
    if (t == TipoDocumento::ContaCliente) {
        const TaxasDaMesa taxas = TaxasMesaVenda(this);
        if (taxas.bTaxaServico && taxas.cTaxaServico > Currency())
            // The fee is money the customer pays: in cents.
            taxaServico = PercentOf(totalItens, taxas.cTaxaServico, 2, RoundingMode::HalfAwayFromZero);
        const int n = StrParaInteiro(SomenteNumeros(taxas.sPessoas));
        if (taxas.bTaxaCover && taxas.bPessoasVisivel && n > 0 && taxas.cTaxaCover > Currency()) {
            taxaCover = taxas.cTaxaCover;
            pessoas = Currency::fromInt(n);
        }
    }
    if (reconectou())
        return false;

    // The sale, its items and what links them to the document: one write.
    m_importacao.iTipo = tipo;
    m_importacao.iCodigo = iCodigo;
    AberturaVenda a;
    a.CER = iCerConferenciaMesa;
    a.iCodCliente = iCodCliente;
    a.iCodVendedor = vendedorVenda;
    a.iCodTipoVenda = iCodTipoVenda;
    a.iCodVendaExistente = iCodVendaAtual;
    a.bCabecalhoNovo = true;
    a.sInformacaoAdicional = sInfComplOrc;
    const int codOrcamento = t == TipoDocumento::Orcamento ? iCodigo : 0;
    const int codOrdem = t == TipoDocumento::OrdemServico ? iCodigo : 0;
    const int venda = GravaVendaInteira(a, novos, [&](int cod, pdv::db::Transaction &tr) {
        EscreveDocumentoDaVenda(tr, cod, codOrcamento, codOrdem);
        if (!entrega.isEmpty())
            EscreveSaidaEstoqueOrcamento(tr, {cod, iCodCliente, iCodEmpresa, iCodES, DataHoraAtual().date()}, entrega);
        if (t == TipoDocumento::ContaCliente)
            EscreveTaxasVenda(tr, cod, taxaServico, pessoas * taxaCover, vendedorUltimo);
    });
    if (venda < 1) {
        // The write said why (nothing when the connection went).
        iCodVendaAtual = 0;
        return DesisteDaImportacao(QString());
    }
    iCodVendaAtual = venda;
    m_importacao.bGravada = true;
    AvisaEtapaEmissao(QStringLiteral("importacao-gravada"));
    VendaAberta();
    // A budget is sold from the moment its sale is written.
    if (codOrcamento > 0)
        AtualizaOrcamento(OrcamentoVendido, 0, 0);
    if (t == TipoDocumento::OrdemServico && vendedorUltimo > 0) {
        // The last item's salesperson stays the screen's.
        EdtCodVend->setText(QString::number(vendedorUltimo));
        EdtCodVendExit();
    }
    MostraVendaImportada(tipo, taxaServico, taxaCover, pessoas);
    return true;
}

void TFrmVendasCaixa::MostraVendaImportada(int tipo, Currency cTaxaServico, Currency cTaxaCover, Currency cPessoas)
{
    const auto t = TipoDocumento(tipo);
    CarregaItensGrid();
    iOrdemItem = qBuscaItensGrid->UltimaOrdem();
    try {
        // Cancelled items count in the numbering too.
        iOrdemItem = std::max(iOrdemItem, DM->RetornaIntegerTabela(QStringLiteral("MAX(ORDEM)"), QStringLiteral("ITENS_VENDA"),
                                                                   QStringLiteral("COD_VEN"), iCodVendaAtual));
    } catch (const std::exception &) {
    }
    // What the budget set for its items does not carry over to items typed later.
    iCodGrade = iCodCor = iCodTamanho = 0;
    sInformacoesProduto.clear();
    edtTaxaServico->setValor(cTaxaServico);
    edtTaxaCover->setValor(cTaxaCover);
    edtQuantCover->setValor(cPessoas);
    const auto documento = [&]() -> QString {
        switch (t) {
        case TipoDocumento::PreVenda: return QStringLiteral("PRÉ-VENDA %1").arg(iNumeroPreVenda);
        case TipoDocumento::Orcamento: return QStringLiteral("ORÇAMENTO %1").arg(iNumeroOrcamento);
        case TipoDocumento::OrdemServico: return QStringLiteral("OS %1").arg(iNumeroOrdemServico);
        case TipoDocumento::ContaCliente: break;
        }
        return QStringLiteral("CONTA DO CLIENTE");
    };
    if (t != TipoDocumento::ContaCliente) {
        MostraDespesasOrcamento(this);
        FimDaImportacao(this, documento());
        return;
    }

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
    if (cTaxaServico > Currency())
        linhaMemo(QStringLiteral("Gorjeta Opcional"), cTaxaServico, Currency::fromInt(1));
    if (cPessoas > Currency())
        linhaMemo(QStringLiteral("Taxa de Cover"), cTaxaCover, cPessoas);
    FimDaImportacao(this, documento());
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

// ---- A sale taken up again ---------------------------------------------------------------

namespace {

// The document named in a sentence, by kind.
QString NomeDocumento(TipoDocumento tipo, qint64 numero)
{
    switch (tipo) {
    case TipoDocumento::PreVenda: return QStringLiteral("A pré-venda %1").arg(numero);
    case TipoDocumento::Orcamento: return QStringLiteral("O orçamento %1").arg(numero);
    case TipoDocumento::OrdemServico: return QStringLiteral("A OS %1").arg(numero);
    case TipoDocumento::ContaCliente: break;
    }
    return QStringLiteral("A conta do cliente");
}

} // namespace

TFrmVendasCaixa::ContextoImportacao TFrmVendasCaixa::GuardaImportacao() const
{
    ContextoImportacao c;
    c.doc = DocumentosImportados();
    c.iCodClienteConta = iCodClienteConta;
    c.iNumeroPreVenda = iNumeroPreVenda;
    c.iNumeroOrcamento = iNumeroOrcamento;
    c.iNumeroOrdemServico = iNumeroOrdemServico;
    c.cDescontoPreVenda = cDescontoPreVenda;
    c.cFrete = cValorFreteOrcamento;
    c.cSeguro = cValorSeguroOrcamento;
    c.cOutrasDespesas = cOutrasDespesasOrcamento;
    c.sInfCompl = sInfComplOrc;
    c.sNomeCliente = sNomeClienteCupom;
    c.sEnderecoCliente = sEnderecoClienteCupom;
    c.sCpfCnpjCliente = sCpfCnpjClienteCupom;
    c.iTipoVendaPrazo = iTipoVendaPrazo;
    c.iCodFormaPagamento = iCodFormaPagamentoVenda;
    c.iModelo = iModeloDocumento;
    c.cTaxaServico = edtTaxaServico->Valor();
    c.cTaxaCover = edtTaxaCover->Valor();
    c.cQuantCover = edtQuantCover->Valor();
    c.sMemo = MemoItens->isHidden() ? QString() : MemoItens->toPlainText();
    c.sDocumento = PanelNomeProduto->text();
    return c;
}

QString TFrmVendasCaixa::RestauraImportacao(const ContextoImportacao &c)
{
    if (c.doc.iCodVenda <= 0 || c.doc.iCodVenda != iCodVendaAtual || c.Vazio())
        return QString();
    // A pre-sale or a typed tab was held by this station's connection, which
    // went: held again, or the sale that carries it is not this station's
    // to close.
    const auto retem = [&](TipoDocumento tipo, int codigo) -> bool {
        try {
            return ReservaDocumento(DM->IBDatabaseServer, tipo, codigo, RetornaNomeComputador()) == Reserva::Tomada;
        } catch (const std::exception &) {
            // Not known now: tried again when the connection is back.
            return true;
        }
    };
    const auto perdida = [&](TipoDocumento tipo, qint64 numero) {
        const int venda = iCodVendaAtual;
        // The document is another station's now: it is left as it is.
        iCodPreVenda = iCodOrcamento = iCodOrdemServico = iCodContaClienteDigitada = 0;
        CancelaVenda();
        return QStringLiteral("%1 foi vendida ou tomada em outro caixa enquanto a conexão estava perdida: a venda %2, "
                              "que a trazia, foi cancelada.")
            .arg(NomeDocumento(tipo, numero))
            .arg(venda);
    };
    if (c.doc.iCodPreVenda > 0) {
        iCodPreVenda = c.doc.iCodPreVenda;
        iNumeroPreVenda = c.iNumeroPreVenda;
        cDescontoPreVenda = c.cDescontoPreVenda;
        if (!retem(TipoDocumento::PreVenda, c.doc.iCodPreVenda))
            return perdida(TipoDocumento::PreVenda, c.iNumeroPreVenda);
    }
    if (c.doc.iCodContaDigitada > 0) {
        iCodContaClienteDigitada = c.doc.iCodContaDigitada;
        iCodClienteConta = c.iCodClienteConta;
        if (!retem(TipoDocumento::ContaCliente, c.doc.iCodContaDigitada))
            return perdida(TipoDocumento::ContaCliente, 0);
    }
    if (c.doc.iCodOrcamento > 0 && c.doc.iCodOrcamento == iCodOrcamento)
        iNumeroOrcamento = c.iNumeroOrcamento;
    if (c.doc.iCodOrdemServico > 0 && c.doc.iCodOrdemServico == iCodOrdemServico)
        iNumeroOrdemServico = c.iNumeroOrdemServico;
    sInfComplOrc = c.sInfCompl;
    sNomeClienteCupom = c.sNomeCliente;
    sEnderecoClienteCupom = c.sEnderecoCliente;
    sCpfCnpjClienteCupom = c.sCpfCnpjCliente;
    iTipoVendaPrazo = c.iTipoVendaPrazo;
    iCodFormaPagamentoVenda = c.iCodFormaPagamento;
    // A document brought in as a non-fiscal receipt stays one.
    iModeloDocumento = c.iModelo;
    DefineCorCodigo(iModeloDocumento == MODELO_NAO_FISCAL ? sCor99 : QStringLiteral("cl3DLight"));
    edtTaxaServico->setValor(c.cTaxaServico);
    edtTaxaCover->setValor(c.cTaxaCover);
    edtQuantCover->setValor(c.cQuantCover);
    if (!c.sMemo.isEmpty()) {
        MemoItens->setPlainText(c.sMemo);
        MemoItens->show();
    }
    PanelNomeProduto->setText(c.sDocumento);
    EdtTotalVendaChange();
    return QString();
}

QString TFrmVendasCaixa::RetomaDocumentosDaVenda(int iCodOrcamentoVenda, int iCodOrdemServicoVenda)
{
    if (iCodOrcamentoVenda > 0) {
        iCodOrcamento = iCodOrcamentoVenda;
        // The amounts its sale recorded.
        try {
            Leitura(DM->IBDatabase, [&](Query &q) {
                q.setSQL(QStringLiteral("SELECT VALOR_FRETE_ORC, VALOR_SEGURO_ORC, OUTRAS_DESPESAS_ORC, INF_COMPL_ORC "
                                        "FROM VENDAS WHERE COD_VEN = :CODVEN"));
                q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVendaAtual);
                q.open();
                if (q.isEmpty())
                    return;
                const auto valor = [&](const char *c) {
                    const auto f = q.fieldByName(QString::fromLatin1(c));
                    return f.isNull() ? Currency() : f.asCurrency();
                };
                cValorFreteOrcamento = valor("VALOR_FRETE_ORC");
                cValorSeguroOrcamento = valor("VALOR_SEGURO_ORC");
                cOutrasDespesasOrcamento = valor("OUTRAS_DESPESAS_ORC");
                sInfComplOrc = q.fieldByName(QStringLiteral("INF_COMPL_ORC")).asString();
            });
            // Its number and the receipt's customer, as the import set them.
            if (const auto o = LeOrcamentoPorCodigo(DM->IBDatabaseServer, iCodOrcamentoVenda)) {
                iNumeroOrcamento = o->iSequencia;
                sNomeClienteCupom = o->sNomeCliente;
                sEnderecoClienteCupom = o->sEnderecoCliente;
                iTipoVendaPrazo = o->iCodTipoVenda;
                iCodFormaPagamentoVenda = FormaPagamentoDoTipo(o->iParcelas, o->iDiasPrimeiraParcela);
            }
        } catch (const std::exception &) {
            // The sale still carries it; what is missing shows as read.
        }
        MostraDespesasOrcamento(this);
    }
    if (iCodOrdemServicoVenda > 0) {
        iCodOrdemServico = iCodOrdemServicoVenda;
        std::optional<OrdemServicoImportada> o;
        Reserva r = Reserva::Tomada;
        try {
            o = LeOrdemServicoPorCodigo(DM->IBDatabaseServer, iCodOrdemServicoVenda);
            if (o)
                r = ReservaDocumento(DM->IBDatabaseServer, TipoDocumento::OrdemServico, iCodOrdemServicoVenda,
                                     RetornaNomeComputador());
        } catch (const std::exception &) {
            // Not known now: the closing closes it as it stands.
            return QString();
        }
        if (!o || r != Reserva::Tomada) {
            // Closed or held by another station while this one was away.
            const int venda = iCodVendaAtual;
            iCodOrdemServico = 0;
            CancelaVenda();
            return QStringLiteral("A OS desta venda foi fechada ou tomada em outro caixa enquanto este estava parado: "
                                  "a venda %1, que a trazia, foi cancelada.")
                .arg(venda);
        }
        iNumeroOrdemServico = o->iNumero;
        iCodFormaPagamentoVenda = FormaPagamentoDoTipo(o->iParcelas, o->iDiasPrimeiraParcela);
    }
    return QString();
}

void TFrmVendasCaixa::AcertaOrcamentos()
{
    try {
        for (const OrcamentoAcertado &a :
             AcertaOrcamentosTomados(DM->IBDatabaseServer, DM->IBDatabase, RetornaNomeComputador()))
            GravaLogOperacao(a.iCodVenda > 0 ? QStringLiteral("Orçamento %1 ligado à venda %2").arg(a.iSequencia).arg(a.iCodVenda)
                                             : QStringLiteral("Orçamento %1 devolvido ao caixa: nenhuma venda o trazia")
                                                   .arg(a.iSequencia));
    } catch (const std::exception &e) {
        // Done at the next start or connection back.
        DM->GravaLog(QStringLiteral("Orçamentos tomados não acertados: ") + TextoErro(e));
    }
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
