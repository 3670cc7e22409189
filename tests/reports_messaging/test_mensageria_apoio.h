#pragma once
// The company's SMTP account pointed at a loopback SMTP sink, a loopback
// HTTP server for the WhatsApp service, and a helper that acts on a modal
// window once it is up (the e-mail form, the output dialog).
#include "core/routines/Globais.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mensageria {

// SQL that points company 1's e-mail settings at the sink.
inline QString ContaSmtp(quint16 porta)
{
    return QStringLiteral("UPDATE PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = %1, "
                          "USUARIO_SMTP = 'loja@teste.com.br', SENHA_SMTP = 'senha-smtp', SMTP_CONEXAO_SEGURA = 'N', "
                          "EMAILCCO = 'copia@loja.com.br', WHATS_SERVER = NULL WHERE COD_EMP = 1")
        .arg(porta);
}

// Runs `acao` on the first modal window of type T that comes up (once).
template <typename T>
void QuandoModal(std::function<void(T *)> acao)
{
    auto *vigia = new QTimer(qApp);
    vigia->setInterval(5);
    QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, acao] {
        if (T *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            vigia->stop();
            vigia->deleteLater();
            acao(w);
        }
    });
    vigia->start();
}

// Text of a PDF as pdftotext reads it.
inline QString TextoPdf(const QByteArray &pdf, const QString &pasta)
{
    const QString arquivo = pasta + QStringLiteral("/lido.pdf");
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString HtmlDe(const pdv::testnet::MimePart &raiz)
{
    for (const pdv::testnet::MimePart &p : pdv::testnet::mimeLeaves(raiz))
        if (p.contentType() == "text/html")
            return QString::fromUtf8(p.body);
    return QString();
}

inline QList<pdv::testnet::MimePart> Anexos(const pdv::testnet::MimePart &raiz)
{
    QList<pdv::testnet::MimePart> r;
    for (const pdv::testnet::MimePart &p : pdv::testnet::mimeLeaves(raiz))
        if (p.header("Content-Disposition").startsWith("attachment"))
            r << p;
    return r;
}

} // namespace mensageria
