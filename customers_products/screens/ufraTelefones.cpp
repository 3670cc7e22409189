/*
 * Keeps the list of extra phones of a customer inside a registration screen. Ticking the check box
 * copies the host's customer code into the hidden edtCodCli, and the later database steps read the
 * customer from there. Adding, deleting and refreshing carriers write to the database and then
 * call CarregaTelefones, so the grid shows stored rows rather than edited ones. The host supplies
 * CodigoCliente and TelefonePrincipal, and either may be null. Each write uses a short transaction
 * of its own.
 */
#include "customers_products/screens/ufraTelefones.h"

#include "core/data/Modulos.h"
#include "core/data/Operadora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "platform/db/ResultModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using pdv::db::ColumnSpec;
using pdv::db::Query;

namespace {
// The carrier is optional information: with no portability module, or when the query fails, the
// answer is empty and the phone can still be saved.
QString Operadora(const QString &fone)
{
    try {
        return dmPortabilidade ? dmPortabilidade->BuscaOperadora(fone) : QString();
    } catch (const std::exception &) {
        return QString();
    }
}
} // namespace

// Builds the panel closed and the check box disabled; Habilita later opens them according to the
// mode of the host screen.
TfraTelefones::TfraTelefones(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraTelefones1"));
    chkTelefones = new QCheckBox(QStringLiteral("Visualizar Telefones"), this);
    chkTelefones->setObjectName(QStringLiteral("chkTelefones"));
    chkTelefones->setEnabled(false);
    pnlTelefones = new QFrame(this);
    pnlTelefones->setObjectName(QStringLiteral("pnlTelefones"));
    pnlTelefones->hide();
    edtFone = new QLineEdit(pnlTelefones);
    edtFone->setObjectName(QStringLiteral("edtFone"));
    cbxCelTipo = new QComboBox(pnlTelefones);
    cbxCelTipo->setObjectName(QStringLiteral("cbxCelTipo"));
    // The list is only a set of suggestions: Grava stores the current text, so a typed carrier
    // outside the list is accepted.
    cbxCelTipo->setEditable(true);
    cbxCelTipo->addItems({QStringLiteral("Claro"), QStringLiteral("Embratel"), QStringLiteral("Gvt "),
                          QStringLiteral("Net"), QStringLiteral("Nextel"), QStringLiteral("Oi"),
                          QStringLiteral("Oi - Fixo"), QStringLiteral("Tim"), QStringLiteral("Tim - Fixo"),
                          QStringLiteral("Vivo")});
    cbxCelTipo->setCurrentIndex(-1);
    cbxCelTipo->setToolTip(QStringLiteral("Tipo Fone (Operadora)"));
    BtnAddFone = new QPushButton(QStringLiteral("+"), pnlTelefones);
    BtnAddFone->setObjectName(QStringLiteral("BtnAddFone"));
    BtnAddFone->setToolTip(QStringLiteral("Adicionar"));
    btnDelFone = new QPushButton(QStringLiteral("-"), pnlTelefones);
    btnDelFone->setObjectName(QStringLiteral("btnDelFone"));
    btnDelFone->setToolTip(QStringLiteral("Excluir"));
    btnAtualizarOperadoras = new QPushButton(QStringLiteral("Atualizar Operadoras"), pnlTelefones);
    btnAtualizarOperadoras->setObjectName(QStringLiteral("btnAtualizarOperadoras"));
    lblFone = new QLabel(pnlTelefones);
    lblFone->setObjectName(QStringLiteral("lblFone"));
    // Never shown. It holds the customer the panel was opened for, and an empty text stops loading
    // and adding.
    edtCodCli = new QLineEdit(this);
    edtCodCli->setObjectName(QStringLiteral("edtCodCli"));
    edtCodCli->hide();
    cdsTelefones = new pdv::db::ResultModel(this);
    cdsTelefones->setColumns({ColumnSpec{QStringLiteral("CODIGO"), QStringLiteral("Cod."), true, 40},
                              ColumnSpec{QStringLiteral("FONE"), QStringLiteral("Fone"), true, 110},
                              ColumnSpec{QStringLiteral("TIPO_FONE"), QStringLiteral("Tipo"), true, 80},
                              ColumnSpec{QStringLiteral("OPERADORA"), QStringLiteral("Operadora"), true, 90}});
    DBGrid1 = new QTableView(pnlTelefones);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(cdsTelefones);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setMinimumHeight(60);
    DBGrid1->setMaximumHeight(100);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    for (QPushButton *b : {BtnAddFone, btnDelFone, btnAtualizarOperadoras})
        b->setAutoDefault(false);
    auto *g = new QGridLayout(pnlTelefones);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(edtFone, 0, 0);
    g->addWidget(cbxCelTipo, 0, 1);
    g->addWidget(BtnAddFone, 0, 2);
    g->addWidget(btnDelFone, 0, 3);
    g->addWidget(DBGrid1, 1, 0, 1, 4);
    g->addWidget(lblFone, 2, 0, 1, 2);
    g->addWidget(btnAtualizarOperadoras, 2, 2, 1, 2);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(chkTelefones);
    l->addWidget(pnlTelefones);

    // clicked fires only for the user's own action, not for setChecked. LimpaFone can therefore
    // untick the box without running this handler, and Habilita has to call it directly.
    connect(chkTelefones, &QCheckBox::clicked, this, &TfraTelefones::chkTelefonesClick);
    connect(BtnAddFone, &QPushButton::clicked, this, [this] { BtnAddForClick(); });
    connect(btnDelFone, &QPushButton::clicked, this, &TfraTelefones::btnDelFoneClick);
    connect(btnAtualizarOperadoras, &QPushButton::clicked, this, &TfraTelefones::btnAtualizarOperadorasClick);
    // A double click copies the phone of that row into the host's main phone field, when the host
    // has given one.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (TelefonePrincipal)
            TelefonePrincipal->setText(cdsTelefones->value(i.row(), QStringLiteral("FONE")).asString().trimmed());
    });
    // The view gets a new selection model in setModel, so this connection has to come after that
    // call. The label shows the phone followed by its type in parentheses.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid())
            lblFone->setText(cdsTelefones->value(i.row(), QStringLiteral("FONE")).asString() + QStringLiteral(" (") +
                             cdsTelefones->value(i.row(), QStringLiteral("TIPO_FONE")).asString() + QLatin1Char(')'));
    });
}

