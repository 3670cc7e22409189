/*
 * Turns table names, column names and conditions into short SQL statements, and clears or locks
 * form widgets once a record is deleted. Names become part of the SQL text, so they go through
 * VerificaIdentificador first, while values travel as parameters. Two transaction habits coexist:
 * counts, lookups and the delete commit the transaction they were given, whereas the MAX+1 and
 * savepoint functions join it and leave its end to the caller. ProximoCodigoConfigGeral opens a
 * transaction of its own. Both saving functions share one savepoint loop and differ in how the
 * code is drawn.
 */
#include "core/data/untFuncoesBanco.h"

#include <algorithm>

#include "core/routines/Mensagens.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

using pdv::db::Database;
using pdv::db::DbError;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// " WHERE a = :F1 AND b = :F2" for the conditions, names checked.
QString Filtro(const Complemento &condicao)
{
    QString s;
    int n = 0;
    // An empty list adds nothing, so the statement then covers the whole table.
    for (const auto &c : condicao) {
        VerificaIdentificador(c.coluna);
        s += (n == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + c.coluna +
             QStringLiteral(" = :F%1").arg(n + 1);
        ++n;
    }
    return s;
}

// Binds the values for the text Filtro built. The numbering is repeated here, from F1 in list
// order, so both must get the same list and change together.
void LigaFiltro(Query &q, const Complemento &condicao)
{
    int n = 0;
    for (const auto &c : condicao)
        q.paramByName(QStringLiteral("F%1").arg(++n)).setValue(c.valor);
}

// Reads inside the transaction already running and does not commit, so rows the caller has
// inserted but not committed count towards the maximum.
int LeMaximo(Transaction &tr, const QString &tabela, const QString &coluna, const Complemento &condicao)
{
    VerificaIdentificador(tabela);
    VerificaIdentificador(coluna);
    tr.ensureStarted();
    Query q(tr.database(), &tr);
    // MAX over no rows, or over nothing but NULLs, is NULL; COALESCE makes it 0, which gives
    // callers 1 as the first code.
    q.setSQL(QStringLiteral("SELECT COALESCE(MAX(") + coluna + QStringLiteral("), 0) as prxcod  from ") + tabela +
             Filtro(condicao));
    LigaFiltro(q, condicao);
    q.open();
    return q.fieldByName(QStringLiteral("prxcod")).asInteger();
}

// The line edit inside a combo box or a spin/date box belongs to that
// control: the walks treat the control itself, never its inner editor (a
// cleared inner editor would leave a date box showing nothing).
bool EditorInterno(const QWidget *w)
{
    // Looking at the direct parent is enough to spot an inner editor. Date boxes are covered
    // because QDateTimeEdit derives from QAbstractSpinBox, and a null parent simply fails both
    // casts.
    const QWidget *pai = w->parentWidget();
    return qobject_cast<const QLineEdit *>(w) &&
           (qobject_cast<const QComboBox *>(pai) || qobject_cast<const QAbstractSpinBox *>(pai));
}

} // namespace

// SQL count(coluna) skips rows where the column is NULL, so pass a column that is always filled to
// count rows. The commit ends tr, so don't call this halfway through a unit of work on the same
// transaction.
int ContaRegistros(Transaction &tr, const QString &tabela, const QString &coluna, const Complemento &condicao)
{
    VerificaIdentificador(tabela);
    VerificaIdentificador(coluna);
    ReiniciaTransacao(tr);
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("SELECT count(") + coluna + QStringLiteral(") as cont  from ") + tabela +
             Filtro(condicao));
    LigaFiltro(q, condicao);
    q.open();
    const int r = q.fieldByName(QStringLiteral("cont")).asInteger();
    q.close();
    tr.commit();
    return r;
}

int ProximoCodigo(Transaction &tr, const QString &tabela, const QString &coluna)
{
    return ProximoCodigoComFiltro(tr, tabela, coluna, {});
}

// A greatest code of 41 gives 42. Nothing is reserved: until a row with 42 is saved, another call
// can return 42 too.
int ProximoCodigoComFiltro(Transaction &tr, const QString &tabela, const QString &coluna, const Complemento &condicao)
{
    return LeMaximo(tr, tabela, coluna, condicao) + 1;
}

