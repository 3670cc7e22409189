// The direction of includes: inside core/ the routines include nothing of
// the data module or the screens, the data module nothing of the screens,
// and no part the start-up; platform/ and the component libraries include
// no application code. Read from the source tree, so a new include that
// breaks the rule fails here before it ties the libraries in a circle.
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Inclusao {
    QString arquivo; // relative to the tree's root
    QString incluido;
};

// Every project include of the .h/.cpp files under `pasta` (relative).
QList<Inclusao> Inclusoes(const QString &raiz, const QString &pasta, bool subpastas = true)
{
    static const QRegularExpression re(QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*["<]([^">]+)[">])"),
                                       QRegularExpression::MultilineOption);
    QList<Inclusao> r;
    QDirIterator it(raiz + QLatin1Char('/') + pasta, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    subpastas ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString caminho = it.next();
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "não foi possível ler " << caminho.toStdString();
        const QString texto = QString::fromUtf8(f.readAll());
        const QString rel = QDir(raiz).relativeFilePath(caminho);
        for (auto m = re.globalMatch(texto); m.hasNext();)
            r.append({rel, m.next().captured(1)});
    }
    return r;
}

const QStringList kPapeisNucleo = {QStringLiteral("routines"), QStringLiteral("data"), QStringLiteral("screens"),
                                   QStringLiteral("startup")};

// core/<role>/...: the role's rank, -1 for anything else.
int Papel(const QString &caminho)
{
    const QStringList partes = caminho.split(QLatin1Char('/'));
    if (partes.size() < 3 || partes[0] != QLatin1String("core"))
        return -1;
    return kPapeisNucleo.indexOf(partes[1]);
}

// "file includes header" for each include inside core/ against the one way.
QStringList ViolacoesNucleo(const QString &raiz)
{
    QStringList r;
    for (const Inclusao &i : Inclusoes(raiz, QStringLiteral("core"))) {
        const int de = Papel(i.arquivo);
        if (de < 0) {
            r.append(i.arquivo + QStringLiteral(" está fora das pastas de core/"));
            continue;
        }
        if (!i.incluido.startsWith(QLatin1String("core/")))
            continue;
        const int para = Papel(i.incluido);
        if (para < 0 || para > de)
            r.append(i.arquivo + QStringLiteral(" inclui ") + i.incluido);
    }
    return r;
}

// Code of the program's areas, as opposed to platform/ and the components.
bool Aplicacao(const QString &incluido)
{
    static const QStringList areas = {
        QStringLiteral("app/"),       QStringLiteral("core/"),  QStringLiteral("sale/"),
        QStringLiteral("customers_products/"), QStringLiteral("cash_receivables/"), QStringLiteral("restaurant/"),
        QStringLiteral("reports_messaging/"), QStringLiteral("pix/screens/")};
    for (const QString &a : areas)
        if (incluido.startsWith(a))
            return true;
    // tef/'s own files are its screens and data; its protocol clients sit in
    // sub-folders.
    return incluido.startsWith(QLatin1String("tef/")) && incluido.count(QLatin1Char('/')) == 1;
}

QStringList ViolacoesComponentes(const QString &raiz)
{
    struct Pasta {
        QString nome;
        bool subpastas;
    };
    const Pasta pastas[] = {{QStringLiteral("platform"), true},   {QStringLiteral("fiscal"), true},
                            {QStringLiteral("scales"), true},     {QStringLiteral("pix"), false},
                            {QStringLiteral("pix/engine"), true}, {QStringLiteral("pix/psp"), true},
                            {QStringLiteral("tef/discado"), true}, {QStringLiteral("tef/smarttef"), true}};
    QStringList r;
    for (const Pasta &p : pastas) {
        for (const Inclusao &i : Inclusoes(raiz, p.nome, p.subpastas)) {
            // platform/ stands under everything, the components included.
            const bool proibido = p.nome == QLatin1String("platform")
                ? i.incluido.contains(QLatin1Char('/')) && !i.incluido.startsWith(QLatin1String("platform/"))
                      && QDir(raiz).exists(i.incluido.section(QLatin1Char('/'), 0, 0))
                : Aplicacao(i.incluido);
            if (proibido)
                r.append(i.arquivo + QStringLiteral(" inclui ") + i.incluido);
        }
    }
    return r;
}

