#pragma once
// The program started against a fresh demo database: a program folder of its
// own with VidOdo.ini pointing at the database (register and server on the
// same file), a scripted prompt service, and helpers that drive the modal
// login while the start-up waits on it.
#include "core/Globais.h"
#include "core/Inicio.h"
#include "core/Logs.h"
#include "core/Modulos.h"
#include "core/Telas.h"
#include "core/UDM.h"
#include "core/UPadraoVidOdo.h"
#include "core/USelEmp.h"
#include "core/USenha.h"
#include "core/untFuncoes.h"
#include "platform/db/Query.h"
#include "platform/ui/PromptService.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

class InicioDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", home.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        ReiniciaGlobais();
        sArquivoLogOperacao.clear();
        // The operation log is written to the current folder, the program
        // folder of a real run.
        pastaAntes = QDir::currentPath();
        QDir::setCurrent(home.path());
        base = std::make_unique<pdv::test::TempDatabase>(true);
        EscreveIni(QStringLiteral("1"));
    }
    void TearDown() override
    {
        FinalizaPrograma();
        for (const QString &t : telasTeste)
            RemoveEntradaTela(t);
        ReiniciaGlobais();
        sArquivoLogOperacao.clear();
        ReiniciaPastaProgramaIni();
        QDir::setCurrent(pastaAntes);
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
    }

    void EscreveIni(const QString &offline, const QString &caminho = QString())
    {
        const QString db = caminho.isEmpty() ? base->path() : caminho;
        QFile f(home.path() + QStringLiteral("/VidOdo.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[ConfiguracaoLocal]\r\nCaminhoBancoPAF=%1\r\nCaminhoBancoServer=%1\r\n"
                               "UsuarioDB=SYSDBA\r\nSenhaDB=masterkey\r\nUsuarioServerDB=SYSDBA\r\n"
                               "SenhaServerDB=masterkey\r\nCaixa=1\r\nEmpresa=1\r\nOFFLINE=%2\r\n"
                               "[VENDAS]\r\nSELCLI=N\r\nSelCliFec=N\r\n[VISIVEL]\r\nMESA02=S\r\n")
                    .arg(db, offline)
                    .toLocal8Bit());
    }

    // Runs the start-up; `noLogin` acts on the login dialog once it is up
    // (typing, pressing buttons); it runs again for each further show.
    TFrmPadraoVidODo *Inicia(std::function<void(TFrmSenha *)> noLogin)
    {
        QTimer vigia;
        vigia.setInterval(0);
        QPointer<TFrmSenha> ultimo;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (FrmSenha && FrmSenha != ultimo && FrmSenha->isVisible()) {
                ultimo = FrmSenha;
                vigia.stop();
                noLogin(FrmSenha);
            }
        });
        vigia.start();
        return CriaModulosEJanela();
    }

    static void Digita(TFrmSenha *f, const QString &usuario, const QString &senha)
    {
        f->Edtusu->setText(usuario);
        f->Edtsenha->setText(senha);
    }

    // Logs in as ADMIN/1234 (one company: no choice shown).
    TFrmPadraoVidODo *IniciaAdmin()
    {
        return Inicia([](TFrmSenha *f) {
            Digita(f, QStringLiteral("ADMIN"), QStringLiteral("1234"));
            f->BtnOKClick();
            // A refused login must not hang the test.
            if (f->isVisible())
                f->BtnCancelarClick();
        });
    }

    // Runs a statement on a connection of its own (another station).
    void Executa(const QString &sql)
    {
        auto c = base->connect();
        c->executeImmediate(sql);
    }
    QVariant Valor(const QString &sql)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }

    // A screen entry for the test, removed afterwards.
    void RegistraTelaTeste(const QString &nome, FabricaTela f)
    {
        RegistraTela(nome, std::move(f));
        telasTeste << nome;
    }

    QTemporaryDir home;
    QByteArray antes;
    QString pastaAntes;
    std::unique_ptr<pdv::test::TempDatabase> base;
    ScriptedPromptService prompt;
    QStringList telasTeste;
};
