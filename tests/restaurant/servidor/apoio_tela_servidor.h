#pragma once
// A station whose central data module works on the server copy of the demo
// shop (register and server connections on the one server database), with
// a program folder of its own, a scripted prompt service, report tickets
// caught as documents and raw receipt printers written to files.
#include "tests/restaurant/apoio_telas.h"
#include "tests/restaurant/servidor/apoio_servidor.h"

#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/print/RenderedDocument.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class EstacaoServidor : public BancoServidor, protected ImpressoesDoTeste {
protected:
    EstacaoServidor() : ImpressoesDoTeste(home) {}
    void SetUp() override
    {
        BancoServidor::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(home.isValid());
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", home.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        ReiniciaGlobais();
        prompt = std::make_unique<ScriptedPromptService>();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
            b->setDatabaseName(nome);
            b->setParams(Parametros());
            b->open();
        }
        iCodEmpresa = 1;
        iCodCaixa = 1;
        iCodUsuario = 2;
        sNomeFantasia = QStringLiteral("Restaurante Demonstração");
        sTelefoneEmpresa = QStringLiteral("(62) 3333-4444");
        CapturaImpressoes();
    }
    void TearDown() override
    {
        EXPECT_EQ(SoltaImpressoes(), 0) << "a window the test waited for never came";
        if (dm) {
            dm.reset();
            DM = nullptr;
        }
        prompt.reset();
        ReiniciaGlobais();
        ReiniciaPastaProgramaIni();
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
        BancoServidor::TearDown();
    }

    void Ini(const char *arquivo, const char *secao, const char *chave, const QString &valor)
    {
        GravaValorIni(QString::fromLatin1(arquivo), QString::fromLatin1(secao), QString::fromLatin1(chave), valor);
    }
    std::string Mensagens() const { return TextoDasMensagens(*prompt); }

    QTemporaryDir home;
    QByteArray antes;
    std::unique_ptr<ScriptedPromptService> prompt;
    std::unique_ptr<TDM> dm;
};
