// Files kept in the database and their local copies.
#include "tests/core/test_dm_fixture.h"

#include "core/data/Arquivos.h"
#include "platform/paths/WindowsPaths.h"

#include <QFile>

namespace {

using Arquivos = DmDemo;

// Upserts on CODIGO: writing a code again replaces that row's name, date, type and content, which
// is how a test stands in for a new upload. COD_EMP is fixed at 1.
void Grava(DmDemo &t, pdv::test::TempDatabase &base, int codigo, const QString &nome, const QDateTime &data,
           const QString &tipo, const QByteArray &conteudo)
{
    auto c = base.connect();
    pdv::db::Transaction tr(c.get());
    pdv::db::Query q(c.get(), &tr);
    q.setSQL(QStringLiteral("UPDATE OR INSERT INTO ARQUIVOS (CODIGO, NOME, DATA, TIPO, ARQUIVO, COD_EMP) VALUES "
                            "(:C, :N, :D, :T, :A, 1) MATCHING (CODIGO)"));
    q.paramByName(QStringLiteral("C")).setInteger(codigo);
    q.paramByName(QStringLiteral("N")).setString(nome);
    q.paramByName(QStringLiteral("D")).setDateTime(data);
    q.paramByName(QStringLiteral("T")).setString(tipo);
    q.paramByName(QStringLiteral("A")).setBytes(conteudo);
    q.execSQL();
    // The row is written over its own connection, so the data module's queries can see it only
    // after this commit.
    tr.commit();
}

// An unreadable file and an empty one both give an empty array, so comparing with non-empty
// content also proves that the file exists.
QByteArray Le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(Arquivos, CertificateIsWrittenOncePerUploadDate)
{
    const QDateTime d1(QDate(2026, 12, 10), QTime(8, 30, 0));
    Grava(*this, *base, 1, QStringLiteral("loja.pfx"), d1, QStringLiteral("CERTIFICADO_A1"), "PFX-1");
    // The expected name is the prefix, then the row's date as ddMMyyyyHHmmss, then the stored
    // name: 10/12/2026 08:30:00 becomes 10122026083000.
    const QString esperado =
        pdv::paths::mapPath(QStringLiteral("c:\\Temp\\Certificados\\NFCE_PAF10122026083000loja.pfx"));
    EXPECT_EQ(RetornaArquivoBanco(QStringLiteral("CERTIFICADO_A1"), QStringLiteral("NFCE_PAF")), esperado);
    EXPECT_EQ(Le(esperado), QByteArray("PFX-1"));

    // Later calls only find the copy.
    {
        // WriteOnly truncates the copy, and the block's end closes it, flushing LOCAL before the
        // next read.
        QFile f(esperado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LOCAL");
    }
    EXPECT_EQ(RetornaArquivoBanco(QStringLiteral("CERTIFICADO_A1"), QStringLiteral("NFCE_PAF")), esperado);
    EXPECT_EQ(Le(esperado), QByteArray("LOCAL"));

    // A new upload gives a new copy, named and filled from the same row.
    const QDateTime d2(QDate(2027, 1, 2), QTime(9, 0, 5));
    Grava(*this, *base, 1, QStringLiteral("loja.pfx"), d2, QStringLiteral("CERTIFICADO_A1"), "PFX-2");
    // Row 2 has the higher code and is written last but carries the older date, so picking by
    // either would return velho.pfx instead of row 1.
    Grava(*this, *base, 2, QStringLiteral("velho.pfx"), d1, QStringLiteral("CERTIFICADO_A1"), "VELHO");
    const QString novo =
        pdv::paths::mapPath(QStringLiteral("c:\\Temp\\Certificados\\NFCE_PAF02012027090005loja.pfx"));
    EXPECT_EQ(RetornaArquivoBanco(QStringLiteral("CERTIFICADO_A1"), QStringLiteral("NFCE_PAF"), 1), novo);
    EXPECT_EQ(Le(novo), QByteArray("PFX-2"));
}

TEST_F(Arquivos, PdfMissingRowsAndUnsafeNames)
{
    const QDateTime d(QDate(2026, 5, 1), QTime(10, 0, 0));
    Grava(*this, *base, 1, QStringLiteral("Manual.Pdf.png"), d, QStringLiteral("NFCE"), "X");
    // The row exists and its name ends in .png, yet the .Pdf inside it is enough for an empty
    // result.
    EXPECT_EQ(RetornaArquivoBanco(QStringLiteral("NFCE")), QString());
    EXPECT_EQ(RetornaArquivoBanco(QStringLiteral("LOGO_CAMPANHA")), QString());
    EXPECT_EQ(RetornaArquivoBanco(QStringLiteral("NFCE"), QString(), 2), QString()); // other company

    // A stored name cannot lead out of the folder.
    Grava(*this, *base, 2, QStringLiteral("..\\..\\fora.png"), d, QStringLiteral("ORC_MODELO_03"), "LOGO");
    const QString r = RetornaArquivoBanco(QStringLiteral("ORC_MODELO_03"));
    // With no second argument the name starts at the date, and of the stored path only fora.png
    // remains.
    EXPECT_EQ(r, pdv::paths::mapPath(QStringLiteral("c:\\Temp\\01052026100000fora.png")));
    EXPECT_EQ(Le(r), QByteArray("LOGO"));
}

} // namespace
