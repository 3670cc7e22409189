/*
 * Polls a request folder on a thread of its own and plays the card manager over numbered-field
 * text files, keeping a ledger of each transaction. A round of the loop parses the request, fixes
 * the mode and outcome for it, then hands it to the answering step, which deletes the request,
 * writes the status file, updates the ledger and writes the answer if one is due. The test's
 * thread shares the mode, the script, the logs and the ledger under one mutex, which is released
 * before answers are written so that a slow one doesn't block the test. Starting and stopping are
 * explicit, and destruction stops the thread too.
 */
#include "tests/support/tef/SimuladorTef.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pdv::testtef {

namespace {

// "ccc-iii = value" lines; nullopt-like false when the file is not whole yet.
bool Le(const QByteArray &bytes, QString &operacao, QMap<int, QString> &campos)
{
    const QStringList linhas = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    bool fim = false;
    for (const QString &l : linhas) {
        // The prefix "003-000 = " is 10 characters, so "003-000 = 1234" gives code 3 and the value
        // "1234". A shorter line may still be in the middle of being written.
        if (l.size() < 10 || l.at(3) != QLatin1Char('-'))
            return false;
        bool ok = false;
        const int codigo = l.left(3).toInt(&ok);
        if (!ok)
            return false;
        if (codigo == 999) {
            fim = true;
            break;
        }
        // The index after the dash is ignored: of several lines with one code, the first is kept.
        if (!campos.contains(codigo))
            campos.insert(codigo, l.mid(10));
    }
    operacao = campos.value(0).trimmed();
    // True only once the 999 line was seen. On false the caller leaves the file in place and reads
    // it again in the next round.
    return fim;
}

// Linha(12, 0, "001001") gives "012-000 = 001001" and CRLF. The value is put in last, so a percent
// sign in it is not taken for a placeholder.
QByteArray Linha(int codigo, int indice, const QString &valor)
{
    return QStringLiteral("%1-%2 = %3\r\n")
        .arg(codigo, 3, 10, QLatin1Char('0'))
        .arg(indice, 3, 10, QLatin1Char('0'))
        .arg(valor)
        .toLatin1();
}

} // namespace

struct SimuladorTef::Impl {
    Opcoes o;
    mutable std::mutex m;
    std::condition_variable cv;
    std::thread t;
    // Ends the loop when cleared, by para() or by the crash mode. vivo is cleared by the crash
    // alone, so an ordinary stop still reads as active.
    std::atomic<bool> rodando{false};
    std::atomic<bool> vivo{true};
    Modo modo = Modo::Aprova;
    QList<bool> roteiro;
    QList<Requisicao> requisicoes;
    QStringList sequencia;
    QList<Transacao> transacoes;
    int proximoNsu = 1000;
    std::function<void(const Requisicao &)> aoReceber;

    QString req(const QString &n) const { return o.pastaRequisicao + QLatin1Char('/') + n; }
    QString resp(const QString &n) const { return o.pastaResposta + QLatin1Char('/') + n; }