int TfraTelefones::Registros() const
{
    return cdsTelefones->rowCount();
}

// Sets one of three modes. With funcao the phones can be edited and the check box is free. With
// only funcao2 the list is opened and loaded for viewing, and the box is locked. With neither, the
// panel is closed but the user may still open it to look.
void TfraTelefones::Habilita(bool funcao, bool funcao2)
{
    for (QWidget *w : {static_cast<QWidget *>(BtnAddFone), static_cast<QWidget *>(btnDelFone),
                       static_cast<QWidget *>(edtFone), static_cast<QWidget *>(cbxCelTipo),
                       static_cast<QWidget *>(DBGrid1)})
        w->setEnabled(funcao);
    if (funcao) {
        chkTelefones->setVisible(true);
        chkTelefones->setEnabled(true);
    } else if (funcao2) {
        // The box must be ticked before the call, since chkTelefonesClick reads it and would clear
        // the panel if it were off.
        chkTelefones->setChecked(true);
        chkTelefonesClick();
        chkTelefones->setEnabled(false);
        pnlTelefones->show();
    } else {
        chkTelefones->setEnabled(true);
        chkTelefones->show();
        chkTelefones->setChecked(false);
        pnlTelefones->hide();
    }
}

// Returns the panel to its closed state. Clearing edtCodCli matters as much as emptying the grid,
// because otherwise the previous customer would still be the target of the next write.
void TfraTelefones::LimpaFone()
{
    chkTelefones->setChecked(false);
    pnlTelefones->hide();
    lblFone->clear();
    edtCodCli->clear();
    cdsTelefones->reset(nullptr);
}

