// The start-up's hold on its data folder (TomaPastaDeDados, as main() runs
// it): a copy of the same session is asked about, closed on Yes and waited
// for on screen, kept on No; a pdv-dbtool at work on the folder's database is
// waited for, named, and when it keeps the folder the start ends saying so,
// having written nothing there; with the folder held, pdv-dbtool is refused.

#include "core/routines/FalhaPartida.h"
#include "platform/db/Engine.h"
#include "platform/os/FolderLock.h"
#include "platform/os/WindowTitleRegistry.h"
#include "tests/app/ProgramaReal.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <cstdio>

namespace {

constexpr const char *kPastaAuxiliar = "PDV_TESTE_PASTA_AUXILIAR";
// A file the test lays once the wait has said that the copy closes: the
// copy ends only then (on a busy machine its end could otherwise come
// before the wait looked again, and the wait would never say it).
constexpr const char *kMarcaFechando = "PDV_TESTE_MARCA_FECHANDO";
// How long the copy takes to end once it closes (ms; default 500).
constexpr const char *kFimDaCopiaMs = "PDV_TESTE_FIM_DA_COPIA_MS";

class PastaDeDados : public ProgramaFixture {
protected:
    void TearDown() override
    {
        for (QProcess *p : {&auxiliar, &dbtool})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        pdv::os::dataFolderLock().release();
        ProgramaFixture::TearDown();
    }

    // The copy of this same session that holds the folder, started; what it
    // printed until it said "pronto".
    QByteArray IniciaCopiaAberta()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPastaAuxiliar), home.path());
        if (!marcaFechando.isEmpty())
            env.insert(QString::fromLatin1(kMarcaFechando), marcaFechando);
        auxiliar.setProcessEnvironment(env);
        auxiliar.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=PastaDeDadosAuxiliar.CopiaAberta")});
        QByteArray saida;
        while (!saida.contains("pronto") && auxiliar.waitForReadyRead(30000))
            saida += auxiliar.readAllStandardOutput();
        return saida;
    }

    // Records, while the start-up waits, what its wait window says.
    void OlhaAEspera()
    {
        olha.setInterval(50);
        QObject::connect(&olha, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmEsperaBanco") && w->isVisible())
                    if (auto *l = w->findChild<QLabel *>(QStringLiteral("lblMensagem"))) {
                        if (esperas.isEmpty())
                            desdeAEspera.start();
                        espera = l->text();
                        if (esperas.isEmpty() || esperas.last() != espera)
                            esperas << espera;
                        if (!marcaFechando.isEmpty() &&
                            espera.startsWith(QStringLiteral("O PDV aberto nesta pasta de dados está fechando:")))
                            QFile(marcaFechando).open(QIODevice::WriteOnly);
                    }
        });
        olha.start();
    }

    // pdv-dbtool adding a cashier to the folder's database, waiting for the
    // password on its input: it holds the folder meanwhile.
    void DbToolAberto()
    {
        banco = home.filePath(QStringLiteral("pdv.fdb"));
        ASSERT_TRUE(QFile::copy(base->path(), banco));
        dbtool.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("cashier"), banco, QStringLiteral("MARIA")});
        ASSERT_TRUE(dbtool.waitForStarted(30000));
        // Its note in the folder's file says it holds it; the engine's lock
        // folder it lays next is there too (what it writes of itself, before
        // it reads the password).
        const QByteArray nota = "pdv-dbtool " + QByteArray::number(dbtool.processId()) + '\n';
        ASSERT_TRUE(EsperaAte(
            [&] {
                QFile f(home.filePath(QLatin1String(pdv::os::FolderLock::FileName)));
                return f.open(QIODevice::ReadOnly) && f.readAll() == nota &&
                       QFileInfo::exists(pdv::db::lockFolderOf(home.path()));
            },
            30000, [&] { return dbtool.state() == QProcess::Running; }))
            << dbtool.readAllStandardError().constData();
    }

    QProcess auxiliar, dbtool;
    QTimer olha;
    QString espera, banco;
    // Set before the copy starts: it ends only once the wait said it closes.
    QString marcaFechando;
    // Each text the wait window showed, in order.
    QStringList esperas;
    // Since the wait window was first seen.
    QElapsedTimer desdeAEspera;
};

} // namespace

