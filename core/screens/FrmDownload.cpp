/*
 * Fetches one file over HTTP while a dialog shows the progress, then puts it in place and unzips
 * it if asked. showEvent starts a short timer that clicks bDownload, so edURL and edFile have to
 * be filled in before the window shows. bDownloadClick stays in the transfer until it ends, and
 * Progresso, called back during it, handles pending events to keep the window responsive.
 * m_baixando and m_cancelar connect them: reject sets m_cancelar while a transfer runs, and
 * Progresso passes it on as the request to stop. The outcome is accept or reject, with
 * bDownloadFinalizado set on success.
 */
#include "core/screens/FrmDownload.h"

#include "core/routines/Estacao.h"
#include "core/routines/Mensagens.h"
#include "platform/net/Download.h"
#include "platform/net/NetError.h"
#include "platform/net/Zip.h"
#include "platform/paths/WindowsPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

QPointer<TfrmDownload> frmDownload;
bool bDownloadFinalizado = false;

TfrmDownload::TfrmDownload(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(QStringLiteral("Download"));
    resize(466, 201);
    // Cleared when the window is built and set at the very end of bDownloadClick, so a cancelled
    // or failed download leaves it false.
    bDownloadFinalizado = false;

    auto *grade = new QGridLayout(this);
    Label11 = new QLabel(QStringLiteral("Nome Arquivo a baixar"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    edURL = new QLineEdit(this);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setEnabled(false);
    lFile = new QLabel(QStringLiteral("Pasta Detino"), this);
    lFile->setObjectName(QStringLiteral("lFile"));
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setEnabled(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    lConnectionInfo = new QLabel(QStringLiteral("Connection Info"), this);
    lConnectionInfo->setObjectName(QStringLiteral("lConnectionInfo"));
    lConnectionInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bDownload = new QPushButton(QStringLiteral("Download"), this);
    bDownload->setObjectName(QStringLiteral("bDownload"));
    // Without this, Enter in the dialog could press the button.
    bDownload->setAutoDefault(false);
    chkDescompactar = new QCheckBox(QStringLiteral("Descompactar"), this);
    chkDescompactar->setObjectName(QStringLiteral("chkDescompactar"));
    chkDescompactar->setEnabled(false);
    bStop = new QPushButton(QStringLiteral("Sair"), this);
    bStop->setObjectName(QStringLiteral("bStop"));
    bStop->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);

    grade->addWidget(Label11, 0, 0, 1, 3);
    grade->addWidget(edURL, 1, 0, 1, 3);
    grade->addWidget(lFile, 2, 0, 1, 3);
    grade->addWidget(edFile, 3, 0, 1, 3);
    grade->addWidget(ProgressBar1, 4, 0, 1, 3);
    grade->addWidget(lConnectionInfo, 5, 0, 1, 3);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bDownload);
    botoes->addWidget(chkDescompactar);
    botoes->addStretch();
    botoes->addWidget(bStop);
    grade->addLayout(botoes, 6, 0, 1, 3);

    connect(bDownload, &QPushButton::clicked, this, &TfrmDownload::bDownloadClick);
    connect(bStop, &QPushButton::clicked, this, &TfrmDownload::bStopClick);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        bDownload->click();
    });
}

TfrmDownload::~TfrmDownload() = default;

// The delay lets the window be drawn before the transfer occupies the thread. A window shown again
// during a transfer does not start the timer.
void TfrmDownload::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_baixando)
        Timer1->start();
}

void TfrmDownload::reject()
{
    // Esc or "Sair" during the transfer: stop it; the transfer's handler
    // closes the window once the stop took effect.
    if (m_baixando) {
        // The window cannot close yet, because bDownloadClick is still running beneath this call.
        // Progresso hands the flag over at its next report.
        m_cancelar = true;
        return;
    }
    QDialog::reject();
}

void TfrmDownload::bStopClick()
{
    reject();
}

bool TfrmDownload::Progresso(const pdv::net::DownloadProgress &p)
{
    // An unknown total leaves the bar as it is, and the text alone shows progress. 3,000,000,000
    // bytes give a maximum of 2,929,687, well within an int. A file under 1 KB has a total of 0
    // KB; the maximum is then held at 1, since a range of 0 to 0 turns the bar into a busy
    // indicator.
    if (p.total > 0) {
        // The bar works in KB so that files over 2 GB still fit an int.
        ProgressBar1->setMaximum(int(qMax<qint64>(1, p.total / 1024)));
        ProgressBar1->setValue(int(qMin<qint64>(p.received / 1024, p.total / 1024)));
    }
    lConnectionInfo->setText(pdv::net::Downloader::describe(p));
    // Lets a click on "Sair" or an Esc be handled in the middle of the transfer; it may set
    // m_cancelar, which is why the flag is read after this and not before.
    QCoreApplication::processEvents();
    return !m_cancelar;
}

