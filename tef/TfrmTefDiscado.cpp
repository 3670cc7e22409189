/*
 * Takes the card part of a sale through the TEF manager, which is reached by request and response
 * files. The cashier spreads the card amount over rows in cdsFechamentoCupom; btnVendasClick sends
 * the rows not yet registered one by one and keeps each exchange in cartoes. GravaDiario copies
 * cartoes to a journal on disk whenever a state changes, so a stop of the program can be settled
 * at the next opening. Once the rows are all approved, Conclui records the sale, prints, confirms
 * and closes. Leaving earlier undoes the approved cards.
 */
#include "tef/TfrmTefDiscado.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/WindowsPaths.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

// Set by the constructor to the newest screen; being a QPointer it turns null by itself when that
// dialog is destroyed, so test it before use.
QPointer<TfrmTefDiscado> frmTefDiscado;

namespace {

const QString MSG_CARTAO_SEM_RESPOSTA = QStringLiteral(
    "O Gerenciador Padrão não confirmou o desfazimento do cartão sem resposta. Verifique o Gerenciador Padrão e "
    "tente novamente.");
// At least two digits before the decimal mark and no thousands mark. MostraValor writes this form
// into the fields that ValorCampo later reads back.
const QString kMascaraValor = QStringLiteral("#####00.00");
// What the cashier does after a card that was not taken.
const QString kProximoPasso = QStringLiteral(
    "Para tentar de novo, escolha a operadora e tecle ALT+1 (Venda Cartão); para receber de outra forma, ALT+6 (Sair).");

QLabel *Rotulo(QWidget *pai, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    return l;
}

QLabel *Valor(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(110);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

QTableWidget *Grade(QWidget *pai, const char *nome, const QStringList &colunas)
{
    auto *g = new QTableWidget(0, int(colunas.size()), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(colunas);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control instead of walking through the cells.
    g->setTabKeyNavigation(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The register's operator list "1,2, 3": the codes; texts that are not
// codes are left out.
QSet<int> CodigosOperadoras(const QString &lista)
{
    // A set, so a repeated code counts once and order does not matter: "1,2, 3" gives 1, 2 and 3,
    // while "4,,x,4" gives just 4. An empty list gives an empty set, and then AbreOperadoras shows
    // no operator.
    QSet<int> codigos;
    for (const QString &parte : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = parte.trimmed().toInt(&ok);
        if (ok)
            codigos.insert(c);
    }
    return codigos;
}

} // namespace

// The order matters: MontaTela creates lblMensagem, which the environment takes, m_tef works on
// that environment, and FormCreate already uses m_tef to look for an unsettled closing.
TfrmTefDiscado::TfrmTefDiscado(QWidget *parent, int tag) : QDialog(parent), Tag(tag)
{
    setObjectName(QStringLiteral("frmTefDiscado"));
    setWindowTitle(QStringLiteral("Tef Discado"));
    // The member has the same name as the global, hence the "::". The methods below read these
    // copies, so a change of the globals while the screen is open is not seen here.
    iTefModo = ::iTefModo;
    sOperadorasCartaoCaixa = ::sOperadorasCartaoCaixa;
    MontaTela();
    m_ambiente = std::make_unique<AmbienteTefTela>(lblMensagem);
    m_tef = std::make_unique<tef::TTefDiscado>(*m_ambiente, PastaLocalTef());
    frmTefDiscado = this;
    FormCreate();
}

TfrmTefDiscado::~TfrmTefDiscado() = default;

// Builds the controls and wires them; the dialog owns them through the Qt parent. It reads no sale
// data, since the caller's values are shown only by FormShow.
void TfrmTefDiscado::MontaTela()
{
    resize(900, 560);
    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout();
    raiz->addLayout(topo, 1);

    auto *valores = new QGridLayout();
    lblCupomFiscal = Valor(this, "lblCupomFiscal");
    lblValorVenda = Valor(this, "lblValorVenda");
    lblValorDinheiro = Valor(this, "lblValorDinheiro");
    lblValorCheque = Valor(this, "lblValorCheque");
    lblValorCartao = Valor(this, "lblValorCartao");
    int linha = 0;
    for (auto [texto, rotulo] : {std::pair{"Cupom Fiscal", lblCupomFiscal}, std::pair{"Valor Venda", lblValorVenda},
                                 std::pair{"Valor Dinheiro", lblValorDinheiro}, std::pair{"Valor Cheque", lblValorCheque},
                                 std::pair{"Valor Cartão", lblValorCartao}}) {
        valores->addWidget(Rotulo(this, QString::fromUtf8(texto)), linha, 0);
        valores->addWidget(rotulo, linha++, 1);
    }
    // linha is 5 by now, one past the five captions. That empty row takes the spare height, so the
    // amounts stay together at the top.
    valores->setRowStretch(linha, 1);
    topo->addLayout(valores);

    auto *meio = new QVBoxLayout();
    meio->addWidget(Rotulo(this, QStringLiteral("Operadora")));
    grdOperadoras = Grade(this, "grdOperadoras", {QStringLiteral("NOME")});
    meio->addWidget(grdOperadoras, 1);
    auto *campos = new QGridLayout();
    edtValorParcela = new QLineEdit(this);
    edtValorParcela->setObjectName(QStringLiteral("edtValorParcela"));
    edtValorTotalCartoes = new QLineEdit(this);
    edtValorTotalCartoes->setObjectName(QStringLiteral("edtValorTotalCartoes"));
    // Limits typing to digits, dots and commas, so no minus can be typed, but "1,2,3" still passes
    // and is left for the conversion in ValorCampo to refuse. Text set by the program does not go
    // through the validator.
    const auto *validador = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]{0,15}")), this);
    for (QLineEdit *e : {edtValorParcela, edtValorTotalCartoes}) {
        e->setAlignment(Qt::AlignRight);
        e->setValidator(validador);
    }
    campos->addWidget(Rotulo(this, QStringLiteral("Valor Restante")), 0, 0);
    campos->addWidget(edtValorParcela, 0, 1);
    campos->addWidget(Rotulo(this, QStringLiteral("Total Inserido")), 1, 0);
    campos->addWidget(edtValorTotalCartoes, 1, 1);
    meio->addLayout(campos);
    topo->addLayout(meio, 1);

    auto *direita = new QVBoxLayout();
    direita->addWidget(Rotulo(this, QStringLiteral("Cartões")));
    grdFechamento = Grade(this, "grdFechamento", {QStringLiteral("Forma"), QStringLiteral("Valor"), QStringLiteral("Situação")});
    // The whole row in view: the operator takes what the amount and the state leave.
    grdFechamento->horizontalHeader()->setStretchLastSection(false);
    grdFechamento->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdFechamento->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grdFechamento->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    direita->addWidget(grdFechamento, 1);
    topo->addLayout(direita, 1);

    auto *botoes = new QVBoxLayout();
    // Adds the buttons to the column in the order of the calls. The "&" before the digit makes the
    // ALT shortcut, and the messages name ALT+1 and ALT+6, so a renumbered button needs its
    // messages changed too.
    const auto botao = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumHeight(40);
        botoes->addWidget(b);
        return b;
    };
    btnVendas = botao("btnVendas", QStringLiteral("&1 - Venda Cartão"));
    btnCheque = botao("btnCheque", QStringLiteral("&2 - Venda Cheque"));
    btnVerificaTefAtivo = botao("btnVerificaTefAtivo", QStringLiteral("&3 - Verifica TEF Ativo"));
    btnAdministrativo = botao("btnAdministrativo", QStringLiteral("&4 - Comandos Administrativos"));
    btnConsultarCheque = botao("btnConsultarCheque", QStringLiteral("&5 - Consultar Cheque"));
    btnSair = botao("btnSair", QStringLiteral("&6 - Sair"));
    botoes->addStretch(1);
    btnVerificaTefAtivo->hide();
    btnConsultarCheque->hide();
    topo->addLayout(botoes);

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    lblMensagem->setFrameShape(QFrame::Panel);
    lblMensagem->setMinimumHeight(90);
    QFont f = lblMensagem->font();
    f.setPointSize(18);
    f.setBold(true);
    lblMensagem->setFont(f);
    raiz->addWidget(lblMensagem);

    connect(btnVendas, &QPushButton::clicked, this, [this] { btnVendasClick(); });
    connect(btnAdministrativo, &QPushButton::clicked, this, [this] { btnAdministrativoClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
    // These four send their key presses through eventFilter first, which makes Enter and Delete
    // work as steps of the card entry.
    for (QWidget *w : {static_cast<QWidget *>(grdOperadoras), static_cast<QWidget *>(grdFechamento),
                       static_cast<QWidget *>(edtValorParcela), static_cast<QWidget *>(edtValorTotalCartoes)})
        w->installEventFilter(this);
}

// Appends one line to the TEF log with the sale's number at the very end. That is why the texts
// passed in finish with "CodVenda": the line then reads "... CodVenda 123".
void TfrmTefDiscado::TraceTela(const QString &texto)
{
    GravaLinhaArquivo(sArquivoLogTEF, DataHoraAtual().toString(QStringLiteral("ddMMyyyyhhmm")) +
                                          QStringLiteral("       ") + texto + QLatin1Char(' ') + numerocupom);
}

// Mode 2 is the only one that talks to the manager here; in other modes just the operator list is
// loaded. What an earlier closing left is settled before the card numbering restarts at 1.
void TfrmTefDiscado::FormCreate()
{
    if (iTefModo == 2) {
        // A closing cut short (program or manager stopped) is settled first.
        const bool resolvida = PendenciaResolvida();
        iQtdeTransacoesTef = 0;
        iIdTransacaoTef = 1;
        slValoresCartaoTef.clear();
        // The manager's answer or a request of an abandoned exchange; while
        // a closing is still open with the manager they may be its own.
        const QString resp = pdv::paths::mapPath(QStringLiteral("C:\\TEF_DIAL\\RESP\\INTPOS.001"));
        // Both paths are fixed; the operators' own folders are read only afterwards, by
        // AbreOperadoras.
        const QString req = pdv::paths::mapPath(QStringLiteral("C:\\TEF_DIAL\\REQ\\INTPOS.001"));
        if (resolvida && QFile::exists(resp)) {
            TraceTela(QStringLiteral("Ex. RESP\\INTPOS.001 - frmTefDiscado - CodVenda"));
            QFile::remove(resp);
        }
        if (resolvida && QFile::exists(req)) {
            TraceTela(QStringLiteral("Ex. REQ\\INTPOS.001 - frmTefDiscado - CodVenda"));
            QFile::remove(req);
        }
    }
    AbreOperadoras();
}

// Reads the operators in code order and keeps those in the register's list; a listed code without
// a row in the table is simply absent. Row i of the grid is entry i of operadoras, which
// OperadoraSelecionada relies on, so neither may be sorted or filtered alone.
void TfrmTefDiscado::AbreOperadoras()
{
    operadoras.clear();
    const QSet<int> codigos = CodigosOperadoras(sOperadorasCartaoCaixa);
    if (DM) {
        pdv::db::Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        pdv::db::Query q(&DM->IBDatabase, &tr);
        try {
            q.setSQL(QStringLiteral("SELECT COD_OPERADORA, NOME, REQUISICAO, RESPOSTA, STATUS, ARQ_REQUISICAO, "
                                    "ARQ_RESPOSTA, ARQ_STATUS FROM OPERADORAS_CARTAO ORDER BY COD_OPERADORA"));
            q.open();
            for (; !q.eof(); q.next()) {
                Operadora o;
                o.COD_OPERADORA = q.fieldByName(QStringLiteral("COD_OPERADORA")).asInteger();
                if (!codigos.contains(o.COD_OPERADORA))
                    continue;
                o.NOME = q.fieldByName(QStringLiteral("NOME")).asString();
                o.REQUISICAO = q.fieldByName(QStringLiteral("REQUISICAO")).asString();
                o.RESPOSTA = q.fieldByName(QStringLiteral("RESPOSTA")).asString();
                o.STATUS = q.fieldByName(QStringLiteral("STATUS")).asString();
                o.ARQ_REQUISICAO = q.fieldByName(QStringLiteral("ARQ_REQUISICAO")).asString();
                o.ARQ_RESPOSTA = q.fieldByName(QStringLiteral("ARQ_RESPOSTA")).asString();
                o.ARQ_STATUS = q.fieldByName(QStringLiteral("ARQ_STATUS")).asString();
                operadoras << o;
            }
            tr.commit();
        } catch (const std::exception &e) {
            tr.rollbackQuietly();
            MensagemAtencao(QStringLiteral("Erro ao abrir as operadoras de cartão:\r") + QString::fromUtf8(e.what()));
        }
    }
    grdOperadoras->setRowCount(int(operadoras.size()));
    for (int i = 0; i < operadoras.size(); ++i)
        grdOperadoras->setItem(i, 0, new QTableWidgetItem(operadoras.at(i).NOME));
    // Makes the first operator current, so a card can be inserted without choosing one first.
    if (!operadoras.isEmpty())
        grdOperadoras->selectRow(0);
}

// Adds up the rows whether their card was approved or not: it is the amount already spread over
// cards, not the amount taken. With no rows it is zero.
Currency TfrmTefDiscado::TotalCartoes() const
{
    Currency t;
    for (const ParcelaCartao &p : cdsFechamentoCupom)
        t += p.Valor;
    return t;
}

// An empty field counts as zero. Dots are dropped as thousands marks before the conversion, so
// "1.234,50" is read from "1234,50", and a typed "12.50" is read as 1250. Text that is not a
// number raises an exception, which InsereParcelaCartao catches.
Currency TfrmTefDiscado::ValorCampo(const QLineEdit *e) const
{
    QString t = e->text().trimmed();
    if (t.isEmpty())
        return Currency();
    t.remove(QLatin1Char('.'));
    return StrToCurr(t);
}

void TfrmTefDiscado::MostraValor(QLineEdit *e, Currency v)
{
    e->setText(FormatFloat(kMascaraValor, v));
}

// An index into operadoras, or -1 when no row is current, as in an empty grid. Callers must test
// for -1 before using it.
int TfrmTefDiscado::OperadoraSelecionada() const
{
    const int r = grdOperadoras->currentRow();
    return r >= 0 && r < operadoras.size() ? r : -1;
}

// Rebuilds the grid from cdsFechamentoCupom so that row numbers equal list positions, which the
// Delete key depends on. It refreshes the total as well, but not the remaining amount: whoever
// changes the rows writes edtValorParcela afterwards.
void TfrmTefDiscado::AtualizaGrade()
{
    grdFechamento->setRowCount(int(cdsFechamentoCupom.size()));
    for (int i = 0; i < cdsFechamentoCupom.size(); ++i) {
        const ParcelaCartao &p = cdsFechamentoCupom.at(i);
        grdFechamento->setItem(i, 0, new QTableWidgetItem(p.Forma));
        auto *v = new QTableWidgetItem(FormatFloat(QStringLiteral("#,##0.00"), p.Valor));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdFechamento->setItem(i, 1, v);
        grdFechamento->setItem(i, 2, new QTableWidgetItem(p.Registrado == QLatin1String("S")
                                                              ? QStringLiteral("Aprovado NSU %1").arg(p.NSU)
                                                              : QString()));
    }
    MostraValor(edtValorTotalCartoes, TotalCartoes());
}

// Qt sends a show event again when a hidden dialog returns. The flag lets FormShow run once, late
// enough to see what the caller set after construction and without overwriting typed amounts
// later.
void TfrmTefDiscado::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmTefDiscado::FormShow()
{
    lblCupomFiscal->setText(numerocupom);
    lblValorVenda->setText(FormatFloat(kMascaraValor, rValorTotalVenda));
    lblValorCartao->setText(FormatFloat(kMascaraValor, rValorCartao));
    lblValorCheque->setText(FormatFloat(kMascaraValor, rValorCheque));
    lblValorDinheiro->setText(FormatFloat(kMascaraValor, rValorDinheiro));
    MostraValor(edtValorParcela, rValorCartao);
    MostraValor(edtValorTotalCartoes, TotalCartoes());
    if (iTefModo == 2 && operadoras.isEmpty())
        lblMensagem->setText(QStringLiteral("Nenhuma operadora de cartão configurada para este caixa."));
    // A child's isVisible is already true during the dialog's first show event unless the button
    // was hidden beforehand. In that case the administrative button gets the focus.
    if (btnVendas->isVisible())
        grdOperadoras->setFocus();
    else
        btnAdministrativo->setFocus();
}

// Lets the cashier enter cards by keyboard alone: Enter on an operator goes to the amount, Enter
// on the amount adds the row, and InsereParcelaCartao returns the focus to the operators.
// Returning true keeps the key from the dialog, where Enter could press a default button.
bool TfrmTefDiscado::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == grdOperadoras) {
            edtValorParcela->setFocus();
            edtValorParcela->selectAll();
            return true;
        }
        // Enter in the total field inserts a card as well, but the amount still comes from
        // edtValorParcela.
        if (enter && (watched == edtValorParcela || watched == edtValorTotalCartoes)) {
            InsereParcelaCartao();
            return true;
        }
        // The grids stay enabled during an exchange, so m_ocupado has to be tested here:
        // btnVendasClick walks this list by index and holds a reference into it, and a removal
        // would shift the rows under it.
        if (k->key() == Qt::Key_Delete && watched == grdFechamento && !m_ocupado) {
            // A row typed by mistake goes, unless its card was approved.
            const int r = grdFechamento->currentRow();
            if (r >= 0 && r < cdsFechamentoCupom.size() && cdsFechamentoCupom.at(r).Registrado.isEmpty()) {
                cdsFechamentoCupom.removeAt(r);
                AtualizaGrade();
                MostraValor(edtValorParcela, rValorCartao - TotalCartoes());
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the typed amount against what the sale still lacks, then adds a row for the selected
// operator. Take a sale of 100 with 20 in cash and 80 on cards: 50 is accepted, since 50+0+0+20 is
// 70, and the field then offers 80-50 = 30. A next 40 would make 110, so it is refused and the
// field goes back to 100-(50+0+20) = 30.
void TfrmTefDiscado::InsereParcelaCartao()
{
    Currency valor;
    try {
        valor = ValorCampo(edtValorParcela);
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Valor inválido!"), QString(), false, 10);
        edtValorParcela->setFocus();
        return;
    }
    const Currency total = TotalCartoes();
    if (valor.isZero()) {
        // Zero is an error only while something is left to pay. When rows, cheque and cash already
        // make up the sale, Enter on an empty amount just does nothing.
        if (valor + total + rValorCheque + rValorDinheiro != rValorTotalVenda) {
            MensagemAtencao(QStringLiteral("Valor não pode ser Zero!"), QString(), false, 10);
            MostraValor(edtValorParcela, rValorCartao - total);
            edtValorParcela->setFocus();
        }
        return;
    }
    // No minus can be typed, but MostraValor can put one in the field: it writes the card amount
    // less the rows, which falls below zero if the rows come to more.
    if (valor.isNegative()) {
        MensagemAtencao(QStringLiteral("Valor inválido!"), QString(), false, 10);
        MostraValor(edtValorParcela, rValorCartao - total);
        edtValorParcela->setFocus();
        return;
    }
    if (valor + total + rValorCheque + rValorDinheiro > rValorTotalVenda) {
        MensagemAtencao(QStringLiteral("Valor Maior que a Venda! "), QString(), false, 10);
        MostraValor(edtValorParcela, rValorTotalVenda - (total + rValorCheque + rValorDinheiro));
        edtValorParcela->setFocus();
        return;
    }
    const int o = OperadoraSelecionada();
    if (o < 0) {
        MensagemAtencao(QStringLiteral("Nenhuma operadora de cartão configurada para este caixa."), QString(), false, 10);
        return;
    }
    const Operadora &op = operadoras.at(o);
    // The row takes its own copy of the operator's folders and file names, so the exchange does
    // not depend on which operator is selected when it runs. Registrado stays empty, which marks
    // the row as not approved and still removable.
    ParcelaCartao p;
    p.Forma = op.NOME.left(30);
    p.Valor = valor;
    p.TEF_REQUISICAO = op.REQUISICAO;
    p.TEF_RESPOSTA = op.RESPOSTA;
    p.TEF_STATUS = op.STATUS;
    p.TEF_ARQ_REQUISICAO = op.ARQ_REQUISICAO;
    p.TEF_ARQ_RESPOSTA = op.ARQ_RESPOSTA;
    p.TEF_ARQ_STATUS = op.ARQ_STATUS;
    cdsFechamentoCupom << p;
    AtualizaGrade();
    MostraValor(edtValorParcela, rValorCartao - TotalCartoes());
    grdOperadoras->setFocus();
}

// Switches the buttons and the amount fields, not the grids. It goes together with m_ocupado,
// which guards what stays reachable by key.
void TfrmTefDiscado::Habilita(bool sim)
{
    for (QWidget *w : {static_cast<QWidget *>(btnVendas), static_cast<QWidget *>(btnCheque),
                       static_cast<QWidget *>(btnAdministrativo), static_cast<QWidget *>(btnSair),
                       static_cast<QWidget *>(edtValorParcela), static_cast<QWidget *>(edtValorTotalCartoes)})
        w->setEnabled(sim);
}

// True when there is nothing to settle: no journal, no TEF.TXT and no PENDENTE.TXT. Any one of
// them hands the matter to ResolveTefPendente. Call it only while cartoes is empty, because
// otherwise the journal on disk belongs to the sale on this screen.
bool TfrmTefDiscado::PendenciaResolvida()
{
    if (!tef::DiarioTef::Existe(PastaLocalTef()) && !QFile::exists(m_tef->ArquivoLocal(QStringLiteral("TEF.TXT"))) &&
        !QFile::exists(m_tef->ArquivoLocal(QStringLiteral("PENDENTE.TXT"))))
        return true;
    return ResolveTefPendente(*m_tef);
}

// Copies the transactions in the order of cartoes. Changes made to the result do not reach the
// cards; DesfazCartoes copies them back by index.
QList<tef::TransacaoTef> TfrmTefDiscado::Transacoes() const
{
    QList<tef::TransacaoTef> t;
    for (const CartaoTef &c : cartoes)
        t << c.transacao;
    return t;
}

// Writes the present state of cartoes; callers set the phase in m_diario.fase beforehand. With no
// cards it deletes the journal instead, so the next PendenciaResolvida finds nothing to settle.
// The sale code falls back on the coupon number: iCodVenda 0 and "000123" give 123.
void TfrmTefDiscado::GravaDiario()
{
    m_diario.iCodVenda = iCodVenda > 0 ? iCodVenda : numerocupom.toInt();
    m_diario.iCodCliente = iCodCliente;
    m_diario.iNumeroPreVenda = iNumeroPreVenda;
    m_diario.transacoes = Transacoes();
    if (m_diario.transacoes.isEmpty())
        tef::DiarioTef::Apaga(PastaLocalTef());
    else
        m_diario.Grava(PastaLocalTef());
}

// Undoes the whole closing, approved cards included. On success the rows stay in the grid with
// their amounts but lose their registration, so the next ALT+1 sends them again, numbered from 1.
bool TfrmTefDiscado::DesfazCartoes()
{
    QList<tef::TransacaoTef> t = Transacoes();
    const bool ok = m_tef->DesfazTransacoes(t);
    // Copied back even after a failure, so the journal written below holds the state that each
    // card reached.
    for (int i = 0; i < cartoes.size() && i < t.size(); ++i)
        cartoes[i].transacao = t.at(i);
    if (ok) {
        tef::DiarioTef::Apaga(PastaLocalTef());
        cartoes.clear();
        for (ParcelaCartao &p : cdsFechamentoCupom) {
            p.Registrado.clear();
            p.NomeRede.clear();
            p.NSU.clear();
            p.Autorizacao.clear();
        }
        iIdTransacaoTef = 1;
        iQtdeTransacoesTef = 0;
        slValoresCartaoTef.clear();
        AtualizaGrade();
    } else {
        // What the manager did not acknowledge is retried later.
        m_diario.fase = tef::DiarioTef::Fase::Aprovando;
        GravaDiario();
    }
    return ok;
}

// Undoes the cards that are still only requested and leaves the approved ones alone. False means
// one of them could not be undone: it stays in cartoes and in the journal, and the callers must
// not start another request.
bool TfrmTefDiscado::DesfazSemResposta()
{
    // Runs backwards so that removeAt does not shift the cards still to be visited.
    for (int i = int(cartoes.size()) - 1; i >= 0; --i) {
        if (cartoes.at(i).transacao.estado != tef::EstadoTef::Solicitada)
            continue;
        bool ok = false;
        try {
            ok = m_tef->DesfazSolicitada(cartoes[i].transacao);
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro na comunicação com o Gerenciador Padrão:\r") + QString::fromUtf8(e.what()));
        }
        if (!ok) {
            GravaDiario();
            lblMensagem->setText(MSG_CARTAO_SEM_RESPOSTA);
            return false;
        }
        cartoes.removeAt(i);
        // Saved after each undo, so a stop does not bring back a card already settled; removing
        // the last card deletes the journal.
        GravaDiario();
    }
    return true;
}

// Completes the rows, checks that they cover the sale, settles whatever is unfinished and then
// sends each row not yet approved. If a card is refused, those approved before it stay, and the
// next ALT+1 goes on from there.
void TfrmTefDiscado::btnVendasClick()
{
    if (m_ocupado || Tag != 0)
        return;
    // What the rows do not cover (nothing typed, or a card not taken) goes
    // on one more card of the selected operator.
    if (TotalCartoes() < rValorCartao)
        InsereParcelaCartao();
    if (cdsFechamentoCupom.isEmpty())
        return;
    resultadoImpressao = false;
    if (iTefModo != 2)
        return;
    // The sale is never recorded with cards short of its card amount.
    const Currency falta = rValorTotalVenda - (TotalCartoes() + rValorCheque + rValorDinheiro);
    if (falta > Currency()) {
        MensagemAtencao(QStringLiteral("Os cartões não cobrem a venda: faltam R$ %1.\r"
                                       "Insira o cartão que falta (operadora, valor e Enter) e tecle ALT+1 (Venda Cartão).")
                            .arg(FormatFloat(QStringLiteral("#,##0.00"), falta)),
                        QString(), false, 10);
        MostraValor(edtValorParcela, falta);
        edtValorParcela->setFocus();
        return;
    }
    // A closing of another sale still open with the manager is settled first.
    if (cartoes.isEmpty() && !PendenciaResolvida()) {
        grdOperadoras->setFocus();
        return;
    }
    // A card the manager never answered is undone before the next request.
    if (!DesfazSemResposta()) {
        grdOperadoras->setFocus();
        return;
    }
    // An undo the manager left unfinished is finished before anything else.
    for (const CartaoTef &c : cartoes)
        if (c.transacao.estado != tef::EstadoTef::Aprovada && c.transacao.estado != tef::EstadoTef::Confirmada) {
            if (!DesfazCartoes()) {
                grdOperadoras->setFocus();
                return;
            }
            // Needed for more than speed: a successful DesfazCartoes has emptied the list this
            // loop is walking through.
            break;
        }
    m_ocupado = true;
    Habilita(false);
    // Its destructor unlocks the screen on each way out of the method: the early returns, an
    // exception, and the normal end after Conclui.
    struct Libera {
        TfrmTefDiscado *f;
        ~Libera()
        {
            f->m_ocupado = false;
            f->Habilita(true);
        }
    } libera{this};

    TraceTela(QStringLiteral("RealizaTransacao - frmTefDiscado - CodVenda"));
    const QString documento = lblCupomFiscal->text().isEmpty() ? numerocupom : lblCupomFiscal->text();
    m_diario.fase = tef::DiarioTef::Fase::Aprovando;
    try {
        for (int i = 0; i < cdsFechamentoCupom.size(); ++i) {
            ParcelaCartao &p = cdsFechamentoCupom[i];
            grdFechamento->selectRow(i);
            // Approved on an earlier press of ALT+1; sending it again would charge the card twice.
            if (p.Registrado == QLatin1String("S"))
                continue;
            m_tef->sPastaRequisicaoTef = p.TEF_REQUISICAO;
            m_tef->sPastaRespostaTef = p.TEF_RESPOSTA;
            // The previous card of this closing is confirmed before the next starts.
            for (CartaoTef &c : cartoes) {
                if (c.transacao.estado != tef::EstadoTef::Aprovada)
                    continue;
                if (!m_tef->TefConfirma(c.transacao)) {
                    grdOperadoras->setFocus();
                    return;
                }
                c.transacao.estado = tef::EstadoTef::Confirmada;
                GravaDiario();
                // Removed only after the journal says Confirmada, so a stop between the two steps
                // still finds the confirmation on record.
                QFile::remove(m_tef->ArquivoLocal(QStringLiteral("PENDENTE.TXT")));
            }
            // Taken once, so the identification kept in the journal and the request start from the
            // same instant.
            const QDateTime momento = QDateTime::currentDateTime();
            // The amount goes as bare digits with the cents last: 1234.50 is formatted with its
            // separators and becomes "123450".
            const QString valor = SomenteNumeros(FormatFloat(QStringLiteral("#,#00.00"), p.Valor));
            TraceTela(QStringLiteral("Valor03: ") + valor + QStringLiteral(" - frmTefDiscado - CodVenda"));

            // Kept before the request: a stop during the exchange still knows of it.
            CartaoTef novo;
            // The number advances only after an approval, so a refused card gives its number to
            // the next one. The approved cards thus run 1, 2, 3 without gaps, the range that
            // Conclui prints.
            novo.n = iIdTransacaoTef;
            novo.transacao.n = iIdTransacaoTef;
            novo.transacao.pastaRequisicao = p.TEF_REQUISICAO;
            novo.transacao.pastaResposta = p.TEF_RESPOSTA;
            novo.transacao.campos.insert(tef::IDENTIFICACAO, momento.toString(QStringLiteral("hhmmss")));
            novo.transacao.campos.insert(tef::DOCUMENTO, documento);
            novo.transacao.campos.insert(tef::VALOR, valor);
            cartoes << novo;
            GravaDiario();

            QString rede, nsu, autorizacao, tipo;
            tef::TransacaoTef t;
            const int r =
                m_tef->TefRequisitaVenda(documento, valor, iIdTransacaoTef, momento, rede, nsu, autorizacao, tipo, &t);
            TraceTela(QStringLiteral("Retorno - frmTefDiscado - CodVenda"));
            if (r != 1) {
                if (t.estado == tef::EstadoTef::Solicitada) {
                    // Taken by the manager, never answered, not undone yet:
                    // it stays in the journal until the manager acknowledges the undo.
                    cartoes.last().transacao = t;
                } else {
                    // Any other state leaves nothing to undo, so the provisional entry goes; if it
                    // was the only card, GravaDiario then deletes the journal.
                    cartoes.removeLast();
                }
                GravaDiario();
                // The card not taken leaves the grid: its amount is to pay again.
                cdsFechamentoCupom.removeAt(i);
                AtualizaGrade();
                MostraValor(edtValorParcela, rValorCartao - TotalCartoes());
                // Keeps the text already on the label, which m_tef's environment also writes to,
                // and adds the next step below it.
                const QString dito = lblMensagem->text().trimmed();
                lblMensagem->setText((dito.isEmpty() ? QString() : dito + QLatin1Char('\n')) + kProximoPasso);
                grdOperadoras->setFocus();
                return;
            }
            CartaoTef &c = cartoes.last();
            // Replaces the whole provisional entry, so the amount and the operator's name have to
            // be set after it.
            c = CartaoDaTransacao(t);
            c.cValor = p.Valor;
            c.sOperadora = p.Forma;
            Currency taxa;
            int dias = 0;
            BuscaBandeiraCartao(c, taxa, dias);
            RegistraTefLog(c);
            GravaDiario();
            p.NomeRede = rede;
            p.NSU = nsu;
            p.Autorizacao = autorizacao;
            p.Registrado = QStringLiteral("S");
            AtualizaGrade();
            ++iQtdeTransacoesTef;
            slValoresCartaoTef << FormatFloat(QStringLiteral("0.00"), p.Valor);
            ++iIdTransacaoTef;
        }
        Conclui();
    } catch (const std::exception &e) {
        // The exchange could not write its files: what was approved stays
        // in the journal and is settled when the screen leaves or comes back.
        MensagemAtencao(QStringLiteral("Erro na comunicação com o Gerenciador Padrão:\r") + QString::fromUtf8(e.what()));
        grdOperadoras->setFocus();
    }
}

// Runs in a fixed order: record the sale, write the receivables, print, confirm, delete the
// journal. Each stage is saved before the next begins, so after a stop the journal shows whether
// the cards belong to a recorded sale.
void TfrmTefDiscado::Conclui()
{
    // Every card approved: the sale's closing is recorded first.
    TraceTela(QStringLiteral("Fecha Cupom - frmTefDiscado - CodVenda"));
    m_diario.fase = tef::DiarioTef::Fase::Fechando;
    GravaDiario();
    // Stays true when no fechaVenda was given. An exception from it counts the same as a refusal,
    // and both lead to the undo below.
    bool registrada = true;
    if (fechaVenda) {
        try {
            registrada = fechaVenda(cartoes);
        } catch (const std::exception &e) {
            MensagemAtencao(QStringLiteral("Erro ao gravar a Venda:\r") + QString::fromUtf8(e.what()));
            registrada = false;
        }
    }
    if (!registrada) {
        lblMensagem->setText(QStringLiteral("Venda não registrada: as transações de cartão serão canceladas."));
        DesfazCartoes();
        grdOperadoras->setFocus();
        return;
    }
    // The turning point: from here the cards stand. Later failures in printing or confirming only
    // bring a warning and no longer undo anything.
    m_diario.fase = tef::DiarioTef::Fase::Fechada;
    GravaDiario();
    bFechaVenda = true;
    for (const QString &aviso : GravaRecebiveisCartao(m_diario.iCodVenda, iCodCliente, iNumeroPreVenda, cartoes))
        MensagemAtencao(aviso);

    TraceTela(QStringLiteral("Inicia ImprimeTransacao - frmTefDiscado - CodVenda"));
    try {
        // An exception ends the printing of the remaining receipts, but the confirmation still
        // follows. resultadoImpressao is true once at least one receipt went through.
        for (iIndiceImpressaoTef = 1; iIndiceImpressaoTef <= iQtdeTransacoesTef; ++iIndiceImpressaoTef) {
            m_tef->TefImprimeComprovante(iIndiceImpressaoTef, iQtdeTransacoesTef);
            resultadoImpressao = true;
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir o comprovante do cartão:\r") + QString::fromUtf8(e.what()));
    }
    TraceTela(QStringLiteral("Fim ImprimeTransacao - frmTefDiscado - CodVenda"));
    m_diario.bImpresso = true;
    GravaDiario();
    slValoresCartaoTef.clear();
    lblMensagem->setText(QStringLiteral("Confirmando Impressão"));
    // Paints the label at once; the confirmations below run before control returns to the event
    // loop, so a plain update would show too late.
    lblMensagem->repaint();

    TraceTela(QStringLiteral("ConfirmaTransacao - frmTefDiscado - CodVenda"));
    bool confirmado = true;
    // Usually just the last card is still Aprovada, as the earlier ones were confirmed between
    // requests. The first failure ends the loop and keeps the journal, already in phase Fechada,
    // while the screen closes as accepted all the same.
    for (CartaoTef &c : cartoes) {
        if (c.transacao.estado != tef::EstadoTef::Aprovada)
            continue;
        bool ok = false;
        try {
            ok = m_tef->TefConfirma(c.transacao);
        } catch (const std::exception &) {
            ok = false;
        }
        if (!ok) {
            confirmado = false;
            break;
        }
        c.transacao.estado = tef::EstadoTef::Confirmada;
        GravaDiario();
    }
    if (confirmado) {
        m_tef->LimpaArquivosFechamento(Transacoes());
        tef::DiarioTef::Apaga(PastaLocalTef());
    } else {
        // The sale is recorded: its card stands and is confirmed as soon as
        // the manager answers again.
        MensagemAtencao(QStringLiteral("O Gerenciador Padrão não confirmou a transação do cartão.\r"
                                       "A venda foi registrada: a transação será confirmada ao abrir o TEF "
                                       "ou ao reiniciar o programa."));
    }
    iIdTransacaoTef = 1;
    iQtdeTransacoesTef = 0;
    TraceTela(QStringLiteral("Fechamnto Tela frmTefDiscado - CodVenda"));
    m_saindo = true;
    done(QDialog::Accepted);
}

// Runs an administrative exchange through the selected operator's folders. It uses number 0 and
// enters neither cartoes nor the journal, so it does not mix with the sale's cards. Older
// unfinished business is settled first, as for a sale; then the receipt is printed before the
// transaction is confirmed.
void TfrmTefDiscado::btnAdministrativoClick()
{
    if (m_ocupado || iTefModo != 2)
        return;
    const int o = OperadoraSelecionada();
    if (o < 0) {
        MensagemAtencao(QStringLiteral("Nenhuma operadora de cartão configurada para este caixa."), QString(), false, 10);
        return;
    }
    if (cartoes.isEmpty() && !PendenciaResolvida())
        return;
    if (!DesfazSemResposta())
        return;
    m_ocupado = true;
    Habilita(false);
    m_tef->sPastaRequisicaoTef = operadoras.at(o).REQUISICAO;
    m_tef->sPastaRespostaTef = operadoras.at(o).RESPOSTA;
    try {
        tef::TransacaoTef t;
        if (m_tef->TefAdministrativo(0, QDateTime::currentDateTime(), &t) == 1) {
            m_tef->TefImprimeTransacao(0, m_tef->sPastaRespostaTef);
            m_tef->TefConfirma(t);
        }
        m_tef->LimpaArquivosAdministrativo();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro na comunicação com o Gerenciador Padrão:\r") + QString::fromUtf8(e.what()));
    }
    // Released by hand here, so a new return placed between the lock and this line would leave the
    // screen disabled.
    m_ocupado = false;
    Habilita(true);
    btnAdministrativo->setFocus();
}

// Leaves at once when there is nothing to undo. If the undo fails, the screen closes anyway,
// because DesfazCartoes has kept the cards in the journal for a later attempt.
void TfrmTefDiscado::btnSairClick()
{
    if (m_ocupado)
        return;
    // Approved cards of a sale that was not closed are undone, never left
    // for the next sale to confirm.
    if (Tag == 0 && !bFechaVenda && !cartoes.isEmpty()) {
        if (Pergunta(QStringLiteral("Há cartões aprovados nesta venda.\rSair cancela essas transações.\r\r"
                                    "Deseja cancelar as transações e sair?")) != IDYES)
            return;
        m_ocupado = true;
        Habilita(false);
        const bool ok = DesfazCartoes();
        m_ocupado = false;
        Habilita(true);
        if (!ok)
            MensagemAtencao(QStringLiteral("O Gerenciador Padrão não respondeu ao cancelamento.\r"
                                           "As transações serão canceladas ao abrir o TEF ou ao reiniciar o programa."));
    }
    // With another Tag the screen closes no sale, so bFechaVenda is left as it was.
    if (Tag == 0)
        bFechaVenda = false;
    m_saindo = true;
    done(QDialog::Rejected);
}

// Qt calls this for Esc and for closing the window. Passing through btnSairClick asks the question
// about approved cards there too, and ignores the key during an exchange. m_saindo marks a
// departure already decided, so it is not asked again.
void TfrmTefDiscado::reject()
{
    if (m_saindo) {
        QDialog::reject();
        return;
    }
    btnSairClick();
}
