/*
 * Collects the customer's document, name, e-mail and mobile for a sale and writes them to its
 * VENDAS row. The data are typed, filled in from the latest sale with the same document, or taken
 * from a row of one of two search pages; all of these lead to btnConcluirClick, which validates
 * and writes. A countdown closes a dialog that nobody uses, and ParaContagem stops it. The caller
 * must put the sale's code in edtCodVenda first and read the fields only if Concluido() is true,
 * since reject empties them otherwise.
 */
#include "sale/screens/UDadosCupom.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/ui/FechaSozinho.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// In a Qt mask "0" allows a digit without requiring it, so a half-filled number is possible and
// validity is tested separately. The separators stay in text(), which is why Documento() strips
// everything but digits.
const QString kMascaraCpf = QStringLiteral("000.000.000-00;_");
const QString kMascaraCnpj = QStringLiteral("00.000.000/0000-00;_");

// Refuses nothing: it rewrites the text in place, and the line edit adopts the changed text, so
// letters change case as they are typed.
class CaixaValidator : public QValidator {
public:
    CaixaValidator(bool maiusculas, QObject *pai) : QValidator(pai), m_maiusculas(maiusculas) {}
    State validate(QString &texto, int &) const override
    {
        texto = m_maiusculas ? texto.toUpper() : texto.toLower();
        return Acceptable;
    }

private:
    bool m_maiusculas;
};

// A search text as a LIKE pattern: its own wildcards taken literally, each
// blank standing for any text, the whole found anywhere in the column.
QString PadraoBusca(const QString &texto)
{
    // The input "joão 50%" becomes "%JOÃO%50\%%": the blank matches any text, while the typed % is
    // escaped. The statement must declare ESCAPE '\' and compare with an upper-case column. A
    // blank text gives "%%", which matches every name that is not null.
    QString r;
    for (QChar c : texto.trimmed().toUpper()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c == QLatin1Char(' ') ? QLatin1Char('%') : c;
    }
    return QLatin1Char('%') + r + QLatin1Char('%');
}

// Expects digits only and accepts either kind of document, whatever the CNPJ box says;
// btnConcluirClick is stricter and checks the kind that is ticked.
bool DocumentoValido(const QString &digitos)
{
    return !digitos.isEmpty() && (ValidaCPF(digitos) || ValidaCNPJ(digitos));
}

QTableWidgetItem *Celula(const QString &texto)
{
    auto *i = new QTableWidgetItem(texto);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return i;
}

QTableWidget *Grade(QWidget *pai, const char *nome, const QStringList &colunas)
{
    auto *g = new QTableWidget(0, int(colunas.size()), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(colunas);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, so currentRow is enough to tell which customer was chosen.
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setColumnWidth(0, 240);
    return g;
}

} // namespace