// A small tree for the checks themselves.
void Escreve(const QString &raiz, const QString &arquivo, const QByteArray &texto)
{
    const QString caminho = raiz + QLatin1Char('/') + arquivo;
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

} // namespace

TEST(Inclusoes, NoNucleoSeguemUmSoSentido)
{
    const QStringList v = ViolacoesNucleo(pdv::test::sourceDir());
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
    // The four folders exist and hold code: the rule is not checking nothing.
    for (const QString &papel : kPapeisNucleo)
        EXPECT_FALSE(Inclusoes(pdv::test::sourceDir(), QStringLiteral("core/") + papel).isEmpty())
            << papel.toStdString();
}

TEST(Inclusoes, PlataformaEComponentesNaoIncluemCodigoDoPrograma)
{
    const QStringList v = ViolacoesComponentes(pdv::test::sourceDir());
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(Inclusoes(pdv::test::sourceDir(), QStringLiteral("fiscal")).size(), 100);
}

TEST(Inclusoes, AVerificacaoApontaCadaInclusaoForaDoSentido)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString r = dir.path();
    Escreve(r, QStringLiteral("core/routines/Texto.cpp"),
            "#include \"core/routines/Logs.h\"\n#include \"core/data/UDM.h\"\n#include <QString>\n");
    Escreve(r, QStringLiteral("core/data/Vendas.cpp"),
            "#include \"core/data/UDM.h\"\n  #  include \"core/screens/FrmStatus.h\"\n"
            "// #include \"core/startup/Inicio.h\"\n");
    Escreve(r, QStringLiteral("core/screens/Janela.h"),
            "#include \"core/data/UDM.h\"\n#include \"core/routines/Logs.h\"\n#include \"core/startup/Inicio.h\"\n");
    Escreve(r, QStringLiteral("core/startup/Inicio.cpp"),
            "#include \"core/screens/Janela.h\"\n#include \"core/routines/Logs.h\"\n");
    Escreve(r, QStringLiteral("core/Solto.h"), "#include <QString>\n");
    Escreve(r, QStringLiteral("fiscal/services/Nota.cpp"),
            "#include \"platform/xml/Xml.h\"\n#include <core/data/UDM.h>\n");
    Escreve(r, QStringLiteral("pix/Cobranca.cpp"), "#include \"pix/engine/Motor.h\"\n#include \"tef/Tef.h\"\n");
    Escreve(r, QStringLiteral("pix/screens/Tela.cpp"), "#include \"core/data/UDM.h\"\n");
    Escreve(r, QStringLiteral("tef/smarttef/Cliente.cpp"),
            "#include \"tef/smarttef/Api.h\"\n#include \"pix/screens/Tela.h\"\n");
    Escreve(r, QStringLiteral("platform/db/Banco.cpp"),
            "#include \"platform/base/Currency.h\"\n#include \"fiscal/services/Nota.h\"\n#include \"ibase.h\"\n"
            "#include \"firebird/Interface.h\"\n");

    QStringList nucleo = ViolacoesNucleo(r);
    nucleo.sort();
    EXPECT_EQ(nucleo, QStringList({QStringLiteral("core/Solto.h está fora das pastas de core/"),
                                   QStringLiteral("core/data/Vendas.cpp inclui core/screens/FrmStatus.h"),
                                   QStringLiteral("core/routines/Texto.cpp inclui core/data/UDM.h"),
                                   QStringLiteral("core/screens/Janela.h inclui core/startup/Inicio.h")}));
    QStringList componentes = ViolacoesComponentes(r);
    componentes.sort();
    EXPECT_EQ(componentes, QStringList({QStringLiteral("fiscal/services/Nota.cpp inclui core/data/UDM.h"),
                                        QStringLiteral("pix/Cobranca.cpp inclui tef/Tef.h"),
                                        QStringLiteral("platform/db/Banco.cpp inclui fiscal/services/Nota.h"),
                                        QStringLiteral("tef/smarttef/Cliente.cpp inclui pix/screens/Tela.h")}));
}