// Reports a failure itself and does not pass it on, so bDownloadClick goes on to its end either
// way.
void TfrmDownload::Descompacta(const QString &arquivo, const QString &pasta)
{
    try {
        pdv::net::extractZip(arquivo, pasta, bManterPastas);
    } catch (const std::exception &e) {
        // NetError carries its text as a QString; for other exceptions what() is read in the
        // system's local encoding.
        const QString texto = dynamic_cast<const pdv::net::NetError *>(&e)
            ? static_cast<const pdv::net::NetError &>(e).message()
            : QString::fromLocal8Bit(e.what());
        MensagemAtencao(QStringLiteral("Não foi possivel atualizar o ") + QLatin1Char('\r') + arquivo
                        + QLatin1Char('\r') + texto);
    }
}

void TfrmDownload::bDownloadClick()
{
    if (m_baixando)
        return; // a second press does not start the same work twice
    const QString texto = edURL->text().trimmed();
    QString url;
    QString nome;
    // Text containing "http" is taken as a full address, and the file name comes from its path,
    // without the query. Other text is a path below the configured server, and its last part is
    // the name.
    if (texto.toLower().contains(QLatin1String("http"))) {
        url = texto;
        nome = QFileInfo(QUrl(texto).path()).fileName();
        if (nome.isEmpty())
            nome = QStringLiteral("download");
    } else {
        QString servidor = LeServico(QStringLiteral("ServidorDownload"));
        if (servidor.isEmpty()) {
            MensagemAtencao(QStringLiteral("Servidor de download não informado.\r"
                                           "Informe o endereço em VidOdo.ini, seção [Servicos], chave ServidorDownload."));
            QDialog::reject();
            return;
        }
        // Drops trailing slashes, so that joining with the file gives exactly one.
        while (servidor.endsWith(QLatin1Char('/')))
            servidor.chop(1);
        url = servidor + QLatin1Char('/') + texto;
        nome = QFileInfo(texto).fileName();
    }

    const QString pasta = pdv::paths::mapPath(edFile->text());
    QDir().mkpath(pasta);
    // For "arq.zip" the final file is "arq.zip" and the working copy ".arq.zip.recebido". Both are
    // in the same folder, so the last step is a plain rename.
    const QString destino = QDir(pasta).filePath(nome);
    // Received under another name: the file in use is replaced only by a
    // whole, checked copy.
    const QString recebido = QDir(pasta).filePath(QLatin1Char('.') + nome + QStringLiteral(".recebido"));

    pdv::net::HttpSettings s;
    s.connectTimeoutMs = TemposLimiteRede().conexao;
    s.idleTimeoutMs = TemposLimiteRede().total;
    s.totalTimeoutMs = 0;
    pdv::net::HttpClient cliente(s);
    pdv::net::Downloader baixador(cliente);
    baixador.setProgress([this](const pdv::net::DownloadProgress &p) { return Progresso(p); });

    // Set before toFile, because Progresso handles events during it: a second click or an Esc must
    // already find the transfer marked as running.
    m_baixando = true;
    m_cancelar = false;
    ProgressBar1->setValue(0);
    bDownload->setEnabled(false);
    QString erro;
    bool cancelado = false;
    try {
        // A stop can come back in two ways, as the result Cancelled or as a NetError of that kind;
        // both end up in cancelado.
        const auto r = baixador.toFile(url, recebido);
        cancelado = r == pdv::net::Downloader::Result::Cancelled;
        if (!cancelado) {
            // A server may answer with an error page where the file should be. HTML is accepted
            // just for names ending in .htm or .html, so that such a page does not replace the
            // real file.
            const bool paginaEsperada = nome.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
                || nome.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
            if (baixador.lastResponse().looksLikeHtml() && !paginaEsperada)
                erro = QStringLiteral("O servidor respondeu com uma página em vez do arquivo.");
        }
    } catch (const pdv::net::NetError &e) {
        cancelado = e.kind() == pdv::net::NetError::Kind::Cancelled;
        erro = e.message();
    }
    m_baixando = false;
    bDownload->setEnabled(true);

    // m_cancelar is tested as well, for a stop asked for too late for the transfer to notice. The
    // file in use has not been touched at this point.
    if (cancelado || m_cancelar) {
        QFile::remove(recebido);
        ProgressBar1->setValue(0);
        lConnectionInfo->setText(QStringLiteral("Download Encerrado..."));
        QDialog::reject();
        return;
    }
    if (erro.isEmpty()) {
        // QFile::rename refuses to overwrite, so the old file has to go first.
        QFile::remove(destino);
        if (!QFile::rename(recebido, destino))
            erro = QStringLiteral("Não foi possível gravar %1").arg(destino);
    }
    if (!erro.isEmpty()) {
        QFile::remove(recebido);
        lConnectionInfo->setText(QStringLiteral("Download Encerrado..."));
        MensagemAtencao(QStringLiteral("Não foi possivel baixar o arquivo ") + nome + QLatin1Char('\r') + erro);
        QDialog::reject();
        return;
    }

    lConnectionInfo->setText(QStringLiteral("Download Finalizado."));
    // Looks at the last three characters of the text in edURL, in either letter case, and needs
    // the box ticked.
    if (texto.right(3).toUpper() == QLatin1String("ZIP") && chkDescompactar->isChecked())
        Descompacta(destino, pasta);
    // Set before accept, so that code resuming when the dialog closes finds it up to date.
    bDownloadFinalizado = true;
    accept();
}
