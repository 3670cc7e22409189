/*
 * Builds names for remittance files and writes, reads and compares their contents. A failed write
 * raises ErroBoleto, a failed read returns false, and a failed folder sync passes silently.
 */
#include "cash_receivables/boletos/ArquivosRemessa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace boletos {

QString TipoArquivoRemessa(int conta) { return QStringLiteral("REMESSA CONTA %1").arg(conta); }

QString EstacaoNoArquivo(QString estacao)
{
    // Each other character becomes one underscore: " Caixa 1/A " gives "Caixa_1_A".
    static const QRegularExpression outros(QStringLiteral("[^A-Za-z0-9_-]"));
    estacao = estacao.trimmed();
    estacao.replace(outros, QStringLiteral("_"));
    return estacao.isEmpty() ? QStringLiteral("estacao") : estacao;
}

QString NomeAfastado(const QString &arquivo, const QString &sufixo)
{
    QString nome = arquivo + sufixo;
    // The first clash gets "-2", the next "-3"; the name is only checked, not reserved.
    for (int i = 2; QFileInfo::exists(nome); ++i)
        nome = arquivo + sufixo + QStringLiteral("-%1").arg(i);
    return nome;
}

void GravaArquivo(const QString &arquivo, const QByteArray &conteudo, const QString &nome)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        throw ErroBoleto(QStringLiteral("Não foi possível criar o arquivo de remessa ") + nome);
    // QSaveFile replaces the target only at commit, so a short write or failed commit leaves the
    // earlier file intact.
    if (f.write(conteudo) != conteudo.size() || !f.commit())
        throw ErroBoleto(QStringLiteral("Não foi possível gravar o arquivo de remessa ") + nome);
}

void SincronizaPasta(const QString &pasta)
{
#ifdef Q_OS_UNIX
    // Syncing the folder makes a renamed entry durable, which syncing the file alone may not.
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(pasta);
#endif
}

bool LeArquivo(const QString &arquivo, QByteArray &conteudo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    conteudo = f.readAll();
    // An empty result may be an empty file or a failed read; the error state tells them apart.
    return f.error() == QFileDevice::NoError;
}

bool ArquivoIgual(const QString &arquivo, const QByteArray &conteudo)
{
    QByteArray existente;
    return QFileInfo::exists(arquivo) && LeArquivo(arquivo, existente) && existente == conteudo;
}

} // namespace boletos
