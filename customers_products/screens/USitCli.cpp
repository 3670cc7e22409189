/*
 * Reads a customer's credit and cheque figures from the server database, shows them and decides
 * whether the customer is blocked. MostraSituacaoCliente sets Tag and runs the dialog; the first
 * showEvent calls FormShow, which collects the figures in a DadosSituacao through two separate
 * read blocks and hands it to DecideSituacao. The answer leaves through bBloqueado, which FormShow
 * raises and btnLiberarClick lowers after a release. The reads share DM->IBTRServer, and done()
 * commits it if it is still open.
 */
#include "customers_products/screens/USitCli.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/screens/ApoioTelas.h"
#include "platform/db/Query.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QColor Marinho()
{
    return QColor(0, 0, 128);
}

} // namespace

// Only builds the widgets; no data is read, because Tag is set after construction. venda is kept
// as a plain pointer and has to outlive the dialog; it may be null, and FormShow tests it before
// use.
TFrmSitCli::TFrmSitCli(IVendaCliente *venda, QWidget *parent) : QDialog(parent), m_venda(venda)
{
    setObjectName(QStringLiteral("FrmSitCli"));
    setWindowTitle(QStringLiteral("Situação do Cliente"));
    resize(620, 360);

    auto rotulo = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    LCliente = rotulo("LCliente");
    LTipoCredito = rotulo("LTipoCredito");
    LSit = rotulo("LSit");
    // The sizes are relative to the label's own font, so a base of 9 points gives 15 here and 11
    // for the customer's name.
    QFont grande = LSit->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    LSit->setFont(grande);
    QFont nome = LCliente->font();
    nome.setPointSize(nome.pointSize() + 2);
    nome.setBold(true);
    LCliente->setFont(nome);

    EdtLimiteCredito = CampoValor(this, "EdtLimiteCredito");
    EdtSaldoDev = CampoValor(this, "EdtSaldoDev");
    EdtSaldoAtual = CampoValor(this, "EdtSaldoAtual");
    EdtDiasAtraso = CampoValor(this, "EdtDiasAtraso");
    EdtLimiteCheque = CampoValor(this, "EdtLimiteCheque");
    EdtSaldoDevCheque = CampoValor(this, "EdtSaldoDevCheque");
    EdtChequesDev = CampoValor(this, "EdtChequesDev");
    EdtSaldoCheque = CampoValor(this, "EdtSaldoCheque");
    // Nothing to type here: Enter and Esc close, the release button keeps the focus.
    for (QLineEdit *e : {EdtLimiteCredito, EdtSaldoDev, EdtSaldoAtual, EdtDiasAtraso, EdtLimiteCheque,
                         EdtSaldoDevCheque, EdtChequesDev, EdtSaldoCheque})
        e->setFocusPolicy(Qt::NoFocus);

    pnlLiberar = new QGroupBox(this);
    pnlLiberar->setObjectName(QStringLiteral("pnlLiberar"));
    lblBloqueado = new QLabel(QStringLiteral("NÃO"), pnlLiberar);
    lblBloqueado->setObjectName(QStringLiteral("lblBloqueado"));
    lblBloqueado->setFont(nome);
    btnLiberar = new QPushButton(QStringLiteral("&Liberar"), pnlLiberar);
    btnLiberar->setObjectName(QStringLiteral("btnLiberar"));
    // QDialog would otherwise treat this button as an automatic default, and Enter pressed
    // elsewhere could set it off.
    btnLiberar->setAutoDefault(false);
    auto *lib = new QHBoxLayout(pnlLiberar);
    lib->addWidget(new QLabel(QStringLiteral("Bloqueado:"), pnlLiberar));
    lib->addWidget(lblBloqueado);
    lib->addStretch();
    lib->addWidget(btnLiberar);

    auto *topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Cliente:"), this), 0, 0);
    topo->addWidget(LCliente, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Tipo de Crédito:"), this), 1, 0);
    topo->addWidget(LTipoCredito, 1, 1);
    topo->addWidget(new QLabel(QStringLiteral("Situação:"), this), 2, 0);
    topo->addWidget(LSit, 2, 1);
    topo->setColumnStretch(1, 1);

    // Adding the fields to the box's layout also moves them from the dialog to the box as their
    // parent.
    auto grupo = [this](const QString &titulo, const QList<QPair<QString, QLineEdit *>> &campos) {
        auto *g = new QGroupBox(titulo, this);
        auto *f = new QGridLayout(g);
        for (int i = 0; i < campos.size(); ++i) {
            f->addWidget(new QLabel(campos[i].first, g), i, 0);
            f->addWidget(campos[i].second, i, 1);
        }
        return g;
    };
    auto *grupos = new QHBoxLayout;
    grupos->addWidget(grupo(QStringLiteral("Crédito"), {{QStringLiteral("Limite de Crédito"), EdtLimiteCredito},
                                                       {QStringLiteral("Saldo Devedor"), EdtSaldoDev},
                                                       {QStringLiteral("Saldo Atual"), EdtSaldoAtual},
                                                       {QStringLiteral("Dias de Atraso"), EdtDiasAtraso}}));
    grupos->addWidget(grupo(QStringLiteral("Cheques"), {{QStringLiteral("Limite de Cheque"), EdtLimiteCheque},
                                                       {QStringLiteral("Cheques em Aberto"), EdtSaldoDevCheque},
                                                       {QStringLiteral("Cheques Devolvidos"), EdtChequesDev},
                                                       {QStringLiteral("Saldo de Cheque"), EdtSaldoCheque}}));
    auto *rodape = new QLabel(QStringLiteral("Enter ou Esc: fechar"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addLayout(grupos);
    layout->addWidget(pnlLiberar);
    layout->addWidget(rodape);

    connect(btnLiberar, &QPushButton::clicked, this, &TFrmSitCli::btnLiberarClick);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) {
        const int k = e->key();
        // Enter on the release button releases; anywhere else it closes.
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && alvo == btnLiberar)
            return false;
        // Enter and Esc both accept. The caller looks at bBloqueado and not at the dialog's
        // result, so closing this way does not release a blocked customer.
        if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
            accept();
            return true;
        }
        return false;
    });
    pnlLiberar->hide();
}

