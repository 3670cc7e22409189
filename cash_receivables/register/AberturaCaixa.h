#pragma once
// Opening a register period: the register's description and the proposed
// float, the period row with its opening deposit, the opening message.
// Everything runs on the central data module's connection for the station's
// register (iCodCaixa), company (iCodEmpresa) and user (iCodUsuario).

#include "platform/base/Currency.h"

#include <QDateTime>
#include <QString>

namespace caixa {

struct DadosCaixaAbertura {
    bool cadastrado = false; // the register has a CAIXA row
    QString descricao;
    // PARAMETROS.CAIXA_ABRE_FUNDO_ANTERIOR "S" and the newest period of the
    // register left a fund above 0: that fund is the float and stays fixed.
    bool fundoFixo = false;
    Currency fundo;
};
// Raises on a database error.
DadosCaixaAbertura BuscaCaixaAbertura();

// The period row and its opening deposit (TIPO_LANC 'A', "Dinheiro",
// "Abertura de Caixa ID_CAIXA [id]") in one transaction, both dated with
// the typed opening moment. The new period's id, which also becomes the
// program's open-period id. Nothing is kept when it raises.
int GravaAberturaCaixa(const QDateTime &abertura, Currency suprimento);

// "Abertura de Caixa [c]#####Data: d h#####Usu: u#####Supr. R$: v".
QString TextoSmsAbertura(const QDateTime &abertura, Currency suprimento);
// Sends it to PARAMETROS.EVENTO_SMS_ABRE_CAIXA when that is set; a failure
// changes nothing and is not shown.
void EnviaSmsAbertura(const QDateTime &abertura, Currency suprimento);

} // namespace caixa
