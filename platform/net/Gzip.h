#pragma once
// gzip streams in memory (RFC 1952): the compressed documents the tax
// authority distributes and the zipped batches it accepts. Raw zlib
// streams are read as well.

#include <QByteArray>

namespace pdv::net {

QByteArray gzipCompress(const QByteArray &data);
// Raises NetError Zip when the bytes are not a whole gzip or zlib stream.
QByteArray gzipDecompress(const QByteArray &data);

}