namespace {

// Runs `insere` with the code `sorteia(attempt)` gives, under a savepoint;
// a unique key clash (or a lock the clash ran into) undoes the attempt and
// draws again.
int GravaComCodigo(Transaction &tr, const std::function<int(int)> &sorteia, const std::function<void(int)> &insere,
                   int tentativas)
{
    // The savepoints live inside the caller's transaction, so earlier work in it survives a
    // refused attempt. Nothing is committed here.
    tr.ensureStarted();
    Query sp(tr.database(), &tr);
    for (int i = 1;; ++i) {
        sp.setSQL(QStringLiteral("SAVEPOINT PROXIMO_CODIGO"));
        sp.execSQL();
        // Drawn after the savepoint but outside the try: an error while drawing goes straight to
        // the caller and is not retried.
        const int codigo = sorteia(i);
        try {
            // May run several times with different codes. Database work is undone between
            // attempts, but changes insere makes to variables or widgets are not, so it must
            // tolerate being repeated.
            insere(codigo);
            // ONLY releases this savepoint alone; without it, savepoints created after it would be
            // released too.
            sp.setSQL(QStringLiteral("RELEASE SAVEPOINT PROXIMO_CODIGO ONLY"));
            sp.execSQL();
            return codigo;
        } catch (const DbError &e) {
            const bool disputa = e.kind() == DbError::Kind::DuplicateKey || e.kind() == DbError::Kind::LockConflict;
            // With tentativas = 10 the tenth clash is rethrown, so insere runs at most ten times;
            // a value of 1 or less still gives one attempt. The rethrow happens before the
            // rollback to the savepoint, so the caller must end the transaction.
            if (!disputa || i >= tentativas)
                throw;
            sp.setSQL(QStringLiteral("ROLLBACK TO SAVEPOINT PROXIMO_CODIGO"));
            sp.execSQL();
        }
    }
}

} // namespace

int GravaComProximoCodigo(Transaction &tr, const QString &tabela, const QString &coluna, const Complemento &condicao,
                          const std::function<void(int)> &insere, int tentativas)
{
    // A clash may come from another station's row not committed yet (its
    // wait ended as a duplicate key): the greatest code read again would be
    // the same, so each new attempt goes past the one refused. A second clash
    // in a row means the other station draws the same next code as this one
    // each time (it saves as fast): from then on this one goes further on, so
    // the two part.
    int tentado = 0;
    return GravaComCodigo(
        tr,
        [&](int tentativa) {
            // With a greatest code of 41 read each time, the attempts give 42, 43, 45 and 48:
            // tentado + 1 steps past the refused code, and from the third attempt an extra 1, 2
            // and so on widens the gap. If the table has moved further ahead meanwhile, the value
            // read there wins.
            tentado = std::max(LeMaximo(tr, tabela, coluna, condicao) + 1, tentado + 1) + std::max(tentativa - 2, 0);
            return tentado;
        },
        insere, tentativas);
}

int GravaComCodigoSorteado(Transaction &tr, const QString &procedimento, const std::function<void(int)> &insere,
                           int tentativas)
{
    VerificaIdentificador(procedimento);
    // The attempt number is ignored, since running the procedure again is what yields a new code.
    // The first column of its result is taken as the code.
    return GravaComCodigo(
        tr,
        [&](int) {
            Query q(tr.database(), &tr);
            q.setSQL(QStringLiteral("SELECT * FROM ") + procedimento);
            q.open();
            return q.field(0).asInteger();
        },
        insere, tentativas);
}

// Because it commits on its own, the number stays used even if the caller later gives up its save,
// so gaps in the sequence are normal.
int ProximoCodigoConfigGeral(Database &banco, const QString &coluna)
{
    VerificaIdentificador(coluna);
    for (int tentativa = 1;; ++tentativa) {
        // A new transaction for each attempt, so a retry does not keep reading the data as it
        // stood when the lock conflict occurred.
        Transaction tr(&banco);
        try {
            tr.startTransaction();
            Query q(&banco, &tr);
            // The update takes the row lock first: a second station waits here
            // and then reads the value this one wrote.
            q.setSQL(QStringLiteral("UPDATE CONFIGGERAL SET ") + coluna + QStringLiteral(" = COALESCE(") + coluna +
                     QStringLiteral(", 0) + 1"));
            q.execSQL();
            // Rows may differ before the call: counters of 7 and NULL become 8 and 1, the maximum
            // 8 is returned, and the last update writes 8 to both. The read must follow the
            // increment, whose lock protects it.
            q.setSQL(QStringLiteral("SELECT COALESCE(MAX(") + coluna + QStringLiteral("), 0) as prxcod  from CONFIGGERAL"));
            q.open();
            const int r = q.fieldByName(QStringLiteral("prxcod")).asInteger();
            q.close();
            // Every row holds the same counter, as the back office keeps it.
            q.setSQL(QStringLiteral("UPDATE CONFIGGERAL SET ") + coluna + QStringLiteral(" = :VALOR"));
            q.paramByName(QStringLiteral("VALOR")).setInteger(r);
            q.execSQL();
            tr.commit();
            return r;
        } catch (const DbError &e) {
            // The failure may have come from starting the transaction, in which case there is
            // nothing to roll back.
            if (tr.inTransaction())
                tr.rollback();
            // Only a lock conflict is worth repeating, up to ten attempts in all; other database
            // errors go to the caller at once.
            if (e.kind() != DbError::Kind::LockConflict || tentativa >= 10)
                throw;
        }
    }
}