TfrmDadosCupom::TfrmDadosCupom(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDadosCupom"));
    setWindowTitle(QStringLiteral("Informe NOME-CPF no Cupom"));

    pnlDados = new QWidget(this);
    pnlDados->setObjectName(QStringLiteral("pnlDados"));
    pnlDados->setFixedWidth(437);
    QFont grande = font();
    grande.setPointSize(12);

    edtCPF = new QLineEdit(pnlDados);
    edtCPF->setObjectName(QStringLiteral("edtCPF"));
    edtCPF->setFont(grande);
    chkCnpj = new QCheckBox(QStringLiteral("CNPJ"), pnlDados);
    chkCnpj->setObjectName(QStringLiteral("chkCnpj"));
    edtNome = new QLineEdit(pnlDados);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setMaxLength(60);
    edtNome->setValidator(new CaixaValidator(true, edtNome));
    edtEmail = new QLineEdit(pnlDados);
    edtEmail->setObjectName(QStringLiteral("edtEmail"));
    edtEmail->setMaxLength(1000);
    edtEmail->setValidator(new CaixaValidator(false, edtEmail));
    edtCelular = new QLineEdit(pnlDados);
    edtCelular->setObjectName(QStringLiteral("edtCelular"));
    edtCelular->setMaxLength(60);
    edtCelular->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), edtCelular));
    for (QLineEdit *e : {edtNome, edtEmail, edtCelular})
        e->setFont(grande);
    edtCodVenda = new QLineEdit(pnlDados);
    edtCodVenda->setObjectName(QStringLiteral("edtCodVenda"));
    // Never shown: it only carries the sale's code from the caller to the UPDATE.
    edtCodVenda->hide();
    lblMensagem = new QLabel(pnlDados);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    btnConcluir = new QPushButton(QStringLiteral("Concluir"), pnlDados);
    btnConcluir->setObjectName(QStringLiteral("btnConcluir"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), pnlDados);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnAbrirConsulta = new QPushButton(QStringLiteral("F2 Consultar"), pnlDados);
    btnAbrirConsulta->setObjectName(QStringLiteral("btnAbrirConsulta"));
    // In a dialog, Enter would otherwise press an auto-default button; here the key handler below
    // decides what Enter does.
    for (QPushButton *b : {btnConcluir, btnCancelar, btnAbrirConsulta})
        b->setAutoDefault(false);

    auto *campos = new QGridLayout(pnlDados);
    const auto rotulo = [&](const QString &texto, QWidget *w) {
        auto *l = new QLabel(texto, pnlDados);
        l->setBuddy(w);
        return l;
    };
    campos->addWidget(rotulo(QStringLiteral("CPF / CNPJ"), edtCPF), 0, 0);
    campos->addWidget(edtCPF, 1, 0);
    campos->addWidget(chkCnpj, 1, 1);
    campos->addWidget(rotulo(QStringLiteral("NOME"), edtNome), 2, 0, 1, 2);
    campos->addWidget(edtNome, 3, 0, 1, 2);
    campos->addWidget(rotulo(QStringLiteral("E-MAIL"), edtEmail), 4, 0, 1, 2);
    campos->addWidget(edtEmail, 5, 0, 1, 2);
    campos->addWidget(rotulo(QStringLiteral("CELULAR PARA WHASTAPP"), edtCelular), 6, 0, 1, 2);
    campos->addWidget(edtCelular, 7, 0, 1, 2);
    campos->addWidget(lblMensagem, 8, 0, 1, 2);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnAbrirConsulta);
    botoes->addStretch();
    botoes->addWidget(btnConcluir);
    botoes->addWidget(btnCancelar);
    campos->addLayout(botoes, 9, 0, 1, 2);

    // Search pages.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *paginaVenda = new QWidget(PageControl1);
    edtConsNomeVenda = new QLineEdit(paginaVenda);
    edtConsNomeVenda->setObjectName(QStringLiteral("edtConsNomeVenda"));
    edtConsNomeVenda->setMaxLength(60);
    edtConsNomeVenda->setValidator(new CaixaValidator(true, edtConsNomeVenda));
    btnConsVenda = new QPushButton(QStringLiteral("Consultar"), paginaVenda);
    btnConsVenda->setObjectName(QStringLiteral("btnConsVenda"));
    DBGrid2 = Grade(paginaVenda, "DBGrid2", {QStringLiteral("Cliente"), QStringLiteral("Cpf / Cnpj")});
    btnVendaConcluir = new QPushButton(QStringLiteral("Concluir"), paginaVenda);
    btnVendaConcluir->setObjectName(QStringLiteral("btnVendaConcluir"));
    auto *layVenda = new QGridLayout(paginaVenda);
    layVenda->addWidget(edtConsNomeVenda, 0, 0);
    layVenda->addWidget(btnConsVenda, 0, 1);
    layVenda->addWidget(DBGrid2, 1, 0, 1, 2);
    layVenda->addWidget(btnVendaConcluir, 2, 1);
    PageControl1->addTab(paginaVenda, QStringLiteral("Dados de Venda"));

    auto *paginaCliente = new QWidget(PageControl1);
    edtConsNome = new QLineEdit(paginaCliente);
    edtConsNome->setObjectName(QStringLiteral("edtConsNome"));
    edtConsNome->setValidator(new CaixaValidator(true, edtConsNome));
    btnConsCliente = new QPushButton(QStringLiteral("Consultar"), paginaCliente);
    btnConsCliente->setObjectName(QStringLiteral("btnConsCliente"));
    DBGrid1 = Grade(paginaCliente, "DBGrid1", {QStringLiteral("Cliente"), QStringLiteral("Cpf"), QStringLiteral("Cnpj")});
    btnClienteConcluir = new QPushButton(QStringLiteral("Concluir"), paginaCliente);
    btnClienteConcluir->setObjectName(QStringLiteral("btnClienteConcluir"));
    auto *layCliente = new QGridLayout(paginaCliente);
    layCliente->addWidget(edtConsNome, 0, 0);
    layCliente->addWidget(btnConsCliente, 0, 1);
    layCliente->addWidget(DBGrid1, 1, 0, 1, 2);
    layCliente->addWidget(btnClienteConcluir, 2, 1);
    PageControl1->addTab(paginaCliente, QStringLiteral("Cliente"));
    for (QPushButton *b : {btnConsVenda, btnVendaConcluir, btnConsCliente, btnClienteConcluir})
        b->setAutoDefault(false);
    PageControl1->hide();

    auto *geral = new QHBoxLayout(this);
    geral->addWidget(pnlDados);
    geral->addWidget(PageControl1, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmDadosCupom::Timer1Timer);
    // Someone at the keyboard: the dialog waits for him, whatever the key
    // does (a letter the mask refuses included).
    m_fechaSozinho = new pdv::ui::FechaSozinho(this, Timer1, pdv::ui::FechaSozinho::Tipo::Digitacao);
    // Stopping goes through ParaContagem, so the touched mark and the message change together with
    // the timer.
    m_fechaSozinho->aoParar = [this] { ParaContagem(); };
    // textEdited reports only the user's edits, so filling or clearing the entry from code does
    // not count as typing.
    connect(edtCPF, &QLineEdit::textEdited, this, &TfrmDadosCupom::edtCPFChange);
    // The signal covers the whole application. Only a move from the document to another widget of
    // this window counts as leaving it: when another program takes over there is no new widget,
    // and isAncestorOf does not reach into other windows such as a message box.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        if (antes == edtCPF && agora && isAncestorOf(agora))
            edtCPFExit();
    });
    connect(chkCnpj, &QCheckBox::toggled, this, &TfrmDadosCupom::chkCnpjClick);
    connect(btnConcluir, &QPushButton::clicked, this, &TfrmDadosCupom::btnConcluirClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmDadosCupom::btnCancelarClick);
    connect(btnAbrirConsulta, &QPushButton::clicked, this, &TfrmDadosCupom::btnAbrirConsultaClick);
    connect(btnConsVenda, &QPushButton::clicked, this, &TfrmDadosCupom::btnConsVendaClick);
    connect(btnConsCliente, &QPushButton::clicked, this, &TfrmDadosCupom::btnConsClienteClick);
    connect(btnVendaConcluir, &QPushButton::clicked, this, &TfrmDadosCupom::btnVendaConcluirClick);
    connect(btnClienteConcluir, &QPushButton::clicked, this, &TfrmDadosCupom::btnClienteConcluirClick);
    // The cell's row and column are dropped; the slot reads the grid's current row, which the
    // double click has set.
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, &TfrmDadosCupom::btnVendaConcluirClick);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &TfrmDadosCupom::btnClienteConcluirClick);

    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) {
        if (e->key() == Qt::Key_F2) {
            btnAbrirConsultaClick();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter in a search entry or a grid is dealt with before the general rule at the end,
        // which would otherwise treat it as it does in the remaining fields.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            if (alvo == edtConsNomeVenda) {
                btnConsVendaClick();
                return true;
            }
            if (alvo == edtConsNome) {
                btnConsClienteClick();
                return true;
            }
            if (alvo == DBGrid2) {
                btnVendaConcluirClick();
                return true;
            }
            if (alvo == DBGrid1) {
                btnClienteConcluirClick();
                return true;
            }
        }
        return EnterAvancaOuPressiona(this, e, alvo);
    });

    // The document starts empty, so the first call sets the mask and the second leaves name,
    // mobile and e-mail out of the Tab order.
    DefineMascara();
    AtualizaTabulacao();
    resize(457, 330);
}

