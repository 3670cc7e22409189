#include "platform/net/Gzip.h"

#include "platform/net/NetError.h"

#include <zlib.h>

namespace pdv::net {

namespace {

[[noreturn]] void falha(const char *oque, const z_stream &z)
{
    throw NetError(NetError::Kind::Zip, QStringLiteral("Dados compactados inválidos (%1): %2")
                                            .arg(QString::fromUtf8(oque), QString::fromLatin1(z.msg ? z.msg : "?")));
}

} // namespace

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        falha("início", z);
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int r = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        falha("compressão", z);
    out.resize(qsizetype(z.total_out));
    return out;
}

QByteArray gzipDecompress(const QByteArray &data)
{
    z_stream z{};
    // 15 window bits + 32: gzip or zlib, told by the header.
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        falha("início", z);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray out;
    char buffer[16384];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            const z_stream copia = z;
            inflateEnd(&z);
            falha(r == Z_BUF_ERROR ? "fim inesperado" : "conteúdo", copia);
        }
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

}
