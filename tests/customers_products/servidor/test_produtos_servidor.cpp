// Two stations of the shop registering products without a bar code on one
// database of the shop's server, back to back: every registration is
// stored, each with a code of its own that is also its bar code.
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/PromptService.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QUuid>

#include <memory>

using pdv::test::FirebirdServer;

namespace {

constexpr int kPorEstacao = 30;

// One station: the program's data module and modules on the server
// database. The second station is this test program run again with the
// database in PDV_PRODUTOS_BANCO and the start signal's file in
// PDV_PRODUTOS_SINAL.
class ProdutosServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString porque;
        if (!FirebirdServer::available(&porque))
            GTEST_SKIP() << porque.toStdString();
        nome = qEnvironmentVariable("PDV_PRODUTOS_BANCO");
        proprio = nome.isEmpty();
        if (proprio)
            nome = FirebirdServer::copyDatabase(
                pdv::test::templateDatabase(true),
                QStringLiteral("produtos_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", home.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        ReiniciaGlobais();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
            b->setDatabaseName(nome);
            b->setParams(Parametros());
            b->open();
        }
        CriaModulosPadrao();
        iCodEmpresa = 1;
        iCodCaixa = 1;
        iCodUsuario = 1;
        sNomeUsuario = QStringLiteral("ADMIN");
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    }
    void TearDown() override
    {
        if (dm) {
            LiberaModulosPadrao();
            dm.reset();
            DM = nullptr;
        }
        ReiniciaGlobais();
        ReiniciaPastaProgramaIni();
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
        if (proprio && !nome.isEmpty())
            FirebirdServer::dropDatabase(nome);
    }
    static QStringList Parametros()
    {
        return {"user_name=" + FirebirdServer::user(), "password=" + FirebirdServer::password(), "lc_ctype=WIN1252"};
    }
    int Inteiro(const QString &sql) const
    {
        pdv::db::Database db(nome, Parametros());
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
    }

    // Registers `n` products named `prefixo` + number, without a bar code,
    // one right after the other on the quick registration screen; returns
    // the messages the station showed.
    QStringList Registra(const QString &prefixo, int n)
    {
        TFrmCadProdutoSimplificado f;
        f.show();
        for (int i = 1; i <= n; ++i) {
            f.BtnNovo->click();
            f.edtNome->setText(prefixo + QString::number(i));
            f.EdtValor->setValue(Currency::fromInt(i));
            PosicionaCombo(2, 4, f.cbxTributacao);
            f.BtnGravarClick();
        }
        return prompt.textos(PromptKind::Atencao);
    }

    QString nome;
    bool proprio = true;
    QTemporaryDir home;
    QByteArray antes;
    std::unique_ptr<TDM> dm;
    ScriptedPromptService prompt;
};

// Waits for the file to appear (the start signal of both stations).
void EsperaSinal(const QString &arquivo)
{
    for (int i = 0; i < 60000 && !QFile::exists(arquivo); ++i)
        QThread::msleep(1);
}

} // namespace

// The second station of the test below.
TEST_F(ProdutosServidor, DISABLED_OutraEstacaoRegistra)
{
    if (proprio)
        GTEST_SKIP() << "só como processo do teste ProdutosServidor.DuasEstacoesRegistramTodosComCodigosDistintos";
    std::fputs("PRONTA\n", stdout);
    std::fflush(stdout);
    EsperaSinal(qEnvironmentVariable("PDV_PRODUTOS_SINAL"));
    const QStringList mensagens = Registra(QStringLiteral("ESTACAO B "), kPorEstacao);
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProdutosServidor, DuasEstacoesRegistramTodosComCodigosDistintos)
{
    const int maior = Inteiro(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO"));
    QTemporaryDir pasta;
    const QString sinal = pasta.filePath(QStringLiteral("comecar"));
    QProcess outra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_PRODUTOS_BANCO"), nome);
    env.insert(QStringLiteral("PDV_PRODUTOS_SINAL"), sinal);
    outra.setProcessEnvironment(env);
    outra.setProcessChannelMode(QProcess::MergedChannels);
    outra.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ProdutosServidor.DISABLED_OutraEstacaoRegistra")});
    ASSERT_TRUE(outra.waitForStarted());
    QByteArray saida;
    while (!saida.contains("PRONTA") && outra.state() != QProcess::NotRunning && outra.waitForReadyRead(60000))
        saida += outra.readAll();
    ASSERT_TRUE(saida.contains("PRONTA")) << saida.toStdString();
    QFile(sinal).open(QIODevice::WriteOnly);

    const QStringList mensagens = Registra(QStringLiteral("ESTACAO A "), kPorEstacao);
    ASSERT_TRUE(outra.waitForFinished(120000));
    saida += outra.readAll();
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();

    // 60 of 60 stored, codes distinct, each product's code its bar code.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE NOME_PRO STARTING WITH 'ESTACAO A '")), 30);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE NOME_PRO STARTING WITH 'ESTACAO B '")), 30);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT COD_PRO) FROM PRODUTO WHERE COD_PRO > %1").arg(maior)), 60);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1 AND CODIGO_BARRA_PRO = "
                                   "CAST(COD_PRO AS VARCHAR(20))")
                        .arg(maior)),
              60);
}
