/*
 * Runs the real sales program with nobody at the keyboard: it makes a data folder, starts the
 * program, answers the login, opens the register and rings up and closes sales. PreparaDados comes
 * first, then Inicia, AbreCaixa and NaTelaDeVenda, whose callback gets the screen that EntraCodigo
 * and FechaVenda work on; Finaliza ends the run. The call that opens a screen blocks until it
 * closes, so a timer is armed beforehand and its handler works the screen from the nested event
 * loop. Set-up failures throw, while the sale steps report a bool.
 */
#include "bench/ProgramaBench.h"

#include "app/Programa.h"
#include "cash_receivables/register/UAberturaCaixa.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/PromptService.h"
#include "core/routines/Globais.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USenha.h"
#include "core/startup/Inicio.h"
#include "platform/db/Engine.h"
#include "platform/os/FolderLock.h"
#include "sale/screens/ItensVenda.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace bench_programa {

QString PreparaDados(const QString &pasta)
{
    // pdv.sh sourced gives its functions only; prepare_data is what a run
    // does to a data folder that does not exist yet.
    QProcess p;
    // setProcessEnvironment replaces the whole environment, so it starts from the current one to
    // keep PATH and the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_DBTOOL"), QStringLiteral(PDV_DBTOOL));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // After -c, "pdv.sh" becomes $0, the source folder $1 and the data folder $2. As arguments,
    // paths with spaces need no escaping.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"$1/pdv.sh\" && prepare_data \"$2\""),
                                     QStringLiteral("pdv.sh"), QStringLiteral(PDV_SOURCE_DIR), pasta});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("pdv.sh could not prepare the data folder: " + p.readAll().toStdString());
    const QString banco = QDir(pasta).filePath(QStringLiteral("pdv.fdb"));
    if (!QFileInfo::exists(banco))
        throw std::runtime_error("pdv.sh made no database in " + pasta.toStdString());
    // PDV_BENCH_PAGINA=8192: the file as a shop that has not converted it
    // has it, its pages of that size (a backup restored so).
    const int pagina = qEnvironmentVariableIntValue("PDV_BENCH_PAGINA");
    // Unset or not a number reads as 0, which keeps the file as pdv.sh made it.
    if (pagina > 0) {
        const QString copia = banco + QStringLiteral(".fbk"), nova = banco + QStringLiteral(".nova");
        const auto gbak = [&](const QStringList &args) {
            QProcess g;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("FIREBIRD_LOCK"), pdv::db::lockFolderOf(pasta));
            g.setProcessEnvironment(e);
            g.setProcessChannelMode(QProcess::MergedChannels);
            g.start(QStringLiteral("gbak"), QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
            if (!g.waitForFinished(600000) || g.exitStatus() != QProcess::NormalExit || g.exitCode() != 0)
                throw std::runtime_error("gbak could not make the file of " + std::to_string(pagina) +
                                         "-byte pages: " + g.readAll().toStdString());
        };
        // A Firebird database keeps the page size it was created with, so changing it takes a
        // backup and a restore into a new file.
        gbak({QStringLiteral("-b"), banco, copia});
        gbak({QStringLiteral("-c"), QStringLiteral("-page_size"), QString::number(pagina), copia, nova});
        QFile::remove(copia);
        // QFile::rename does not overwrite, so the old file goes first; by now the restore has
        // succeeded, or gbak would have thrown.
        if (!QFile::remove(banco) || !QFile::rename(nova, banco))
            throw std::runtime_error("could not put the database of " + std::to_string(pagina) + "-byte pages in place");
    }
    std::printf("database: %s\n", qPrintable(banco));
    return banco;
}

TFrmPadraoVidODo *Inicia(const QString &pasta)
{
    // What main() does before the start-up: the data folder is the program
    // folder and the current one, and the engine's locks are beside it.
    qputenv("PDV_HOME", QFile::encodeName(pasta));
    pdv::os::dataFolderLock().tryLock(pasta, QStringLiteral("pdv"));
    QDir::setCurrent(pasta);
    QApplication::setQuitOnLastWindowClosed(false);
    if (TomaPastaDeDados() >= 0)
        throw std::runtime_error("another program holds the data folder " + pasta.toStdString());
    QString aviso;
    const QString semTravas = pdv::db::useDefaultLockFolder(pdv::db::lockFolderOf(pasta), &aviso);
    if (!semTravas.isEmpty() || !aviso.isEmpty())
        throw std::runtime_error("the engine cannot run as the program runs it: " +
                                 (semTravas.isEmpty() ? aviso : semTravas).toStdString());
    InstalaPrograma();
    // The login is modal inside the start-up: typed once it is on screen.
    QTimer vigia;
    // Interval 0 ticks whenever the event loop is idle, and it repeats because the login may not
    // be up at the first tick.
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (!FrmSenha || !FrmSenha->isVisible())
            return;
        // Stopped before typing, so that an event loop run by the click cannot enter this handler
        // again.
        vigia.stop();
        FrmSenha->Edtusu->setText(QStringLiteral("CAIXA"));
        FrmSenha->Edtsenha->setText(QStringLiteral("1234"));
        FrmSenha->BtnOKClick();
        // Still visible means the login was refused: cancelling lets the start-up return instead
        // of waiting for ever. FrmSenha is read again because the click may have cleared it.
        if (FrmSenha && FrmSenha->isVisible())
            FrmSenha->BtnCancelarClick();
    });
    vigia.start();
    TFrmPadraoVidODo *janela = AbrePrograma();
    if (!janela)
        throw std::runtime_error("the program ended at its start-up (login or company choice)");
    return janela;
}

