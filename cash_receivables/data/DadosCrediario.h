#pragma once
// Records of the payment screens of a credit sale: the sale type and the
// credit customer, the instalments of promissory notes and boletos
// (CONTAS_RECEBER), the cheques (CHEQUE), the manual card vouchers
// (CONTAS_RECEBER_ADM_CARTAO) and the customer's credit for what was paid
// beyond the amount. Every write is one transaction: all of it or nothing.
// Database errors reach the caller as exceptions.
#include "cash_receivables/rules/AcrescimoReceber.h"
#include "cash_receivables/rules/ParcelasReceber.h"
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"

#include <QDate>
#include <QString>
#include <optional>

// ---- Sale type and credit customer ------------------------------------------------

struct TipoVendaCrediario {
    int iCodigo = 0;
    QString sNome;
    bool bTabelaPrazo = false;   // TABELA_PRECO_TPV other than "N"
    PlanoVenda plano;
    int iClassificacao = 0;      // CODIGO_CLASSIFICACAO (0: none)
};
std::optional<TipoVendaCrediario> BuscaTipoVendaCrediario(int iCodTipoVenda);

// An active customer whose credit type is promissory ("PR" or "PC").
struct ClienteCrediario {
    int iCodigo = 0;
    QString sNome, sConvenio, sObsVenda, sTipoCredito;
    Currency cLimite, cDescontoConvenio;
    bool bBloqueado = false, bControlarLimite = false;
    int iAtrasoMaximo = 0;
};
std::optional<ClienteCrediario> BuscaClienteCrediario(int iCodCli);

// The customer's unpaid instalments on the shop's server database.
QList<ParcelaDevida> BuscaParcelasDevidas(int iCodCli);

// The receipt customer: name, address ("street - district - city-state")
// and the CPF, else the CNPJ, when valid.
struct ClienteCupom {
    QString sNome, sEndereco, sCpfCnpj;
};
ClienteCupom BuscaClienteCupom(int iCodCli);

// Sale type, customer and authorized person (NULL when empty) onto the sale.
void AtualizaVendaCrediario(int iCodVenda, int iCodTipoVenda, int iCodCli, const QString &sPessoa);
// The paying customer onto the sale (cheques, manual card).
void AtualizaClienteVenda(int iCodVenda, int iCodCli);

// ---- Instalments of a credit sale -------------------------------------------------

struct GeracaoParcelas {
    int iCodVenda = 0, iCooVenda = 0, iCodCli = 0, iCodTipoVenda = 0;
    int iCodFormaPagamento = 0; // the promissory or boleto form
    int iCodConta = 0;          // the boletos' bank account (0: none)
    Currency cFinanciado;
    QDateTime dAgora;
};
// Replaces the sale's instalments of that payment form by the plan of its
// sale type: the paid entry and the instalments, in one transaction, with
// the company's collection code, interest and fine and the customer's fixed
// due day. The plan written.
PlanoParcelas GeraParcelasVenda(const GeracaoParcelas &g);
void DeleteParcelasVenda(int iCodVenda, int iCodFormaPagamento);
// COD_CTR, SEQUENCIA_CTR, DATA_CTR, VENCTO_CTR, VALOR_CTR, DTPAGTO_CTR,
// NUMDOCUMENTO_CTR, PARCELA_CTR, COD_CLI ... ordered by instalment.
pdv::db::ResultSetPtr BuscaParcelasVenda(int iCodVenda, int iCodFormaPagamento);
void ExcluiParcela(int iCodCtr, int iSeq);
// "COO " + receipt number when the sale has one, else "Venda " + the sale.
QString DocumentoParcela(int iCooVenda, int iCodVenda);

// ---- Cheques ------------------------------------------------------------------------