// Opens and loads the panel when the box is ticked, and clears it when it is not.
void TfraTelefones::chkTelefonesClick()
{
    if (!chkTelefones->isChecked()) {
        LimpaFone();
        return;
    }
    // Has to precede CarregaTelefones, which takes the customer from this field. A host without
    // CodigoCliente leaves it empty, and then nothing is loaded.
    edtCodCli->setText(CodigoCliente ? CodigoCliente->text().trimmed() : QString());
    pnlTelefones->show();
    CarregaTelefones();
    // chkTag works once: a nonzero value set beforehand keeps the focus where it is for this
    // opening, and the reset below makes the next opening take it again.
    if (chkTag == 0)
        edtFone->setFocus();
    chkTag = 0;
}

// Reads the active phones, adds the host's main phone if it is not among them, and fills the grid.
// Without a valid customer code the grid is left as it is; on a read error it is emptied without a
// message.
void TfraTelefones::CarregaTelefones()
{
    const int cliente = StrParaInteiro(edtCodCli->text());
    if (cliente <= 0)
        return;
    // Each call reads in a fresh transaction and commits at once, so the second call can see the
    // phone Grava has just committed. The rows stay usable through rs after the commit.
    auto le = [&] {
        pdv::db::Transaction tr(&DM->IBDatabase);
        ReiniciaLeitura(tr);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT * FROM CLIENTE_TELEFONES where COD_CLI = :codcli and DESATIVADO = 'N' order "
                                "by codigo"));
        q.paramByName(QStringLiteral("codcli")).setInteger(cliente);
        q.open();
        auto rs = q.resultSet();
        tr.commit();
        return rs;
    };
    try {
        auto rs = le();
        // Both sides need the same form to match, so the main phone goes through SomenteNumeros,
        // as Grava does before storing. Only active rows are compared: a main phone that was
        // deactivated counts as missing and goes to Grava again.
        const QString principal = TelefonePrincipal ? SomenteNumeros(TelefonePrincipal->text()) : QString();
        bool tem = false;
        const int iFone = rs->indexOf(QStringLiteral("FONE"));
        for (const auto &linha : rs->rows)
            tem = tem || linha[size_t(iFone)].asString().trimmed() == principal;
        if (!principal.isEmpty() && !tem) {
            // The registration's main phone joins the list (a failure is quiet).
            try {
                Grava(principal);
            } catch (const std::exception &) {
            }
            rs = le();
        }
        cdsTelefones->reset(rs);
        // Selecting the first row also fills lblFone through the row-change handler and gives
        // btnDelFoneClick a target.
        if (cdsTelefones->rowCount() > 0)
            DBGrid1->selectRow(0);
    } catch (const std::exception &) {
        cdsTelefones->reset(nullptr);
    }
}

// Stores one phone in its own transaction; it returns true or throws, never false. The customer
// code is not checked here: both callers have already refused a code of zero or less. The carrier
// is asked for before the transaction starts, so a slow answer does not keep it open.
bool TfraTelefones::Grava(const QString &fone)
{
    const int cliente = StrParaInteiro(edtCodCli->text());
    const QString operadora = Operadora(fone);
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startTransaction();
    try {
        GravaTelefoneCliente(tr, cliente, SomenteNumeros(fone), cbxCelTipo->currentText(), operadora);
        tr.commit();
        return true;
    } catch (...) {
        // The error is passed on after the rollback because the callers treat it differently:
        // CarregaTelefones ignores it, BtnAddForClick shows a message.
        tr.rollbackQuietly();
        throw;
    }
}

