/*
 * Lets the cashier record a manual card payment as one or more vouchers of a sale and tells the
 * caller whether it went through. LancaCartaoManual fills in the sale, amount, customer and card
 * kind before exec, since FormShow and the brand look-up read them as soon as the window shows.
 * BtnOKClick checks an entry, stores a voucher and has BuscaParcelas reread the grid, from which
 * the recorded total and the difference are worked out. The ways out meet in reject, which closes
 * only if PodeFechar agrees. The outcome travels in bPagamentoLancado, not in the dialog's return
 * code.
 */
#include "cash_receivables/screens/UDadosAdm.h"

#include "cash_receivables/rules/ParcelasReceber.h"

#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/PagamentosFechamento.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace receber;

TFrmDadosAdm::TFrmDadosAdm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDadosAdm"));
    setWindowTitle(QStringLiteral("Cartão"));

    EdtCodBandeira = Codigo(this, "EdtCodBandeira");
    BtnConsBandeira = BotaoConsulta(this, "BtnConsBandeira");
    EdtNomeBandeira = Leitura(this, "EdtNomeBandeira");
    EdtNomeBandeira->setMaxLength(50);
    EdtTipo = Leitura(this, "EdtTipo");
    lblTipoBandeira = new QLabel(this);
    lblTipoBandeira->setObjectName(QStringLiteral("lblTipoBandeira"));
    EdtValor = Valor(this, "EdtValor");
    EdtParcelamento = Codigo(this, "EdtParcelamento");
    EdtCodCli = Codigo(this, "EdtCodCli");
    BtnConsCLi = BotaoConsulta(this, "BtnConsCLi");
    EdtNomeCLi = Leitura(this, "EdtNomeCLi");
    edtDocumento = Texto(this, "edtDocumento", 30, true);
    edtCAVenda = Valor(this, "edtCAVenda", true);
    edtCALancados = Valor(this, "edtCALancados", true);
    edtCADiferenca = Valor(this, "edtCADiferenca", true);

    auto *g = new QGridLayout;
    g->addWidget(Rotulo(this, QStringLiteral("Bandeira"), EdtCodBandeira), 0, 0);
    g->addWidget(EdtCodBandeira, 0, 1);
    g->addWidget(BtnConsBandeira, 0, 2);
    g->addWidget(EdtNomeBandeira, 0, 3, 1, 2);
    g->addWidget(EdtTipo, 0, 5);
    g->addWidget(lblTipoBandeira, 0, 6);
    g->addWidget(Rotulo(this, QStringLiteral("Valor"), EdtValor), 1, 0);
    g->addWidget(EdtValor, 1, 1, 1, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Parcelas"), EdtParcelamento), 1, 3);
    g->addWidget(EdtParcelamento, 1, 4);
    g->addWidget(Rotulo(this, QStringLiteral("Documento"), edtDocumento), 1, 5);
    g->addWidget(edtDocumento, 1, 6);
    g->addWidget(Rotulo(this, QStringLiteral("Cliente"), EdtCodCli), 2, 0);
    g->addWidget(EdtCodCli, 2, 1);
    g->addWidget(BtnConsCLi, 2, 2);
    g->addWidget(EdtNomeCLi, 2, 3, 1, 4);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(6, 1);

    QBuscaParcelas = new pdv::db::ResultModel(this);
    // CODIGO and VALOR are more than display columns: BtnExcluirClick and BuscaParcelas read them
    // back by name, so the query result has to keep these names.
    QBuscaParcelas->setColumns({Coluna("CODIGO", "COD.", 60), Coluna("PARCELA", "PARC.", 50),
                                ColunaData("EMISSAO", "EMISSAO", 90), ColunaData("VENCIMENTO", "VENCIMENTO", 90),
                                ColunaMoeda("VALOR", "VALOR", 90), ColunaMoeda("TAXA", "TAXA", 60),
                                Coluna("DESCRICAO", "BANDEIRA", 160)});
    DBGrid1 = Grade(this, "DBGrid1", QBuscaParcelas);
    AjustaColunas(DBGrid1, QBuscaParcelas);

    auto *totais = new QHBoxLayout;
    totais->addWidget(Rotulo(this, QStringLiteral("Cartão Venda"), edtCAVenda));
    totais->addWidget(edtCAVenda);
    totais->addWidget(Rotulo(this, QStringLiteral("Cartão Lançados"), edtCALancados));
    totais->addWidget(edtCALancados);
    totais->addWidget(Rotulo(this, QStringLiteral("Diferença"), edtCADiferenca));
    totais->addWidget(edtCADiferenca);

    BtnOK = Botao(this, "BtnOK", QStringLiteral("&Lançar"));
    BtnExcluir = Botao(this, "BtnExcluir", QStringLiteral("&Exclui"));
    BtnSair = Botao(this, "BtnSair", QStringLiteral("&Sair"));
    auto *botoes = new QHBoxLayout;
    auto *status = new QLabel(QStringLiteral("ESC p/Finalizar"), this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    botoes->addWidget(status);
    botoes->addStretch();
    botoes->addWidget(BtnOK);
    botoes->addWidget(BtnExcluir);
    botoes->addWidget(BtnSair);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totais);
    layout->addLayout(botoes);

    setTabOrder(EdtCodBandeira, EdtValor);
    setTabOrder(EdtValor, EdtParcelamento);
    setTabOrder(EdtParcelamento, edtDocumento);
    setTabOrder(edtDocumento, EdtCodCli);
    setTabOrder(EdtCodCli, BtnOK);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmDadosAdm::BtnOKClick);
    connect(BtnExcluir, &QPushButton::clicked, this, &TFrmDadosAdm::BtnExcluirClick);
    connect(BtnSair, &QPushButton::clicked, this, &TFrmDadosAdm::reject);
    connect(BtnConsBandeira, &QPushButton::clicked, this, &TFrmDadosAdm::BtnConsBandeiraClick);
    connect(BtnConsCLi, &QPushButton::clicked, this, &TFrmDadosAdm::BtnConsCLiClick);
    AoSair(EdtCodBandeira, {BtnSair, BtnConsBandeira, DBGrid1}, [this] { EdtCodBandeiraExit(); });
    AoSair(EdtCodCli, {BtnSair, BtnConsCLi}, [this] { EdtCodCliExit(); });
    // Answers true only for an F2 that opened a look-up; another key, or F2 in another field, gets
    // false and is left unhandled here.
    receber::Teclas(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if (ke->key() != Qt::Key_F2)
            return false;
        if (alvo == EdtCodBandeira)
            BtnConsBandeiraClick();
        else if (alvo == EdtCodCli)
            BtnConsCLiClick();
        else
            return false;
        return true;
    });
    resize(760, 480);
}

