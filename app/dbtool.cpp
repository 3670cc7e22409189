// pdv-dbtool create <database-file> <script-folder>...
//   Makes a new database from the schema (and demo or shop) scripts.
// pdv-dbtool password <database-file> <user>
//   Sets the user's password (USUARIO.NOME_USU) to the line read from the
//   standard input.
// pdv-dbtool cashier <database-file> <user> [register]
//   Adds a cashier: a user of the group CAIXAS, operator of the register
//   (1 when not given) of company 1, with the password read from the
//   standard input and no special password of his own.
// password and cashier also take a database on a server ("host:/path"),
// with ISC_USER and ISC_PASSWORD; on a file they are refused while a
// station holds its folder.
#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "platform/os/EspacoEmDisco.h"
#include "platform/os/FileHolders.h"
#include "platform/os/FolderLock.h"

namespace {

int Uso()
{
    std::fprintf(stderr, "uso: pdv-dbtool create <arquivo.fdb> <pasta-de-scripts>...\n"
                         "     pdv-dbtool password <arquivo.fdb> <usuário>   (a senha na entrada padrão)\n"
                         "     pdv-dbtool cashier <arquivo.fdb> <usuário> [caixa]   (a senha na entrada padrão)\n");
    return 2;
}

// The column's size (the password change screen takes at most 6, and so
// does ./pdv.sh new-shop).
constexpr int kTamanhoSenha = 30;

// The password on the standard input's first line; empty when it is not one.
QString LeSenha()
{
    QTextStream entrada(stdin);
    const QString senha = entrada.readLine();
    if (senha.trimmed().isEmpty() || senha.size() > kTamanhoSenha) {
        std::fprintf(stderr, "A senha deve ter de 1 a %d caracteres.\n", kTamanhoSenha);
        return {};
    }
    return senha;
}

// Who else has the database file open, when the engine refused it.
QString QuemUsa(const QString &arquivo)
{
    const QString quem = pdv::os::describeHolders(pdv::os::fileLockHolders(arquivo));
    return quem.isEmpty() ? QString() : QStringLiteral("O banco de dados está em uso por %1.\n").arg(quem);
}

// A database on a server ("host:/path") takes the server's user and password
// from the environment, as Firebird's own tools do.
pdv::db::Database Banco(const QString &arquivo)
{
    const QString usuario = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    const QString senha = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("masterkey"));
    return pdv::db::Database(arquivo, {QStringLiteral("user_name=") + usuario, QStringLiteral("password=") + senha,
                                       QStringLiteral("lc_ctype=WIN1252")});
}

int DefineSenha(const QString &arquivo, const QString &usuario)
{
    const QString senha = LeSenha();
    if (senha.isEmpty())
        return 1;
    try {
        pdv::db::Database db = Banco(arquivo);
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("UPDATE USUARIO SET SENHA_USU = :SENHA WHERE NOME_USU = :NOME"));
        q.paramByName(QStringLiteral("SENHA")).setString(senha);
        q.paramByName(QStringLiteral("NOME")).setString(usuario);
        q.execSQL();
        if (q.rowsAffected() != 1) {
            tr.rollback();
            std::fprintf(stderr, "Usuário %s não encontrado em %s.\n", qPrintable(usuario), qPrintable(arquivo));
            return 1;
        }
        tr.commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao gravar a senha de %s em %s:\n%s\n%s", qPrintable(usuario), qPrintable(arquivo),
                     e.what(), qPrintable(QuemUsa(arquivo)));
        return 1;
    }
    std::printf("Senha de %s gravada.\n", qPrintable(usuario));
    return 0;
}