// Returns true only when the phone was stored. A customer not yet saved, an empty phone, a refused
// repetition or an error gives false and keeps the typed text for another try.
bool TfraTelefones::BtnAddForClick()
{
    const int cliente = StrParaInteiro(edtCodCli->text());
    if (cliente <= 0) {
        MensagemAtencao(QStringLiteral("Cadastro do cliente ainda não gravado"));
        return false;
    }
    const QString fone = SomenteNumeros(edtFone->text());
    if (fone.isEmpty()) {
        MensagemAtencao(QStringLiteral("Fone obrigatório"));
        return false;
    }
    try {
        pdv::db::Transaction tr(&DM->IBDatabase);
        ReiniciaLeitura(tr);
        Query q(&DM->IBDatabase, &tr);
        // Looks for the same active phone under another customer. If customer 12 adds a phone that
        // customer 30 has, outro becomes 30 and the question names that code; FIRST 1 means just
        // one owner is named, even if several share it.
        q.setSQL(QStringLiteral("SELECT FIRST 1 COALESCE(COD_CLI, 0) COD_CLI FROM CLIENTE_TELEFONES WHERE FONE = :FONE "
                                "AND DESATIVADO = 'N' AND COD_CLI <> :CODCLI"));
        q.paramByName(QStringLiteral("FONE")).setString(fone);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(cliente);
        q.open();
        const int outro = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("COD_CLI")).asInteger();
        // Ends the read before the question, so no transaction stays open while the operator
        // decides.
        tr.commit();
        if (outro > 0 && Pergunta(QStringLiteral("Telefone ja gravado no cliente [") + QString::number(outro) +
                                  QStringLiteral("]\rDeseja repeti-lo nesse cliente?")) != IDYES)
            return false;
        Grava(fone);
    } catch (const std::exception &) {
        MensagemAviso(QStringLiteral("Erro ao incluir fone no Cliente"));
        return false;
    }
    CarregaTelefones();
    edtFone->clear();
    cbxCelTipo->setCurrentIndex(-1);
    cbxCelTipo->setEditText(QString());
    // addTag, like chkTag, suppresses the focus move for one call only and is then reset.
    if (addTag == 0)
        edtFone->setFocus();
    addTag = 0;
    return true;
}

// Removes the phone by marking it: the row stays in the table with DESATIVADO = 'S' and the user
// who did it, and drops out of the grid because CarregaTelefones reads only 'N'.
void TfraTelefones::btnDelFoneClick()
{
    const QModelIndex i = DBGrid1->currentIndex();
    // With no current row the code is 0, which leads to the message below instead of an update.
    const int codigo = i.isValid() ? cdsTelefones->value(i.row(), QStringLiteral("CODIGO")).asInteger() : 0;
    if (codigo <= 0) {
        MensagemAtencao(QStringLiteral("Nenhuma telefone selecionada"));
        return;
    }
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("UPDATE CLIENTE_TELEFONES SET DESATIVADO = 'S', COD_USU_EXC = :CODUSU WHERE COD_CLI = "
                                ":CODCLI AND CODIGO = :CODIGO;"));
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(StrParaInteiro(edtCodCli->text()));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
        q.execSQL();
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao excluir telefone no Cliente"));
        return;
    }
    CarregaTelefones();
}

// Asks for the carrier of each listed phone again and saves those that got an answer. Since a
// failed query also comes back empty from Operadora, one phone without an answer does not stop the
// others.
void TfraTelefones::btnAtualizarOperadorasClick()
{
    const int cliente = StrParaInteiro(edtCodCli->text());
    for (int i = 0; i < cdsTelefones->rowCount(); ++i) {
        const QString operadora = Operadora(cdsTelefones->value(i, QStringLiteral("FONE")).asString());
        // An empty answer never erases a carrier already known.
        if (!operadora.trimmed().isEmpty())
            AtualizaOperadoraTelefone(cliente, cdsTelefones->value(i, QStringLiteral("CODIGO")).asInteger(), operadora);
    }
    // The grid is reloaded once, after the loop: reloading inside it could change the rows that i
    // is counting.
    CarregaTelefones();
}