// Hiding while destroyed moves the focus: the focus watch goes first.
TfrmDadosCupom::~TfrmDadosCupom()
{
    disconnect(qApp, nullptr, this, nullptr);
}

void TfrmDadosCupom::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for instance after being minimized; without this guard
    // a later one would restart a countdown already stopped.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmDadosCupom::FormShow()
{
    edtCPF->setFocus();
    edtCPF->setCursorPosition(0);
    Timer1->start();
}

QString TfrmDadosCupom::Documento() const
{
    return SomenteNumeros(edtCPF->text());
}

void TfrmDadosCupom::DefineMascara()
{
    edtCPF->setInputMask(chkCnpj->isChecked() ? kMascaraCnpj : kMascaraCpf);
}

// Until the document is valid, Tab passes over name, mobile and e-mail, though a click still
// reaches them. With ten of the eleven digits of a CPF they are skipped; once the last digit makes
// it valid they join the Tab order.
void TfrmDadosCupom::AtualizaTabulacao()
{
    const Qt::FocusPolicy p = DocumentoValido(Documento()) ? Qt::StrongFocus : Qt::ClickFocus;
    for (QLineEdit *e : {edtNome, edtCelular, edtEmail})
        e->setFocusPolicy(p);
}

// The touched mark is not taken back afterwards, so Timer1Timer can tell a dialog left alone from
// one whose fields were emptied by hand.
void TfrmDadosCupom::ParaContagem()
{
    m_tocado = true;
    Timer1->stop();
    lblMensagem->clear();
}