// Errors derived from std::exception are swallowed, so the caller gets no signal that the lookup
// failed. On the normal path tr is committed, and q is left closed and attached to tr.
void BuscaCampoTabela(const QString &tabela, const QString &valorChave, const QString &colunaChave, QString &saida,
                      Query &q, Transaction &tr, const QString &colunaDesejada)
{
    try {
        VerificaIdentificador(tabela);
        VerificaIdentificador(colunaChave);
        VerificaIdentificador(colunaDesejada);
        ReiniciaTransacao(tr);
        q.close();
        q.setTransaction(&tr);
        // The key is selected as field 0 and the wanted column as field 1; the reads below depend
        // on that order.
        q.setSQL(QStringLiteral(" SELECT ") + colunaChave + QStringLiteral(", ") + colunaDesejada +
                 QStringLiteral(" FROM   ") + tabela);
        q.sqlAdd(QStringLiteral(" WHERE  ") + colunaChave + QStringLiteral(" = :CHAVE"));
        q.paramByName(QStringLiteral("CHAVE")).setString(valorChave);
        q.open();
        if (q.isEmpty() || q.field(0).isNull())
            saida.clear();
        else
            saida = q.field(1).asString();
        tr.commit();
    } catch (const std::exception &) {
        if (tr.inTransaction())
            tr.rollback();
    }
    q.close();
}

void BuscaCampoTabelaAlignEdit(const QString &tabela, const QLineEdit *edit, const QString &colunaChave, QString &saida,
                               Query &q, Transaction &tr, const QString &colunaDesejada)
{
    if (!edit)
        return;
    // The comparison is by address, so it recognises the data module's own qConsulta object. In
    // that case the tr argument goes unused, since ibTC has to accompany qC.
    if (DM && &q == &DM->qConsulta)
        BuscaCampoTabela(tabela, edit->text(), colunaChave, saida, DM->qC, DM->ibTC, colunaDesejada);
    else
        BuscaCampoTabela(tabela, edit->text(), colunaChave, saida, q, tr, colunaDesejada);
}

void BuscaCampoTabelaEdit(const QString &tabela, const QLineEdit *edit, const QString &colunaChave, QString &saida,
                          Query &q, Transaction &tr, const QString &colunaDesejada)
{
    if (edit)
        BuscaCampoTabela(tabela, edit->text(), colunaChave, saida, q, tr, colunaDesejada);
}

