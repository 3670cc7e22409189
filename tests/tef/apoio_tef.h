#pragma once
// Helpers of the card payment tests: an exchange environment that records
// what the cashier would see and what would be printed, exchange folders in
// a temporary folder, and the TEF manager simulator on them.
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "platform/ui/ChamadaServico.h"
#include "tef/discado/DiarioTef.h"
#include "tef/discado/untTef.h"
#include "tests/support/tef/SimuladorTef.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <utility>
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
    // The program's own pause: painted, keys kept, ended by Esc.
    void Espera(int ms) override
    {
        if (!PausaSemTravar(ms))
            parar = true;
    }
    bool PararEspera() override { return std::exchange(parar, false); }
    void Imprime(const QStringList &linhas) override { impressos << linhas; }
    void Informa(const QString &texto) override { caixas << texto; }
    void Registra(const QString &linha) override { registros << linha; }
    QDateTime Agora() override { return QDateTime(QDate(2026, 3, 10), QTime(9, 30)); }
    bool parar = false;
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

// A wait that must keep the event loop running: a screen timer ticking every
// 20 ms meanwhile, and the time it took.
class RelogioDaTela {
public:
    RelogioDaTela()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++tiques; });
        m_timer.start(20);
        m_decorrido.start();
    }
    qint64 ms() const { return m_decorrido.elapsed(); }
    int tiques = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_decorrido;
};

// The exchange's files left in a program folder (its journal as "diário").
inline QStringList ArquivosTefLocais(const QString &pasta)
{
    QStringList r;
    for (const QString &n : Arquivos(pasta))
        if (n.startsWith(QLatin1String("IMPRIME")) || n.startsWith(QLatin1String("INTPOS")) ||
            n == QLatin1String("PENDENTE.TXT") || n == QLatin1String("TEF.TXT"))
            r << n;
    if (tef::DiarioTef::Existe(pasta))
        r << QStringLiteral("diário");
    return r;
}

// For the screens and the program: their exchanges with the quick waits,
// and what the management print would print kept as text; both undone at
// the end.
class TefNaTela {
public:
    TefNaTela()
    {
        tef::ConfiguracaoTefPadrao() = ConfiguracaoRapida();
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &, const SaidaImpressao &s) {
            if (s.titulo.startsWith(QLatin1String("ppRelGerencial")))
                impressos << TextoGerencial().join(QLatin1Char('\n'));
            else
                documentos << s.titulo;
        });
    }
    ~TefNaTela()
    {
        DefineSaidaDocumento({});
        LimpaTextoGerencial();
        tef::ConfiguracaoTefPadrao() = m_antes;
    }
    TefNaTela(const TefNaTela &) = delete;
    TefNaTela &operator=(const TefNaTela &) = delete;
    // The management prints (the card receipts) as text, and the titles of
    // the other documents (the sale's receipt).
    QStringList impressos, documentos;

private:
    tef::ConfiguracaoTef m_antes = tef::ConfiguracaoTefPadrao();
};

} // namespace tef_teste
