/*
 * Lets a user replace the password kept for them in the USUARIO table. OK checks the typed fields,
 * looks the user up by name, compares the current password and only then writes the new one. The
 * read and the write each run in their own transaction on the data module's shared IBTransaction.
 * A failed check of a field puts the cursor back where the typing has to go on. Esc, Cancelar and
 * a finished update go through close(), so closeEvent can end what is still open in the data
 * module.
 */
#include "core/screens/UAlterarSenha.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

} // namespace

TFrmAlterarSenha::TFrmAlterarSenha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAlterarSenha"));
    setWindowTitle(QStringLiteral("Alterar Senha"));
    // Room for the whole caption (the title bar adds the program's name).
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle() + QStringLiteral(" — ") +
                                                    QApplication::applicationDisplayName()) +
                    120);

    EdtUsuario = new QLineEdit(this);
    EdtUsuario->setObjectName(QStringLiteral("EdtUsuario"));
    // The name is put in upper case as it is typed. setText moves the cursor to the end, so its
    // position is restored: an "a" typed at the start of "NA" gives "ANA" with the cursor after
    // the first letter. setText does not emit textEdited, so the handler does not call itself.
    connect(EdtUsuario, &QLineEdit::textEdited, EdtUsuario, [this](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = EdtUsuario->cursorPosition();
            EdtUsuario->setText(up);
            EdtUsuario->setCursorPosition(pos);
        }
    });
    EdtSenhaAtual = new QLineEdit(this);
    EdtSenhaAtual->setObjectName(QStringLiteral("EdtSenhaAtual"));
    EdtNovaSenha = new QLineEdit(this);
    EdtNovaSenha->setObjectName(QStringLiteral("EdtNovaSenha"));
    EdtNovaSenha->setMaxLength(6);
    EdtNovaSenha1 = new QLineEdit(this);
    EdtNovaSenha1->setObjectName(QStringLiteral("EdtNovaSenha1"));
    EdtNovaSenha1->setMaxLength(6);
    for (QLineEdit *e : {EdtSenhaAtual, EdtNovaSenha, EdtNovaSenha1})
        e->setEchoMode(QLineEdit::Password);

    BtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    // In a QDialog, Enter presses an auto-default button. With that switched off on both buttons,
    // Enter is left to the key handler at the end of this constructor.
    BtnOK->setAutoDefault(false);
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnCancelar->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Usuário"), EdtUsuario);
    form->addRow(QStringLiteral("Senha Atual"), EdtSenhaAtual);
    form->addRow(QStringLiteral("Nova Senha"), EdtNovaSenha);
    form->addRow(QStringLiteral("Repetir Nova Senha"), EdtNovaSenha1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOK);
    botoes->addWidget(BtnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(botoes);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmAlterarSenha::BtnOKClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmAlterarSenha::BtnCancelarClick);

    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        const int k = ke->key();
        if (k == Qt::Key_Escape) {
            // close() brings closeEvent along, which ends a transaction still open.
            close();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
}

void TFrmAlterarSenha::Limpa()
{
    EdtUsuario->clear();
    EdtSenhaAtual->clear();
    EdtNovaSenha->clear();
    EdtNovaSenha1->clear();
    EdtUsuario->setFocus();
}

void TFrmAlterarSenha::BtnCancelarClick()
{
    close();
}

void TFrmAlterarSenha::BtnOKClick()
{
    if (EdtUsuario->text().isEmpty()) {
        MensagemAviso(QStringLiteral("Digite o Nome do Usuário"));
        EdtUsuario->setFocus();
        return;
    }
    if (EdtNovaSenha->text().isEmpty() || EdtNovaSenha1->text().isEmpty()) {
        MensagemAviso(QStringLiteral("Digite a Nova Senha"));
        EdtNovaSenha->setFocus();
        return;
    }
    // Blanks at either end do not count: "abc1 " and "abc1" match, and the update stores the
    // trimmed text.
    if (EdtNovaSenha->text().trimmed() != EdtNovaSenha1->text().trimmed()) {
        MensagemAviso(QStringLiteral("Nova Senha não Confere"));
        EdtNovaSenha->setFocus();
        return;
    }

    using namespace pdv::db;
    Transaction &tr = DM->IBTransaction;
    Query q(&DM->IBDatabase, &tr);
    int codUsu = 0;
    QString senhaGravada;
    try {
        ReiniciaTransacao(tr);
        // The name is bound, never placed in the text: a quote in it is just
        // a character of the name.
        q.setSQL(QStringLiteral("SELECT COD_USU, SENHA_USU FROM USUARIO WHERE NOME_USU = :NOME_USU"));
        q.paramByName(QStringLiteral("NOME_USU")).setString(EdtUsuario->text().trimmed());
        q.open();
        // Both values are copied into locals before the commit, because the checks that use them
        // run after the transaction has ended.
        codUsu = q.fieldByName(QStringLiteral("COD_USU")).asInteger();
        senhaGravada = q.fieldByName(QStringLiteral("SENHA_USU")).asString();
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao buscar os dados do usuário"));
        codUsu = 0;
    }
    // codUsu starts at 0 and a failed read puts it back to 0, so only a positive code lets the
    // change go on.
    if (codUsu <= 0) {
        MensagemAviso(QStringLiteral("Usuário não Cadastrado"));
        Limpa();
        return;
    }
    if (EdtSenhaAtual->text().trimmed() != senhaGravada.trimmed()) {
        MensagemAviso(QStringLiteral("Senha atual não confere"));
        EdtSenhaAtual->setFocus();
        return;
    }

    try {
        ReiniciaTransacao(tr);
        // The row is chosen by the code just read, not by the typed name, so the row updated is
        // the one whose password was compared.
        q.setSQL(QStringLiteral("UPDATE USUARIO SET SENHA_USU = :SENHA WHERE COD_USU = :CODUSU"));
        q.paramByName(QStringLiteral("SENHA")).setString(EdtNovaSenha->text().trimmed());
        q.paramByName(QStringLiteral("CODUSU")).setInteger(codUsu);
        q.execSQL();
        tr.commit();
        MensagemInformacao(QStringLiteral("Senha Atualizada com sucesso"));
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao atualizar a senha"));
    }
    q.close();
    Limpa();
    close();
}

void TFrmAlterarSenha::closeEvent(QCloseEvent *event)
{
    // The transaction and qConsulta are shared with other screens through DM, so they are not left
    // open behind a closed dialog. Errors are swallowed here: an exception must not travel through
    // Qt's event delivery, and the dialog has to close either way.
    try {
        if (DM && DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
        if (DM)
            DM->qConsulta.close();
    } catch (...) {
    }
    QDialog::closeEvent(event);
}