void Finaliza()
{
    FinalizaPrograma();
    DesinstalaPrograma();
}

void AbreCaixa(TFrmPadraoVidODo &janela, ScriptedPromptService &prompt)
{
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&vigia] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *f = qobject_cast<TFrmAberturaCaixa *>(w);
            // The form is ready once its date is filled in: a blank mask such as "  /  /  " is
            // empty without its slashes, and the timer keeps polling.
            if (f && f->isVisible() && !f->EdtData->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
                vigia.stop();
                f->EdtSuprimento->setText(QStringLiteral("100"));
                f->BtnOk->click();
                return;
            }
        }
    });
    vigia.start();
    // Queued before the click, in the order the questions come, since L001Click blocks while they
    // are asked.
    prompt.respondeSim(); // Deseja abrir o Caixa?
    prompt.respondeNao(); // Deseja Imprimir a Abertura de Caixa (a preview to close)
    janela.L001Click();
    if (iIdCaixa <= 0)
        throw std::runtime_error("the register was not opened");
}

bool NaTelaDeVenda(TFrmPadraoVidODo &janela, const std::function<void(TFrmVendasCaixa &)> &corpo)
{
    bool abriu = false;
    QTimer::singleShot(0, [&] {
        QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
        if (!t)
            return;
        abriu = true;
        t->activateWindow();
        QTest::qWaitForWindowExposed(t);
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        corpo(*t);
        // Closing the screen lets the click below return. The QPointer is tested again because the
        // callback may have closed or destroyed it.
        if (t && t->isVisible())
            t->done(QDialog::Rejected);
    });
    janela.btnEcf->click();
    return abriu;
}

bool EntraCodigo(TFrmVendasCaixa &tela, const QString &codigo)
{
    const int antes = tela.ModeloItens()->rowCount();
    tela.edtCodBarra->setText(codigo);
    QTest::keyClick(tela.edtCodBarra, Qt::Key_Return);
    // Exactly one new row counts as success; a refused code leaves the count as it was and gives
    // false.
    return tela.ModeloItens()->rowCount() == antes + 1;
}

// Call this before the key that opens the closing screen. `confirmado` is held by reference and
// must outlive the timer; `noFechamento` is copied.
void ConfirmaFechamentoAoAbrir(bool &confirmado, const std::function<void()> &noFechamento)
{
    confirmado = false;
    QTimer::singleShot(0, [&confirmado, noFechamento] {
        QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
        if (!f)
            return;
        f->activateWindow();
        f->DBGridFormas->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        if (noFechamento)
            noFechamento();
        QTest::keyClick(f->DBGridFormas, Qt::Key_PageDown);
        // A form already destroyed counts as a closed sale; one still open is closed below so that
        // the caller's key press can return.
        confirmado = !f || f->VendaFechada();
        if (f && f->isVisible())
            f->close();
    });
}

bool FechaVenda(TFrmVendasCaixa &tela, const std::function<void()> &noFechamento)
{
    bool confirmado = false;
    ConfirmaFechamentoAoAbrir(confirmado, noFechamento);
    QTest::keyClick(tela.edtCodBarra, Qt::Key_F5);
    return confirmado;
}

QString CodigoBarra(int codigo)
{
    // Twelve digits, then a check digit weighted 3, 1, 3... from the right. For codigo 1,
    // 789000000001 sums to 43, so the digit is 7; the outer % 10 turns a 10 into 0. `codigo` must
    // fit nine digits.
    const QString base = QStringLiteral("789%1").arg(codigo, 9, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 11, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += (base.at(i).unicode() - '0') * peso;
    return base + QChar('0' + (10 - soma % 10) % 10);
}

}
