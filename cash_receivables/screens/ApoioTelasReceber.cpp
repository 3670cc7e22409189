/*
 * Gives the receivables dialogs their common fields, grids and columns, and the behaviour they
 * share: keys, checks on leaving a field, opening another screen and closing a set of entries.
 * Widgets created here with new belong to the parent passed in. Money goes to text through Moeda,
 * in the columns too, and comes back through LeMoeda. The focus policies set by the builders
 * matter to AoSair, since clicking a widget that takes no focus does not make the field lose it.
 */
#include "cash_receivables/screens/ApoioTelasReceber.h"

#include "cash_receivables/data/DadosCrediario.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "platform/base/Format.h"
#include "platform/ui/CurrencyEdit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>

using pdv::db::ColumnSpec;
using pdv::db::Value;

namespace receber {

QString Moeda(Currency valor)
{
    return FormatFloat(QStringLiteral("#,##0.00"), valor);
}

Currency LeMoeda(const QString &texto)
{
    // Text that cannot be parsed becomes zero, so callers cannot tell it from a typed 0,00.
    return pdv::ui::CurrencyEdit::parse(texto).value_or(Currency());
}

QLineEdit *Codigo(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // Nine digits at most, so that the number fits an int; an empty field is accepted as well.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
    return e;
}

QLineEdit *Texto(QWidget *pai, const char *nome, int maximo, bool maiusculas)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // A limit of 0 or less leaves the line edit's own default length in place.
    if (maximo > 0)
        e->setMaxLength(maximo);
    if (maiusculas)
        MaiusculasAoDigitar(e);
    return e;
}

QLineEdit *Leitura(QWidget *pai, const char *nome, bool direita)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    // Read-only alone would still let Tab and the mouse stop here.
    e->setFocusPolicy(Qt::NoFocus);
    if (direita)
        e->setAlignment(Qt::AlignRight);
    return e;
}