// A dialog can get more than one show event. The flag keeps FormShow to the first, since a second
// run would read everything again and could block a customer who was just released.
void TFrmSitCli::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Fills the screen in three stages: credit, cheques, decision. Each read block ends its own
// transaction, so when one fails the other is still read and shown.
void TFrmSitCli::FormShow()
{
    // Panel 3 gives the name and panel 7 the code; text that is no number becomes 0. With another
    // Tag, iCodClienteSituacao has to be set before the dialog is shown.
    if (Tag == 4 && m_venda) {
        LCliente->setText(m_venda->Painel(3));
        iCodClienteSituacao = m_venda->Painel(7).trimmed().toInt();
    }
    // Starting values, replaced below once the figures have been read.
    LSit->setText(QStringLiteral("OK"));
    CorTexto(LSit, Marinho());
    EdtDiasAtraso->setText(QStringLiteral("0"));

    pdv::db::Transaction &tr = DM->IBTRServer;
    pdv::db::Query q(&DM->IBDatabaseServer, &tr);
    DadosSituacao d;
    Currency limite, limiteCheque;
    bool clienteLido = false;
    try {
        ReiniciaTransacao(tr);
        q.setSQL(QStringLiteral("SELECT DIAS_NEGATIVACAO FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        // Without a PARAMETROS row for the company the number of days is 0.
        d.diasNegativacao = q.isEmpty() ? 0 : q.field(0).asInteger();
        q.close();

        q.setSQL(QStringLiteral("SELECT NOME_CLI, LIMITE_CHEQUE, LIMITE_CLI, BLOQUEADO_CLI, TIPO_CREDITO_CLI, "
                                "CONTROLAR_LIMITE FROM CLIENTE WHERE COD_CLI = :CODCLI"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodClienteSituacao);
        q.open();
        if (!q.isEmpty()) {
            // Only "S" switches a flag on; an empty or other value counts as no.
            d.controlarLimite = q.fieldByName(QStringLiteral("CONTROLAR_LIMITE")).asString().trimmed() == "S";
            d.bloqueadoCadastro = q.fieldByName(QStringLiteral("BLOQUEADO_CLI")).asString().trimmed() == "S";
            LCliente->setText(q.fieldByName(QStringLiteral("NOME_CLI")).asString());
            limite = q.fieldByName(QStringLiteral("LIMITE_CLI")).asCurrency();
            limiteCheque = q.fieldByName(QStringLiteral("LIMITE_CHEQUE")).asCurrency();
            LTipoCredito->setText(
                RotuloCreditoCliente(q.fieldByName(QStringLiteral("TIPO_CREDITO_CLI")).asString(), true));
        }
        q.close();
        EdtLimiteCredito->setText(FormataValor(limite));
        EdtLimiteCheque->setText(FormataValor(limiteCheque));

        d.credito = SomaItensAbertos(LeItensAbertos(q, iCodClienteSituacao));
        tr.commit();
        // Set after the commit, so a failure at any earlier step leaves it false and the balance
        // fields below are not filled from half-read data.
        clienteLido = true;
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar os dados do cliente"));
    }
    if (clienteLido) {
        EdtDiasAtraso->setText(QString::number(d.credito.diasAtraso));
        if (d.credito.temItens) {
            // The balance is the limit less what is open: 1000.00 with 300.00 open leaves 700.00,
            // with 1200.00 open it is -200.00. CorSaldo picks the colour from that value.
            d.saldoAtual = limite - d.credito.total;
            if (m_venda)
                m_venda->EstadoCliente().cLimiteDisponivelCliente = d.saldoAtual;
            EdtSaldoDev->setText(FormataValor(d.credito.total));
        } else {
            d.saldoAtual = limite;
            EdtSaldoDev->setText(QStringLiteral("0"));
        }
        EdtSaldoAtual->setText(FormataValor(d.saldoAtual));
        CorTexto(EdtSaldoAtual, CorSaldo(d.saldoAtual));
    }

    Currency abertos, devolvidos;
    try {
        ReiniciaTransacao(tr);
        // The procedure is called once per type: 1 gives the cheques still open, 2 the returned
        // ones.
        for (int tipo : {1, 2}) {
            q.setSQL(QStringLiteral("SELECT * FROM SP_SALDO_CHEQUE_CLIENTE (:CODCLI, :TIPO)"));
            q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodClienteSituacao);
            q.paramByName(QStringLiteral("TIPO")).setInteger(tipo);
            q.open();
            (tipo == 1 ? abertos : devolvidos) = q.fieldByName(QStringLiteral("TOTAL_CHEQUES")).asCurrency();
            q.close();
        }
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar o dados dos cheques"));
    }
    EdtSaldoDevCheque->setText(FormataValor(abertos));
    EdtChequesDev->setText(FormataValor(devolvidos));
    CorTexto(EdtChequesDev, devolvidos > Currency() ? QColor(Qt::red) : Marinho());
    // Both kinds use up the cheque limit: 500.00 less 200.00 open and 50.00 returned leaves
    // 250.00.
    d.saldoCheque = limiteCheque - abertos - devolvidos;
    EdtSaldoCheque->setText(FormataValor(d.saldoCheque));
    CorTexto(EdtSaldoCheque, CorSaldo(d.saldoCheque));

    // The rule itself lives in DecideSituacao; this screen only shows its text and colour and acts
    // on its blocked flag.
    const Situacao s = DecideSituacao(d);
    LSit->setText(s.texto);
    CorTexto(LSit, s.vermelho ? QColor(Qt::red) : Marinho());
    pnlLiberar->hide();
    if (s.bloqueado) {
        // Raised before the operator can do anything, so just closing the screen leaves the
        // customer blocked.
        bBloqueado = true;
        lblBloqueado->setText(QStringLiteral("Sim"));
        pnlLiberar->show();
        btnLiberar->setFocus();
    }
}

// A refused release changes nothing: the dialog stays open and the customer stays blocked.
// Otherwise the flag is lowered before accept(), since the caller reads it right after the dialog
// closes.
void TFrmSitCli::btnLiberarClick()
{
    if (!PedeSenhaEspecial(QStringLiteral("A00158")))
        return;
    bBloqueado = false;
    lblBloqueado->setText(QStringLiteral("Liberado"));
    accept();
}

// accept() and reject() both come through here, so the server transaction is not left open behind
// the closed dialog. DM may be null and is tested first.
void TFrmSitCli::done(int r)
{
    if (DM && DM->IBTRServer.inTransaction())
        DM->IBTRServer.commit();
    QDialog::done(r);
}

// Tag has to be set before exec(), because FormShow reads it during the first showing.
bool MostraSituacaoCliente(IVendaCliente &venda, QWidget *pai)
{
    TFrmSitCli f(&venda, pai);
    f.Tag = 4;
    f.exec();
    return !f.bBloqueado;
}
