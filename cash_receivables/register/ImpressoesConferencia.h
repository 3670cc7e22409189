#pragma once
// The register review's receipt-printer texts: the summary of a load and
// the second copy of a withdrawal or deposit voucher.

#include "cash_receivables/register/ConferenciaCaixa.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace caixa {

struct ResumoConferencia {
    bool temDataFim = false; // the review has an end date ("CAIXA FECHADO")
    QString dataIni, dataFin; // as shown
    QString caixa;            // the register item, "01-CAIXA 01"
};
// Lines of "Fechamento de Caixa Resumido".
QStringList LinhasResumoConferencia(const ConferenciaCarregada &c, const ResumoConferencia &r);

// A withdrawal ("D", value stored negative in the movement list) or a
// deposit ("C").
struct MovimentoCaixa {
    int codigo = 0;
    QString tipo;
    Currency valor;   // as listed: negative for a withdrawal
    QString motivo;
    int conta = 0;
    QString nomeConta;
    QDateTime dataHora;
    int caixa = 0;
    int usuario = 0;
    QString nomeUsuario;
};
QStringList LinhasSegundaVia(const MovimentoCaixa &m, const QDateTime &emissao, const QString &usuarioLogado);

} // namespace caixa
