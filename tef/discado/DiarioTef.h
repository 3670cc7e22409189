#pragma once
// The card closing in progress, written to the local folder at every step
// (TEFDISCADO.TXT), so that a closing cut short by a stop of the program or
// of the manager is resolved later: its card transactions undone when the
// sale was not closed, confirmed when it was. Nothing else is touched: only
// the transactions this file names, in their own operators' folders.

#include "tef/discado/untTef.h"

#include <QList>
#include <QString>

#include <functional>

namespace tef {

class DiarioTef {
public:
    enum class Fase {
        Aprovando, // cards being requested; the sale is not closed
        Fechando,  // every card approved, the sale's closing is being recorded
        Fechada,   // the sale's closing is recorded: its cards must stand
    };

    int iCodVenda = 0;
    int iCodCliente = 0;        // of the sale's card receivables
    qint64 iNumeroPreVenda = 0;
    Fase fase = Fase::Aprovando;
    bool bImpresso = false; // the card receipts were printed
    QList<TransacaoTef> transacoes;

    static QString Arquivo(const QString &pastaLocal);
    static bool Existe(const QString &pastaLocal);
    // False when there is no file; a file that cannot be understood raises
    // (it is left in place for the technician).
    bool Carrega(const QString &pastaLocal);
    // Replaces the file as a whole.
    void Grava(const QString &pastaLocal) const;
    static void Apaga(const QString &pastaLocal);
};

struct RecuperacaoTef {
    bool bHavia = false;      // a closing was found
    bool bResolvida = true;   // nothing is left open with the manager
    bool bConfirmada = false; // its cards stand (the sale was closed); else undone
    int iCodVenda = 0;
    QList<TransacaoTef> transacoes;
};

// Resolves the closing left by an earlier run, if any. `vendaFechada` is
// asked only when the program stopped while the sale's closing was being
// recorded; `aoConfirmar` runs once the sale's cards stand, with the closing
// and its confirmed cards (so the card receivables can be completed). Receipts not printed yet are printed from
// the saved answers before the confirmation. A request whose answer the
// stopped run never read is looked for in its response folder and, found or
// not, undone (TTefDiscado::DesfazSolicitada), never taken as refused. When
// the manager does not answer, the file stays and the next call tries again.
RecuperacaoTef RecuperaTefPendente(TTefDiscado &tef, const std::function<bool(int iCodVenda)> &vendaFechada,
                                   const std::function<void(const DiarioTef &, const QList<TransacaoTef> &)> &aoConfirmar);

} // namespace tef