    void Grava(const QString &arquivo, const QByteArray &bytes, bool emPartes)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        if (emPartes) {
            // A manager caught in the middle of its write.
            const int meio = int(bytes.size() / 2);
            f.write(bytes.left(meio));
            f.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            f.write(bytes.mid(meio));
        } else {
            f.write(bytes);
        }
    }

    // Matches by NSU (field 12) first, and by control code (field 27) only when the request has no
    // NSU. Call it with m held: the pointer goes into transacoes and holds only until that list
    // changes. Null when nothing matches.
    Transacao *Busca(const QMap<int, QString> &c)
    {
        for (Transacao &t : transacoes)
            if ((!t.nsu.isEmpty() && t.nsu == c.value(12)) ||
                (c.value(12).isEmpty() && !t.controle.isEmpty() && t.controle == c.value(27)))
                return &t;
        // An undo that names only the request (its answer was not understood).
        for (Transacao &t : transacoes)
            if (c.value(12).isEmpty() && c.value(27).isEmpty() && t.estado == Estado::Pendente &&
                t.identificacao == c.value(1))
                return &t;
        return nullptr;
    }

    // The 028 line gives the count and the 029 lines follow, indexed from 1, each text in quotes.
    // With 3 lines: the title, "NSU 001001 VALOR 1234" and "LINHA 3".
    QByteArray Comprovante(const QString &titulo, const Transacao &t)
    {
        QByteArray b = Linha(28, 0, QString::number(o.linhasComprovante));
        for (int i = 1; i <= o.linhasComprovante; ++i) {
            QString texto;
            if (i == 1)
                texto = titulo;
            else if (i == 2)
                texto = QStringLiteral("NSU %1 VALOR %2").arg(t.nsu, t.valor);
            else
                texto = QStringLiteral("LINHA %1").arg(i);
            b += Linha(29, i, QLatin1Char('"') + texto + QLatin1Char('"'));
        }
        return b;
    }

    // One request; false when the manager "crashed" on it.
    bool Atende(const QString &operacao, const QMap<int, QString> &c, Modo modoAtual, bool aprovar)
    {
        // Checked before anything is touched: the confirmation stays in the request folder, gets
        // no status file and is not logged.
        if (operacao == QLatin1String("CNF") && modoAtual == Modo::QuedaAntesConfirmacao)
            return false;
        // Removed before the status file is written, so a client that sees the status can put its
        // next request there without losing it to this removal.
        QFile::remove(req(QStringLiteral("INTPOS.001")));
        {
            std::lock_guard<std::mutex> g(m);
            requisicoes.append({operacao, c});
        }
        Grava(resp(QStringLiteral("INTPOS.STS")), Linha(0, 0, operacao) + Linha(1, 0, c.value(1)) + Linha(999, 999, QStringLiteral("0")), false);
        // Called without m held, so the callback may use the simulator's own methods. The ledger
        // doesn't show this request yet.
        if (aoReceber)
            aoReceber({operacao, c});

        const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy"));
        const QString hora = QDateTime::currentDateTime().toString(QStringLiteral("hhmmss"));
        std::unique_lock<std::mutex> g(m);
        if (operacao == QLatin1String("CRT") || operacao == QLatin1String("ADM")) {
            Transacao t;
            t.operacao = operacao;
            t.identificacao = c.value(1);
            t.documento = c.value(2);
            t.valor = c.value(3);
            // The counter is raised first, so the first transaction gets "001001".
            t.nsu = QString::number(++proximoNsu).rightJustified(6, QLatin1Char('0'));
            t.controle = QStringLiteral("CTRL") + t.nsu;
            t.estado = aprovar ? Estado::Pendente : Estado::Recusada;
            transacoes.append(t);
            sequencia << (operacao == QLatin1String("CRT") ? QStringLiteral("CRT ") + t.valor : QStringLiteral("ADM"));
            // The local copy t serves from here on, so the delay and the file writing need no
            // lock.
            g.unlock();
            if (modoAtual == Modo::Lento && o.demoraMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(o.demoraMs));
            // The sale is already in the ledger, pending if approved, and its status file is
            // written; only the answer is withheld. ADM is still answered.
            if (modoAtual == Modo::SemResposta && operacao == QLatin1String("CRT"))
                return true;
            QByteArray b = Linha(0, 0, operacao) + Linha(1, 0, t.identificacao);
            if (operacao == QLatin1String("CRT"))
                b += Linha(2, 0, t.documento) + Linha(3, 0, t.valor);
            // Field 009 carries the outcome: "0" for approved, anything else for refused. The
            // garbled line lacks the "ccc-iii = " form and sits between fields 027 and 028.
            if (aprovar) {
                b += Linha(9, 0, QStringLiteral("0")) + Linha(10, 0, o.rede) + Linha(11, 0, o.tipo) +
                     Linha(12, 0, t.nsu) + Linha(13, 0, QStringLiteral("AUT") + t.nsu) + Linha(22, 0, agora) +
                     Linha(23, 0, hora) + Linha(27, 0, t.controle) +
                     (modoAtual == Modo::RespostaIlegivel ? QByteArray("NSU\t") + t.nsu.toLatin1() + "\r\n"
                                                          : QByteArray()) +
                     Comprovante(operacao == QLatin1String("CRT") ? QStringLiteral("COMPROVANTE DE VENDA")
                                                                  : QStringLiteral("OPERACAO ADMINISTRATIVA"),
                                 t) +
                     Linha(30, 0, QStringLiteral("TRANSACAO APROVADA"));
            } else {
                b += Linha(9, 0, QStringLiteral("5")) + Linha(10, 0, o.rede) + Linha(12, 0, t.nsu) +
                     Linha(28, 0, QStringLiteral("0")) + Linha(30, 0, QStringLiteral("TRANSACAO NEGADA"));
            }
            // Without the 999 line a reader can't tell the answer from one still being written.
            if (!(modoAtual == Modo::RespostaIncompleta && operacao == QLatin1String("CRT")))
                b += Linha(999, 999, QStringLiteral("0"));
            Grava(resp(QStringLiteral("INTPOS.001")), b, o.escritaEmPartes);
            return true;
        }
        Transacao *t = Busca(c);
        const QString nsu = c.value(12);
        if (operacao == QLatin1String("CNF")) {
            sequencia << QStringLiteral("CNF ") + nsu;
            if (t) {
                // Counted even when the state doesn't change, so a sale confirmed twice shows 2.
                ++t->confirmacoes;
                if (t->estado == Estado::Pendente)
                    t->estado = Estado::Confirmada;
                else if (t->estado == Estado::CancelamentoPendente)
                    t->estado = Estado::Cancelada;
            }
            return true;
        }
        if (operacao == QLatin1String("NCN")) {
            sequencia << QStringLiteral("NCN ") + nsu;
            if (t && t->estado == Estado::Pendente)
                t->estado = Estado::Desfeita;
            return true;
        }
        if (operacao == QLatin1String("CNC")) {
            sequencia << QStringLiteral("CNC ") + nsu;
            // Only a confirmed sale can be cancelled; a second CNC before the CNF finds it in
            // CancelamentoPendente and is answered with "9".
            const bool pode = t && t->estado == Estado::Confirmada;
            if (pode)
                t->estado = Estado::CancelamentoPendente;
            Transacao copia = t ? *t : Transacao();
            g.unlock();
            QByteArray b = Linha(0, 0, operacao) + Linha(1, 0, c.value(1));
            if (pode)
                b += Linha(9, 0, QStringLiteral("0")) + Linha(10, 0, o.rede) + Linha(12, 0, nsu) +
                     Comprovante(QStringLiteral("COMPROVANTE DE CANCELAMENTO"), copia) +
                     Linha(30, 0, QStringLiteral("CANCELAMENTO APROVADO"));
            else
                b += Linha(9, 0, QStringLiteral("9")) + Linha(28, 0, QStringLiteral("0")) +
                     Linha(30, 0, QStringLiteral("TRANSACAO NAO ENCONTRADA"));
            b += Linha(999, 999, QStringLiteral("0"));
            Grava(resp(QStringLiteral("INTPOS.001")), b, o.escritaEmPartes);
            return true;
        }
        // Any other operation gets the status file and a log entry, with no answer.
        sequencia << operacao;
        return true;
    }

    void Laco()
    {
        while (rodando) {
            Modo modoAtual;
            {
                // One reading of the mode serves the whole round; a change made meanwhile counts
                // from the next one.
                std::lock_guard<std::mutex> g(m);
                modoAtual = modo;
            }
            const QString arquivo = req(QStringLiteral("INTPOS.001"));
            // With NaoAtivo the request stays in the folder and is taken once the mode changes.
            if (modoAtual != Modo::NaoAtivo && QFile::exists(arquivo)) {
                QFile f(arquivo);
                QByteArray bytes;
                if (f.open(QIODevice::ReadOnly))
                    bytes = f.readAll();
                f.close();
                QString operacao;
                QMap<int, QString> campos;
                if (Le(bytes, operacao, campos)) {
                    bool aprovar = modoAtual != Modo::Recusa;
                    if (operacao == QLatin1String("CRT")) {
                        std::lock_guard<std::mutex> g(m);
                        // The script wins over the mode: with Recusa and a script of {true}, the
                        // next sale is approved and later ones are refused. ADM doesn't use up
                        // entries.
                        if (!roteiro.isEmpty())
                            aprovar = roteiro.takeFirst();
                    }
                    if (!Atende(operacao, campos, modoAtual, aprovar)) {
                        vivo = false;
                        rodando = false;
                        break;
                    }
                    cv.notify_all();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(o.intervaloMs));
        }
    }
};

