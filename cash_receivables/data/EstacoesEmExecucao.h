#pragma once
// Which stations of the shop run now, as the database engine knows it.
// Each station writes its connection (the engine's attachment) under its
// name when it starts and when a lost connection is back
// (ESTACOES_EM_EXECUCAO); it runs while the engine lists that attachment
// (MON$ATTACHMENTS). A killed station's attachment goes with its process
// (the server sees its connection close and rolls its work back), so no
// clock and no guess decide it.
//
// An attachment of another database user that this user may not see in the
// monitoring tables counts as running: a station's work is never taken on a
// guess. Database errors reach the caller as exceptions.
#include <QHash>
#include <QSet>
#include <QString>

namespace pdv::db {
class Database;
}

// Writes this station's connection under its name, in a transaction of its
// own.
void RegistraEstacaoEmExecucao(pdv::db::Database &db, const QString &estacao);

// What the engine says runs, read once (a snapshot of its attachments).
class EstacoesEmExecucao {
public:
    // `estacao`: this station's name, which always runs.
    EstacoesEmExecucao(pdv::db::Database &db, const QString &estacao);

    // The station of that name runs (its registered connection is alive).
    bool Roda(const QString &estacao) const;
    // That attachment is alive (0: none, never alive).
    bool ConexaoViva(qint64 conexao) const;
    qint64 MinhaConexao() const { return m_minha; }

private:
    struct Registro {
        qint64 conexao = 0;
        QString usuario;
    };
    bool NaoSeVe(const QString &usuario) const;

    QString m_estacao;
    qint64 m_minha = 0;
    QString m_usuario;
    bool m_veTodas = false; // this user sees every attachment
    QSet<qint64> m_vivas;
    QHash<QString, Registro> m_registros;     // by station
    QHash<qint64, QString> m_usuarioDaConexao; // registered connections' users
};
