/*
 * Descreve runs one system-table query after another through a single Query inside a single
 * Transaction, turns each row into a line and sorts the list before returning it. Nome, Resumo and
 * Tipo shape the parts of a line so that differences which don't matter to the schema drop out.
 * Faltam then walks two such lists side by side, which works only because both are sorted; calling
 * it a second time with the arguments swapped shows what the other side lacks.
 */
#pragma once
// A database's schema as lines of text read from the system tables: every
// table and view, column with its type, index with its columns, generator,
// procedure with its parameters and body, trigger, domain, exception and
// check constraint. Two databases with the same schema give the same lines,
// whatever the order their objects were made in: names the engine makes up
// (RDB$n, INTEG_n) and column positions are left out, bodies are compared
// by a digest of their text with blanks collapsed.
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCryptographicHash>
#include <QMap>
#include <QStringList>

#include <algorithm>

namespace esquema_teste {

// Trims, then replaces an engine-made name with a fixed mark: "RDB$PRIMARY5" and "RDB$PRIMARY12"
// both become "<auto>". Only the prefix is tested, and an empty name stays empty, so an index
// without a constraint is not mistaken for one with an unnamed constraint.
inline QString Nome(const QString &nome)
{
    const QString n = nome.trimmed();
    return n.startsWith(QLatin1String("RDB$")) || n.startsWith(QLatin1String("INTEG_")) ? QStringLiteral("<auto>") : n;
}

// Keeps the first 10 hex digits (40 bits) of the SHA-1. simplified() turns each run of blanks and
// line breaks into one space, so "A  =\n B" and "A = B" give the same digest; a change of letter
// case still gives another.
inline QString Resumo(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return QStringLiteral("-");
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.simplified().toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

// The columns of RDB$FIELDS (alias F) that make a type.
inline QString ColunasTipo()
{
    // Callers append this straight before " FROM", so it must not end in a comma, and their query
    // must join or select RDB$FIELDS as F.
    return QStringLiteral("F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, "
                          "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_SET_ID");
}

// Reads the type from the current row of q without moving it. The query must have selected
// ColunasTipo(), as the fields are looked up by those same names; the values 8, 0 and 4 in the
// first three give a text starting "tipo(8,0,4,".
inline QString Tipo(const pdv::db::Query &q)
{
    QStringList partes;
    for (const char *c : {"RDB$FIELD_TYPE", "RDB$FIELD_SUB_TYPE", "RDB$FIELD_LENGTH", "RDB$CHARACTER_LENGTH",
                          "RDB$FIELD_PRECISION", "RDB$FIELD_SCALE", "RDB$CHARACTER_SET_ID"})
        partes << q.fieldByName(QLatin1String(c)).asString();
    return QStringLiteral("tipo(") + partes.join(QLatin1Char(',')) + QLatin1Char(')');
}

inline QStringList Descreve(pdv::db::Database &db)
{
    using namespace pdv::db;
    // Declared before q, so that q is destroyed first, also when an exception leaves the function.
    Transaction tr(&db);
    Query q(&db, &tr);
    QStringList linhas;
    auto abre = [&](const QString &sql) {
        q.setSQL(sql);
        q.open();
    };
    // Reads from whichever row q is on, so its meaning changes with each abre. Trimming removes
    // the padding of the system tables' fixed-width names and keeps the keys of segmentos equal to
    // the names looked up later.
    auto s = [&](const char *c) { return q.fieldByName(QLatin1String(c)).asString().trimmed(); };

    // Tables and views share RDB$RELATIONS; a null view source is what marks a table here.
    // COALESCE makes a null system flag count as a user object.
    abre(QStringLiteral("SELECT R.RDB$RELATION_NAME, R.RDB$VIEW_SOURCE FROM RDB$RELATIONS R "
                        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    for (; !q.eof(); q.next())
        linhas << (q.fieldByName(QStringLiteral("RDB$VIEW_SOURCE")).isNull()
                       ? QStringLiteral("tabela ") + s("RDB$RELATION_NAME")
                       : QStringLiteral("visão ") + s("RDB$RELATION_NAME") + QLatin1Char(' ') +
                             Resumo(s("RDB$VIEW_SOURCE")));

    // The column's own flag and default win over its domain's: a null flag on the column and 1 on
    // the domain give 1, and null on both gives 0. A column declared with a plain type has an
    // engine-made domain, shown as "<auto>", so its type is spelled out as well.
    abre(QStringLiteral("SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, RF.RDB$COLLATION_ID, "
                        "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS NAO_NULO, "
                        "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS PADRAO, ") +
         ColunasTipo() +
         QStringLiteral(" FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("coluna %1.%2 %3 domínio %4 colação %5 não nulo %6 padrão %7")
                      .arg(s("RDB$RELATION_NAME"), s("RDB$FIELD_NAME"), Tipo(q), Nome(s("RDB$FIELD_SOURCE")),
                           s("RDB$COLLATION_ID"), s("NAO_NULO"), s("PADRAO").simplified());

    // Gathered before the index query because both use q and can't be read at once. The order by
    // position matters: an index on (A,B) is not the same as one on (B,A).
    QMap<QString, QStringList> segmentos;
    abre(QStringLiteral("SELECT S.RDB$INDEX_NAME, S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S "
                        "ORDER BY S.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
    for (; !q.eof(); q.next())
        segmentos[s("RDB$INDEX_NAME")] << s("RDB$FIELD_NAME");
    abre(QStringLiteral("SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, COALESCE(I.RDB$UNIQUE_FLAG, 0) AS UNICO, "
                        "COALESCE(I.RDB$INDEX_TYPE, 0) AS DESCENDENTE, COALESCE(I.RDB$INDEX_INACTIVE, 0) AS INATIVO, "
                        "I.RDB$EXPRESSION_SOURCE, C.RDB$CONSTRAINT_TYPE, C.RDB$CONSTRAINT_NAME, "
                        "R.RDB$RELATION_NAME AS REFERE FROM RDB$INDICES I "
                        "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                        "LEFT JOIN RDB$INDICES R ON R.RDB$INDEX_NAME = I.RDB$FOREIGN_KEY "
                        "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"));
    // The first arg call fills %1 to %8 and the second fills the two left, %9 and %10. An index on
    // an expression has no segments, so its parentheses stay empty and the digest tells it apart.
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("índice %1 em %2 (%3) único %4 descendente %5 inativo %6 expressão %7 %8 %9 %10")
                      .arg(Nome(s("RDB$INDEX_NAME")), s("RDB$RELATION_NAME"),
                           segmentos.value(s("RDB$INDEX_NAME")).join(QLatin1Char(',')), s("UNICO"), s("DESCENDENTE"),
                           s("INATIVO"), Resumo(s("RDB$EXPRESSION_SOURCE")), s("RDB$CONSTRAINT_TYPE"))
                      .arg(Nome(s("RDB$CONSTRAINT_NAME")), s("REFERE"));

    // The text of a CHECK is kept in the triggers that enforce it. There is one row per trigger,
    // so one constraint can give several equal lines.
    abre(QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME, T.RDB$TRIGGER_SOURCE "
                        "FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$CHECK_CONSTRAINTS K ON K.RDB$CONSTRAINT_NAME = "
                        "C.RDB$CONSTRAINT_NAME JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = K.RDB$TRIGGER_NAME "
                        "WHERE C.RDB$CONSTRAINT_TYPE = 'CHECK'"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("verificação %1 em %2 %3")
                      .arg(Nome(s("RDB$CONSTRAINT_NAME")), s("RDB$RELATION_NAME"), Resumo(s("RDB$TRIGGER_SOURCE")));

    // Only the name is taken; the generator's current value is data and would differ between
    // databases in use.
    abre(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("gerador ") + s("RDB$GENERATOR_NAME");

    abre(QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_TYPE, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("procedimento %1 tipo %2 corpo %3")
                      .arg(s("RDB$PROCEDURE_NAME"), s("RDB$PROCEDURE_TYPE"), Resumo(s("RDB$PROCEDURE_SOURCE")));
    // Unlike a column's position, the parameter's number is kept, since arguments are passed by
    // position and swapping two parameters changes the call.
    abre(QStringLiteral("SELECT P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, "
                        "P.RDB$PARAMETER_NUMBER, ") +
         ColunasTipo() +
         QStringLiteral(" FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                        "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0 AND P.RDB$PACKAGE_NAME IS NULL"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("parâmetro %1.%2 %3 nº %4 %5")
                      .arg(s("RDB$PROCEDURE_NAME"), s("RDB$PARAMETER_NAME"),
                           s("RDB$PARAMETER_TYPE") == QLatin1String("0") ? QStringLiteral("entrada")
                                                                         : QStringLiteral("saída"),
                           s("RDB$PARAMETER_NUMBER"), Tipo(q));

    // The sequence is kept because it sets the firing order among triggers for the same event. A
    // trigger on the database itself has no relation, so that part is blank.
    abre(QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                        "COALESCE(RDB$TRIGGER_INACTIVE, 0) AS INATIVO, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("gatilho %1 em %2 tipo %3 ordem %4 inativo %5 corpo %6")
                      .arg(s("RDB$TRIGGER_NAME"), s("RDB$RELATION_NAME"), s("RDB$TRIGGER_TYPE"),
                           s("RDB$TRIGGER_SEQUENCE"), s("INATIVO"), Resumo(s("RDB$TRIGGER_SOURCE")));

    // Engine-made domains are left out here; the types they carry already appear in the column and
    // parameter lines.
    abre(QStringLiteral("SELECT F.RDB$FIELD_NAME, F.RDB$NULL_FLAG, F.RDB$DEFAULT_SOURCE, F.RDB$VALIDATION_SOURCE, ") +
         ColunasTipo() +
         QStringLiteral(" FROM RDB$FIELDS F WHERE F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$' "
                        "AND COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("domínio %1 %2 não nulo %3 padrão %4 validação %5")
                      .arg(s("RDB$FIELD_NAME"), Tipo(q), s("RDB$NULL_FLAG"), s("RDB$DEFAULT_SOURCE").simplified(),
                           Resumo(s("RDB$VALIDATION_SOURCE")));

    abre(QStringLiteral("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("exceção %1 %2").arg(s("RDB$EXCEPTION_NAME"), s("RDB$MESSAGE"));
    q.close();
    tr.commit();
    // Removes the order in which the server returned the rows, and gives Faltam the sorted input
    // it needs.
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

// The lines of `novo` that `outro` lacks.
inline QStringList Faltam(const QStringList &novo, const QStringList &outro)
{
    // Both lists must be sorted as Descreve leaves them. Repeated lines are counted, not merged:
    // if `novo` has two equal "<auto>" index lines and `outro` has one, the result holds one.
    QStringList r;
    std::set_difference(novo.begin(), novo.end(), outro.begin(), outro.end(), std::back_inserter(r));
    return r;
}

} // namespace esquema_teste