// The running copy as the program is to this one: the folder's lock and the
// window's title, until it is asked to close. Runs only when the test below
// starts it.
TEST(PastaDeDadosAuxiliar, CopiaAberta)
{
    const QString pasta = qEnvironmentVariable(kPastaAuxiliar);
    if (pasta.isEmpty())
        GTEST_SKIP() << "processo filho: executado por CopiaDaMesmaSessaoPerguntaEFecha";
    qputenv("PDV_HOME", pasta.toLocal8Bit());
    pdv::os::FolderLock trava;
    ASSERT_EQ(trava.tryLock(pasta, QStringLiteral("pdv")), pdv::os::FolderLock::State::Held);
    pdv::os::WindowTitleRegistry titulo;
    bool fechar = false;
    titulo.onClose = [&] { fechar = true; };
    ASSERT_TRUE(titulo.registerTitle(PdvApplication::title()));
    std::printf("pronto\n");
    std::fflush(stdout);
    QSignalSpy nunca(qApp, &QObject::destroyed);
    for (int i = 0; i < 6000 && !fechar; ++i)
        nunca.wait(10);
    const QString marca = qEnvironmentVariable(kMarcaFechando);
    for (int i = 0; i < 300 && !marca.isEmpty() && !QFileInfo::exists(marca); ++i)
        QThread::msleep(100);
    // Its end takes a moment, as the program's does.
    QThread::msleep(qEnvironmentVariableIsSet(kFimDaCopiaMs) ? qEnvironmentVariableIntValue(kFimDaCopiaMs) : 500);
}

TEST_F(PastaDeDados, CopiaDaMesmaSessaoPerguntaEFecha)
{
    marcaFechando = home.filePath(QStringLiteral("teste-fechando.marca"));
    const QByteArray saida = IniciaCopiaAberta();
    ASSERT_TRUE(saida.contains("pronto")) << saida.constData();
    const qint64 pid = auxiliar.processId();
    const QString antes = RetratoDaPasta(home.path());

    // No: the running copy stays, this one ends with nothing written.
    prompt.respondeNao();
    EXPECT_EQ(TomaPastaDeDados(), 0);
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto,
              QString::fromUtf8("Este programa já está aberto!\rDeseja Fecha-la e abrir novamente?"));
    EXPECT_FALSE(pdv::os::dataFolderLock().held());
    EXPECT_EQ(auxiliar.state(), QProcess::Running);
    EXPECT_EQ(RetratoDaPasta(home.path()).toStdString(), antes.toStdString());

    // Yes: it closes, and this one waits for the folder, saying so; once
    // the running copy has said it closes, the wait can no longer be given up.
    OlhaAEspera();
    prompt.respondeSim();
    EXPECT_EQ(TomaPastaDeDados(), -1) << Mensagens();
    EXPECT_TRUE(pdv::os::dataFolderLock().held());
    EXPECT_TRUE(auxiliar.state() == QProcess::NotRunning || auxiliar.waitForFinished(10000));
    ASSERT_FALSE(esperas.isEmpty());
    for (const QString &texto : esperas) {
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Fechando o PDV aberto nesta pasta de dados:\n") + home.path() +
                                     QLatin1Char('\n')) ||
                    texto.startsWith(QStringLiteral("O PDV aberto nesta pasta de dados está fechando:\n") +
                                     home.path() + QLatin1Char('\n')))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Aberto por: pdv (processo %1)").arg(pid))) << texto.toStdString();
    }
    EXPECT_TRUE(esperas.last().startsWith(QStringLiteral("O PDV aberto nesta pasta de dados está fechando:")))
        << esperas.last().toStdString();
    EXPECT_TRUE(esperas.last().endsWith(QStringLiteral(" s."))) << esperas.last().toStdString();
}

