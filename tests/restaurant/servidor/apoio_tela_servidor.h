#pragma once
// A station whose central data module works on the server copy of the demo
// shop (register and server connections on the one server database), with
// a program folder of its own, a scripted prompt service, report tickets
// caught as documents and raw receipt printers written to files.
#include "tests/restaurant/apoio_telas.h"
#include "tests/restaurant/servidor/apoio_servidor.h"

#include "core/Globais.h"
#include "core/Impressora.h"
#include "core/UDM.h"
#include "core/untFuncoes.h"
#include "platform/base/Win1252.h"
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class EstacaoServidor : public BancoServidor {
protected:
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
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos.append(d);
            saidas.append(s);
        });
    }
    void TearDown() override
    {
        EXPECT_EQ(DescartaPassosPendentes(), 0) << "a window the test waited for never came";
        DefineSaidaDocumento({});
        DefineImpressoraNFCe({});
        MapaImpressoras().clear();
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

    // A raw receipt printer of that name, written to a file of the test.
    QString ImpressoraArquivo(const QString &impressora)
    {
        const QString arquivo = home.filePath(impressora + QStringLiteral(".bin"));
        MapaImpressoras().set(impressora, QStringLiteral("file:") + arquivo);
        return arquivo;
    }
    static QString Le(const QString &arquivo)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return win1252::decode(f.readAll());
    }
    // The caught document's text as pdftotext reads it back from its PDF.
    QString TextoPdf(const pdv::print::RenderedDocument &d)
    {
        const QString caminho = home.filePath(QStringLiteral("doc%1.pdf").arg(++pdfs));
        QString erro;
        if (!pdv::print::exportPdf(d, caminho, {}, &erro))
            return QStringLiteral("PDF: ") + erro;
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void Ini(const char *arquivo, const char *secao, const char *chave, const QString &valor)
    {
        GravaValorIni(QString::fromLatin1(arquivo), QString::fromLatin1(secao), QString::fromLatin1(chave), valor);
    }
    std::string Mensagens() const
    {
        std::string r;
        for (const PromptRequest &p : prompt->registros())
            r += "[" + p.texto.toStdString() + "] ";
        return r;
    }
    static bool Espera(const std::function<bool()> &condicao, int ms)
    {
        QDeadlineTimer prazo(ms);
        while (!condicao()) {
            if (prazo.hasExpired())
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    QTemporaryDir home;
    QByteArray antes;
    std::unique_ptr<ScriptedPromptService> prompt;
    std::unique_ptr<TDM> dm;
    QList<pdv::print::RenderedDocument> documentos;
    QList<SaidaImpressao> saidas;
    int pdfs = 0;
};
