#pragma once
// One station of the shop on a copy of the demo database on the Firebird
// server of the test run: the program's central data module (register and
// server connections on that database), a program folder of its own and a
// scripted prompt service. A test starts this test program again as a
// second station (OutraEstacao): the copy gets the database's name in the
// fixture's environment variable and works on that database instead of a
// copy of its own (`proprio` false). Tests skip themselves when no server
// runs.
#include "core/data/UDM.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class EstacaoNoServidor : public ::testing::Test {
public:
    static QStringList Parametros();
    // The database a station works on: the one another station handed over
    // in `variavel` (`proprio` false), else a new copy of the demo database
    // on the server whose file name starts with `prefixo`.
    static QString BancoDaEstacao(const char *variavel, const char *prefixo, bool &proprio);

protected:
    // `variavel`: the environment variable that hands the database to the
    // second station; `prefixo`: the start of the copy's file name.
    EstacaoNoServidor(const char *variavel, const char *prefixo) : m_variavel(variavel), m_prefixo(prefixo) {}
    void SetUp() override;
    void TearDown() override;

    // Another station's connection.
    std::unique_ptr<pdv::db::Database> Estacao() const;
    void Executa(const QString &sql) const;
    // The first column of the first row as text (empty for none or null).
    QString Texto(const QString &sql) const;
    // Starts this program again as the second station, running only the
    // (disabled) test `teste`, with the database and `ambiente` added to its
    // environment.
    void OutraEstacao(QProcess &p, const QString &teste, const QProcessEnvironment &ambiente = {}) const;

    QString nome;
    bool proprio = true;
    QTemporaryDir home;
    QByteArray antes;
    std::unique_ptr<TDM> dm;
    ScriptedPromptService prompt;

private:
    const char *m_variavel;
    const char *m_prefixo;
};
