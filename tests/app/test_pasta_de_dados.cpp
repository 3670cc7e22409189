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

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

constexpr const char *kPastaAuxiliar = "PDV_TESTE_PASTA_AUXILIAR";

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

    // Records, while the start-up waits, what its wait window says.
    void OlhaAEspera()
    {
        olha.setInterval(50);
        QObject::connect(&olha, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmEsperaBanco") && w->isVisible())
                    if (auto *l = w->findChild<QLabel *>(QStringLiteral("lblMensagem")))
                        espera = l->text();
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
    // Its end takes a moment, as the program's does.
    QThread::msleep(500);
}

TEST_F(PastaDeDados, CopiaDaMesmaSessaoPerguntaEFecha)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPastaAuxiliar), home.path());
    auxiliar.setProcessEnvironment(env);
    auxiliar.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=PastaDeDadosAuxiliar.CopiaAberta")});
    QByteArray saida;
    while (!saida.contains("pronto") && auxiliar.waitForReadyRead(30000))
        saida += auxiliar.readAllStandardOutput();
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

    // Yes: it closes, and this one waits for the folder, saying so.
    OlhaAEspera();
    prompt.respondeSim();
    EXPECT_EQ(TomaPastaDeDados(), -1) << Mensagens();
    EXPECT_TRUE(pdv::os::dataFolderLock().held());
    EXPECT_TRUE(auxiliar.state() == QProcess::NotRunning || auxiliar.waitForFinished(10000));
    EXPECT_TRUE(espera.startsWith(QStringLiteral("Fechando o PDV aberto nesta pasta de dados:\n") + home.path()))
        << espera.toStdString();
    EXPECT_TRUE(espera.contains(QStringLiteral("Aberto por: pdv (processo %1)").arg(pid)))
        << espera.toStdString();
}

TEST_F(PastaDeDados, DbToolTrabalhandoEEsperadoENomeado)
{
    ASSERT_NO_FATAL_FAILURE(DbToolAberto());
    const qint64 pid = dbtool.processId();
    OlhaAEspera();
    // The cashier's password comes while the start-up waits.
    QTimer::singleShot(1500, [this] {
        dbtool.write("4321\n");
        dbtool.closeWriteChannel();
    });
    EXPECT_EQ(TomaPastaDeDados(), -1) << Mensagens();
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
