#pragma once
// The program started as main() starts it (ProgramaFixture) as one station
// of a shop whose stations share one database on the Firebird server of the
// test run: VidOdo.ini points the register and the server connections at a
// copy of the demo database on that server. A test starts this test program
// again as another station (OutraEstacao): the copy gets the database's name
// in the fixture's environment variable and starts the program on that
// database instead of a copy of its own (`proprio` false). Both wait for a
// start signal, so that they work at the same moment. Tests skip themselves
// when no server runs.
#include "tests/support/ProgramaFixture.h"

#include "platform/db/Database.h"

#include <QPointer>
#include <QProcess>

#include <memory>

class ProgramaNoServidor : public ProgramaFixture {
protected:
    // `variavel`: the environment variable that hands the database to the
    // other station; `prefixo`: the start of the copy's file name.
    ProgramaNoServidor(const char *variavel, const char *prefixo) : m_variavel(variavel), m_prefixo(prefixo) {}
    void SetUp() override;
    void TearDown() override;

    // A statement on a connection of its own, and the first column of a
    // query's first row as text (empty for none or null), on the server's
    // database.
    void ExecutaNoServidor(const QString &sql) const;
    QString TextoNoServidor(const QString &sql) const;

    // Starts this program again as another station running only the
    // (disabled) test `teste`; returns once it said "PRONTA" (its program
    // started), false when it ended before.
    bool OutraEstacao(QProcess &p, const QString &teste);
    // In the other station: says "PRONTA" and waits for the start signal.
    void EsperaSinal() const;
    // In the test: gives the start signal to the stations waiting for it.
    void DaSinal() const;
    // Waits for the other station to end; its output.
    QString FimDaOutra(QProcess &p, int ms = 180000) const;
    // Named signals between the test and the other station after the start
    // signal, for work in rounds: one side marks, the other waits for the
    // mark (false when it did not come in 3 minutes, or the other stations
    // this test started all ended without it). Meanwhile their output is
    // read, so that a full pipe never stops them short of the mark.
    void Marca(const QString &nome) const;
    bool Espera(const QString &nome) const;

    QString nome;
    bool proprio = true;
    bool semServidor = false;

private:
    QString Sinal() const;
    template <typename F>
    auto NaConexao(F &&f) const;

    const char *m_variavel;
    const char *m_prefixo;
    QTemporaryDir m_pastaSinal;
    QList<QPointer<QProcess>> m_outras;
    mutable std::unique_ptr<pdv::db::Database> m_conexao;
};