// The limits belong to the client's class, reached through COD_CLA, not to the client row. Unlike
// BuscaCampoTabela, errors are not caught and reach the caller.
void BuscaLimiteCheque(int iCodCli, Currency &limiteValor, int &limiteQuantidade, Query &q, Transaction &tr)
{
    ReiniciaTransacao(tr);
    q.close();
    q.setTransaction(&tr);
    q.setSQL(QStringLiteral("SELECT CHEQUELIMITEQUANTIDADE, CHEQUELIMITEVALOR FROM CLASSIF_CLIENTE CLA INNER JOIN "
                            "CLIENTE C ON C.COD_CLA = CLA.COD_CLA WHERE COD_CLI = :CODCLI"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.open();
    const auto v = q.fieldByName(QStringLiteral("CHEQUELIMITEVALOR"));
    limiteValor = v.isNull() ? Currency() : v.asCurrency();
    limiteQuantidade = q.fieldByName(QStringLiteral("CHEQUELIMITEQUANTIDADE")).asInteger();
    tr.commit();
    q.close();
}

bool VerificaChequesCliente(int iBanco, const QString &sAgencia, const QString &sConta, Query &q, Transaction &tr,
                            int &iQuantidade, Currency &cValor, const QString &sNumero)
{
    // Reset before anything else, so a refused duplicate does not leave totals from an earlier
    // call in the caller's variables.
    iQuantidade = 0;
    cValor = Currency();
    const QString duplicado = DM ? DM->RetornaStringTabela(QStringLiteral("CHEQUE_DUPLICADO"),
                                                           QStringLiteral("parametros"), QStringLiteral("cod_emp"),
                                                           iCodEmpresa)
                                 : QString();
    // Both statements use these three parameter names. Call it after setSQL, because the
    // parameters belong to the current statement.
    auto liga = [&] {
        q.paramByName(QStringLiteral("BANCO")).setInteger(iBanco);
        q.paramByName(QStringLiteral("AGENCIA")).setString(sAgencia);
        q.paramByName(QStringLiteral("CONTA")).setString(sConta);
    };
    // The duplicate search runs only when the setting is exactly "N"; an empty value or a null DM
    // skips it and goes on to the totals.
    if (duplicado == QLatin1String("N")) {
        ReiniciaTransacao(tr);
        q.close();
        q.setTransaction(&tr);
        q.setSQL(QStringLiteral("select COD_CHE from cheque c where c.COD_BANCO = :BANCO and c.AGENCIA_CHE = "
                                ":AGENCIA and c.CONTA_CHE = :CONTA and c.NUMERO_CHE = :NUMERO"));
        liga();
        q.paramByName(QStringLiteral("NUMERO")).setString(sNumero);
        q.open();
        if (!q.isEmpty()) {
            q.close();
            MensagemAtencao(QStringLiteral("Este cheque já foi lançado"));
            return false;
        }
        tr.commit();
        q.close();
    }
    ReiniciaTransacao(tr);
    q.close();
    q.setTransaction(&tr);
    // A cheque counts while PRIDEP_CHE is null, again once PRIDEV_CHE is filled and SEGDEP_CHE is
    // not, and again once SEGDEV_CHE is filled and PAGTODEV_CHE is not. With only PRIDEP_CHE
    // filled, it is left out.
    q.setSQL(QStringLiteral(
        "select sum(valor_che) as VALOR_CHEQUE, sum(1) AS QUANTIDADE_CHEQUE from cheque c where c.COD_BANCO = :BANCO "
        "and c.AGENCIA_CHE = :AGENCIA and c.CONTA_CHE = :CONTA and ((PRIDEP_CHE IS NULL) OR ((NOT PRIDEV_CHE IS "
        "NULL) AND (SEGDEP_CHE IS NULL)) OR ((NOT SEGDEV_CHE IS NULL) AND (PAGTODEV_CHE IS NULL)))"));
    liga();
    q.open();
    // A sum over no rows still returns one row, holding NULLs, so both totals need the null test.
    const auto v = q.fieldByName(QStringLiteral("VALOR_CHEQUE"));
    cValor = v.isNull() ? Currency() : v.asCurrency();
    const auto n = q.fieldByName(QStringLiteral("QUANTIDADE_CHEQUE"));
    iQuantidade = n.isNull() ? 0 : n.asInteger();
    tr.commit();
    q.close();
    return true;
}

QString BuscaNCMProduto(int iCodPro, Query &q, Transaction &tr)
{
    ReiniciaLeitura(tr);
    try {
        q.close();
        q.setTransaction(&tr);
        q.setSQL(QStringLiteral("SELECT COD_NCM from produto where COD_PRO = :CODPRO"));
        q.paramByName(QStringLiteral("CODPRO")).setInteger(iCodPro);
        q.open();
        // Copied out before the commit and close, so the result no longer depends on the open
        // query.
        const QString r = q.fieldByName(QStringLiteral("COD_NCM")).asString();
        tr.commit();
        q.close();
        return r;
    } catch (...) {
        // Not left running read-only for the transaction's next user.
        q.close();
        tr.rollbackQuietly();
        throw;
    }
}

void LimpaCampos(QWidget *form)
{
    if (!form)
        return;
    // findChildren goes through nested containers as well, so fields inside tabs and groups are
    // reached.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (EditorInterno(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A currency edit shows zero, as its own empty state.
            e->setText(w->property("moeda").toBool() ? QStringLiteral("0,00") : QString());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // An editable combo box may show text that is not in its list, so its text is emptied;
            // a fixed one is set to no selection. The items stay in both cases.
            if (c->isEditable())
                c->setEditText(QString());
            else
                c->setCurrentIndex(-1);
        } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
            k->setChecked(false);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->clear();
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            t->clear();
        } else if (auto *l = qobject_cast<QListWidget *>(w)) {
            // Unlike a combo box, a list widget loses its items, not just its selection.
            l->clear();
        }
    }
}

