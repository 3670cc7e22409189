#pragma once
// The kitchen's production of the lines of open tabs whose section is under
// kitchen control (SECAO.CONTROLE_DE_COZINHA "S"): waiting, in production
// (PRODUCAO_STATUS 1) and finished (10).
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct ItemProducao {
    int codigo = 0;       // the tab
    int ordem = 0;        // the line
    int ordemGeral = 0;
    int codProduto = 0;
    QString nomeProduto;
    QString quant;        // as the board shows it
    QString observacao;   // the line's notes
    int producaoStatus = 0;
    QDate dataEmissao;
    QTime horaEmissao;
    int conta = 0;
    QString tipoDelivery;
    QString obsConta;     // the tab's note
    // now - when the line was taken; 0 when the date or time is missing.
    QTime tempo(const QDateTime &agora) const;
};

// Lines waiting or in production, in the order they were taken.
QList<ItemProducao> FilaProducao(pdv::db::Transaction &tr);
// The three lines longest in production.
QList<ItemProducao> EmProducao(pdv::db::Transaction &tr);
// Takes a waiting line into production; false when it is in production or
// finished already (another board took it).
bool ProduzItem(pdv::db::Transaction &tr, int codigo, int ordem, int codUsuario, const QDateTime &quando);
// Finishes a line in production; false when there was none.
bool FinalizaItem(pdv::db::Transaction &tr, int codigo, int ordem, int codUsuario, const QDateTime &quando);
