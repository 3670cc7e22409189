// The signed document as the sale's row keeps it: compressed on the way in,
// read back whole; the plain XML of older rows read as it is; a damaged
// value refused, never taken for a document.
#include "sale/data/DocumentoGuardado.h"

#include "platform/net/Gzip.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QString DocumentoDeItens(int itens)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe Id=\"NFe1\"><emit><xNome>"
                                 "Padaria São João</xNome></emit>");
    for (int i = 1; i <= itens; ++i)
        xml += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><xProd>PÃO FRANCÊS %1</xProd><vProd>1.50"
                              "</vProd></prod></det>")
                   .arg(i);
    return xml + QStringLiteral("</infNFe></NFe>");
}

// Through the column the document is kept in, written as the emission
// writes it, and back; the plain column of an older row beside it is not
// what is read.
TEST(DocumentoGuardado, GuardadoComprimidoVoltaIgual)
{
    pdv::test::TempDatabase banco;
    const auto c = banco.connect();
    int chave = 0;
    for (const int itens : {1, 50, 990}) {
        const QString xml = DocumentoDeItens(itens);
        const QByteArray guardado = DocumentoParaGuardar(*c, xml);
        // A day's document shrinks to under a quarter (a tiny one may grow).
        if (itens >= 50)
            EXPECT_LT(guardado.size(), xml.toUtf8().size() / 4) << itens;

        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("insert into NFCE_SUBSTITUIDAS (NFCE_CHAVE, COD_VEN, COD_EMP, NFCE_AMBIENTE, NFCE_SERIE, "
                                "NFCE_NUM, NFCE_XML, NFCE_XML_GZ, SITUACAO) values (:CHAVE, 1, 1, 'H', 1, 1, 'velho', "
                                ":XML, 'Q')"));
        q.paramByName(QStringLiteral("CHAVE")).setString(QString::number(++chave));
        q.paramByName(QStringLiteral("XML")).setValue(pdv::db::Value(guardado));
        q.execSQL();
        q.setSQL(QStringLiteral("select NFCE_XML, NFCE_XML_GZ from NFCE_SUBSTITUIDAS where NFCE_CHAVE = :CHAVE"));
        q.paramByName(QStringLiteral("CHAVE")).setString(QString::number(chave));
        q.open();
        EXPECT_EQ(DocumentoGuardado(q.field(0).asString(), q.field(1).asBytes()), xml) << itens;
        q.close();
        tr.commit();
    }
    EXPECT_TRUE(DocumentoParaGuardar(*c, QString()).isEmpty());
}

TEST(DocumentoGuardado, XmlSimplesDeAntesLidoComoEsta)
{
    for (const QString &antes : {QString(), DocumentoDeItens(3), QStringLiteral("\n  <nfeProc/>")})
        EXPECT_EQ(DocumentoGuardado(antes, QByteArray()), antes);
}

TEST(DocumentoGuardado, DanificadoRecusado)
{
    const QByteArray gz = pdv::net::gzipCompress(DocumentoDeItens(5).toUtf8());
    QByteArray trocado = gz;
    trocado[trocado.size() / 2] = char(trocado[trocado.size() / 2] ^ 0x5a);
    const struct {
        const char *caso;
        QByteArray valor;
    } casos[] = {
        {"cortado", gz.left(gz.size() / 2)},
        {"bytes trocados", trocado},
        {"texto sem compressão", DocumentoDeItens(2).toUtf8()},
        {"zlib em vez de gzip", qCompress(DocumentoDeItens(2).toUtf8()).mid(4)},
        {"texto que não é UTF-8", pdv::net::gzipCompress(QByteArray("<a>\xff\xfe</a>"))},
    };
    for (const auto &c : casos) {
        try {
            const QString lido = DocumentoGuardado(DocumentoDeItens(1), c.valor);
            ADD_FAILURE() << c.caso << ": read as " << lido.left(80).toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("O XML guardado da NFC-e desta venda está danificado"))
                << c.caso << ": " << e.what();
        }
    }
}

} // namespace