// A copy that took the request but ends long after this program's first
// wait ran out (a busy machine's close took 25 s): this program waits for it
// all the same and takes the folder, where it ended refused and left the
// shop with no station.
TEST_F(PastaDeDados, CopiaQueAceitouEDemoraAindaEEsperada)
{
    marcaFechando = home.filePath(QStringLiteral("teste-fechando.marca"));
    qputenv(kFimDaCopiaMs, "25000");
    const QByteArray saida = IniciaCopiaAberta();
    qunsetenv(kFimDaCopiaMs);
    ASSERT_TRUE(saida.contains("pronto")) << saida.constData();
    OlhaAEspera();
    prompt.respondeSim();
    EXPECT_EQ(TomaPastaDeDados(), -1) << Mensagens();
    EXPECT_TRUE(pdv::os::dataFolderLock().held());
    EXPECT_GE(desdeAEspera.elapsed(), 24000);
    EXPECT_TRUE(auxiliar.state() == QProcess::NotRunning || auxiliar.waitForFinished(10000));
}

// The running copy gone (killed) while the question waits for the cashier:
// her Sim takes the folder it left free, where the start said it was in use
// by that dead process and the shop had to start the program once more.
TEST_F(PastaDeDados, CopiaQueSomeAntesDoSimDeixaAPasta)
{
    const QByteArray saida = IniciaCopiaAberta();
    ASSERT_TRUE(saida.contains("pronto")) << saida.constData();
    struct MataAntesDeResponder : ScriptedPromptService {
        QProcess *copia = nullptr;
        PromptAnswer ask(const PromptRequest &r) override
        {
            if (copia && copia->state() != QProcess::NotRunning) {
                copia->kill();
                copia->waitForFinished(10000);
            }
            return ScriptedPromptService::ask(r);
        }
    } resposta;
    resposta.copia = &auxiliar;
    resposta.respondeSim();
    EXPECT_EQ(TomaPastaDeDados(), -1) << resposta.textos(PromptKind::Atencao).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pdv::os::dataFolderLock().held());
    EXPECT_EQ(auxiliar.state(), QProcess::NotRunning);
}

// Once the running copy has said it closes, Esc on the wait gives nothing
// up: the copy ends anyway, and this program takes the folder.
TEST_F(PastaDeDados, EscDepoisQueACopiaFechaNaoDesiste)
{
    // The copy ends only once the Esc went: on a busy machine it ended
    // before the wait had said that it closes, and no Esc was tried.
    marcaFechando = home.filePath(QStringLiteral("teste-fechando.marca"));
    const QByteArray saida = IniciaCopiaAberta();
    ASSERT_TRUE(saida.contains("pronto")) << saida.constData();
    int escs = 0;
    QTimer esc;
    esc.setInterval(50);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmEsperaBanco") && w->isVisible())
                if (auto *l = w->findChild<QLabel *>(QStringLiteral("lblMensagem")))
                    if (l->text().startsWith(QStringLiteral("O PDV aberto nesta pasta de dados está fechando:"))) {
                        QTest::keyClick(w, Qt::Key_Escape);
                        ++escs;
                        QFile(marcaFechando).open(QIODevice::WriteOnly);
                    }
    });
    esc.start();
    prompt.respondeSim();
    EXPECT_EQ(TomaPastaDeDados(), -1) << Mensagens();
    esc.stop();
    EXPECT_GT(escs, 0);
    EXPECT_TRUE(pdv::os::dataFolderLock().held());
    EXPECT_TRUE(auxiliar.state() == QProcess::NotRunning || auxiliar.waitForFinished(10000));
}

namespace {

struct CasoSim {
    const char *nome;
    // The running station is busy (stopped) from before the question until
    // this program has given up.
    bool ocupada;
    // Esc on the wait; otherwise the wait runs out.
    bool esc;
};

class SimComAEstacaoOcupada : public PastaDeDados, public ::testing::WithParamInterface<CasoSim> {
protected:
    void TearDown() override
    {
        if (estacao.state() != QProcess::NotRunning) {
            pdv::test::Sinaliza(estacao, SIGCONT);
            estacao.kill();
            estacao.waitForFinished(10000);
        }
        PastaDeDados::TearDown();
    }
    QProcess estacao;
};

} // namespace

