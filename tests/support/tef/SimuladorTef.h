#pragma once
// A TEF manager for the tests (and by hand: pdv-simulador-tef). It watches
// the request folder and answers as a card manager does: it takes the
// request INTPOS.001, writes INTPOS.STS to the response folder, then its
// answer INTPOS.001 there (sales, cancellations and the administrative menu;
// confirmations and undos are acknowledged with the status file alone).
//
// It keeps a ledger of what happened to each card so a test can check that
// no card was charged twice or left hanging: a sale stays pending until it
// is confirmed (CNF) or undone (NCN); a confirmed one can be cancelled (CNC,
// then CNF).
//
// Modes: approve, refuse, not running (nothing is taken), slow (the answer
// comes after a delay, as when the customer types the password), and a crash
// right before the confirmation (the manager stops without acknowledging
// it), or an approval whose answer holds a garbled line. The watcher runs on a thread of its own; every method may be called
// from the test's thread at any time.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pdv::testtef {

class SimuladorTef {
public:
    // SemResposta: a sale is taken (and approved at the manager) but its
    // answer is never written; RespostaIncompleta: the answer stops before
    // its end line and is never finished.
    enum class Modo { Aprova, Recusa, NaoAtivo, Lento, QuedaAntesConfirmacao, RespostaIlegivel, SemResposta,
                      RespostaIncompleta };
    struct Opcoes {
        QString pastaRequisicao; // local folders
        QString pastaResposta;
        Modo modo = Modo::Aprova;
        int demoraMs = 0;        // Lento: before the answer
        QString rede = QStringLiteral("1");       // field 010
        QString tipo = QStringLiteral("00001");   // field 011
        int linhasComprovante = 3;                // 029 lines of an approval
        bool escritaEmPartes = false;             // the answer is written in two steps
        int intervaloMs = 5;
    };
    enum class Estado { Pendente, Confirmada, Desfeita, CancelamentoPendente, Cancelada, Recusada };
    struct Transacao {
        QString operacao; // CRT or ADM
        QString identificacao, documento, valor, nsu, controle;
        Estado estado = Estado::Pendente;
        int confirmacoes = 0;
    };
    struct Requisicao {
        QString operacao;
        QMap<int, QString> campos;
    };

    explicit SimuladorTef(const Opcoes &opcoes);
    ~SimuladorTef();
    SimuladorTef(const SimuladorTef &) = delete;
    SimuladorTef &operator=(const SimuladorTef &) = delete;

    void inicia();
    void para();
    void defineModo(Modo modo);
    // Outcomes of the next sales, in order (true approves); the mode decides
    // once they are used up.
    void proximasVendas(const QList<bool> &aprovar);

    // Every request taken, in order.
    QList<Requisicao> requisicoes() const;
    // "CRT 1234", "CNF 000002", "NCN 000001", "CNC 000001", "ADM": the
    // operation and the NSU it names.
    QStringList sequencia() const;
    QList<Transacao> transacoes() const;
    // Waits until `n` requests were taken.
    bool esperaRequisicoes(int n, int ms) const;
    // False once the crash mode stopped it.
    bool ativo() const;
    // Called for each request taken (from the watcher's thread).
    void aoReceber(std::function<void(const Requisicao &)> f);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pdv::testtef
