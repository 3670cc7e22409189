#pragma once
// The write-off instructions the bank is owed for the boletos of settled
// instalments. The settlement records one, in its own transaction, for an
// instalment with a boleto (its account and Nosso Número):
// CONTAS_RECEBER.BOLETO_BAIXA_BANCO 'P'. It stays owed, and is offered
// again, until a committed remittance holds it ('S', with that remittance's
// number in BOLETO_REMESSA_BAIXA) or the cashier declines it ('N').
// Database errors reach the caller as exceptions.
#include <QList>
#include <QString>

struct BaixaBoletoDevida {
    int iCodCtr = 0, iSeq = 0, iCodConta = 0;
    QString sNossoNumero;
};

// Whether a settled instalment's boleto is one the bank is told about.
bool TemBoletoParaBaixar(int iCodConta, const QString &sNossoNumero);

// The write-offs still owed, by account and in the order they were
// settled: of one account (0: any) and recorded by one station ("": any;
// the station's name as the settlement stores it).
QList<BaixaBoletoDevida> BaixasBoletoDevidas(int iCodConta, const QString &sEstacao);

// The cashier's "Não": no longer owed. False when it was no longer owed
// (written or declined meanwhile at another station).
bool RecusaBaixaBoleto(int iCodCtr, int iSeq);