// Every value bound, none glued into the SQL: the name is the user's text.
int IncluiCaixa(const QString &arquivo, const QString &nome, const QString &textoCaixa)
{
    const QString usuario = nome.trimmed();
    bool caixaOk = false;
    const int caixa = textoCaixa.isEmpty() ? 1 : textoCaixa.toInt(&caixaOk);
    if (!textoCaixa.isEmpty() && (!caixaOk || caixa <= 0)) {
        std::fprintf(stderr, "Código de caixa inválido: %s\n", qPrintable(textoCaixa));
        return 1;
    }
    const bool soAlgarismos = std::all_of(usuario.begin(), usuario.end(), [](QChar c) { return c.isDigit(); });
    if (usuario.isEmpty() || usuario.size() > 60 || soAlgarismos) {
        std::fprintf(stderr, "O nome do usuário deve ter de 1 a 60 caracteres, não só algarismos "
                             "(um número no login é um código de usuário).\n");
        return 1;
    }
    const QString senha = LeSenha();
    if (senha.isEmpty())
        return 1;
    try {
        pdv::db::Database db = Banco(arquivo);
        db.open();
        pdv::db::Transaction tr(&db);
        auto valor = [&](const QString &sql, const QString &param, const QVariant &v) {
            pdv::db::Query q(&db, &tr);
            q.setSQL(sql);
            if (!param.isEmpty()) {
                if (v.typeId() == QMetaType::Int)
                    q.paramByName(param).setInteger(v.toInt());
                else
                    q.paramByName(param).setString(v.toString());
            }
            q.open();
            return q.eof() || q.field(0).isNull() ? -1 : q.field(0).asInteger();
        };
        auto falha = [&](const QString &m) {
            tr.rollback();
            std::fprintf(stderr, "%s\n", qPrintable(m));
            return 1;
        };
        if (valor(QStringLiteral("SELECT COD_USU FROM USUARIO WHERE NOME_USU = :NOME"), QStringLiteral("NOME"),
                  usuario) >= 0)
            return falha(QStringLiteral("O usuário %1 já existe em %2.").arg(usuario, arquivo));
        if (valor(QStringLiteral("SELECT COD_CAI FROM CAIXA WHERE COD_CAI = :CAIXA"), QStringLiteral("CAIXA"),
                  caixa) < 0)
            return falha(QStringLiteral("O caixa %1 não existe em %2.").arg(caixa).arg(arquivo));
        const int grupo = valor(QStringLiteral("SELECT MIN(COD_GRUPO) FROM GRUPO_USUARIO "
                                               "WHERE NOME_GRUPO = 'CAIXAS' AND SUPER_GRUPO <> 'S'"),
                                QString(), {});
        if (grupo < 0)
            return falha(QStringLiteral("O grupo de usuários CAIXAS não existe em %1.").arg(arquivo));
        const int codigo = valor(QStringLiteral("SELECT COALESCE(MAX(COD_USU), 0) + 1 FROM USUARIO"), QString(), {});
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, SENHA_MASTER_USU, COD_GRUPO, "
                                "COD_CAIXA, OPERADOR_CAIXA, ATIVO) "
                                "VALUES (:COD, :NOME, :SENHA, NULL, :GRUPO, :CAIXA, 'S', 'S')"));
        q.paramByName(QStringLiteral("COD")).setInteger(codigo);
        q.paramByName(QStringLiteral("NOME")).setString(usuario);
        q.paramByName(QStringLiteral("SENHA")).setString(senha);
        q.paramByName(QStringLiteral("GRUPO")).setInteger(grupo);
        q.paramByName(QStringLiteral("CAIXA")).setInteger(caixa);
        q.execSQL();
        q.setSQL(QStringLiteral("INSERT INTO EMPRESA_USUARIO (COD_USU, COD_EMP) "
                                "SELECT :COD, COD_EMP FROM CAIXA WHERE COD_CAI = :CAIXA"));
        q.paramByName(QStringLiteral("COD")).setInteger(codigo);
        q.paramByName(QStringLiteral("CAIXA")).setInteger(caixa);
        q.execSQL();
        tr.commit();
        std::printf("Usuário %s (código %d) incluído como operador do caixa %d.\n", qPrintable(usuario), codigo,
                    caixa);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao incluir o usuário %s em %s:\n%s\n%s", qPrintable(usuario),
                     qPrintable(arquivo), e.what(), qPrintable(QuemUsa(arquivo)));
        return 1;
    }
    return 0;
}

int Cria(const QStringList &args)
{
    try {
        pdv::db::createDatabaseFromScripts(args[2], args.mid(3));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao criar o banco de dados %s:\n%s\n", qPrintable(args[2]), e.what());
        return 1;
    }
    std::printf("Banco de dados criado: %s\n", qPrintable(args[2]));
    return 0;
}

} // namespace

#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool senha = args.size() == 4 && args[1] == QLatin1String("password");
    const bool caixa = (args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("cashier");
    if (!senha && !caixa && (args.size() < 4 || args[1] != QLatin1String("create")))
        return Uso();
    if (pdv::db::isServerName(args[2])) {
        if (senha)
            return DefineSenha(args[2], args[3]);
        if (caixa)
            return IncluiCaixa(args[2], args[3], args.value(4));
        std::fprintf(stderr, "pdv-dbtool create cria um arquivo: informe o caminho, não um servidor.\n");
        return 2;
    }
    // A user or cashier goes into the database of a station that is not
    // running: the folder's lock, as the station takes it, held until the
    // end. A new database file needs none.
    const QString pasta = QFileInfo(args[2]).absolutePath();
    pdv::os::FolderLock &trava = pdv::os::dataFolderLock();
    if ((senha || caixa) &&
        trava.tryLock(pasta, QStringLiteral("pdv-dbtool")) == pdv::os::FolderLock::State::Busy) {
        std::fprintf(stderr,
                     "A pasta %s está em uso por %s: o banco de dados %s não pode ser alterado agora.\n"
                     "Feche o PDV e tente novamente, ou faça a alteração pelo servidor Firebird (veja o README).\n",
                     qPrintable(pasta), qPrintable(trava.holder().isEmpty() ? QStringLiteral("outro programa")
                                                                          : trava.holder()),
                     qPrintable(args[2]));
        return 1;
    }
    // The engine's locks of the folder the database is in, as the program
    // of that data folder keeps them.
    const QString semTravas = pdv::db::useLockFolder(pdv::db::lockFolderOf(pasta));
    if (!semTravas.isEmpty()) {
        std::fprintf(stderr, "Erro ao abrir o banco de dados %s:\n%s\n", qPrintable(args[2]), qPrintable(semTravas));
        return 1;
    }
    // A disk without room is said before the engine maps its lock files
    // there (a page the disk cannot give would end the tool with SIGBUS).
    const pdv::os::EspacoLivre espaco = pdv::os::menorEspaco({pasta, pdv::db::currentLockFolder()});
    if (espaco.abaixoDoMinimo()) {
        QString m = pdv::os::mensagemSemEspaco(espaco);
        std::fprintf(stderr, "%s\n", qPrintable(m.replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        return 1;
    }
    if (senha)
        return DefineSenha(args[2], args[3]);
    if (caixa)
        return IncluiCaixa(args[2], args[3], args.value(4));
    return Cria(args);
}
