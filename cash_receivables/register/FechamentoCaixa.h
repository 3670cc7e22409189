#pragma once
// Closing a register period: the payment forms the operator counts, the
// accounts money can be moved to, the recording (all or nothing), the
// period's totals and the two texts made of them: the message sent by
// WhatsApp and e-mail, and the printout repeated until it came out.

#include "cash_receivables/register/ComumCaixa.h"
#include "platform/base/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace caixa {

struct PeriodoCaixa {
    bool existe = false;
    int codigo = 0;
    QDate dataAbre;
    QTime horaAbre;
    QDate dataFecha;  // invalid while open
    QTime horaFecha;
    int usuario = 0;
    Currency suprimento;
    Currency fundo;
};
// The period of that id (existe false when there is none). Raises on a
// database error.
PeriodoCaixa BuscaPeriodoCaixa(int idCaixa);

struct FormaCaixa {
    int codigo = 0;
    QString descricao;
    QString tipo; // trimmed
    Currency valor;
};
// NFC-e of this register and company not yet authorized by the authority
// (issued in contingency, or not sent): numbered, with no protocol and not
// voided, as the NFC-e management lists them. Raises on a database error.
int ContaNFCeNaoAutorizadas();
// What the operator is told before closing with such receipts; "" for 0.
QString AvisoNFCeNaoAutorizadas(int quantidade);

// Every payment form but change ("TR"), by code, with value 0.
QList<FormaCaixa> BuscaFormasFechamento();

// Transfer targets: "[000] Sem Transferência" first, then "[nnn] NAME" for
// each current account by code. The account code is the item's number.
struct ContaTransferencia {
    int codigo = 0;
    QString texto;
};
QList<ContaTransferencia> BuscaContasTransferencia();

struct Transferencia {
    int conta = 0;   // 0: none
    QString texto;   // the list item, "[001] CAIXA GERAL"
    Currency valor;
};

struct DadosFechamento {
    int idCaixa = 0;
    // The click: the closing date and minute, and the stamp of what the
    // closing writes.
    QDateTime momento;
    QList<FormaCaixa> contados; // the amounts counted per form
    std::array<Transferencia, 2> transferencias;
    Currency fundo;
};

// The closing minute as stored: the last second of the click's minute.
QTime HoraFechamento(const QDateTime &momento);

// Codes of the withdrawals the closing wrote (fund first, then transfers).
struct GravacaoFechamento {
    QList<int> sangrias;
};
// Completes the period, books the fund and each chosen transfer (a current-
// account entry and a withdrawal) and stores the counted amounts, in one
// transaction: when anything fails (a transfer included) nothing of the
// closing is kept and the error is raised. A period already closed is
// refused. On success the program's open-period id is 0.
GravacaoFechamento GravaFechamento(const DadosFechamento &dados);

// What the period moved, for the closing's text and printout.
struct TotaisFechamento {
    QList<FormaCaixa> formas;   // sales per form (no change), by description
    Currency troco;             // change given back (every "TR" form)
    Currency recebido, pago, sangria, suprimento;
    struct Vendedor {
        int codigo = 0;
        QString nome;
        Currency total;
    };
    QList<Vendedor> vendedores;
    // Sum of the forms' sales (change not subtracted).
    Currency SomaFormas() const;
    // A form's line value: cash less the change, the others as sold.
    Currency ValorForma(const FormaCaixa &f) const;
};
// The sales, receipts, payments, withdrawals and deposits of the user at the
// register between the two moments (both included). The withdrawals whose
// codes are listed (the closing's own fund and transfers, shown apart) are
// left out. Raises on a database error.
TotaisFechamento BuscaTotaisFechamento(const QDateTime &inicio, const QDateTime &fim, int usuario,
                                       const QList<int> &sangriasExcluidas, bool porVendedor);

// Everything the two texts show.
struct ResumoFechamento {
    PeriodoCaixa periodo;
    DadosFechamento dados;
    TotaisFechamento totais;
    QDateTime agora;
    QString usuario;      // name
    int codUsuario = 0;
    int codCaixa = 0;
    QString computador;
    bool imprimeFormas = false; // PARAMETROS.IMP_VALORES_FECHAR_CAIXA "S"
};

// The message ("#####" line breaks, *bold*, ```fixed```), without the
// "Fechamento de Caixa [ *c* ]" heading.
QString TextoFechamento(const ResumoFechamento &r);
// The printout's lines for an attempt (1, 2...).
QStringList LinhasImpressaoFechamento(const ResumoFechamento &r, int tentativa);

// The three digits of a transfer item ("[001] CAIXA" -> "001").
QString DigitosConta(const QString &texto);

} // namespace caixa