void TFrmDadosAdm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window is shown again, but the start-up work must run
    // once, or a reshown window would clear bPagamentoLancado.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFrmDadosAdm::FormShow()
{
    bPagamentoLancado = false;
    BuscaParcelas();
    Foca(EdtCodBandeira);
    // The brand comes first: its look-up opens at once.
    QTimer::singleShot(0, this, [this] {
        // The zero timer fires only when the event loop runs again. By then the window may have
        // been closed or a code filled in, so both are tested at that moment and not when the
        // timer is set.
        if (isVisible() && EdtCodBandeira->text().isEmpty())
            BtnConsBandeiraClick();
    });
}

// The label is the only place the payment's kind is kept, so its text has to match these two words
// exactly, accents included. "DÉBITO" gives "D" and "CRÉDITO" gives "C"; an empty label or other
// text gives an empty string, which means no restriction by kind.
QString TFrmDadosAdm::TipoForma() const
{
    const QString tipo = lblTipoBandeira->text();
    return tipo == QStringLiteral("DÉBITO") || tipo == QStringLiteral("CRÉDITO") ? tipo.left(1) : QString();
}

void TFrmDadosAdm::BtnConsBandeiraClick()
{
    // An empty look-up would leave the cashier with nothing to choose and
    // no reason why: say what the shop lacks and how to go on.
    try {
        const auto ativas = PesquisaBandeiras(2, QString(), TipoForma());
        if (!ativas || ativas->rows.empty()) {
            // The fragment brings its own leading space because it replaces both %1 marks of the
            // message; with no kind set it is empty and the sentence still reads correctly.
            const QString tipo = TipoForma().isEmpty() ? QString() : QStringLiteral(" de ") + TextoTipoCartao(TipoForma());
            MensagemAtencao(QStringLiteral("Nenhuma bandeira ativa aceita cartão%1.\rCadastre ou ative uma bandeira%1, "
                                           "ou tecle Esc e receba de outra forma.")
                                .arg(tipo));
            Foca(EdtCodBandeira);
            return;
        }
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os dados da bandeira"));
        return;
    }
    QVariantMap campos;
    // The caller goes along as a plain QObject, which is enough to reach the public slot
    // BandeiraCapturada through Qt's meta-object system.
    campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(this));
    campos.insert(QStringLiteral("TipoCartao"), TipoForma());
    AbreModal(QStringLiteral("TFrmConsAdmCartaoCredito"), this, 0, campos);
}

