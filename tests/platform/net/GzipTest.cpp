// gzip streams in memory.

#include "platform/net/Gzip.h"
#include "platform/net/NetError.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace pdv::net;

TEST(Gzip, RoundTripAndStreamsOfOtherTools)
{
    QByteArray texto;
    for (int i = 0; i < 2000; ++i)
        texto += "<docZip NSU=\"" + QByteArray::number(i) + "\">ção</docZip>";
    const QByteArray z = gzipCompress(texto);
    EXPECT_TRUE(z.startsWith("\x1f\x8b"));
    EXPECT_LT(z.size(), texto.size() / 4);
    EXPECT_EQ(gzipDecompress(z), texto);
    EXPECT_EQ(gzipDecompress(gzipCompress(QByteArray())), QByteArray());

    // zlib streams (Qt's qCompress without its size prefix) are read too.
    EXPECT_EQ(gzipDecompress(qCompress(texto).mid(4)), texto);

    // What the gzip tool writes.
    QTemporaryDir dir;
    QProcess gz;
    gz.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    ASSERT_TRUE(gz.waitForStarted());
    gz.write(texto);
    gz.closeWriteChannel();
    ASSERT_TRUE(gz.waitForFinished());
    EXPECT_EQ(gzipDecompress(gz.readAllStandardOutput()), texto);

    // A gzip file of several members (`cat a.gz b.gz`, or gzip's own append)
    // is the text of all of them, an empty member included.
    EXPECT_EQ(gzipDecompress(gzipCompress("<a>") + gzipCompress(QByteArray()) + gzipCompress(texto) + gzipCompress("</a>")),
              "<a>" + texto + "</a>");
}

// Each fault named in Portuguese: zlib gives no text for a stream cut short
// and English for the others, and neither reaches the message.
TEST(Gzip, BrokenStreamsRaiseInsteadOfGivingPartOfTheText)
{
    const QByteArray z = gzipCompress(QByteArray(5000, 'a') + "fim");
    QByteArray blocoInvalido = z, somaTrocada = z;
    blocoInvalido[10] = char(0x07); // the first block of type 3, which does not exist
    somaTrocada[z.size() - 8] = char(somaTrocada[z.size() - 8] ^ 0x01);
    const struct {
        const char *caso;
        QByteArray dados;
        const char *defeito; // nullptr: any of the damaged-content ones
    } casos[] = {
        {"texto comum", QByteArray("texto comum"), "cabeçalho inválido"},
        {"cortado ao meio", z.left(z.size() / 2), "fim inesperado"},
        {"sem o fim do gzip", z.left(z.size() - 4), "fim inesperado"},
        {"vazio", QByteArray(), "fim inesperado"},
        {"bloco de tipo inexistente", blocoInvalido, "conteúdo danificado"},
        {"soma de verificação trocada", somaTrocada, "a soma de verificação não confere"},
        {"bytes trocados no meio", QByteArray(z).replace(12, 4, "XXXX"), nullptr},
        // What follows the end is never left unread behind a text taken
        // as whole: only another gzip member may follow.
        {"texto depois do fim", z + "<a/>", "4 bytes depois do fim"},
        {"zeros depois do fim", z + QByteArray(8, '\0'), "8 bytes depois do fim"},
        {"zlib depois de zlib", qCompress("a").mid(4) + qCompress("b").mid(4), "9 bytes depois do fim"},
        {"membro cortado depois de um inteiro", z + z.left(z.size() / 2), "fim inesperado"},
    };
    // Unpacked, or only measured: the same fault, never a size.
    const std::function<void(const QByteArray &)> leituras[] = {
        [](const QByteArray &d) { gzipDecompress(d); },
        [](const QByteArray &d) { gzipDecompressedSize(d, 1 << 20); },
    };
    for (const auto &c : casos) {
        for (const auto &leitura : leituras) {
            try {
                leitura(c.dados);
                ADD_FAILURE() << c.caso;
            } catch (const NetError &e) {
                EXPECT_EQ(e.kind(), NetError::Kind::Zip) << c.caso;
                if (c.defeito)
                    EXPECT_EQ(e.message(), QStringLiteral("Dados compactados inválidos (%1)").arg(QString::fromUtf8(c.defeito)))
                        << c.caso;
                else
                    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Dados compactados inválidos ("))) << c.caso;
                EXPECT_FALSE(e.message().contains(QLatin1Char('?'))) << c.caso << ": " << e.message().toStdString();
            }
        }
    }
}

// A bounded read gives the whole text up to its bound, to the byte, and
// nothing past it: a stream one byte longer than the bound gives nothing.
// Measuring counts what unpacking gives, at the same bound.
TEST(Gzip, BoundedReadsGiveAllUpToTheBoundAndNothingPastIt)
{
    const QByteArray texto = QByteArray(100000, ' ') + "<fim/>";
    const QByteArray z = gzipCompress(texto);
    const qsizetype n = texto.size();
    for (const qsizetype limite : {n, n + 1, qsizetype(1) << 30}) {
        EXPECT_EQ(gzipDecompress(z, limite), std::optional<QByteArray>(texto)) << limite;
        EXPECT_EQ(gzipDecompressedSize(z, limite), std::optional<qsizetype>(n)) << limite;
    }
    for (const qsizetype limite : {n - 1, qsizetype(16384), qsizetype(0)}) {
        EXPECT_EQ(gzipDecompress(z, limite), std::nullopt) << limite;
        EXPECT_EQ(gzipDecompressedSize(z, limite), std::nullopt) << limite;
    }
    EXPECT_EQ(gzipDecompressedSize(gzipCompress(QByteArray()), 0), std::optional<qsizetype>(0));

    // Members count together: each under the bound, all of them past it.
    const QByteArray membros = gzipCompress(texto) + gzipCompress(texto);
    EXPECT_EQ(gzipDecompressedSize(membros, 2 * n), std::optional<qsizetype>(2 * n));
    EXPECT_EQ(gzipDecompressedSize(membros, 2 * n - 1), std::nullopt);
    EXPECT_EQ(gzipDecompress(membros, 2 * n - 1), std::nullopt);
}
