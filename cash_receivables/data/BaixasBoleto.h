#pragma once
// The write-off instructions the bank is owed for the boletos of settled
// instalments. The settlement records one, in its own transaction, for an
// instalment with a boleto (its account and Nosso Número):
// CONTAS_RECEBER.BOLETO_BAIXA_BANCO 'P'. It stays owed, and is offered
// again, until a committed remittance holds it ('S', with that remittance's
// number in BOLETO_REMESSA_BAIXA) or a cashier declines it ('N').
//
// One station answers for an owed write-off at a time: the one it names
// (BOLETO_BAIXA_ESTACAO, with its connection in BOLETO_BAIXA_CONEXAO), from
// the settlement on the station that made it. Only that station asks its
// cashier about it, writes it or declines it while it runs (on that
// connection or on the one it registered since, back on a restarted
// server); a station started again under that name takes it from its
// earlier run. Once the station no longer runs (stopped, killed, or the
// server lost and not back), the next station that asks takes it over, in
// one guarded update, and says whose it was and when it was made. Database
// errors reach the caller as exceptions.
#include <QDateTime>
#include <QList>
#include <QString>

struct BaixaBoletoDevida {
    int iCodCtr = 0, iSeq = 0, iCodConta = 0;
    QString sNossoNumero;
    QString sEstacaoBaixa;  // the station where the instalment was received
    QDateTime dBaixa;       // when
    bool bDeOutraEstacao = false; // received at another station than this one
};

// Whether a settled instalment's boleto is one the bank is told about.
bool TemBoletoParaBaixar(int iCodConta, const QString &sNossoNumero);

// The owed write-offs this station answers for now, of one account (0: any),
// by account and in the order they were received: those its connection
// holds, and those of a station no longer running, taken over here first
// (one another station took first is left out). `sEstacao` is this
// station's name.
QList<BaixaBoletoDevida> BaixasBoletoDaEstacao(int iCodConta, const QString &sEstacao);

// The cashier's "Não": no longer owed, recorded as declined here and now.
// False when this station no longer answers for it (written or declined
// meanwhile, or another station took it over): DestinoDaBaixa says where it
// is.
bool RecusaBaixaBoleto(int iCodCtr, int iSeq, const QString &sEstacao);

// The condition, on CONTAS_RECEBER, of an owed write-off this station
// answers for: its connection holds it, or this station's name does and
// that connection is gone. Takes the parameter :ESTACAO.
QString CondicaoBaixaDaEstacao();

// What became of a write-off this station no longer answers for, as the
// cashier reads it ("" when it is still owed here): "enviada ao banco na
// remessa 3, gravada pela estação CAIXA 2 em 12/03/2026 10:20 na pasta …",
// "recusada na estação CAIXA 2 em …", "com a estação CAIXA 2, que pergunta
// por ela".
QString DestinoDaBaixa(int iCodCtr, int iSeq, const QString &sEstacao);
