// The collection hands the shared IBGE table to the writer, so an address
// given by name or by code alone comes out whole when the shop asks for it.

#include "test_notas_apoio.h"

using namespace notas_teste;

#include <QDir>
#include <QFile>

namespace {

void escreveTabela(const QString &pasta)
{
    QDir().mkpath(pasta);
    QFile f(pasta + QStringLiteral("/VUZoIBGE.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("3550308;SP;São Paulo\n3509502;SP;Campinas\n").toUtf8());
}

} // namespace

TEST(NotasMunicipios, AnAddressByNameGetsItsCodeAndByCodeItsName)
{
    Componente c;
    const QString pasta = c.dir.filePath(QStringLiteral("municipios"));
    escreveTabela(pasta);
    c.config().Arquivos().SetNormatizarMunicipios(true);
    c.config().Arquivos().SetPathArquivoMunicipios(pasta);

    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.NFe().Emit.EnderEmit.cMun = 0;
    n.NFe().Emit.EnderEmit.xMun = QStringLiteral("Campinas");
    c.notas().GerarNFe();
    EXPECT_TRUE(n.XMLOriginal().contains(QLatin1String("<cMun>3509502</cMun>"))) << n.XMLOriginal().toStdString();

    n.NFe().Emit.EnderEmit.cMun = 3550308;
    n.NFe().Emit.EnderEmit.xMun.clear();
    c.notas().GerarNFe();
    // Accents follow the shop's setting (removed by default).
    EXPECT_TRUE(n.XMLOriginal().contains(QStringLiteral("<xMun>Sao Paulo</xMun>"))) << n.XMLOriginal().toStdString();
}