void HabilitaCampos(QWidget *form, bool habilita)
{
    if (!form)
        return;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Plain spin boxes are not in this list, and their inner editors are skipped below, so
        // their state does not change.
        const bool entrada = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                             qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                             qobject_cast<QTextEdit *>(w) || qobject_cast<QDateTimeEdit *>(w) ||
                             qobject_cast<QGroupBox *>(w);
        if (!entrada || EditorInterno(w))
            continue;
        // The Tag 99 exemption covers line edits and buttons other than check boxes; a check box
        // or combo box carrying it is still switched.
        if ((qobject_cast<QLineEdit *>(w) || (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w))) &&
            w->property("Tag").toInt() == 99)
            continue;
        w->setEnabled(habilita);
    }
}

bool ExcluiRegistro(QWidget *form, const QString &tabela, const QLineEdit *chave, const QString &campoInativo,
                    Transaction &tr, Query &q)
{
    // Without a key there is no record on the form; an empty key must never
    // reach the statement.
    if (!chave || chave->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Nenhum registro selecionado para excluir"));
        return false;
    }
    const bool inativa = !campoInativo.isEmpty();
    if (Pergunta(QStringLiteral("Confirma a Exclusão") +
                 (inativa ? QString() : QStringLiteral(" Definitivamente")) + QStringLiteral("?")) != IDYES)
        return false;
    bool ok = false;
    try {
        VerificaIdentificador(tabela);
        // The widget's object name becomes part of the SQL, so renaming the key edit in the form
        // changes the column the statement uses.
        const QString colunaChave = VerificaIdentificador(chave->objectName());
        ReiniciaTransacao(tr);
        q.close();
        q.setTransaction(&tr);
        if (inativa)
            q.setSQL(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") +
                     VerificaIdentificador(campoInativo) + QStringLiteral(" = 'N' WHERE ") + colunaChave +
                     QStringLiteral(" = :CHAVE"));
        else
            q.setSQL(QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ") + colunaChave +
                     QStringLiteral(" = :CHAVE"));
        q.paramByName(QStringLiteral("CHAVE")).setString(chave->text());
        q.execSQL();
        // Committed before the form is touched: a failed commit keeps the
        // record on screen, as it is still in the database.
        tr.commit();
        ok = true;
    } catch (const std::exception &e) {
        // A failed name check can land here before any transaction has started, hence the test.
        if (tr.inTransaction()) {
            try {
                tr.rollback();
            } catch (const std::exception &) {
                // The connection may be gone; the transaction is dropped with it.
            }
        }
        const auto *db = dynamic_cast<const DbError *>(&e);
        MensagemAtencao(QStringLiteral("Erro ao Excluir\r") + (db ? db->message() : QString::fromUtf8(e.what())));
    }
    q.close();
    // Clearing comes last because chave may itself be one of the form's fields, and its text was
    // needed for the statement.
    if (ok) {
        LimpaCampos(form);
        HabilitaCampos(form, false);
    }
    return ok;
}

int UltimaColunaVisivel(const QTableView *grid)
{
    if (!grid || !grid->model())
        return -1;
    // Searches by model index, from the highest down: with five columns and indexes 3 and 4
    // hidden, the result is 2. Columns dragged to another position on screen do not alter it.
    for (int c = grid->model()->columnCount() - 1; c >= 0; --c)
        if (!grid->isColumnHidden(c))
            return c;
    return -1;
}

int BloqueiaInclusaoGrid(const QTableView *grid, int key)
{
    if (!grid || grid->editTriggers() == QAbstractItemView::NoEditTriggers)
        return key;
    const QModelIndex atual = grid->currentIndex();
    // Counted from 1 to compare with the row count: row 2 of three rows gives 3 == 3, the last.
    // With no current row it is 0, which matches only an empty grid, so Down is swallowed there
    // too.
    const int recNo = atual.isValid() ? atual.row() + 1 : 0;
    const int recordCount = grid->model() ? grid->model()->rowCount() : 0;
    const bool ultimo = recNo == recordCount;
    switch (key) {
    case Qt::Key_Insert:
        return 0;
    case Qt::Key_Down:
        return ultimo ? 0 : key;
    case Qt::Key_Tab:
        return ultimo && atual.column() == UltimaColunaVisivel(grid) ? 0 : key;
    default:
        return key;
    }
}
