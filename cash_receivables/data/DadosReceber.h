#pragma once
// Records of the receivables screen and of the receipt of instalments at the
// checkout: the open and received instalments, the customer's limit and
// block, the change and deactivation of an instalment, the payment forms a
// receipt may use, and the settlement itself. Database errors reach the
// caller as exceptions.
#include "cash_receivables/rules/BaixaReceber.h"
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

// ---- The lists -------------------------------------------------------------------------

enum class FiltroReceber { Cliente, Documento, CodigoBarra };

struct ConsultaReceber {
    FiltroReceber filtro = FiltroReceber::Cliente;
    int iCodCli = 0;
    QString sDocumento;  // NUMDOCUMENTO_CTR (Documento)
    int iCodCtr = 0;     // COD_CTR (CodigoBarra)
    bool bTodasEmpresas = true;
    QDate dReferencia;   // interest and fine up to this day
};
// The open instalments (not paid, not deactivated, not refinanced), oldest due
// first, with the computed columns DIAS, ACRESCIMO and TOTAL.
pdv::db::ResultSetPtr CarregaReceberAbertas(const ConsultaReceber &c);
// The customer's instalments paid on or after `desde`, in payment order.
pdv::db::ResultSetPtr CarregaReceberRecebidas(int iCodCli, const QDate &desde, bool bTodasEmpresas);

struct ClienteReceber {
    QString sNome;
    Currency cLimite;
    bool bBloqueado = false;
};
std::optional<ClienteReceber> BuscaClienteReceber(int iCodCli);
// BLOQUEADO_CLI trimmed ("" when the customer is not there).
QString SituacaoBloqueio(int iCodCli);
void DefineBloqueio(int iCodCli, bool bBloqueado);

// Value, due date and note (NULL when empty) of one instalment.
void AlteraParcelaReceber(int iCodCtr, int iSeq, const QString &sObs, const QDate &dVencimento, Currency cValor);
// DESATIVADO 'S': it leaves the open list and can no longer be received.
void DesativaParcelaReceber(int iCodCtr, int iSeq);

// ---- The receipt -----------------------------------------------------------------------

struct FormaRecebimento {
    int iCodigo = 0;
    QString sTipo, sDescricao;
    bool bPix = false;
    QString sPixTipo, sPixChave, sPixPsp;
};
// Payment forms with USAR_CONTAS_RECEBER 'S', by code.
QList<FormaRecebimento> FormasRecebimento();

// The row of a chosen instalment that the settlement and its rest need.
struct ParcelaBaixada {
    ParcelaRecebida parcela;
    int iCodEmp = 0, iCodVenda = 0, iCodCli = 0, iCaixaEmissao = 0, iCodCob = 0, iClassificacao = 0, iCodConta = 0;
    QDate dData, dVencimento;
    QString sDocumento, sObs, sParcela, sNossoNumero;
    Currency cJuros, cMulta;
};
// The chosen instalments as they are in the database now; nothing for one
// that is no longer open.
std::optional<ParcelaBaixada> BuscaParcelaBaixa(int iCodCtr, int iSeq);

struct PedidoBaixa {
    QList<ParcelaBaixada> parcelas;
    ResultadoBaixa distribuicao;  // one entry per instalment, in order
    Currency cRecebido;
    QDate dPagamento;             // "Data do Recebimento"
    QDateTime dAgora;             // DT_BAIXA / HORA_BAIXA
    int iCodForma = 0;
    QString sTipoRecebimento;     // up to 20 characters
    bool bManterDataNotinha = false;
    // Debit of the customer's credit (form "TI"), made with the settlement.
    int iCodCliCredito = 0;
    QString sJustificativaCredito;
    // The PIX charge that paid it (only a PIX form carries one).
    QString sPixTxID, sPixQRCode, sPixE2E;
    std::optional<Currency> cPixValorRecebido;
};
struct BaixaGravada {
    int iCodRecebimento = 0;
    int iRestoCtr = 0, iRestoSeq = 0; // the rest instalment (0: none)
};

// Another station settled, deactivated or refinanced an instalment first.
class ParcelaJaBaixada : public std::runtime_error {
public:
    ParcelaJaBaixada() : std::runtime_error("ALGUM RECEBER FOI BAIXADO POR OUTRO USUÁRIO") {}
};

// Takes a receipt number (used up even when the settlement fails), then in
// one transaction: the customer's debit when asked for, every instalment
// settled (each only while it is still open, else ParcelaJaBaixada), the
// write-off each boleto owes the bank (BaixasBoleto.h), the rest instalment
// for what stayed unpaid. All of it or nothing.
BaixaGravada GravaBaixa(const PedidoBaixa &p);
