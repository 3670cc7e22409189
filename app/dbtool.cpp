// pdv-dbtool create <database-file> <script-folder>...
//   Makes a new database from the schema (and demo or shop) scripts.
// pdv-dbtool password <database-file> <user>
//   Sets the user's password (USUARIO.NOME_USU) to the line read from the
//   standard input.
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

namespace {

int Uso()
{
    std::fprintf(stderr, "uso: pdv-dbtool create <arquivo.fdb> <pasta-de-scripts>...\n"
                         "     pdv-dbtool password <arquivo.fdb> <usuário>   (a senha na entrada padrão)\n");
    return 2;
}

// The column's size (the password change screen takes at most 6, and so
// does ./pdv.sh new-shop).
constexpr int kTamanhoSenha = 30;

int DefineSenha(const QString &arquivo, const QString &usuario)
{
    QTextStream entrada(stdin);
    const QString senha = entrada.readLine();
    if (senha.trimmed().isEmpty() || senha.size() > kTamanhoSenha) {
        std::fprintf(stderr, "A senha deve ter de 1 a %d caracteres.\n", kTamanhoSenha);
        return 1;
    }
    try {
        pdv::db::Database db(arquivo, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                                       QStringLiteral("lc_ctype=WIN1252")});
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
        std::fprintf(stderr, "Erro ao gravar a senha de %s em %s:\n%s\n", qPrintable(usuario), qPrintable(arquivo),
                     e.what());
        return 1;
    }
    std::printf("Senha de %s gravada.\n", qPrintable(usuario));
    return 0;
}

} // namespace

#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool senha = args.size() == 4 && args[1] == QLatin1String("password");
    if (!senha && (args.size() < 4 || args[1] != QLatin1String("create")))
        return Uso();
    // The locks of the folder the database is in, as the program of that
    // data folder keeps them.
    const QString semTravas = pdv::db::useLockFolder(pdv::db::lockFolderOf(QFileInfo(args[2]).absolutePath()));
    if (!semTravas.isEmpty()) {
        std::fprintf(stderr, "Erro ao abrir o banco de dados %s:\n%s\n", qPrintable(args[2]), qPrintable(semTravas));
        return 1;
    }
    if (senha)
        return DefineSenha(args[2], args[3]);
    try {
        pdv::db::createDatabaseFromScripts(args[2], args.mid(3));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao criar o banco de dados %s:\n%s\n", qPrintable(args[2]), e.what());
        return 1;
    }
    std::printf("Banco de dados criado: %s\n", qPrintable(args[2]));
    return 0;
}