void TFrmDadosAdm::BandeiraCapturada(int iCodigo)
{
    // Checked and shown as a typed code is: the kind booked, not the brand's.
    EdtCodBandeira->setText(QString::number(iCodigo));
    EdtCodBandeiraExit();
}

// Loads and checks the typed brand. True means that bandeira now holds a brand usable for this
// payment; BtnOKClick relies on that before it builds a voucher. An empty code returns false
// without a message, so the caller has to speak for itself, as BtnOKClick does.
bool TFrmDadosAdm::EdtCodBandeiraExit()
{
    if (EdtCodBandeira->text().isEmpty())
        return false;
    std::optional<BandeiraCartao> b;
    try {
        b = BuscaBandeira(EdtCodBandeira->text().toInt(), TipoForma());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar os dados da bandeira"));
        return false;
    }
    // Empties the kept brand together with its name and type, so that no earlier brand stays
    // behind a refused code. The typed code remains for correction, and returning false lets each
    // check end with a single return.
    const auto recusa = [this](const QString &mensagem) {
        bandeira = BandeiraCartao{};
        EdtNomeBandeira->clear();
        EdtTipo->clear();
        MensagemAtencao(mensagem);
        Foca(EdtCodBandeira);
        return false;
    };
    if (!b)
        return recusa(QStringLiteral("Bandeira não cadastrada"));
    // Another station may have turned it off while this window was open.
    if (!b->bAtivo)
        return recusa(QStringLiteral("A bandeira %1 está desativada.\rEscolha outra bandeira (F2).")
                          .arg(b->sDescricao.trimmed()));
    // A debit-only brand never books a credit payment (nor the reverse):
    // its money would be expected on another day, at another fee.
    if (!b->Aceita(TipoForma()))
        return recusa(QStringLiteral("A bandeira %1 não aceita cartão de %2.\rEscolha uma bandeira de %2 (F2).")
                          .arg(b->sDescricao.trimmed(), TextoTipoCartao(TipoForma())));
    // Reached only by a brand that exists, is active and takes this kind of card. The copy is what
    // BtnOKClick puts in the voucher, and it stays until the next check or Limpa.
    bandeira = *b;
    EdtNomeBandeira->setText(b->sDescricao);
    EdtTipo->setText(b->TipoTexto());
    return true;
}

// Shows the customer's name and, when one is found, also makes this the customer of the open sales
// screen. An empty name counts as not registered and leaves the sales screen's customer as it was.
// An empty code is accepted, as the customer is optional here.
void TFrmDadosAdm::EdtCodCliExit()
{
    if (EdtCodCli->text().isEmpty())
        return;
    const QString nome = DM->RetornaStringTabela(QStringLiteral("NOME_CLI"), QStringLiteral("CLIENTE"),
                                                 QStringLiteral("COD_CLI"), EdtCodCli->text().toInt());
    EdtNomeCLi->setText(nome);
    if (nome.isEmpty()) {
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        Foca(EdtCodCli);
        return;
    }
    if (FrmVendasCaixa)
        FrmVendasCaixa->iCodCliente = EdtCodCli->text().toInt();
}

