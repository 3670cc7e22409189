// Every special-password code the program asks for, read from its source:
// the demo has it, with its description, held by ADMIN; and the login
// upgrade brings the same row to any database, a new empty one included,
// held by the users of a super group.
#include "tests/core/test_inicio_apoio.h"

#include "core/data/USqlCommand.h"

#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>

namespace {

// The calls that pass a code they received rather than a literal one, with
// where their codes are read: the closing screen's own wrapper (its callers
// are read like the routine's), and the customer screens' release buttons
// (their "Autorizacao" property).
// Sorted by file.
const QStringList kRepassamCodigo = {
    QStringLiteral("customers_products/screens/uConsCliRFID.cpp: botao->property(\"Autorizacao\").toString()"),
    QStringLiteral("customers_products/screens/uSelecionaCliente.cpp: botao->property(\"Autorizacao\").toString()"),
    QStringLiteral("sale/screens/UFechaVenda.cpp: sCodigo"),
};

struct CodigosDoFonte {
    QMap<QString, QStringList> codigos; // code -> files asking for it
    QStringList semLiteral;             // "file: argument" of calls without a literal code
};

// The first argument of the call whose "(" is at `i`: up to its comma or
// closing parenthesis, nested ones and string literals skipped.
QString PrimeiroArgumento(const QString &texto, qsizetype i)
{
    int nivel = 0;
    for (qsizetype j = i; j < texto.size(); ++j) {
        const QChar c = texto[j];
        if (c == u'"') {
            for (++j; j < texto.size() && texto[j] != u'"'; ++j)
                if (texto[j] == u'\\')
                    ++j;
        } else if (c == u'(') {
            ++nivel;
        } else if (c == u')' || (c == u',' && nivel == 1)) {
            if (c == u')' && --nivel > 0)
                continue;
            return texto.mid(i + 1, j - i - 1).simplified();
        }
    }
    return QString();
}

CodigosDoFonte LeCodigosDoFonte()
{
    // The routine and the closing screen's wrapper with a literal code, and
    // the buttons that carry one.
    static const QRegularExpression literal(QStringLiteral(
        R"re((?:\bPedeSenha(?:Especial)?\s*\(|setProperty\(\s*"Autorizacao"\s*,)\s*QStringLiteral\(\s*"([A-Z][0-9]{5})"\s*\))re"));
    static const QRegularExpression chamada(QStringLiteral(R"(\bPedeSenhaEspecial\s*\()"));
    CodigosDoFonte r;
    const QString raiz = pdv::test::sourceDir();
    for (const char *pasta : {"app", "core", "sale", "fiscal", "customers_products", "cash_receivables", "pix", "tef",
                              "restaurant", "scales", "reports_messaging", "platform"}) {
        QDirIterator it(raiz + QLatin1Char('/') + QLatin1String(pasta), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            const QString relativo = QDir(raiz).relativeFilePath(arquivo);
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString texto = QString::fromUtf8(f.readAll());
            for (auto m = literal.globalMatch(texto); m.hasNext();)
                r.codigos[m.next().captured(1)] << relativo;
            if (relativo.startsWith(QLatin1String("core/screens/USenhaEspecial.")))
                continue; // the routine itself
            for (auto m = chamada.globalMatch(texto); m.hasNext();) {
                const QString argumento = PrimeiroArgumento(texto, m.next().capturedEnd() - 1);
                if (!argumento.startsWith(QLatin1String("QStringLiteral(\"")))
                    r.semLiteral << relativo + QStringLiteral(": ") + argumento;
            }
        }
    }
    r.semLiteral.sort();
    r.semLiteral.removeDuplicates();
    return r;
}

struct LinhaAutorizacao {
    QString descricao, obrigaObs, autorizado, existirAutorizado;
    QStringList usuarios; // NOME_USU of the holders, sorted
    bool operator==(const LinhaAutorizacao &o) const = default;
};

// Rows by code: a code stored twice reads "duplicado".
QMap<QString, LinhaAutorizacao> LeAutorizacoes(pdv::db::Database &db)
{
    QMap<QString, LinhaAutorizacao> r;
    pdv::db::Transaction tr(&db);
    pdv::db::Query q(&db, &tr);
    q.setSQL(QStringLiteral("SELECT A.APELIDO_AUTORIZACAO, A.DESCRICAO, A.OBRIGA_OBS, A.AUTORIZADO, A.EXISTIR_AUTORIZADO, "
                            "(SELECT LIST(U.NOME_USU, ',') FROM USUARIO_AUTORIZACOES UA JOIN USUARIO U "
                            "ON U.COD_USU = UA.COD_USU WHERE UA.COD_AUTORIZACAO = A.COD_AUTORIZACAO) AS USUARIOS "
                            "FROM AUTORIZACOES A"));
    for (q.open(); !q.eof(); q.next()) {
        const QString codigo = q.field(0).asString().trimmed();
        LinhaAutorizacao l{q.field(1).asString(), q.field(2).asString(), q.field(3).asString(), q.field(4).asString(),
                           q.field(5).asString().split(QLatin1Char(','), Qt::SkipEmptyParts)};
        l.usuarios.sort();
        if (r.contains(codigo))
            l.descricao = QStringLiteral("duplicado");
        r.insert(codigo, l);
    }
    return r;
}

class CodigosSenhaEspecial : public InicioDemo {
protected:
    void TearDown() override
    {
        dm.reset();
        DM = nullptr;
        InicioDemo::TearDown();
    }
    std::unique_ptr<TDM> dm;
};

} // namespace

