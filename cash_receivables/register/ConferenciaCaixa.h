#pragma once
// The register review's load: for one company, register and operator, and
// either a date range or one register period, every total and list of what
// moved through the register. Widget-free: the review screen shows it, the
// register-control report prints it and the closing uses it for the report
// it sends.
//
// Windows, as the review counts them:
// - sales by form and the sales list: always the timestamps typed (start
//   date and hour to end date and hour; an hour that is not valid counts as
//   the whole day's edge; no end date: now), in both modes;
// - discounts, receipts, payables, cancellations: the period's id, or the
//   dates of the range;
// - withdrawals, deposits and the movement list: the period's id, or the
//   timestamps of the range (an invalid hour is an error here);
// - cheques, customer credit and debit, stock transfers, returns and
//   current accounts: the range, in both modes.

#include "cash_receivables/register/ComumCaixa.h"
#include "cash_receivables/register/FechamentoCaixa.h"
#include "platform/db/ResultSet.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace caixa {

struct SelecaoConferencia {
    int empresa = 0;
    int caixa = 0;
    int usuario = 0;
    int idCaixa = 0;  // above 0: that register period
    QDate dataIni;
    QString horaIni = QStringLiteral("00:00:00"); // as typed
    QDate dataFin;    // invalid: up to now
    QString horaFin = QStringLiteral("23:59:59");
    QDateTime agora;  // the program's "now"

    bool PorPeriodo() const { return idCaixa > 0; }
};

struct ConferenciaCarregada {
    // Per kind (see kTiposForma): sales, customer credit and debit, receipts
    // of instalments, paid payables.
    TotaisTipo vendas, credDeb, recebimentos, pagamentos;
    Currency totalVendas;   // every form's sales less the change
    Currency recebimento;
    Currency pagamento;     // 0 unless payables count in the register
    Currency suprimento, sangria;
    Currency total;         // sales + receipts + deposits - withdrawals - payments
    Currency cheques, devolucoes;
    Currency abertura, fechamento; // the period's float and the fund it left
    Currency vendasCanceladas, itensCancelados, descontosVendas, descontosItens;
    int vendasZeradas = 0;  // rows of the sales list with a zero total

    pdv::db::ResultSetPtr totalFormas;      // DESCRICAO, TIPO, TOTAL (no change)
    pdv::db::ResultSetPtr vendasLista;      // one row per payment of a sale
    pdv::db::ResultSetPtr formasFechamento; // counted at the period's closing
    pdv::db::ResultSetPtr recebimentosLista, pagamentosLista, movimento, chequesLista, credDebLista,
        vendasCanceladasLista, transferencias, devolucoesLista, saldoContas;
};

class ConferenciaCaixa {
public:
    // The whole load; raises on a database error or an hour that cannot be
    // read where a timestamp window needs it.
    ConferenciaCarregada Carrega(const SelecaoConferencia &s) const;

    // Items of a sale (not cancelled), with CALC_TOTAL.
    pdv::db::ResultSetPtr ItensVenda(int codVenda) const;
    // Cancelled items of active sales of the range.
    pdv::db::ResultSetPtr ItensCancelados(const SelecaoConferencia &s) const;
    // Entries of a current account due in the range.
    pdv::db::ResultSetPtr LancamentosConta(int conta, const SelecaoConferencia &s) const;
    // Cheques received with a customer credit entry.
    pdv::db::ResultSetPtr ChequesCredito(int codCredito) const;
    // Balance of the account before the range's first day.
    Currency SaldoInicialConta(int conta, const SelecaoConferencia &s) const;

    // The windows above.
    static QDateTime InicioTimestamp(const SelecaoConferencia &s, bool horaTolerante);
    static QDateTime FimTimestamp(const SelecaoConferencia &s, bool horaTolerante);
    static QDate FimData(const SelecaoConferencia &s);
};

// ---- Selection ------------------------------------------------------------

// An entry of the company, register or operator list: its code and text
// ("01-CAIXA 01"). Screens keep the code with the entry.
struct ItemLista {
    int codigo = 0;
    QString texto;
};
// Companies the user works in (stock-only companies left out), by code.
QList<ItemLista> BuscaEmpresasUsuario(int usuario);

struct CaixasOperadores {
    QList<ItemLista> caixas;
    QList<ItemLista> operadores;
    // Only the station's register and the logged-in user: a user outside the
    // super groups where PARAMETROS.CONS_CAIXA_USUARIO_ADM (of company 1) is
    // "S".
    bool restrito = false;
};
CaixasOperadores BuscaCaixasOperadores(int empresa);

// The periods the operator opened at the register on a date, by id.
QList<PeriodoCaixa> BuscaPeriodosDia(int empresa, int caixa, int usuario, const QDate &data);
// The operator's newest period still open at the register (existe false
// when none).
PeriodoCaixa BuscaPeriodoAbertoOperador(int empresa, int caixa, int usuario);

// Corrects a period's opening and closing hours. Raises on failure.
void AlteraHorasPeriodo(int idCaixa, const QTime &abertura, const QTime &fechamento);
// Deletes a withdrawal (sangria true) or a deposit. Raises on failure.
void ExcluiMovimentoCaixa(bool sangria, int codigo);

} // namespace caixa
