#pragma once
// Small database helpers of the utility routines: counts, next codes,
// counters, one-column reads, cheque limits and checks, a product's NCM.
// Table and column names come from the program and are checked as
// identifiers; values are always bound as parameters.
#include "core/data/UDM.h"
#include "platform/base/Currency.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <functional>

class QLineEdit;
class QTableView;
class QWidget;

// count(coluna) of the table under the conditions (all "AND col = value").
int ContaRegistros(pdv::db::Transaction &tr, const QString &tabela, const QString &coluna,
                   const Complemento &condicao = {});
// Greatest value of the column + 1 (1 for an empty table). Read only: a
// caller that inserts with it must use GravaComProximoCodigo.
int ProximoCodigo(pdv::db::Transaction &tr, const QString &tabela, const QString &coluna);
int ProximoCodigoComFiltro(pdv::db::Transaction &tr, const QString &tabela, const QString &coluna,
                           const Complemento &condicao);
// Takes the next MAX+1 code and runs `insere` with it inside the caller's
// transaction; when another station took that code first (unique key, or a
// lock its save holds), the attempt is undone to a savepoint and a new code
// drawn past the refused one. Returns the code used. Other errors reach the
// caller.
int GravaComProximoCodigo(pdv::db::Transaction &tr, const QString &tabela, const QString &coluna,
                          const Complemento &condicao, const std::function<void(int codigo)> &insere,
                          int tentativas = 10);
// The same with the code drawn by a selectable stored procedure of one
// column that takes it atomically (from a sequence), so that stations
// saving at the same moment never draw the same code; a clash with a code
// written another way (typed by hand) still draws again.
int GravaComCodigoSorteado(pdv::db::Transaction &tr, const QString &procedimento,
                           const std::function<void(int codigo)> &insere, int tentativas = 10);
// Advances a CONFIGGERAL counter column and returns the new value. The
// increment happens in the database under a row lock, so two stations
// never get the same value.
int ProximoCodigoConfigGeral(pdv::db::Database &banco, const QString &coluna);
// One column of the row whose key column equals the value; on a missing row
// the output is emptied; on a database error the output is left as it was.
void BuscaCampoTabela(const QString &tabela, const QString &valorChave, const QString &colunaChave,
                      QString &saida, pdv::db::Query &q, pdv::db::Transaction &tr, const QString &colunaDesejada);
// The same with the key value taken from an edit's text (a null edit does
// nothing). The AlignEdit form, given the data module's qConsulta, runs on
// qC and ibTC instead, so a caller still reading qConsulta keeps its rows.
void BuscaCampoTabelaAlignEdit(const QString &tabela, const QLineEdit *edit, const QString &colunaChave,
                               QString &saida, pdv::db::Query &q, pdv::db::Transaction &tr,
                               const QString &colunaDesejada);
void BuscaCampoTabelaEdit(const QString &tabela, const QLineEdit *edit, const QString &colunaChave, QString &saida,
                          pdv::db::Query &q, pdv::db::Transaction &tr, const QString &colunaDesejada);
void BuscaLimiteCheque(int iCodCli, Currency &limiteValor, int &limiteQuantidade, pdv::db::Query &q,
                       pdv::db::Transaction &tr);
// False (after "Este cheque já foi lançado") for a forbidden duplicate;
// otherwise true with the open cheques of the account counted and summed.
bool VerificaChequesCliente(int iBanco, const QString &sAgencia, const QString &sConta, pdv::db::Query &q,
                            pdv::db::Transaction &tr, int &iQuantidade, Currency &cValor, const QString &sNumero);
QString BuscaNCMProduto(int iCodPro, pdv::db::Query &q, pdv::db::Transaction &tr);

// Form helpers.
void LimpaCampos(QWidget *form);
// Input controls and buttons; those with property "Tag" 99 are left alone.
void HabilitaCampos(QWidget *form, bool habilita);

// Deletes the record shown on a registration form after "Confirma a
// Exclusão Definitivamente?", or with a soft-delete column only sets it to
// 'N' after "Confirma a Exclusão?". The key edit's objectName is the key
// column, its text the key value (bound). On success the form is cleared
// and disabled and true returned; a failure is rolled back, reported as
// "Erro ao Excluir" with the reason, and leaves the form as it was.
bool ExcluiRegistro(QWidget *form, const QString &tabela, const QLineEdit *chave, const QString &campoInativo,
                    pdv::db::Transaction &tr, pdv::db::Query &q);

// Key filter of an editable grid, called from the screen's key handler with
// the Qt key code: returns the key, or 0 to swallow it. With editing on (the
// view has edit triggers) Insert is swallowed, Down on the last row, and Tab
// on the last row's last visible column, so no row can be added by keyboard.
// The current row of the view is the record (an empty grid counts as being
// on its last row).
int BloqueiaInclusaoGrid(const QTableView *grid, int key);
// Model column index of the view's last visible column; -1 when none.
int UltimaColunaVisivel(const QTableView *grid);
