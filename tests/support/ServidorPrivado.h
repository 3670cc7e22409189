#pragma once
// A Firebird server of the test's own, to stop and start while a station
// works on it: the Debian package's server program run on a root folder of
// its own (a copy of the settings, the messages and the security database),
// a free port of its own on 127.0.0.1 and its own lock folder, as the user
// firebird, with its databases in a folder that user writes. The suite's
// server on 127.0.0.1:3050 is shared by every test running beside this one
// and is never stopped; this one dies with the test process.
//
//   ServidorPrivado servidor;
//   if (!servidor.impossivel().isEmpty()) GTEST_SKIP() << ...;
//   ASSERT_TRUE(servidor.Inicia(&erro));
//   const QString banco = servidor.CopiaBanco(templateDatabase(true), "loja.fdb");
//   servidor.Mata();     // as a crash of the server
//   servidor.Inicia();   // and back, same port, same files

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pdv::test {

class RedeIsolada;

class ServidorPrivado {
public:
    ServidorPrivado();
    ~ServidorPrivado();
    ServidorPrivado(const ServidorPrivado &) = delete;
    ServidorPrivado &operator=(const ServidorPrivado &) = delete;

    // Why this machine cannot run one ("this machine cannot run a Firebird
    // server: ..."); empty when it can.
    QString impossivel() const { return m_impossivel; }
    // Starts the server and waits until it answers on its port (false, with
    // what it printed, when it does not within 20 s).
    bool Inicia(QString *erro = nullptr);
    // Ends it at once (SIGKILL), as a crash or a power cut of the server
    // machine ends it, and waits until it is gone.
    void Mata();
    bool Rodando() const;
    int porta() const { return m_porta; }
    // The name a client gives for a file of its database folder:
    // "127.0.0.1/<port>:<folder>/<arquivo>" (the network's address for one
    // on a network of its own).
    QString Nome(const QString &arquivo);
    // Before Inicia: the server runs inside `rede`'s namespace, listening on
    // every address there; clients reach it at rede.EnderecoServidor() (and
    // at 127.0.0.1 from inside).
    void NaRede(const RedeIsolada &rede);
    // Before Inicia: a line added to its firebird.conf ("Setting = value").
    void Configura(const QString &linha);
    // A copy of a database file in its folder, the server's user's; its name.
    QString CopiaBanco(const QString &origem, const QString &arquivo);

private:
    bool Prepara();
    // A free port written in its settings.
    bool EscolhePorta();
    bool IniciaNaPorta(QString *erro);

    QString m_impossivel;
    std::unique_ptr<QTemporaryDir> m_pasta;
    QProcess m_servidor;
    int m_porta = 0;
    // A name with the port was handed out: the port stays.
    bool m_nomeDado = false;
    unsigned m_uid = 0, m_gid = 0;
    // Its network's namespace file and its address there ("": this machine's).
    QString m_rede, m_endereco;
    QStringList m_configuracao;
};

}
