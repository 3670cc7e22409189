#pragma once
// Driving modal screens from a test: the steps run once the window is on
// screen, from inside its own message loop.
#include "core/data/Impressora.h"
#include "platform/base/Win1252.h"
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"
#include "platform/ui/PromptService.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

// Polls every 20 ms until `achar` gives a visible window, then runs `passos`
// on it once. Modal loops nest, so a plain zero timer may fire in the
// wrong one.
inline void QuandoAparecer(std::function<QWidget *()> achar, std::function<void(QWidget *)> passos)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(QStringLiteral("QuandoAparecer"));
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, achar, passos] {
        QWidget *w = achar();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->setObjectName(QString());
        timer->deleteLater();
        passos(w);
    });
    timer->start();
}

// Steps whose window never came: discarded at the end of a test, so they
// cannot run on the next one's windows. Gives how many there were.
inline int DescartaPassosPendentes()
{
    const auto pendentes = QCoreApplication::instance()->findChildren<QTimer *>(QStringLiteral("QuandoAparecer"),
                                                                               Qt::FindDirectChildrenOnly);
    for (QTimer *t : pendentes)
        delete t;
    return int(pendentes.size());
}

// The messages the prompt service was asked to show, for a failing check.
inline std::string TextoDasMensagens(const ScriptedPromptService &prompt)
{
    std::string r;
    for (const PromptRequest &p : prompt.registros())
        r += "[" + p.texto.toStdString() + "] ";
    return r;
}

// Report tickets caught as documents, raw receipt printers written to files
// of the test's folder, and caught documents read back as text.
class ImpressoesDoTeste {
protected:
    explicit ImpressoesDoTeste(const QTemporaryDir &pasta) : m_pasta(pasta) {}

    void CapturaImpressoes()
    {
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos.append(d);
            saidas.append(s);
        });
    }
    // Printing as it was; gives how many waited-for windows never came.
    int SoltaImpressoes()
    {
        DefineSaidaDocumento({});
        DefineImpressoraNFCe({});
        MapaImpressoras().clear();
        return DescartaPassosPendentes();
    }

    // A raw receipt printer of that name; gives the file it writes.
    QString ImpressoraArquivo(const QString &impressora)
    {
        const QString arquivo = m_pasta.filePath(impressora + QStringLiteral(".bin"));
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
    // The document's text as pdftotext reads it back from its PDF.
    QString TextoPdf(const pdv::print::RenderedDocument &d)
    {
        const QString caminho = m_pasta.filePath(QStringLiteral("doc%1.pdf").arg(++m_pdfs));
        QString erro;
        if (!pdv::print::exportPdf(d, caminho, {}, &erro))
            return QStringLiteral("PDF: ") + erro;
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QList<pdv::print::RenderedDocument> documentos;
    QList<SaidaImpressao> saidas;

private:
    const QTemporaryDir &m_pasta;
    int m_pdfs = 0;
};
