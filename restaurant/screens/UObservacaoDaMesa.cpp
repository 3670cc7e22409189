/*
 * Lets the operator edit the note of one tab and stores it when asked. The tab code travels in
 * lblConta: it has to be there before the first show, because that is when the note is read, and
 * the save uses it again. Between those two points the text lives in the editor alone, where
 * typing, the remark buttons and the clear button change it. Reading and saving each use a
 * transaction of their own, and saving closes the dialog once the commit has gone through.
 */
#include "restaurant/screens/UObservacaoDaMesa.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "restaurant/data/ContasMesa.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the widgets and connections without touching the database, since the tab code is not
// known yet at this point.
TfrmObservacaoDaMesa::TfrmObservacaoDaMesa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmObservacaoDaMesa"));
    setWindowTitle(QStringLiteral("Observação da Mesa"));
    // On the red window the control with the keyboard is framed in yellow.
    setStyleSheet(QStringLiteral("QDialog { background-color: #b71c1c; } QLabel { color: white; }"
                                 "QPushButton:focus { border: 3px solid #ffeb3b; background-color: #fff59d; "
                                 "color: black; }"
                                 "QPlainTextEdit { border: 3px solid transparent; }"
                                 "QPlainTextEdit:focus { border-color: #ffeb3b; }"));
    auto *l = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Conta:"), this));
    lblConta = new QLabel(this);
    lblConta->setObjectName(QStringLiteral("lblConta"));
    topo->addWidget(lblConta, 1);
    l->addLayout(topo);
    mmObservacao = new QPlainTextEdit(this);
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    // Enter breaks the line; Tab goes on to the buttons.
    mmObservacao->setTabChangesFocus(true);
    l->addWidget(mmObservacao, 1);
    auto *g = new QGridLayout;
    // Each pair holds the button caption and the line it adds, which may differ: "Cartão" adds
    // "CARTÃO". The last line ends in a space so that the amount can be typed straight after it.
    const QList<std::pair<QString, QString>> botoes = {
        {QStringLiteral("Troco p/ R$ 50,00"), QStringLiteral("Troco para R$ 50,00")},
        {QStringLiteral("Troco p/ R$ 60,00"), QStringLiteral("Troco para R$ 60,00")},
        {QStringLiteral("Troco p/ R$ 70,00"), QStringLiteral("Troco para R$ 70,00")},
        {QStringLiteral("Troco p/ R$ 80,00"), QStringLiteral("Troco para R$ 80,00")},
        {QStringLiteral("Troco p/ R$ 90,00"), QStringLiteral("Troco para R$ 90,00")},
        {QStringLiteral("Troco p/ R$ 100,00"), QStringLiteral("Troco para R$ 100,00")},
        {QStringLiteral("Cartão"), QStringLiteral("CARTÃO")},
        {QStringLiteral("Conferir"), QStringLiteral("Conferir")},
        {QStringLiteral("Trocado"), QStringLiteral("Trocado")},
        {QStringLiteral("Troco para R$"), QStringLiteral("Troco para R$ ")}};
    int i = 0;
    QList<QWidget *> observacoes;
    for (const auto &[texto, linha] : botoes) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QStringLiteral("btnObs%1").arg(i + 1));
        // The lambda needs its own copy: the list dies with the constructor, and C++17 does not
        // let a lambda capture a structured binding.
        const QString l2 = linha;
        connect(b, &QPushButton::clicked, this, [this, l2] { AdicionaLinha(l2); });
        // Five buttons to a row: i = 7 ("Conferir", btnObs8) lands in row 1, column 2.
        g->addWidget(b, i / 5, i % 5);
        observacoes << b;
        ++i;
    }
    l->addLayout(g);
    auto *rodape = new QHBoxLayout;
    btnLimpar = new QPushButton(QStringLiteral("&LIMPAR INFO"), this);
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnGravar = new QPushButton(QStringLiteral("&Gravar e Sair"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Enter presses the button that has the keyboard; in the note it breaks
    // the line, and no other button takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(true);
    btnGravar->setDefault(true);
    rodape->addWidget(btnLimpar);
    rodape->addStretch(1);
    rodape->addWidget(btnGravar);
    rodape->addWidget(btnCancelar);
    l->addLayout(rodape);
    // Tab from the note: the remarks in reading order, then the commands.
    QList<QWidget *> ordem{mmObservacao};
    // Limpar comes last although it stands leftmost on the screen, so Tab reaches saving and
    // cancelling before clearing.
    ordem << observacoes << btnGravar << btnCancelar << btnLimpar;
    for (int k = 1; k < ordem.size(); ++k)
        QWidget::setTabOrder(ordem[k - 1], ordem[k]);
    // Empties the editor but not the stored note; that changes when btnGravar is pressed.
    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        mmObservacao->clear();
        mmObservacao->setFocus(Qt::OtherFocusReason);
    });
    connect(btnGravar, &QPushButton::clicked, this, &TfrmObservacaoDaMesa::btnGravarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 420);
}

void TfrmObservacaoDaMesa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive more than one show event. Loading again would overwrite what has been
    // typed, so the flag is set before the first load.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmObservacaoDaMesa::FormShow()
{
    try {
        pdv::db::Transaction tr(&DM->IBDatabaseServer);
        tr.startReadOnly();
        // The editor works with "\n" while the note is stored with "\r\n"; btnGravarClick turns it
        // back.
        mmObservacao->setPlainText(
            LeObservacaoConta(tr, StrParaInteiro(lblConta->text())).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar a Observacao\r") + QString::fromUtf8(e.what()));
    }
    mmObservacao->setFocus(Qt::OtherFocusReason);
    // setPlainText leaves the caret at the start; moving it lets typing continue after the
    // existing note.
    mmObservacao->moveCursor(QTextCursor::End);
}

void TfrmObservacaoDaMesa::AdicionaLinha(const QString &linha)
{
    // The remark goes to the end as a line of its own, wherever the caret was. Focus and caret
    // follow it, so the operator can complete it at once.
    mmObservacao->appendPlainText(linha);
    mmObservacao->setFocus(Qt::OtherFocusReason);
    mmObservacao->moveCursor(QTextCursor::End);
}

void TfrmObservacaoDaMesa::btnGravarClick()
{
    try {
        pdv::db::Transaction tr(&DM->IBDatabaseServer);
        tr.startTransaction();
        GravaObservacaoConta(tr, StrParaInteiro(lblConta->text()),
                             mmObservacao->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        tr.commit();
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao gravar a Observacao"));
        // Leaves the dialog open with the text intact, so the operator can try again.
        return;
    }
    accept();
}
