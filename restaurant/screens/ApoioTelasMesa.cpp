/*
 * Builds named fields and buttons for the restaurant screens and runs the checks, look-ups and
 * modal dialogs those screens have in common. The functions keep no state of their own: they work
 * on the widgets and transactions passed in, plus the global data module and user code. The waiter
 * and cashier look-ups catch standard exceptions and turn them into a message or a plain false. A
 * modal screen is created, run and deleted within one call.
 */
#include "restaurant/screens/ApoioTelasMesa.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "customers_products/screens/UConsCli.h"
#include "platform/db/Query.h"
#include "sale/screens/EditValor.h"

#include <QDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

using pdv::db::Query;
using pdv::db::Transaction;

void OcupaTelaInteira(QWidget *w)
{
    if (QScreen *tela = QGuiApplication::primaryScreen())
        w->setGeometry(tela->availableGeometry());
    // Adds the flag to the present state instead of replacing it, so other state flags of the
    // window stay set.
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
}

QLineEdit *CampoTela(QWidget *pai, const char *nome, bool somenteDigitos)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // The pattern also matches an empty text, so the field can be cleared; the edit owns the
    // validator and deletes it with itself.
    if (somenteDigitos)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    return e;
}

QPushButton *BotaoTela(QWidget *pai, const char *nome, const QString &texto, bool semFoco)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    if (semFoco)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

EditValor *ValorTela(QWidget *pai, const char *nome, const QString &mascara, bool somenteLeitura)
{
    auto *e = new EditValor(mascara, pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setAlignment(Qt::AlignRight);
    if (somenteLeitura) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

// Qt sends FocusOut also when another window becomes active or a menu pops up; exit checks run
// then would act on a field the user has not left.
bool SaidaDoUsuario(const QEvent *e)
{
    if (e->type() != QEvent::FocusOut)
        return false;
    const auto razao = static_cast<const QFocusEvent *>(e)->reason();
    return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

// Replaces the typed text before the note handles it: "a" is inserted as "A". Text equal to its
// capitals (digits, "A") and Ctrl combinations return false and take their normal path. On true
// the caller has to stop the event, or the small letter would go in as well.
bool NotaEmMaiusculas(QPlainTextEdit *nota, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(e);
    const QString t = ke->text();
    if (t.isEmpty() || t == t.toUpper() || (ke->modifiers() & Qt::ControlModifier))
        return false;
    nota->insertPlainText(t.toUpper());
    return true;
}

void EncerraTransacao(Transaction &tr)
{
    if (!tr.inTransaction())
        return;
    try {
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
    }
}

void RecusaNumeroConta(const QString &digitado, bool comEntrega)
{
    MensagemAtencao(QStringLiteral("O número %1 não é de mesa, balcão nem entrega aberta.\r"
                                   "Mesa e Balcão: de 1 a 2999.")
                        .arg(digitado.trimmed()) +
                    (comEntrega ? QStringLiteral(" Entrega nova: botão Entrega (Alt+E).") : QString()));
}

// Without a data module, or when the read fails, the user does not count as a cashier.
bool UsuarioOperaCaixa()
{
    try {
        return DM && DM->RetornaStringTabela(QStringLiteral("OPERADOR_CAIXA"), QStringLiteral("USUARIO"),
                                             QStringLiteral("COD_USU"), iCodUsuario)
                             .trimmed() == QLatin1String("S");
    } catch (const std::exception &) {
        return false;
    }
}

void BuscaGarcom(QLineEdit *codigo, QLineEdit *nome)
{
    try {
        Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT COD_VEND, NOME_VEND, ATIVO_VEND FROM VENDEDOR WHERE COD_VEND = :CODVEND"));
        q.paramByName(QStringLiteral("CODVEND")).setInteger(StrParaInteiro(codigo->text()));
        q.open();
        // Ends the transaction before the result is looked at, so none stays open while a message
        // box waits for the user.
        tr.commit();
        if (q.isEmpty()) {
            MensagemAtencao(QStringLiteral("Garçon não Cadastrado"));
            codigo->setFocus(Qt::OtherFocusReason);
        } else if (q.fieldByName(QStringLiteral("ATIVO_VEND")).asString().trimmed() != QLatin1String("S")) {
            nome->clear();
            MensagemAtencao(QStringLiteral("Garçon desativado"));
            codigo->setFocus(Qt::OtherFocusReason);
        } else {
            nome->setText(q.fieldByName(QStringLiteral("NOME_VEND")).asString());
        }
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o garçon"));
        codigo->setFocus(Qt::OtherFocusReason);
    }
}

bool ItemTemQuantidadeEValor(EditValor *quant, EditValor *valor, QWidget *produto)
{
    if (quant->Valor() == Currency()) {
        MensagemAtencao(QStringLiteral("Digite a Quantidade"));
        quant->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (valor->Valor() == Currency()) {
        MensagemAtencao(QStringLiteral("Produto sem Valor Unitário"));
        produto->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool ExecutaTelaModal(const QString &nome, QWidget *pai, const PedidoTela &p,
                      const std::function<void(QDialog *, bool)> &antes)
{
    // The screen may be deleted while it runs: the guarded pointer then turns null, `antes` is
    // skipped and the delete has no effect.
    QPointer<QWidget> tela = CriaTela(nome, pai, p);
    auto *dlg = qobject_cast<QDialog *>(tela.data());
    if (dlg) {
        const bool aceito = dlg->exec() == QDialog::Accepted;
        if (tela && antes)
            antes(dlg, aceito);
    }
    delete tela.data();
    // True means that a dialog ran, also when it was rejected; a screen that is no dialog is
    // deleted without being run.
    return dlg != nullptr;
}

PedidoTela PedidoDoChamador(QObject *chamador, int tag)
{
    PedidoTela p;
    p.tag = tag;
    p.campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(chamador));
    return p;
}

int ProcuraCliente(QWidget *chamador, int tag, BuscaCliente por, const QString &texto)
{
    QVariantMap campos = PedidoDoChamador(chamador).campos;
    campos.insert(QStringLiteral("Criterio"), por == BuscaCliente::PorCodigo ? 0 : 3);
    campos.insert(QStringLiteral("Texto"), texto);
    QPointer<TFrmConsCli> f = qobject_cast<TFrmConsCli *>(CriaFrmConsCli(chamador, tag, campos));
    if (!f)
        return -1;
    // The search goes through the form's own button, with Tag at 1 just for this click.
    f->btnCons->setProperty("Tag", 1);
    f->btnCons->click();
    f->btnCons->setProperty("Tag", 0);
    const int achados = f->RegistrosEncontrados();
    // A code captures its single match at any length; a phone text needs 8 characters, so one
    // match for "7766" still opens the list while one for "99887766" is taken at once.
    const bool capturaUm = por == BuscaCliente::PorCodigo || texto.size() >= 8;
    if (achados == 1 && capturaUm)
        f->btnCapturar->click();
    else if (achados > 0 || por == BuscaCliente::PorCodigo)
        f->exec();
    delete f.data();
    return achados;
}

void MostraConsultaCliente(QWidget *chamador, int tag)
{
    QPointer<QWidget> f = CriaFrmConsCli(chamador, tag, PedidoDoChamador(chamador).campos);
    if (auto *d = qobject_cast<QDialog *>(f.data()))
        d->exec();
    delete f.data();
}