struct ClienteCheque {
    QString sNome, sTipoCredito;
    bool bBloqueado = false;
};
std::optional<ClienteCheque> BuscaClienteCheque(int iCodCli);
QString BuscaNomeBanco(int iCodBanco);
// Banks whose name contains (criterion 0) or starts with (1) the text, or
// of that code (2; all when empty). COD_BAN, NOME_BAN.
pdv::db::ResultSetPtr PesquisaBancos(int iCriterio, const QString &sTexto);

struct Cheque {
    int iCodCli = 0, iCodBanco = 0, iCodEmitente = 0, iCodVenda = 0;
    QString sAgencia, sConta, sDgAgencia, sDgConta, sNumero, sEmitente, sObs;
    QDate dEmissao, dVencimento;
    Currency cValor;
};
// The cheque with the next free code; its code.
int GravaCheque(const Cheque &c);
void ExcluiCheque(int iCodChe);
// The sale's cheques for the grid (COD_CHE, COD_BANCO, NOME_BAN, AGENCIA_CHE,
// CONTA_CHE, NUMERO_CHE, VALOR_CHE, EMISSAO_CHE, VENCTO_CHE, NOME_CLI).
pdv::db::ResultSetPtr BuscaChequesVenda(int iCodVenda);

// ---- Manual card vouchers -------------------------------------------------------------

struct BandeiraCartao {
    int iCodigo = 0;
    QString sDescricao, sTipoCartao; // "C" credit, "D" debit, "A" both
    bool bAtivo = true;
    QString sTipoLancado; // "C" or "D": the kind the voucher is booked as
    Currency cTaxa;       // the fee of that kind
    int iDias = 0;        // the days of that kind
    // The brand takes cards of that kind ("C", "D"; "" is any).
    bool Aceita(const QString &sTipo) const;
    QString TipoTexto() const; // "CRÉDITO" or "DÉBITO": the kind booked
};
// "CRÉDITO" or "DÉBITO" for "C" or "D".
QString TextoTipoCartao(const QString &sTipo);
// The brand of that code, active or not; nothing when there is none. Its fee and days
// are those of `sTipo`, the payment's kind ("C" or "D"), when the brand takes
// it; else (no kind, or one it does not take) credit for a credit-only brand
// and debit for the others.
std::optional<BandeiraCartao> BuscaBandeira(int iCodigo, const QString &sTipo = QString());
// Active brands that take that kind ("C": credit and both, "D": debit and
// both, "": any) whose description contains (0) or starts with (1) the
// text, or of that code (2; all when empty): CODIGO, DESCRICAO, CALC_TIPO,
// TAXA_CREDITO, TAXA_DEBITO, DIAS_CREDITO, DIAS_DEBITO, CODIGO_TEF, ATIVO,
// TIPO_CARTAO.
pdv::db::ResultSetPtr PesquisaBandeiras(int iCriterio, const QString &sTexto, const QString &sTipoCartao);
// True when a voucher with that document was already recorded (an empty
// document is never a duplicate).
bool DocumentoCartaoLancado(const QString &sDocumento);

struct VoucherCartao {
    int iCodVenda = 0, iCodCli = 0, iParcelas = 1;
    BandeiraCartao bandeira;
    Currency cValor;
    QString sDocumento;
    QDate dEmissao;
};
// The voucher's instalments (whole reais, the last one taking the cents), due
// every iDias days, in one transaction.
void GravaVoucherCartao(const VoucherCartao &v);
void ExcluiParcelaCartao(int iCodigo);
// CODIGO, EMISSAO, VENCIMENTO, VALOR, TAXA, PARCELA, DESCRICAO.
pdv::db::ResultSetPtr BuscaParcelasCartao(int iCodVenda);

// ---- The customer's credit for an overpayment ----------------------------------------

// Puts the customer's credit for this justification at `cValor`: only the
// difference to what was already credited with it is recorded (a credit, or
// a debit when less is due now), so closing a dialog again credits nothing
// twice. The movement code, 0 when nothing needed recording, -1 when the
// movement failed (the customer-credit routine told the user).
int AjustaCreditoExcedente(int iCodCli, Currency cValor, const QString &sJustificativa, int iCodForma);