// Creates both folders but doesn't start the watcher. The options are not changed afterwards, so
// the thread reads them without the lock.
SimuladorTef::SimuladorTef(const Opcoes &opcoes) : d(std::make_unique<Impl>())
{
    d->o = opcoes;
    d->modo = opcoes.modo;
    QDir().mkpath(opcoes.pastaRequisicao);
    QDir().mkpath(opcoes.pastaResposta);
}

SimuladorTef::~SimuladorTef()
{
    para();
}

void SimuladorTef::inicia()
{
    if (d->rodando)
        return;
    d->rodando = true;
    d->vivo = true;
    d->t = std::thread([this] { d->Laco(); });
}

// Waits for the request in hand, its delay included. Harmless when never started or called twice,
// but not to be called from the aoReceber callback, where the thread would join itself.
void SimuladorTef::para()
{
    d->rodando = false;
    if (d->t.joinable())
        d->t.join();
}

void SimuladorTef::defineModo(Modo modo)
{
    std::lock_guard<std::mutex> g(d->m);
    d->modo = modo;
}

// Replaces what was left of an earlier script.
void SimuladorTef::proximasVendas(const QList<bool> &aprovar)
{
    std::lock_guard<std::mutex> g(d->m);
    d->roteiro = aprovar;
}

QList<SimuladorTef::Requisicao> SimuladorTef::requisicoes() const
{
    std::lock_guard<std::mutex> g(d->m);
    return d->requisicoes;
}

QStringList SimuladorTef::sequencia() const
{
    std::lock_guard<std::mutex> g(d->m);
    return d->sequencia;
}

// Returns a snapshot: later changes to the ledger don't reach it.
QList<SimuladorTef::Transacao> SimuladorTef::transacoes() const
{
    std::lock_guard<std::mutex> g(d->m);
    return d->transacoes;
}

// Counts from construction, not from this call, and gives false when the time runs out. A request
// is counted before its ledger entry and answer are made, so a true result doesn't prove that
// those are done.
bool SimuladorTef::esperaRequisicoes(int n, int ms) const
{
    std::unique_lock<std::mutex> g(d->m);
    return d->cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return d->requisicoes.size() >= n; });
}

bool SimuladorTef::ativo() const
{
    return d->vivo;
}

void SimuladorTef::aoReceber(std::function<void(const Requisicao &)> f)
{
    std::lock_guard<std::mutex> g(d->m);
    d->aoReceber = std::move(f);
}

} // namespace pdv::testtef