void TFrmDadosAdm::BtnConsCLiClick()
{
    // The look-up does not go through the field's exit, so the check is called directly to bring
    // in the name for whatever code the field holds afterwards.
    ConsultaCliente(this, 9);
    EdtCodCliExit();
}

// Prepares the next voucher of the same payment: instalments go back to 1 and the brand is
// dropped, while customer, document and sale amount stay.
void TFrmDadosAdm::Limpa()
{
    EdtCodBandeira->clear();
    EdtNomeBandeira->clear();
    EdtTipo->clear();
    EdtValor->setValue(Currency());
    EdtParcelamento->setText(QStringLiteral("1"));
    bandeira = BandeiraCartao{};
    Foca(EdtCodBandeira);
}

// Checks run from brand to document, each putting the focus on the field at fault, and nothing is
// written until all have passed. The brand is empty-tested first because EdtCodBandeiraExit says
// nothing about an empty code.
void TFrmDadosAdm::BtnOKClick()
{
    if (EdtCodBandeira->text().isEmpty()) {
        MensagemAtencao(QStringLiteral("Digite o código da bandeira"));
        Foca(EdtCodBandeira);
        return;
    }
    // Read again as it is now: the code, its kind, its fee and days.
    if (!EdtCodBandeiraExit())
        return;
    if (EdtValor->value().isZero()) {
        MensagemAtencao(QStringLiteral("Digite o valor"));
        Foca(EdtValor);
        return;
    }
    // toInt gives 0 for text that is no number, so such text is refused here along with a typed 0.
    if (EdtParcelamento->text().isEmpty() || EdtParcelamento->text().toInt() == 0) {
        MensagemAtencao(QStringLiteral("Digite a quantidade de parcelas"));
        Foca(EdtParcelamento);
        return;
    }
    // A plan that cannot give every instalment a cent is refused before anything is written.
    const QString divisao = ErroDivisaoParcelas(EdtValor->value(), EdtParcelamento->text().toInt());
    if (!divisao.isEmpty()) {
        MensagemAtencao(divisao);
        Foca(EdtParcelamento);
        return;
    }
    try {
        // The duplicate test sits inside the try so that a failing query is reported too. When the
        // document is already there, the return skips Limpa and the entry stays on screen for
        // correction.
        if (DocumentoCartaoLancado(edtDocumento->text())) {
            MensagemAtencao(QStringLiteral("Documento Já Lançado"));
            Foca(edtDocumento);
            return;
        }
        VoucherCartao v;
        v.iCodVenda = iCodVenda;
        // With no customer typed, toInt of the empty text makes this 0.
        v.iCodCli = EdtCodCli->text().toInt();
        v.iParcelas = EdtParcelamento->text().toInt();
        v.bandeira = bandeira;
        v.cValor = EdtValor->value();
        v.sDocumento = edtDocumento->text();
        v.dEmissao = DataHoraAtual().date();
        GravaVoucherCartao(v);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro gravando parcela\r") + QString::fromUtf8(e.what()));
    }
    Limpa();
    BuscaParcelas();
    // This comparison needs the total that BuscaParcelas has just set. For a sale of 100.00, a
    // voucher of 60.00 leaves the window open for more; another of 40.00 makes the totals equal
    // and brings the question. Answering no keeps the window open, and yes still has to pass
    // PodeFechar.
    if (edtCALancados->value() == edtCAVenda->value() &&
        Pergunta(QStringLiteral("Finalizar Lançamentos?"), QString(), true) == IDYES)
        reject();
}

