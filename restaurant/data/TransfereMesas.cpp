/*
 * Looks up the open tabs behind table or card numbers, then renumbers or joins them and has their
 * totals rewritten, all in the caller's transaction, which is not committed here, so that a
 * failure midway can be undone as a whole.
 */
#include "restaurant/data/TransfereMesas.h"

#include "restaurant/data/ContasMesa.h"

#include <algorithm>

using pdv::db::Transaction;

Transferencia TransfereMesa(Transaction &tr, int origem, int destino)
{
    const int deOrigem = MesaAberta(tr, origem);
    if (deOrigem == 0)
        return Transferencia::SemOrigem;
    const int deDestino = MesaAberta(tr, destino);
    if (deDestino == 0) {
        TransfereConta(tr, deOrigem, destino, origem);
        AtualizaTotalConta(tr, deOrigem);
        return Transferencia::Transferida;
    }
    JuntaContas(tr, deDestino, deOrigem);
    // Nothing is left on the origin: its number is free again.
    FechaConta(tr, deOrigem);
    AtualizaTotalConta(tr, deOrigem);
    AtualizaTotalConta(tr, deDestino);
    return Transferencia::Juntada;
}

int FechaFichas(Transaction &tr, const QList<int> &mesas)
{
    QList<int> ordenadas = mesas;
    std::sort(ordenadas.begin(), ordenadas.end());
    int alvo = 0, contaAlvo = 0;
    QList<int> juntar;
    // Ascending order makes the first open tab the target: cards 7, 3 and 5, with 3 not open, give
    // table 5 as the target and leave the tab of 7 to be joined.
    for (int mesa : ordenadas) {
        const int conta = MesaAberta(tr, mesa);
        if (conta == 0)
            continue;
        if (contaAlvo == 0) {
            alvo = mesa;
            contaAlvo = conta;
        } else if (conta != contaAlvo) {
            juntar << conta;
        }
    }
    for (int conta : juntar) {
        JuntaContas(tr, contaAlvo, conta);
        ApagaConta(tr, conta);
    }
    if (contaAlvo != 0)
        AtualizaTotalConta(tr, contaAlvo);
    return alvo;
}