TEST_F(CodigosSenhaEspecial, CadaCodigoDoProgramaExisteNoDemoComADMIN)
{
    const CodigosDoFonte fonte = LeCodigosDoFonte();
    // The reading sees the calls of every kind.
    for (const char *c : {"J13633", "L47449", "Z56355", "X49992", "S24384", "M29360", "D72916", "Q39253"})
        EXPECT_TRUE(fonte.codigos.contains(QLatin1String(c))) << c;
    EXPECT_EQ(fonte.semLiteral.join(QLatin1Char('\n')).toStdString(), kRepassamCodigo.join(QLatin1Char('\n')).toStdString())
        << "A call without a literal code: read its codes here too";

    auto db = base->connect();
    const QMap<QString, LinhaAutorizacao> demo = LeAutorizacoes(*db);
    for (auto it = fonte.codigos.cbegin(); it != fonte.codigos.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString() + " em " + it.value().join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(demo.contains(it.key()));
        const LinhaAutorizacao &l = demo[it.key()];
        EXPECT_FALSE(l.descricao.trimmed().isEmpty());
        EXPECT_NE(l.descricao.toStdString(), "duplicado");
        EXPECT_TRUE(l.usuarios.contains(QStringLiteral("ADMIN")));
    }
}

TEST_F(CodigosSenhaEspecial, AtualizacaoTrazCadaCodigoAUmBancoNovoVazio)
{
    QMap<QString, LinhaAutorizacao> demo;
    {
        auto db = base->connect();
        demo = LeAutorizacoes(*db);
    }
    // A production database made from db/schema only, with its first user
    // in a super group and a cashier.
    ASSERT_TRUE(QFile::remove(base->path()));
    ASSERT_TRUE(QFile::copy(pdv::test::templateDatabase(false), base->path()));
    QFile::setPermissions(base->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Executa(QStringLiteral("INSERT INTO GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO, SUPER_GRUPO) VALUES (1, 'GERENCIA', 'S')"));
    Executa(QStringLiteral("INSERT INTO GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO, SUPER_GRUPO) VALUES (2, 'CAIXAS', 'N')"));
    Executa(QStringLiteral("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) VALUES (1, 'GERENTE', '1', 1)"));
    Executa(QStringLiteral("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) VALUES (2, 'OPERADOR', '2', 2)"));
    dm = ModuloDeDadosNaCopia();
    EXPECT_TRUE(AtualizaBancoDados());
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();

    auto db = base->connect();
    const QMap<QString, LinhaAutorizacao> novo = LeAutorizacoes(*db);
    for (const QString &codigo : LeCodigosDoFonte().codigos.keys()) {
        SCOPED_TRACE(codigo.toStdString());
        ASSERT_TRUE(novo.contains(codigo)) << "the login upgrade list (core/data/USqlCommand.cpp) lacks it";
        // The demo's row, held by the super group's user alone.
        LinhaAutorizacao esperado = demo.value(codigo);
        esperado.usuarios = QStringList{QStringLiteral("GERENTE")};
        EXPECT_EQ(novo[codigo].descricao.toStdString(), esperado.descricao.toStdString());
        EXPECT_TRUE(novo[codigo] == esperado)
            << novo[codigo].obrigaObs.toStdString() << novo[codigo].autorizado.toStdString()
            << novo[codigo].existirAutorizado.toStdString() << " " << novo[codigo].usuarios.join(',').toStdString();
    }
    // A code the shop already has keeps its own row and holders.
    Executa(QStringLiteral("UPDATE CONFIGGERAL SET COMANDOSQL_PAF = 2"));
    Executa(QStringLiteral("DELETE FROM USUARIO_AUTORIZACOES WHERE COD_USU = 1"));
    Executa(QStringLiteral("UPDATE AUTORIZACOES SET DESCRICAO = 'Da loja'"));
    EXPECT_TRUE(AtualizaBancoDados());
    auto db2 = base->connect();
    for (const LinhaAutorizacao &l : LeAutorizacoes(*db2)) {
        EXPECT_EQ(l.descricao.toStdString(), "Da loja");
        EXPECT_TRUE(l.usuarios.isEmpty());
    }
}