void TFrmDadosAdm::BuscaParcelas()
{
    try {
        QBuscaParcelas->reset(BuscaParcelasCartao(iCodVenda));
    } catch (const std::exception &e) {
        QBuscaParcelas->reset(nullptr);
        MensagemAtencao(QStringLiteral("Erro ao buscar as parcelas\r") + QString::fromUtf8(e.what()));
    }
    // Summed from the rows just read and not kept as a running total, so vouchers stored, deleted
    // or already there at opening are counted alike.
    Currency lancados;
    for (int i = 0; i < QBuscaParcelas->rowCount(); ++i)
        lancados += QBuscaParcelas->value(i, QStringLiteral("VALOR")).asCurrency();
    edtCALancados->setValue(lancados);
    // Positive while vouchers are still lacking, negative once they exceed the sale: 100.00 with
    // 60.00 recorded gives 40.00, with 110.00 recorded gives -10.00. PodeFechar passes this figure
    // on.
    edtCADiferenca->setValue(edtCAVenda->value() - lancados);
}

void TFrmDadosAdm::BtnExcluirClick()
{
    // Qt gives row -1 when the grid has no current row, as with an empty list.
    const int linha = DBGrid1->currentIndex().row();
    if (linha < 0)
        return;
    if (Pergunta(QStringLiteral("Confirma a Exclusão da Parcela?"), QStringLiteral("Atenção")) == IDYES) {
        try {
            ExcluiParcelaCartao(QBuscaParcelas->value(linha, QStringLiteral("CODIGO")).asInteger());
        } catch (const std::exception &) {
            MensagemAtencao(QStringLiteral("Erro ao Excluir a Parcela"));
        }
    }
    // Done after a refusal or an error as well, so the grid and totals show what is stored and not
    // what was attempted.
    Limpa();
    BuscaParcelas();
}

bool TFrmDadosAdm::PodeFechar()
{
    // FechaLancamentos decides from the difference and the recorded total whether the window may
    // close. It is also given bPagamentoLancado, which nothing else in this class touches after
    // FormShow has cleared it, so LancaCartaoManual's result hangs on this call.
    if (!FechaLancamentos(edtCADiferenca->value(), edtCALancados->value(), EdtCodCli->text().toInt(),
                          JustificativaAutomatica(QStringLiteral("CARTAO MANUAL "), iCodVenda, iCodOrcamento,
                                                  iCodPreVenda, iCodOrdemServico),
                          iCodFormaPagamento, bPagamentoLancado))
        return false;
    if (!EdtCodCli->text().isEmpty()) {
        try {
            // Comes after the amounts are accepted; a failure here is reported but does not keep
            // the window open, since the vouchers are already settled.
            AtualizaClienteVenda(iCodVenda, EdtCodCli->text().toInt());
        } catch (const std::exception &) {
            MensagemAtencao(QStringLiteral("Erro ao Atualizar a Venda"));
        }
    }
    return true;
}

void TFrmDadosAdm::closeEvent(QCloseEvent *event)
{
    // The event is refused because reject hides the dialog itself when PodeFechar allows it;
    // accepting it would close the window even when the amounts do not.
    event->ignore();
    reject();
}

void TFrmDadosAdm::reject()
{
    if (PodeFechar())
        QDialog::reject();
}

bool LancaCartaoManual(const PedidoCartaoManual &p, QWidget *pai)
{
    TFrmDadosAdm frm(pai);
    // The closing screen's sale comes first; the current sale code is used only when no closing is
    // open.
    frm.iCodVenda = FrmFechaVenda ? FrmFechaVenda->Venda().iCodVenda : iCodVendaAtual;
    frm.iCodFormaPagamento = p.iCodFormaPagamento;
    frm.EdtValor->setValue(p.cValor);
    frm.edtCAVenda->setValue(p.cValor);
    // Calling the exit handler fetches the name and, through it, also sets the sales screen's
    // customer. Without a customer in the request the field stays empty.
    if (p.iCodCliente > 0) {
        frm.EdtCodCli->setText(QString::number(p.iCodCliente));
        frm.EdtCodCliExit();
    }
    frm.lblTipoBandeira->setText(p.bDebito ? QStringLiteral("DÉBITO") : QStringLiteral("CRÉDITO"));
    // BtnOKClick refuses 0 instalments, so a request without a count starts at 1.
    frm.EdtParcelamento->setText(QString::number(p.iParcelas > 0 ? p.iParcelas : 1));
    frm.exec();
    // The window is left through QDialog::reject even after a successful entry, so exec's result
    // would say nothing.
    return frm.bPagamentoLancado;
}
