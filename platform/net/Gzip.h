#pragma once
// gzip streams in memory (RFC 1952): the compressed documents the tax
// authority distributes and the zipped batches it accepts. Raw zlib
// streams are read as well.

#include <QByteArray>

#include <optional>

namespace pdv::net {

QByteArray gzipCompress(const QByteArray &data);
// Raises NetError Zip when the bytes are not a whole gzip or zlib stream,
// bytes after its end included; the members of a gzip file are read one
// after the other, as the gzip tool reads them.
QByteArray gzipDecompress(const QByteArray &data);
// The same, unpacked only up to `limite` bytes: nullopt as soon as the
// stream gives more (a few hundred packed kilobytes can unpack to
// gigabytes; they are never held).
std::optional<QByteArray> gzipDecompress(const QByteArray &data, qsizetype limite);
// How many bytes the stream unpacks to, counted without keeping them:
// nullopt as soon as it passes `limite`; the same failures as above.
std::optional<qsizetype> gzipDecompressedSize(const QByteArray &data, qsizetype limite);

}
