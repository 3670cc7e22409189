// The official schemas that ship in the repository, installed into a new
// data folder by the same function `./pdv.sh run` calls: an NFC-e signed
// there validates with the component's default schema folder, and a shop's
// own schema folder is never touched.

#include "test_notas_apoio.h"
#include "tests/support/Caminhos.h"

#include <QDirIterator>

using namespace notas_teste;

namespace {

// install_schemas of pdv.sh on the data folder; its output on failure.
bool instalarSchemas(const QString &pastaDados, QString &saida)
{
    return executar(QStringLiteral("bash"),
                    {QStringLiteral("-c"), QStringLiteral("source \"$1/pdv.sh\" && install_schemas \"$2\""),
                     QStringLiteral("pdv.sh"), pdv::test::sourceDir(), pastaDados},
                    saida);
}

// Sets PDV_HOME for one test and puts the old value back.
class PdvHome {
public:
    explicit PdvHome(const QString &pasta) : m_tinha(qEnvironmentVariableIsSet("PDV_HOME")), m_antes(qgetenv("PDV_HOME"))
    {
        qputenv("PDV_HOME", pasta.toUtf8());
    }
    ~PdvHome()
    {
        if (m_tinha)
            qputenv("PDV_HOME", m_antes);
        else
            qunsetenv("PDV_HOME");
    }

private:
    bool m_tinha;
    QByteArray m_antes;
};

int contarXsd(const QString &pasta)
{
    return int(QDir(pasta).entryList({QStringLiteral("*.xsd")}, QDir::Files).size());
}

} // namespace

TEST(SchemasInstalados, PrimeiroUsoInstalaEANotaValida)
{
    QTemporaryDir dados;
    QString saida;
    ASSERT_TRUE(instalarSchemas(dados.path(), saida)) << saida.toStdString();
    const QString pasta = dados.filePath(QStringLiteral("Schemas"));
    const int instalados = contarXsd(pasta);
    EXPECT_EQ(instalados, contarXsd(pdv::test::schemasDir() + QStringLiteral("/PL_010_V1.30")));
    EXPECT_TRUE(QFileInfo::exists(pasta + QStringLiteral("/nfe_v4.00.xsd")));
    EXPECT_FALSE(QFileInfo::exists(dados.filePath(QStringLiteral(".Schemas.tmp"))));

    // The component as the program makes it: its schema folder is the data
    // folder's, and a signed NFC-e validates there.
    PdvHome home(dados.path());
    Componente c;
    c.config().Arquivos().SetPathSchemas(QString());
    EXPECT_EQ(c.config().Arquivos().PathSchemas(), pasta + u'/');
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.Assinar();
    EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto().toStdString();

    // A second run finds them and changes nothing.
    ASSERT_TRUE(instalarSchemas(dados.path(), saida)) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QLatin1String("installing"))) << saida.toStdString();
    EXPECT_EQ(contarXsd(pasta), instalados);
}

TEST(SchemasInstalados, PastaDaLojaNaoEhSobrescrita)
{
    QTemporaryDir dados;
    const QString pasta = dados.filePath(QStringLiteral("Schemas"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString propria = pasta + QStringLiteral("/nfe_v4.00.xsd");
    gravarArquivo(propria, "<!-- o schema da loja -->");
    QString saida;
    ASSERT_TRUE(instalarSchemas(dados.path(), saida)) << saida.toStdString();
    EXPECT_EQ(lerArquivo(propria), QStringLiteral("<!-- o schema da loja -->"));
    EXPECT_EQ(contarXsd(pasta), 1);

    // A folder that holds no schema yet (only the shop's notes) receives them.
    QTemporaryDir outra;
    const QString vazia = outra.filePath(QStringLiteral("Schemas"));
    ASSERT_TRUE(QDir().mkpath(vazia));
    gravarArquivo(vazia + QStringLiteral("/leia.txt"), "anotações");
    ASSERT_TRUE(instalarSchemas(outra.path(), saida)) << saida.toStdString();
    EXPECT_GT(contarXsd(vazia), 100);
    EXPECT_TRUE(QFileInfo::exists(vazia + QStringLiteral("/leia.txt")));
}
