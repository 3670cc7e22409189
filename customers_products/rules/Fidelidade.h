#pragma once
// The loyalty programme at the end of a sale: the customer found (or
// registered) by the mobile number kept in CLIENTE.WHATSAPP_MENSAGENS, the
// sale's value added to the loyalty balance (CLIENTE_FIDELIDADE), and every
// full redemption value of the balance turned into a customer credit
// (SP_LANCAR_CREDITO_CLIENTE) with a negative movement of that value.
//
// A redemption needs a positive bonus (type 1: the fixed VALOR_BONUS_CREDITO;
// type 2: that percentage of the redemption value); with no bonus the
// balance is left whole. All redemptions of one run are one transaction.
#ifndef Q_MOC_RUN
#include "platform/base/Currency.h"
#endif

#include <QString>

struct ProgramaFidelidade {
    int codigo = 0;
    QString nome, informacao;
    Currency valorResgate, valorBonus;
    int tipoBonus = 0;
};

struct ClienteFidelidade {
    int codigo = 0;
    QString nome;
    Currency saldo;
};

// The programme's row; false when there is none. Errors reach the caller.
bool LeProgramaFidelidade(int codPrograma, ProgramaFidelidade &programa);
// Cancels (ATIVO_LANC 'N') the movements already recorded for the sale;
// errors are rolled back silently.
void CancelaFidelidadeVenda(int codVenda);
// The customer whose mobile number is these digits, with the balance of
// every active movement; false when there is none. Errors reach the caller.
bool BuscaClienteFidelidade(const QString &digitos, ClienteFidelidade &cliente);
// Registers a customer for the programme (the name, or the digits when no
// name was typed) and gives its code. Errors reach the caller.
int CadastraClienteFidelidade(const QString &digitos, const QString &nome);
// The purchase movement of the sale. Errors reach the caller.
void GravaCompraFidelidade(int codCliente, int codPrograma, int codVenda, Currency valor);
// The credit value of one redemption (0 when the programme gives none).
Currency BonusResgate(const ProgramaFidelidade &programa);
// Redeems while the balance reaches the redemption value. Returns the
// credit launched in total and leaves the balance left in `saldo`. On a
// failure nothing is launched, `saldo` is kept and `erro` holds the reason.
Currency ResgataFidelidade(const ProgramaFidelidade &programa, int codCliente, Currency &saldo, QString &erro);
