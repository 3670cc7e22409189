/*
 * Packs the signed XML for the sale's row and unpacks it again, refusing a stored value that does
 * not come back as exact text. An empty value stays empty both ways, which is how a row without a
 * compressed document falls back to its plain text.
 */
#include "sale/data/DocumentoGuardado.h"

#include "platform/db/Query.h"
#include "platform/net/Gzip.h"

#include <stdexcept>

namespace {

[[noreturn]] void Danificado(const QString &porque)
{
    throw std::runtime_error(
        QStringLiteral("O XML guardado da NFC-e desta venda está danificado (%1); nada foi feito com ele.")
            .arg(porque)
            .toStdString());
}

} // namespace

QByteArray DocumentoParaGuardar(const pdv::db::Database &banco, const QString &xml)
{
    if (xml.isEmpty())
        return {};
    return pdv::net::gzipCompress(pdv::db::utf8TextBlob(banco, xml));
}

QString DocumentoGuardado(const QString &texto, const QByteArray &comprimido)
{
    if (comprimido.isEmpty())
        return texto;
    // Only gzip is written here: a zlib stream the reader would also take is
    // not one of ours.
    if (!comprimido.startsWith("\x1f\x8b"))
        Danificado(QStringLiteral("não é gzip"));
    QByteArray utf8;
    try {
        utf8 = pdv::net::gzipDecompress(comprimido);
    } catch (const std::exception &e) {
        Danificado(QString::fromUtf8(e.what()));
    }
    const QString xml = QString::fromUtf8(utf8);
    // Decoding replaces invalid bytes instead of failing, so the text is encoded again and
    // compared.
    if (xml.toUtf8() != utf8)
        Danificado(QStringLiteral("o texto não é UTF-8"));
    return xml;
}
