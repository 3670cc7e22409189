#pragma once
// A network of the test's own, as a shop's server machine on a wire: a
// network namespace (the "server's machine") joined to this machine's by a
// pair of virtual interfaces (veth) with two addresses of a /30 of their
// own. A server started inside answers on EnderecoServidor() from here; a
// connection made from here over that wire is cut, as a cable pulled or a
// machine switched off, by Corta(): the server's side sees its peer go
// silent, nothing is refused or reset. Commands and programs run inside
// with Executa() or a child process that enters it (Entra, after fork).
// Made by the constructor, gone with the object. Needs root and iproute2.
//
//   RedeIsolada rede;
//   if (!rede.impossivel().isEmpty()) GTEST_SKIP() << ...;
//   servidor.NaRede(rede);   // ServidorPrivado
//   ...
//   rede.Corta();

#include <QString>
#include <QStringList>

namespace pdv::test {

class RedeIsolada {
public:
    RedeIsolada();
    ~RedeIsolada();
    RedeIsolada(const RedeIsolada &) = delete;
    RedeIsolada &operator=(const RedeIsolada &) = delete;

    // Why this machine cannot make one ("sem rede isolada: ..."); empty when
    // it can.
    QString impossivel() const { return m_impossivel; }
    // The namespace's name (ip netns), its file, and the addresses.
    QString Nome() const { return m_nome; }
    QString Arquivo() const { return QStringLiteral("/run/netns/") + m_nome; }
    QString EnderecoServidor() const { return m_servidor; }
    QString EnderecoDaqui() const { return m_daqui; }

    // Runs `programa` inside the namespace; false (with what it printed in
    // `saida`) when it failed.
    bool Executa(const QString &programa, const QStringList &argumentos, QString *saida = nullptr) const;
    // The wire taken down on this side, and up again.
    bool Corta();
    bool Religa();

    // In a child process after fork, before exec: it enters the namespace
    // whose file descriptor `fd` is (opened with open(Arquivo())). False when
    // it could not.
    static bool Entra(int fd);

private:
    bool Ip(const QStringList &argumentos, QString *saida = nullptr) const;

    QString m_impossivel;
    QString m_nome, m_ladoDaqui, m_ladoServidor, m_servidor, m_daqui;
    bool m_feita = false;
};

}