void TfrmDadosCupom::Timer1Timer()
{
    // The count closes at -1, not at 0: starting from 3 the message shows 2, 1 and 0, and the
    // fourth tick closes the dialog.
    --iTempo;
    if (iTempo == -1) {
        // A key typed as the seconds ran out keeps it; what is typed after
        // it went is not for the window beneath.
        if (!m_fechaSozinho->Fecha())
            return;
        // Nobody touched the dialog: empty fields say nothing about the
        // customer, so the sale keeps what it has.
        if (!m_tocado && Documento().isEmpty() && edtNome->text().trimmed().isEmpty() &&
            edtEmail->text().trimmed().isEmpty() && edtCelular->text().trimmed().isEmpty()) {
            reject();
            return;
        }
        // Fields filled in by the caller get here without anyone touching the dialog, and pass the
        // same checks and the same write as a click by the user.
        btnConcluir->click();
        return;
    }
    lblMensagem->setText(QStringLiteral("Será Finalizado em [") + QString::number(iTempo) + QStringLiteral("] segundos"));
}

void TfrmDadosCupom::edtCPFChange()
{
    ParaContagem();
    AtualizaTabulacao();
}

// Looks for the latest sale, by highest COD_VEN, with this document and fills the other fields
// from it. The comparison uses bare digits, the form in which btnConcluirClick stores the
// document. A hit replaces all three fields, blanks included; no hit leaves them alone.
void TfrmDadosCupom::edtCPFExit()
{
    ParaContagem();
    AtualizaTabulacao();
    const QString doc = Documento();
    if (!DocumentoValido(doc))
        return;
    try {
        // A local read-only transaction keeps the look-up apart from the shared one that
        // btnConcluirClick writes with.
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("select first 1 R04_NOME_CLIENTE, R04_EMAIL_CLIENTE, R04_CELULAR_CLIENTE from  VENDAS "
                                "WHERE R04_CNPJ_CLIENTE = :R04_CNPJ_CLIENTE ORDER BY COD_VEN DESC"));
        q.paramByName(QStringLiteral("R04_CNPJ_CLIENTE")).setString(doc);
        q.open();
        if (!q.isEmpty()) {
            // The indexes follow the SELECT, not the order of these lines: 1 is the e-mail and 2
            // the mobile.
            edtNome->setText(q.field(0).asString().trimmed());
            edtCelular->setText(q.field(2).asString().trimmed());
            edtEmail->setText(q.field(1).asString().trimmed());
        }
        tr.commit();
    } catch (const std::exception &) {
        // A look-up that fails leaves the fields as typed.
    }
}

void TfrmDadosCupom::chkCnpjClick()
{
    DefineMascara();
    // A toggle by the user drops the number, since the digits of one kind do not fit the other.
    // PreencheDocumento ticks the box itself and sets the text afterwards, so clearing and moving
    // the focus are left out then.
    if (!m_preenchendo) {
        edtCPF->clear();
        edtCPF->setFocus();
        edtCPF->setCursorPosition(0);
    }
    AtualizaTabulacao();
}

