#include "platform/net/Gzip.h"

#include "platform/net/NetError.h"

#include <zlib.h>

#include <limits>

namespace pdv::net {

namespace {

// zlib leaves its message empty for some faults (a stream cut short among
// them) and writes it in English for the others: the fault is told in
// Portuguese from zlib's return code and, for a damaged stream, its kind.
QString Defeito(int codigo, const char *msg)
{
    switch (codigo) {
    case Z_BUF_ERROR:
        return QStringLiteral("fim inesperado");
    case Z_MEM_ERROR:
        return QStringLiteral("memória insuficiente");
    case Z_NEED_DICT:
        return QStringLiteral("pede um dicionário");
    case Z_DATA_ERROR:
        break;
    default:
        return QStringLiteral("erro %1 da biblioteca zlib").arg(codigo);
    }
    const QByteArray m(msg ? msg : "");
    if (m.contains("header") || m.contains("compression method") || m.contains("window size"))
        return QStringLiteral("cabeçalho inválido");
    if (m.contains("check") || m.contains("mismatch"))
        return QStringLiteral("a soma de verificação não confere");
    return QStringLiteral("conteúdo danificado");
}

[[noreturn]] void falha(int codigo, const z_stream &z)
{
    throw NetError(NetError::Kind::Zip,
                   QStringLiteral("Dados compactados inválidos (%1)").arg(Defeito(codigo, z.msg)));
}

[[noreturn]] void falhaAoCompactar(int codigo)
{
    throw NetError(NetError::Kind::Zip,
                   QStringLiteral("Não foi possível compactar os dados (erro %1 da biblioteca zlib)").arg(codigo));
}

bool inicioDeGzip(const Bytef *p, uInt n) { return n >= 2 && p[0] == 0x1f && p[1] == 0x8b; }

// Unpacks the stream a piece at a time into `recebe`; false, with nothing
// more given, as soon as the total would pass `limite`. A gzip file may hold
// several members, read one after the other as one text under the one
// bound; after the end, anything but another member is no part of the
// stream and fails it (never left unread behind a text taken as whole).
template <typename Recebe>
bool inflaAte(const QByteArray &data, qsizetype limite, Recebe &&recebe)
{
    z_stream z{};
    // 15 window bits + 32: gzip or zlib, told by the header.
    if (const int r = inflateInit2(&z, 15 + 32); r != Z_OK)
        falha(r, z);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    const bool gzip = inicioDeGzip(z.next_in, z.avail_in);
    qsizetype total = 0;
    char buffer[16384];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            const z_stream copia = z;
            inflateEnd(&z);
            falha(r, copia);
        }
        const qsizetype n = qsizetype(sizeof buffer - z.avail_out);
        if (n > limite - total) {
            inflateEnd(&z);
            return false;
        }
        total += n;
        recebe(buffer, n);
        if (r != Z_STREAM_END)
            continue;
        if (z.avail_in == 0)
            break;
        if (!gzip || !inicioDeGzip(z.next_in, z.avail_in)) {
            inflateEnd(&z);
            throw NetError(NetError::Kind::Zip, QStringLiteral("Dados compactados inválidos (%1 bytes depois do fim)")
                                                    .arg(z.avail_in));
        }
        inflateReset(&z);
    }
    inflateEnd(&z);
    return true;
}

} // namespace

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's.
    if (const int r = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); r != Z_OK)
        falhaAoCompactar(r);
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int r = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        falhaAoCompactar(r);
    out.resize(qsizetype(z.total_out));
    return out;
}

QByteArray gzipDecompress(const QByteArray &data)
{
    return *gzipDecompress(data, std::numeric_limits<qsizetype>::max());
}

std::optional<QByteArray> gzipDecompress(const QByteArray &data, qsizetype limite)
{
    QByteArray out;
    if (!inflaAte(data, limite, [&](const char *pedaco, qsizetype n) { out.append(pedaco, n); }))
        return std::nullopt;
    return out;
}

std::optional<qsizetype> gzipDecompressedSize(const QByteArray &data, qsizetype limite)
{
    qsizetype total = 0;
    if (!inflaAte(data, limite, [&](const char *, qsizetype n) { total += n; }))
        return std::nullopt;
    return total;
}

}
