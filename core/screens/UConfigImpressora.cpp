/*
 * Two modal dialogs that settle where and how a document prints. The first stores the printer of
 * this station for a logical printer name in CONFIG_IMPRESSORAS; its caller fills the two name
 * labels before the save, since they are the row's key, and reads sCaminhoImpressora afterwards.
 * The second asks for A4 or roll and leaves the answer in the global sFormatoImpressao, which is
 * "-" while nothing has been chosen. Its buttons and keys meet in Escolhe, which sets the answer
 * before ending the dialog.
 */
#include "core/screens/UConfigImpressora.h"

#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when its dialog is deleted, so these globals do not dangle after
// a close.
QPointer<TfrmConfigImpressoras> frmConfigImpressoras;
QPointer<TfrmSelecionaFormatoImpressaoA4Bobina> frmSelecionaFormatoImpressaoA4Bobina;

// ---------------------------------------------------------------- printer set-up

TfrmConfigImpressoras::TfrmConfigImpressoras(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfigImpressoras"));
    setWindowTitle(QStringLiteral("Configuração da Impressora"));
    setModal(true);

    auto *grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Nome Impressora:")), 0, 0);
    lblNomeImpressora = new QLabel;
    lblNomeImpressora->setObjectName(QStringLiteral("lblNomeImpressora"));
    grade->addWidget(lblNomeImpressora, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Nome Computador:")), 1, 0);
    lblNomeComputador = new QLabel;
    lblNomeComputador->setObjectName(QStringLiteral("lblNomeComputador"));
    grade->addWidget(lblNomeComputador, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Selecione a Impressora:")), 2, 0, 1, 2);
    cbxImpressora = new QComboBox;
    cbxImpressora->setObjectName(QStringLiteral("cbxImpressora"));
    // Editable, so a printer path that is not in the installed list can be typed as well.
    cbxImpressora->setEditable(true);
    cbxImpressora->setMinimumWidth(320);
    grade->addWidget(cbxImpressora, 3, 0, 1, 2);

    btnGravar = new QPushButton(QStringLiteral("Gravar"));
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnGravar);
    botoes->addWidget(btnCancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addLayout(botoes);

    connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

void TfrmConfigImpressoras::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing. The
    // list is not reloaded then.
    if (!event->spontaneous())
        FormShow();
}

void TfrmConfigImpressoras::FormShow()
{
    // Filling an empty combo box selects its first item. The text is kept and put back so that the
    // list can be refreshed without changing the choice; an empty text stays empty, and the save
    // then asks for a printer instead of taking the first one.
    const QString digitado = cbxImpressora->currentText();
    cbxImpressora->clear();
    cbxImpressora->addItems(ImpressorasInstaladas());
    cbxImpressora->setEditText(digitado);
}

void TfrmConfigImpressoras::btnGravarClick()
{
    // The key and the path are stored in upper case, so whoever looks the row up by these columns
    // has to use upper case too.
    const QString sImpressora = lblNomeImpressora->text().toUpper();
    const QString sComputador = lblNomeComputador->text().toUpper();
    const QString sCaminho = cbxImpressora->currentText().trimmed().toUpper();
    if (sCaminho.isEmpty()) {
        // An empty row would only make the station ask again at every print.
        MensagemAtencao(QStringLiteral("Selecione a impressora"));
        return;
    }
    if (!DM) {
        MensagemAtencao(QStringLiteral("Impressora não gravada"));
        close();
        return;
    }
    pdv::db::Query &q = DM->IBSConsultaDM;
    try {
        ReiniciaTransacao(DM->IBTRConsultaDM);
        q.close();
        q.setSQL(QStringLiteral("select CAMINHO_IMPRESSORA from CONFIG_IMPRESSORAS\n"
                                "WHERE COMPUTADOR = :COMPUTADOR\n"
                                "AND IMPRESSORA = :IMPRESSORA"));
        q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
        q.paramByName(QStringLiteral("IMPRESSORA")).setString(sImpressora);
        q.open();
        // One row per station and printer name: a look for the row decides between INSERT and
        // UPDATE. Both statements carry the same three parameters, so the binding below serves
        // either.
        const bool existe = !q.isEmpty();
        q.close();
        if (!existe)
            q.setSQL(QStringLiteral("INSERT INTO CONFIG_IMPRESSORAS (IMPRESSORA, COMPUTADOR, CAMINHO_IMPRESSORA) VALUES \n"
                                    "(:IMPRESSORA, :COMPUTADOR, :CAMINHO_IMPRESSORA)"));
        else
            q.setSQL(QStringLiteral("UPDATE CONFIG_IMPRESSORAS SET CAMINHO_IMPRESSORA = :CAMINHO_IMPRESSORA\n"
                                    "WHERE IMPRESSORA = :IMPRESSORA AND COMPUTADOR = :COMPUTADOR"));
        q.paramByName(QStringLiteral("IMPRESSORA")).setString(sImpressora);
        q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
        q.paramByName(QStringLiteral("CAMINHO_IMPRESSORA")).setString(sCaminho);
        q.execSQL();
        DM->IBTRConsultaDM.commit();
        // Set only after the commit. When the save fails, the caller still finds the value it put
        // in.
        sCaminhoImpressora = sCaminho;
    } catch (const std::exception &) {
        // The error may have come before a transaction was started, and then there is nothing to
        // roll back.
        if (DM->IBTRConsultaDM.inTransaction())
            DM->IBTRConsultaDM.rollback();
        MensagemAtencao(QStringLiteral("Impressora não gravada"));
    }
    q.close();
    close();
}

void TfrmConfigImpressoras::btnCancelarClick() { close(); }

// ---------------------------------------------------------------- A4 / roll

TfrmSelecionaFormatoImpressaoA4Bobina::TfrmSelecionaFormatoImpressaoA4Bobina(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelecionaFormatoImpressaoA4Bobina"));
    setWindowTitle(QStringLiteral("Seleção de Impressão A4 / Bobina"));
    setModal(true);
    // The dialog frees itself on close, so the answer is kept in a global and not in a member.
    setAttribute(Qt::WA_DeleteOnClose);

    btnA4 = new QPushButton(QStringLiteral("[F2] A4"));
    btnA4->setObjectName(QStringLiteral("btnA4"));
    btnBobina = new QPushButton(QStringLiteral("[F3] Bobina"));
    btnBobina->setObjectName(QStringLiteral("btnBobina"));
    btnCancelar = new QPushButton(QStringLiteral("[ESC] Cancelar Impressão"));
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (QPushButton *b : {btnA4, btnBobina}) {
        b->setMinimumSize(120, 120);
        // Without auto-default, Enter does not pick a format by itself as the dialog's default
        // button.
        b->setAutoDefault(false);
    }
    btnCancelar->setAutoDefault(false);
    btnCancelar->setMinimumHeight(40);

    auto *quadrados = new QHBoxLayout;
    quadrados->addWidget(btnA4);
    quadrados->addWidget(btnBobina);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(quadrados);
    layout->addWidget(btnCancelar);
    resize(280, sizeHint().height());

    connect(btnA4, &QPushButton::clicked, this, [this] { btnA4Click(); });
    connect(btnBobina, &QPushButton::clicked, this, [this] { btnBobinaClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    connect(this, &QObject::destroyed, [] { frmSelecionaFormatoImpressaoA4Bobina = nullptr; });
}

void TfrmSelecionaFormatoImpressaoA4Bobina::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// "-" marks the question as open. It is set at each new show, so an answer from an earlier print
// cannot count for this one.
void TfrmSelecionaFormatoImpressaoA4Bobina::FormShow() { sFormatoImpressao = QStringLiteral("-"); }

// Single exit for the three answers: "A4" and "BOBINA" end as Accepted, the empty text of a cancel
// as Rejected. The format has to be set before done(), because closeEvent refuses to close while
// it is still "-".
void TfrmSelecionaFormatoImpressaoA4Bobina::Escolhe(const QString &formato)
{
    sFormatoImpressao = formato;
    done(formato.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}

void TfrmSelecionaFormatoImpressaoA4Bobina::btnA4Click() { Escolhe(QStringLiteral("A4")); }
void TfrmSelecionaFormatoImpressaoA4Bobina::btnBobinaClick() { Escolhe(QStringLiteral("BOBINA")); }
void TfrmSelecionaFormatoImpressaoA4Bobina::btnCancelarClick() { Escolhe(QString()); }

void TfrmSelecionaFormatoImpressaoA4Bobina::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        btnCancelar->click();
        return;
    case Qt::Key_F2:
        // A format whose button is disabled cannot be chosen by its key either. The key is
        // consumed in both cases.
        if (btnA4->isEnabled())
            btnA4->click();
        return;
    case Qt::Key_F3:
        if (btnBobina->isEnabled())
            btnBobina->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// A rejection from QDialog itself takes the cancel path too, so sFormatoImpressao becomes empty
// and does not stay at "-".
void TfrmSelecionaFormatoImpressaoA4Bobina::reject() { btnCancelarClick(); }

void TfrmSelecionaFormatoImpressaoA4Bobina::closeEvent(QCloseEvent *event)
{
    // The window's close box is not an answer: with "-" still there the dialog stays open and asks
    // for one of the options. After Escolhe the format is "A4", "BOBINA" or empty, and the close
    // goes through.
    if (sFormatoImpressao == QLatin1String("-")) {
        MensagemAtencao(QStringLiteral("Selecione uma das opções"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