// The real station at its login, started from this program's session (its
// temporary folder), and Yes to the question here. Free to act, it closes
// with status 0 and this program takes the folder. Busy while this program
// waits (stopped), Esc or the wait running out takes the request back: this
// program ends refused, and the station, awake again, keeps running with
// its folder, and still closes on a request that stands.
TEST_P(SimComAEstacaoOcupada, FechaOuContinua)
{
    const CasoSim caso = GetParam();
    PreparaPrograma(estacao, home.path(), QDir::tempPath());
    estacao.start(QStringLiteral(PDV_PROGRAMA), {});
    ASSERT_TRUE(estacao.waitForStarted(10000));
    const auto vivo = [&] { return estacao.state() == QProcess::Running; };
    ASSERT_TRUE(EsperaAte([&] { return pdv::os::WindowTitleRegistry::findWindow(PdvApplication::title()); }, 60000,
                          vivo))
        << estacao.readAll().toStdString();
    const pid_t pid = pid_t(estacao.processId());
    if (caso.ocupada)
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QTimer desiste;
    if (caso.esc) {
        // Esc a second after the wait shows.
        desiste.setInterval(1000);
        QObject::connect(&desiste, &QTimer::timeout, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmEsperaBanco") && w->isVisible())
                    QTest::keyClick(w, Qt::Key_Escape);
        });
        desiste.start();
    }
    OlhaAEspera();
    prompt.respondeSim();
    QElapsedTimer relogio;
    relogio.start();
    // When the station's process ended (gone or a zombie), by this clock:
    // read beside the wait, which holds this thread.
    std::atomic<qint64> estacaoFim{-1};
    std::atomic<bool> paraDeOlhar{false};
    std::thread olhaEstacao([&] {
        const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
        while (!paraDeOlhar) {
            QFile f(stat);
            const QByteArray linha = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            const int fecha = linha.lastIndexOf(')');
            if (linha.isEmpty() || (fecha > 0 && linha.mid(fecha + 2, 1) == "Z")) {
                estacaoFim = relogio.elapsed();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const int resultado = TomaPastaDeDados();
    const qint64 esperou = relogio.elapsed();
    const qint64 desdeQueMostrou = desdeAEspera.isValid() ? desdeAEspera.elapsed() : -1;
    paraDeOlhar = true;
    olhaEstacao.join();
    desiste.stop();
    if (!caso.ocupada) {
        EXPECT_EQ(resultado, -1) << Mensagens();
        EXPECT_TRUE(pdv::os::dataFolderLock().held());
        ASSERT_TRUE(estacao.state() == QProcess::NotRunning || estacao.waitForFinished(10000));
        EXPECT_EQ(estacao.exitCode(), 0) << estacao.readAll().toStdString();
        // The folder taken once the station was gone: on a busy machine its
        // end takes longer than the wait's 10 s, and once it closes it is
        // waited for.
        ASSERT_GE(estacaoFim, 0) << "the station had not ended when the wait was over";
        std::printf("station gone %lld ms after Yes, the folder taken %lld ms after Yes\n",
                    static_cast<long long>(estacaoFim.load()), static_cast<long long>(esperou));
        return;
    }
    EXPECT_EQ(resultado, 1) << Mensagens();
    EXPECT_FALSE(pdv::os::dataFolderLock().held());
    // Esc (a second after the wait showed) ends it at once; otherwise it
    // runs its 10 s.
    if (caso.esc)
        EXPECT_TRUE(desdeQueMostrou >= 0 && desdeQueMostrou < 9000) << desdeQueMostrou;
    else
        EXPECT_GE(esperou, 10000);
    EXPECT_TRUE(espera.endsWith(QStringLiteral("(Esc cancela).")) && espera.contains(QStringLiteral("processo %1").arg(pid)))
        << espera.toStdString();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // Awake, it finds the request taken back and goes on.
    EXPECT_FALSE(estacao.waitForFinished(3000)) << estacao.readAll().toStdString();
    EXPECT_TRUE(pdv::os::WindowTitleRegistry::findWindow(PdvApplication::title()));
    EXPECT_EQ(pdv::os::dataFolderLock().tryLock(home.path(), QStringLiteral("pdv")),
              pdv::os::FolderLock::State::Busy);
    pdv::os::CloseRequest pedido;
    ASSERT_TRUE(pedido.send(PdvApplication::title()));
    EXPECT_TRUE(EsperaAte(
        [&] {
            QCoreApplication::processEvents();
            return pedido.accepted();
        },
        10000));
    // Its end may already have been seen while the request was waited for.
    ASSERT_TRUE(estacao.state() == QProcess::NotRunning || estacao.waitForFinished(10000));
    EXPECT_EQ(estacao.exitCode(), 0) << estacao.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, SimComAEstacaoOcupada,
                         ::testing::Values(CasoSim{"Livre", false, false}, CasoSim{"OcupadaEsc", true, true},
                                           CasoSim{"OcupadaEsperaEsgotada", true, false}),
                         [](const auto &i) { return std::string(i.param.nome); });

TEST_F(PastaDeDados, DbToolTrabalhandoEEsperadoENomeado)
{
    ASSERT_NO_FATAL_FAILURE(DbToolAberto());
    const qint64 pid = dbtool.processId();
    OlhaAEspera();
    // The tool's work after the password took past the station's 20 s at
    // load 60; what is tested is that the start waits for it.
    const int esperaAntes = TFrmPadraoVidODo::EsperaBancoMs;
    TFrmPadraoVidODo::EsperaBancoMs = 120000;
    // The cashier's password comes while the start-up waits.
    QTimer::singleShot(1500, [this] {
        dbtool.write("4321\n");
        dbtool.closeWriteChannel();
    });
    const int resultado = TomaPastaDeDados();
    TFrmPadraoVidODo::EsperaBancoMs = esperaAntes;
    EXPECT_EQ(resultado, -1) << Mensagens();
    EXPECT_TRUE(pdv::os::dataFolderLock().held());
    EXPECT_TRUE(espera.startsWith(QStringLiteral("A pasta de dados do PDV está em uso por outro programa:\n") +
                                  home.path()))
        << espera.toStdString();
    EXPECT_TRUE(espera.contains(QStringLiteral("Aberto por: pdv-dbtool (processo %1)").arg(pid)))
        << espera.toStdString();
    // Its work done, the folder was free.
    EXPECT_TRUE(dbtool.state() == QProcess::NotRunning || dbtool.waitForFinished(30000));
    EXPECT_EQ(dbtool.exitCode(), 0) << dbtool.readAllStandardError().constData();
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

TEST_F(PastaDeDados, DbToolQueNaoSaiRecusaSemGravarNada)
{
    ASSERT_NO_FATAL_FAILURE(DbToolAberto());
    const qint64 pid = dbtool.processId();
    const QString antes = RetratoDaPasta(home.path());
    const int esperaAntes = TFrmPadraoVidODo::EsperaBancoMs;
    TFrmPadraoVidODo::EsperaBancoMs = 1500;
    const int resultado = TomaPastaDeDados();
    TFrmPadraoVidODo::EsperaBancoMs = esperaAntes;
    EXPECT_EQ(resultado, 1);
    EXPECT_TRUE(HouveFalhaPartida());
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao)[0],
              QString::fromUtf8("A pasta de dados do PDV já está em uso por outro programa:\r") + home.path() +
                  QStringLiteral("\rAberto por: pdv-dbtool (processo %1)").arg(pid) +
                  QString::fromUtf8("\rSó um PDV abre cada pasta de dados. Feche o outro programa e abra o PDV "
                                    "novamente."));
    EXPECT_EQ(RetratoDaPasta(home.path()).toStdString(), antes.toStdString());
    dbtool.closeWriteChannel();
    ASSERT_TRUE(dbtool.waitForFinished(30000));
    EXPECT_EQ(dbtool.exitCode(), 1);
}

// The station holds its folder: pdv-dbtool on the folder's database is
// refused at once, before it asks for anything, naming the station.
TEST_F(PastaDeDados, DbToolRecusadoComAEstacaoAberta)
{
    banco = home.filePath(QStringLiteral("pdv.fdb"));
    ASSERT_TRUE(QFile::copy(base->path(), banco));
    ASSERT_EQ(TomaPastaDeDados(), -1);
    const QString antes = RetratoDaPasta(home.path());
    dbtool.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("cashier"), banco, QStringLiteral("MARIA")});
    ASSERT_TRUE(dbtool.waitForFinished(60000));
    const QString erro = QString::fromUtf8(dbtool.readAllStandardError());
    EXPECT_EQ(dbtool.exitCode(), 1) << erro.toStdString();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("A pasta %1 está em uso por pdv (processo %2)")
                                    .arg(home.path())
                                    .arg(QCoreApplication::applicationPid())))
        << erro.toStdString();
    EXPECT_EQ(RetratoDaPasta(home.path()).toStdString(), antes.toStdString());
}
