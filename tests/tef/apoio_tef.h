#pragma once
// Helpers of the card payment tests: an exchange environment that records
// what the cashier would see and what would be printed, exchange folders in
// a temporary folder, and the TEF manager simulator on them.
#include "tef/discado/DiarioTef.h"
#include "tef/discado/untTef.h"
#include "tests/support/tef/SimuladorTef.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tef_teste {

using pdv::testtef::SimuladorTef;

class AmbienteTeste : public tef::IAmbienteTef {
public:
    QStringList mensagens, caixas, registros;
    QList<QStringList> impressos;
    void Mensagem(const QString &texto) override { mensagens << texto; }
    void Espera(int ms) override { tef::EsperaProcessandoEventos(ms); }
    void Imprime(const QStringList &linhas) override { impressos << linhas; }
    void Informa(const QString &texto) override { caixas << texto; }
    void Registra(const QString &linha) override { registros << linha; }
    QDateTime Agora() override { return QDateTime(QDate(2026, 3, 10), QTime(9, 30)); }
};

// Waits short enough for a quick suite, long enough for a busy machine: the
// simulator answers within milliseconds.
inline tef::ConfiguracaoTef ConfiguracaoRapida()
{
    tef::ConfiguracaoTef c;
    c.pausaMs = 100;
    c.intervaloVerificacaoMs = 10;
    c.limiteRespostaMs = 8000;
    c.pausaDestaqueMs = 10;
    return c;
}

inline QByteArray LeArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList Arquivos(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files, QDir::Name);
}

// Exchange folders (request, response) and a local folder under one
// temporary folder.
class PastasTef {
public:
    PastasTef()
    {
        QDir().mkpath(req());
        QDir().mkpath(resp());
        QDir().mkpath(local());
    }
    QString req() const { return raiz.path() + QStringLiteral("/TEF_DIAL/REQ"); }
    QString resp() const { return raiz.path() + QStringLiteral("/TEF_DIAL/RESP"); }
    QString local() const { return raiz.path() + QStringLiteral("/local"); }
    SimuladorTef::Opcoes opcoes(SimuladorTef::Modo modo = SimuladorTef::Modo::Aprova) const
    {
        SimuladorTef::Opcoes o;
        o.pastaRequisicao = req();
        o.pastaResposta = resp();
        o.modo = modo;
        return o;
    }
    QTemporaryDir raiz;
};

} // namespace tef_teste