// The checks run in the order document, name, e-mail, mobile; the first failure puts the focus on
// its field and returns with nothing written. Each field may be empty, so a sale can be concluded
// without a document.
void TfrmDadosCupom::btnConcluirClick()
{
    const QString doc = Documento();
    if (chkCnpj->isChecked()) {
        if (!doc.isEmpty() && !ValidaCNPJ(doc)) {
            MensagemAtencao(QStringLiteral("CNPJ Inválido"));
            edtCPF->clear();
            edtCPF->setFocus();
            return;
        }
    } else if (!doc.isEmpty() && !ValidaCPF(doc)) {
        MensagemAtencao(QStringLiteral("CPF Inválido"));
        edtCPF->clear();
        edtCPF->setFocus();
        return;
    }
    const QString nome = edtNome->text().trimmed().toUpper();
    // Empty passes and so do three letters or more: "JO" is refused, "ANA" is accepted.
    if (nome.size() == 1 || nome.size() == 2) {
        MensagemAtencao(QStringLiteral("Nome Inválido"));
        edtNome->setFocus();
        return;
    }
    const QString email = edtEmail->text().trimmed().toLower();
    if (!email.isEmpty() && !ValidaEmail(email)) {
        MensagemAtencao(QStringLiteral("E-mail Inválido"));
        edtEmail->setFocus();
        return;
    }
    const QString celular = edtCelular->text().trimmed();
    // Empty passes, one to eight digits are refused, nine or more are accepted.
    if (celular.size() >= 1 && celular.size() <= 8) {
        MensagemAtencao(QStringLiteral("Celular Inválido"));
        edtCelular->setFocus();
        return;
    }
    // The write uses the data module's shared transaction and query, so the query is closed before
    // it gets new text, and nobody may count on its former contents afterwards.
    Transaction &tr = DM->IBTransaction1;
    try {
        ReiniciaTransacao(tr);
        Query &q = DM->QConsulta1;
        q.close();
        q.setSQL(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = :NOME, R04_CNPJ_CLIENTE = :CPF, "
                                "R04_EMAIL_CLIENTE = :EMAIL, R04_CELULAR_CLIENTE = :CELULAR WHERE COD_VEN = :CODVEN"));
        // Cut to the sale's columns: a longer text would fail the write.
        q.paramByName(QStringLiteral("NOME")).setString(nome.left(40));
        // Only digits reach this point, 11 for a CPF and 14 for a CNPJ, so the cut never shortens
        // a valid document.
        q.paramByName(QStringLiteral("CPF")).setString(doc.left(18));
        q.paramByName(QStringLiteral("EMAIL")).setString(email.left(100));
        q.paramByName(QStringLiteral("CELULAR")).setString(celular.left(20));
        // The code comes from the hidden field, so the caller must have filled it before the
        // dialog opens.
        q.paramByName(QStringLiteral("CODVEN")).setInteger(StrParaInteiro(edtCodVenda->text()));
        q.execSQL();
        q.close();
        tr.commit();
    } catch (const std::exception &e) {
        // The transaction is undone before the message appears, so it does not stay open while the
        // box waits. The dialog keeps its fields, and the user can try again.
        DesfazTransacao(tr);
        MensagemAtencao(QStringLiteral("Erro ao gravar os dados do cliente na venda\r") + TextoErro(e));
        return;
    }
    Timer1->stop();
    // Set only after the commit, so Concluido() means that the sale's row was updated.
    m_concluido = true;
    accept();
}

void TfrmDadosCupom::btnCancelarClick()
{
    reject();
}

// Cancel, Esc, the window's close button and an untouched countdown all come through here. The
// fields are emptied so that nobody can take half-typed data for an answer.
void TfrmDadosCupom::reject()
{
    Timer1->stop();
    if (!m_concluido) {
        edtCPF->clear();
        edtNome->clear();
        edtEmail->clear();
        edtCelular->clear();
    }
    QDialog::reject();
}

void TfrmDadosCupom::btnAbrirConsultaClick()
{
    ParaContagem();
    // The window grows and shifts only the first time: without the test each F2 would move it
    // another 225 pixels, from 600 to 375 and then to 150.
    if (!PageControl1->isVisible()) {
        PageControl1->show();
        setMinimumWidth(950);
        resize(950, height());
        move(x() - 225, y());
    }
    // F2 always returns to the sales page with an empty entry, even from the customer page.
    PageControl1->setCurrentIndex(0);
    edtConsNomeVenda->clear();
    edtConsNomeVenda->setFocus();
}

