/*
 * Gives the customer and product screens their common parts: named input controls, amount
 * formatting and colours, single-row reads and modal look-ups. The control builders only create,
 * name and set up a child of the given parent; placing it in a layout is left to the screen.
 * ParametroEmpresa and Registro read through the global DM, so it must be set up first. Registro
 * uses DM's shared transaction but ends it within the constructor, and its values are then served
 * from memory.
 */
#include "customers_products/screens/ApoioTelas.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Telas.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/CurrencyEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

QString FormataValor(Currency valor)
{
    return FormatFloat(QStringLiteral("##0.00"), valor);
}

void CorTexto(QWidget *w, const QColor &cor)
{
    // Replaces the widget's whole style sheet, so any other style set on it directly is lost.
    if (w)
        w->setStyleSheet(cor.isValid() ? QStringLiteral("color: %1;").arg(cor.name()) : QString());
}

QColor CorSaldo(Currency valor)
{
    return valor.isNegative() ? QColor(Qt::red) : QColor(0, 0, 128);
}

QLineEdit *CampoValor(QWidget *pai, const char *nome)
{
    auto *e = CampoTexto(pai, nome);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLineEdit *CampoTexto(QWidget *pai, const char *nome, int maximo)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // Zero or less keeps Qt's own default length limit.
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

QComboBox *CampoCombo(QWidget *pai, const char *nome, const QStringList &itens)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(itens);
    return c;
}

pdv::ui::CurrencyEdit *CampoDinheiro(QWidget *pai, const char *nome)
{
    auto *e = new pdv::ui::CurrencyEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setProperty("moeda", true);
    return e;
}

QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Inside a QDialog, push buttons are auto-default, and Enter in a field could press one of
    // them.
    b->setAutoDefault(false);
    return b;
}

QString ParametroEmpresa(const char *coluna)
{
    return DM->RetornaStringTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                   iCodEmpresa)
        .trimmed();
}

Registro::Registro(const QString &tabela, const QString &colunaChave, int chave)
{
    pdv::db::Transaction &tr = DM->IBTransaction;
    ReiniciaLeitura(tr);
    try {
        pdv::db::Query q(&DM->IBDatabase, &tr);
        // Table and column names cannot be bound as parameters, so they pass through
        // VerificaIdentificador before joining the SQL; the key itself is bound.
        q.setSQL(QStringLiteral("SELECT * FROM ") + VerificaIdentificador(tabela) + QStringLiteral(" WHERE ") +
                 VerificaIdentificador(colunaChave) + QStringLiteral(" = :CHAVE"));
        q.paramByName(QStringLiteral("CHAVE")).setInteger(chave);
        q.open();
        // Taken before the close, so the row stays readable after the query is gone.
        m_rs = q.resultSet();
        q.close();
        tr.commit();
    } catch (...) {
        // The transaction is shared, so it is ended before the error goes on to the caller. No
        // Registro exists in that case.
        tr.rollbackQuietly();
        throw;
    }
}

pdv::db::Value Registro::operator()(const char *coluna) const
{
    if (vazio())
        return {};
    // An unknown column gives the same NULL as a missing row, so a misspelt name raises no error.
    // Only the first row is used.
    const int i = m_rs->indexOf(QString::fromLatin1(coluna));
    return i < 0 ? pdv::db::Value() : m_rs->rows.front()[size_t(i)];
}

QString Registro::texto(const char *coluna) const
{
    return (*this)(coluna).asString().trimmed();
}

void AbreConsulta(const QString &tela, int tag, QObject *chamador, QWidget *pai)
{
    QWidget *w = CriaTela(tela, pai, PedidoTela{tag, {{QStringLiteral("Chamador"), QVariant::fromValue(chamador)}}});
    // exec returns once the look-up closes, so the caller can use the captured values right after
    // this function. A screen that is not a QDialog is deleted without being run.
    if (auto *dlg = qobject_cast<QDialog *>(w))
        dlg->exec();
    delete w;
}
