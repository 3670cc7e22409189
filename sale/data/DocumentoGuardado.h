#pragma once
// The signed NFC-e as the sale's row keeps it: gzip of its UTF-8 text in
// VENDAS.NFCE_XML_GZ. A 50-item document of 37 KB becomes under 4 KB, which
// the engine keeps on one data page beside the sale instead of several blob
// pages: storing it, and freeing the one it replaces, costs one forced write
// instead of six. Sales stored by an earlier version hold the plain XML in
// NFCE_XML, read as it is.
#include <QByteArray>
#include <QString>

namespace pdv::db {
class Database;
}

// NFCE_XML_GZ's value for `xml` (its text as the database's character set
// keeps it); empty for an empty document (stored as NULL).
QByteArray DocumentoParaGuardar(const pdv::db::Database &banco, const QString &xml);

// The XML of a row: `comprimido` (NFCE_XML_GZ) decompressed when there is
// one, else `texto` (NFCE_XML). A compressed value that does not decompress
// to UTF-8 text raises std::runtime_error with a message for the shop: it is
// never taken for a document, nor the plain column read in its place.
QString DocumentoGuardado(const QString &texto, const QByteArray &comprimido);