void TfrmDadosCupom::btnConsVendaClick()
{
    // The old rows go first, so a search that finds nothing or fails does not leave customers of
    // the previous one to be chosen.
    DBGrid2->setRowCount(0);
    try {
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        // DISTINCT works on all four columns, so a customer who gave two e-mails appears twice.
        // Sales without a document are left out.
        q.setSQL(QStringLiteral("SELECT DISTINCT R04_NOME_CLIENTE, R04_CNPJ_CLIENTE, R04_EMAIL_CLIENTE, "
                                "R04_CELULAR_CLIENTE FROM VENDAS WHERE UPPER(R04_NOME_CLIENTE) LIKE :NOME ESCAPE '\\' "
                                "AND COALESCE(R04_CNPJ_CLIENTE, '') <> '' ORDER BY 1"));
        q.paramByName(QStringLiteral("NOME")).setString(PadraoBusca(edtConsNomeVenda->text()));
        q.open();
        for (; !q.eof(); q.next()) {
            const int r = DBGrid2->rowCount();
            DBGrid2->insertRow(r);
            auto *nome = Celula(q.field(0).asString().trimmed());
            // E-mail and mobile travel with the name cell, under UserRole and UserRole + 1, where
            // btnVendaConcluirClick reads them; change both places together.
            nome->setData(Qt::UserRole, q.field(2).asString().trimmed());
            nome->setData(Qt::UserRole + 1, q.field(3).asString().trimmed());
            DBGrid2->setItem(r, 0, nome);
            DBGrid2->setItem(r, 1, Celula(q.field(1).asString().trimmed()));
        }
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao consultar as vendas\r") + TextoErro(e));
    }
    if (DBGrid2->rowCount() > 0) {
        // With the first row selected and the grid focused, a second Enter chooses that customer
        // at once.
        DBGrid2->selectRow(0);
        DBGrid2->setFocus();
    }
}

void TfrmDadosCupom::btnConsClienteClick()
{
    DBGrid1->setRowCount(0);
    try {
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        // Only active customers are listed, and a match in any one of name, trade name or contact
        // is enough.
        q.setSQL(QStringLiteral("SELECT COD_CLI, FJ_CLI, NOME_CLI, CPF_CLI, CNPJ_CLI, EMAIL_CLI FROM CLIENTE "
                                "WHERE ATIVO_CLI = 'S' AND (UPPER(NOME_CLI) LIKE :NOME ESCAPE '\\' OR "
                                "UPPER(NOME_FANTASIA) LIKE :NOME ESCAPE '\\' OR UPPER(CONTATO_CLI) LIKE :NOME "
                                "ESCAPE '\\') ORDER BY NOME_CLI"));
        q.paramByName(QStringLiteral("NOME")).setString(PadraoBusca(edtConsNome->text()));
        q.open();
        for (; !q.eof(); q.next()) {
            const int r = DBGrid1->rowCount();
            DBGrid1->insertRow(r);
            auto *nome = Celula(q.fieldByName(QStringLiteral("NOME_CLI")).asString().trimmed());
            // These roles differ from the sales grid: customer code, then FJ_CLI, then e-mail. The
            // mobile is not kept here; it is looked up by the code once a row is chosen.
            nome->setData(Qt::UserRole, q.fieldByName(QStringLiteral("COD_CLI")).asInteger());
            nome->setData(Qt::UserRole + 1, q.fieldByName(QStringLiteral("FJ_CLI")).asString().trimmed());
            nome->setData(Qt::UserRole + 2, q.fieldByName(QStringLiteral("EMAIL_CLI")).asString().trimmed());
            DBGrid1->setItem(r, 0, nome);
            DBGrid1->setItem(r, 1, Celula(q.fieldByName(QStringLiteral("CPF_CLI")).asString().trimmed()));
            DBGrid1->setItem(r, 2, Celula(q.fieldByName(QStringLiteral("CNPJ_CLI")).asString().trimmed()));
        }
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao consultar os clientes\r") + TextoErro(e));
    }
    if (DBGrid1->rowCount() > 0) {
        DBGrid1->selectRow(0);
        DBGrid1->setFocus();
    }
}

