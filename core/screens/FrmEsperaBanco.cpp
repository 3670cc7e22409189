/*
 * Waits for a file held by another program, showing who holds it and how long is left. Espera owns
 * the whole wait: it builds the window on the stack, then alternates a short event loop with a new
 * attempt through abre, until that succeeds, the time runs out or the operator cancels. Atualiza
 * rewrites the text after each failed attempt. Once semVolta reports its point reached, the wait
 * can no longer be cancelled and its clock starts again.
 */
#include "core/screens/FrmEsperaBanco.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

TfrmEsperaBanco::TfrmEsperaBanco(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEsperaBanco"));
    setWindowTitle(QStringLiteral("Banco de dados em uso"));
    auto *layout = new QVBoxLayout(this);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setMinimumWidth(520);
    layout->addWidget(lblMensagem);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setDefault(true);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Esc, the close button and "Cancelar" all arrive here, so this one test shuts out the three of
// them once m_cancelavel is false.
void TfrmEsperaBanco::reject()
{
    if (m_cancelavel)
        QDialog::reject();
}

void TfrmEsperaBanco::Atualiza(const QString &arquivo, const QString &quem, int restanteMs)
{
    const QString cabecalho =
        m_cabecalho.isEmpty() ? QStringLiteral("O banco de dados está em uso por outro programa:") : m_cabecalho;
    // Both values go in with one arg call, so a "%2" inside the heading is not taken for a place
    // to fill.
    QString texto = QStringLiteral("%1\n%2\n").arg(cabecalho, QDir::toNativeSeparators(arquivo));
    if (!quem.isEmpty())
        texto += QStringLiteral("Aberto por: %1\n").arg(quem);
    // Rounds up, so that 0 appears just when no time is left: 1 ms shows 1 s, 1000 ms shows 1 s
    // and 1001 ms shows 2 s.
    texto += (m_cancelavel ? QStringLiteral("\nAguardando que seja liberado: %1 s (Esc cancela).")
                           : QStringLiteral("\nAguardando que seja liberado: %1 s."))
                 .arg((restanteMs + 999) / 1000);
    lblMensagem->setText(texto);
}

bool TfrmEsperaBanco::Espera(const QString &arquivo, int limiteMs, const std::function<bool()> &abre,
                             const std::function<QString()> &quemUsa, const QString &cabecalho, int intervaloMs,
                             const SemVolta &semVolta)
{
    TfrmEsperaBanco janela;
    janela.m_cabecalho = cabecalho;
    if (!cabecalho.isEmpty())
        janela.setWindowTitle(QStringLiteral("Pasta de dados em uso"));
    QElapsedTimer relogio;
    relogio.start();
    // Takes effect once, since it clears the flag it tests first. The full limit is granted again:
    // with 30 s and the point reached after 20 s, the wait can last 50 s in all.
    const auto confereSemVolta = [&] {
        if (!janela.m_cancelavel || !semVolta.chegou || !semVolta.chegou())
            return;
        janela.m_cancelavel = false;
        janela.m_cabecalho = semVolta.cabecalho;
        janela.btnCancelar->hide();
        relogio.restart();
    };
    // Run before the first text is written, so that a wait past that point from the start does not
    // offer Esc.
    confereSemVolta();
    janela.Atualiza(arquivo, quemUsa(), limiteMs);
    janela.adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        janela.move(s->availableGeometry().center() - janela.rect().center());
    janela.show();
    janela.raise();
    janela.activateWindow();
    if (janela.m_cancelavel)
        janela.btnCancelar->setFocus();
    bool cancelado = false;
    QEventLoop laco;
    // Single shot and started anew in each round, so that a slow abre does not let ticks pile up.
    QTimer passo;
    passo.setSingleShot(true);
    connect(&passo, &QTimer::timeout, &laco, &QEventLoop::quit);
    // Ends the current pause at once instead of leaving the cancel to be noticed when the step is
    // over.
    connect(&janela, &QDialog::rejected, &laco, [&] {
        cancelado = true;
        laco.quit();
    });
    while (!cancelado) {
        const qint64 restante = limiteMs - relogio.elapsed();
        if (restante <= 0) {
            // One last look: a program held still past its time (a busy
            // machine, a stopped process) found the folder free and still
            // said it was in use.
            if (abre())
                return true;
            break;
        }
        // The last pause is cut to the time left: with steps of 500 ms and 120 ms remaining, it
        // lasts 120 ms.
        passo.start(int(std::min<qint64>(intervaloMs, restante)));
        laco.exec();
        // Tested before abre, so that a file is not opened for an operator who has just given up.
        if (cancelado)
            break;
        confereSemVolta();
        if (abre())
            return true;
        // abre and quemUsa take time of their own and may run past the limit, so the time left is
        // kept from going below zero.
        janela.Atualiza(arquivo, quemUsa(), int(std::max<qint64>(0, limiteMs - relogio.elapsed())));
    }
    // How it ended, by this program's clock, on its output: a program that
    // waits for another has no log of its own yet.
    const QString fim = cancelado ? QStringLiteral("o operador desistiu (Esc) faltando %1 ms")
                                           .arg(std::max<qint64>(0, limiteMs - relogio.elapsed()))
                                  : QStringLiteral("o tempo de %1 s acabou").arg(limiteMs / 1000);
    std::fprintf(stderr, "pdv: espera por %s: %s\n", qPrintable(QDir::toNativeSeparators(arquivo)), qPrintable(fim));
    return false;
}