pdv::ui::CurrencyEdit *Valor(QWidget *pai, const char *nome, bool somenteLeitura)
{
    auto *e = new pdv::ui::CurrencyEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setAlignment(Qt::AlignRight);
    e->setValue(Currency());
    if (somenteLeitura) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

QPushButton *BotaoConsulta(QWidget *pai, const char *nome)
{
    QPushButton *b = Botao(pai, nome, QStringLiteral("..."));
    // The click leaves the focus in the field being filled in, so it does not count as leaving
    // that field.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *Rotulo(QWidget *pai, const QString &texto, QWidget *campo)
{
    auto *l = new QLabel(texto, pai);
    // The buddy receives the focus when the label's "&" shortcut is pressed.
    if (campo)
        l->setBuddy(campo);
    return l;
}

QTableView *Grade(QWidget *pai, const char *nome, pdv::db::ResultModel *modelo, bool varias)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QString::fromLatin1(nome));
    // The view does not take ownership: the model has to be kept alive and freed elsewhere.
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(varias ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The section size sets the row height, and still does with the header hidden.
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->hide();
    g->setAlternatingRowColors(true);
    return g;
}

ColumnSpec ColunaMoeda(const char *campo, const char *titulo, int largura)
{
    // Only the displayed text is formatted here. The title is read as UTF-8, so it can carry
    // accents; the field name is read as Latin-1.
    return ColumnSpec{QString::fromLatin1(campo), QString::fromUtf8(titulo), true, largura, Qt::AlignRight | Qt::AlignVCenter,
                      [](const Value &v) { return Moeda(v.asCurrency()); }};
}

ColumnSpec ColunaData(const char *campo, const char *titulo, int largura)
{
    // An invalid date is shown as an empty cell, since toString gives no text for it.
    return ColumnSpec{QString::fromLatin1(campo), QString::fromUtf8(titulo), true, largura, {},
                      [](const Value &v) { return v.asDate().toString(QStringLiteral("dd/MM/yyyy")); }};
}

ColumnSpec Coluna(const char *campo, const char *titulo, int largura)
{
    return ColumnSpec{QString::fromLatin1(campo), QString::fromUtf8(titulo), true, largura};
}

void AjustaColunas(QTableView *grade, const pdv::db::ResultModel *modelo)
{
    // Columns are matched by position, so modelo has to be the model the grid shows. A width of 0
    // or less keeps the grid's own.
    for (int c = 0; c < modelo->columnCount(); ++c)
        if (modelo->columnSpec(c).width > 0)
            grade->setColumnWidth(c, modelo->columnSpec(c).width);
}

void Teclas(QDialog *tela, std::function<bool(QKeyEvent *, QWidget *)> tecla)
{
    // The screen's handler goes first, and returning true keeps the key from the common Enter
    // handling. An empty function is allowed and leaves only the common part.
    new TeclasForm(tela, [tela, tecla](QKeyEvent *ke, QWidget *alvo) {
        if (tecla && tecla(ke, alvo))
            return true;
        return EnterAvancaOuPressiona(tela, ke, alvo);
    });
}

namespace {

// Runs a check after the user has really left a field. As a child of the field, it lives exactly
// as long as the field needs it.
class VigiaSaida : public QObject {
public:
    VigiaSaida(QLineEdit *campo, std::vector<QWidget *> ignorar, std::function<void()> verifica)
        : QObject(campo), m_campo(campo), m_verifica(std::move(verifica))
    {
        for (QWidget *w : ignorar)
            m_ignorar.push_back(w);
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The field is compared as an address only: it may be on its way out.
        if (watched != m_campo || event->type() != QEvent::FocusOut)
            return false;
        const auto *fe = static_cast<QFocusEvent *>(event);
        // Opening a popup, such as the context menu, or switching windows takes the focus for a
        // while only; the user has not left the field.
        if (fe->reason() == Qt::PopupFocusReason || fe->reason() == Qt::ActiveWindowFocusReason)
            return false;
        // The check runs once the focus has arrived where it was going (never,
        // when the field is destroyed first: this watcher goes with it).
        QTimer::singleShot(0, this, [this] {
            QWidget *agora = QApplication::focusWidget();
            // No check when the field has been hidden, when no widget has the focus, or when the
            // focus went to another window, such as a dialog opened meanwhile.
            if (!m_campo->isVisible() || !agora || agora->window() != m_campo->window())
                return;
            for (const QPointer<QWidget> &w : m_ignorar)
                if (w && agora == w)
                    return;
            m_verifica();
        });
        // False lets the line edit handle its own loss of focus as usual.
        return false;
    }

private:
    QLineEdit *m_campo;
    // These pointers turn null when a widget is destroyed, so a dead one is skipped and not
    // compared by a stale address.
    std::vector<QPointer<QWidget>> m_ignorar;
    std::function<void()> m_verifica;
};

} // namespace

void AoSair(QLineEdit *campo, std::vector<QWidget *> ignorar, std::function<void()> verifica)
{
    // Each call adds another watcher, so calling this twice for a field runs both checks.
    new VigiaSaida(campo, std::move(ignorar), std::move(verifica));
}

bool AbreModal(const QString &nome, QWidget *pai, int tag, const QVariantMap &campos)
{
    PedidoTela pedido;
    pedido.tag = tag;
    pedido.campos = campos;
    QWidget *tela = CriaTela(nome, pai, pedido);
    auto *dlg = qobject_cast<QDialog *>(tela);
    // Covers both no screen and a screen that is not a dialog; deleting a null pointer does
    // nothing. The caller gets false, the same as for a cancelled dialog.
    if (!dlg) {
        delete tela;
        return false;
    }
    // The dialog may be destroyed while exec runs, for instance together with its parent. vivo is
    // then null and the delete below does nothing, where dlg would be deleted twice.
    QPointer<QDialog> vivo(dlg);
    const int r = dlg->exec();
    delete vivo.data();
    return r == QDialog::Accepted;
}

void ConsultaCliente(QWidget *chamador, int tag)
{
    QVariantMap campos;
    campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(chamador));
    // The result is dropped: accepted or cancelled makes no difference here.
    AbreModal(QStringLiteral("TFrmConsCli"), chamador, tag, campos);
}

bool FechaLancamentos(Currency diferenca, Currency lancados, int iCodCli, const QString &sJustificativa, int iCodForma,
                      bool &bPagamentoLancado)
{
    // A positive difference is accepted only while nothing has been entered: the closing then
    // succeeds with bPagamentoLancado false. Once there are entries, they have to cover the whole
    // amount.
    if (diferenca > Currency()) {
        if (lancados > Currency()) {
            MensagemAtencao(QStringLiteral("Valor da diferença maior que ZERO"));
            return false;
        }
        bPagamentoLancado = false;
        return true;
    }
    // A credit given before for entries since removed is taken back too.
    if (iCodCli > 0 && AjustaCreditoExcedente(iCodCli, -diferenca, sJustificativa, iCodForma) < 0)
        return false;
    bPagamentoLancado = true;
    return true;
}

void Foca(QWidget *campo)
{
    if (!campo)
        return;
    // This reason is not among those VigiaSaida ignores, so moving the focus from code can also
    // set off the check of the field being left.
    campo->setFocus(Qt::OtherFocusReason);
    // With the content selected, the next key typed replaces it.
    if (auto *e = qobject_cast<QLineEdit *>(campo))
        e->selectAll();
}

} // namespace receber