// Puts a document and its kind into the entry without the effects of a user's click. The order
// matters: the mask is lifted, the box set, the right mask applied and only then the digits
// entered. Under the CPF mask, the 14 digits of a CNPJ would lose their last three.
void TfrmDadosCupom::PreencheDocumento(const QString &documento, bool cnpj)
{
    m_preenchendo = true;
    edtCPF->setInputMask(QString());
    edtCPF->setText(documento);
    chkCnpj->setChecked(cnpj);
    // Needed even though chkCnpjClick sets the mask too: setChecked sends no signal when the box
    // already has that state, and the entry would stay without a mask.
    DefineMascara();
    edtCPF->setText(SomenteNumeros(documento));
    m_preenchendo = false;
    // Text set from code does not reach edtCPFChange, so the Tab order is brought up to date here.
    AtualizaTabulacao();
}

void TfrmDadosCupom::btnVendaConcluirClick()
{
    const int r = DBGrid2->currentRow();
    if (r < 0 || DBGrid2->rowCount() == 0) {
        MensagemAtencao(QStringLiteral("Cliente não selecionado"));
        return;
    }
    const QString documento = SomenteNumeros(DBGrid2->item(r, 1)->text());
    // The sale's row does not tell the kind of document, so the digits decide whether the box is
    // ticked. An invalid number is left out, but name, e-mail and mobile are still filled in.
    PreencheDocumento(DocumentoValido(documento) ? documento : QString(), ValidaCNPJ(documento));
    edtNome->setText(DBGrid2->item(r, 0)->text());
    edtEmail->setText(DBGrid2->item(r, 0)->data(Qt::UserRole).toString());
    edtCelular->setText(DBGrid2->item(r, 0)->data(Qt::UserRole + 1).toString());
    // With a document, choosing the row also validates and writes without another click; without
    // one, the focus goes to the entry for the user to complete it.
    if (!Documento().isEmpty())
        btnConcluirClick();
    else
        edtCPF->setFocus();
}

void TfrmDadosCupom::btnClienteConcluirClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || DBGrid1->rowCount() == 0) {
        MensagemAtencao(QStringLiteral("Cliente não selecionado"));
        return;
    }
    const QTableWidgetItem *nome = DBGrid1->item(r, 0);
    // Here the customer record decides the kind: "J" takes the CNPJ column and anything else the
    // CPF column. The number is not checked at this point; btnConcluirClick refuses an invalid
    // one.
    const bool juridica = nome->data(Qt::UserRole + 1).toString() == QLatin1String("J");
    const QString documento = juridica ? FormataCNPJ(DBGrid1->item(r, 2)->text()) : FormataCPF(DBGrid1->item(r, 1)->text());
    PreencheDocumento(documento, juridica);
    edtNome->setText(nome->text());
    edtEmail->setText(nome->data(Qt::UserRole + 2).toString());
    // One look-up for the chosen customer instead of one for each row found; punctuation is
    // removed because the entry takes digits only.
    edtCelular->setText(SomenteNumeros(DM->BuscaCelularCliente(nome->data(Qt::UserRole).toInt())));
    if (!Documento().isEmpty())
        btnConcluirClick();
    else
        edtCPF->setFocus();
}

// Asks for the customer's data of one sale. Name, e-mail and mobile start from what the caller
// already has, while the document starts empty. The caller's data change only when the result is
// true.
bool PedeDadosCupomVenda(QWidget *pai, int iCodVenda, DadosCupom &dados)
{
    TfrmDadosCupom frm(pai);
    frm.Tag = 0;
    frm.edtCodVenda->setText(QString::number(iCodVenda));
    frm.edtNome->setText(dados.sNome);
    frm.edtEmail->setText(dados.sEmail);
    frm.edtCelular->setText(SomenteNumeros(dados.sCelular));
    frm.exec();
    // The dialog object outlives exec, so its fields can still be read below; the saved mark, not
    // the result of exec, decides.
    if (!frm.Concluido())
        return false;
    dados.sCPF = frm.Documento();
    // Trimmed and put in the same case as in the write, but not cut: a name of 50 letters comes
    // back whole, while the sale's row keeps 40.
    dados.sNome = frm.edtNome->text().trimmed().toUpper();
    dados.sEmail = frm.edtEmail->text().trimmed().toLower();
    dados.sCelular = frm.edtCelular->text().trimmed();
    return true;
}

void InstalaDadosCupom()
{
    // Must run before anyone calls PedeDadosCupom. The active window is taken at each call, not at
    // installation, so the dialog opens over the screen in use at that moment.
    PedeDadosCupom = [](int iCodVenda, DadosCupom &dados) {
        return PedeDadosCupomVenda(QApplication::activeWindow(), iCodVenda, dados);
    };
}
