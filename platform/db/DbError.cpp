/*
 * Turns a failed call into the Firebird engine into one exception with a kind, a readable
 * Portuguese text and the raw codes. fromStatus drives it: it splits the status vector into engine
 * codes and operating system errors, has the engine format its own message, and passes all three
 * to classify, whose first matching test picks the kind and the sentence. fromStatement runs the
 * same path and then attaches the SQL text.
 */
#include "platform/db/DbError.h"

#include "platform/db/FbApi.h"
#include "platform/base/Win1252.h"

#include <QStringDecoder>

#include <iberror.h>

#include <algorithm>
#include <cerrno>

namespace pdv::db {

// what() gives the message as UTF-8 bytes, while m_message keeps the same text as a QString. m_sql
// stays empty until fromStatement fills it.
DbError::DbError(Kind kind, const QString &message, const QString &engineText,
                 std::vector<intptr_t> codes, int sqlCode)
    : std::runtime_error(message.toStdString()),
      m_kind(kind), m_message(message), m_engineText(engineText),
      m_codes(std::move(codes)), m_sqlCode(sqlCode)
{
}

bool DbError::hasCode(intptr_t code) const
{
    for (auto c : m_codes)
        if (c == code)
            return true;
    return false;
}

namespace {

// The engine's own messages are ASCII; the texts it carries (a procedure's
// exception message, a value) come in the connection's character set,
// which is Windows-1252 here unless they already are valid UTF-8.
QString engineTextOf(const char *text)
{
    const QByteArray bytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Converting to QString is what runs the decoder, so it must come before hasError(). A lone
    // byte E9, an accented e in Windows-1252, is invalid UTF-8 and goes to the second decoding.
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError())
        return decoded;
    return win1252::decode(bytes);
}

struct Mapping {
    DbError::Kind kind;
    const char *text;
};

// The first matching test wins, so their order matters: a full disk and a refused write come
// before the plain isc_io_error, and the null value before the plain isc_not_valid. Placed after
// those, they would not be reached for a status that carries these codes.
Mapping classify(const std::vector<intptr_t> &codes, const std::vector<intptr_t> &osErrors, const QString &engineText)
{
    auto has = [&](intptr_t c) {
        for (auto x : codes)
            if (x == c)
                return true;
        return false;
    };
    using K = DbError::Kind;
    if (has(isc_login))
        return {K::LoginFailed, "Usuário ou senha do banco de dados inválidos."};
    if (has(isc_network_error))
        return {K::ServerUnreachable, "Não foi possível conectar ao servidor do banco de dados."};
    if (has(isc_conn_lost) || has(isc_net_read_err) || has(isc_net_write_err) || has(isc_att_shutdown)
        || has(isc_shutdown) || has(isc_bad_db_handle))
        return {K::ConnectionLost, "A conexão com o banco de dados foi perdida."};
    // A write the disk refused: the statement is undone and the file stays
    // as it was. The operating system's code is there for an embedded file;
    // a server sends its text.
    const auto osError = [&](intptr_t e) { return std::find(osErrors.begin(), osErrors.end(), e) != osErrors.end(); };
    if (osError(ENOSPC) || osError(EDQUOT) || engineText.contains(QLatin1String("No space left on device")) ||
        engineText.contains(QLatin1String("Disk quota exceeded")))
        return {K::NoSpace, "Não há espaço livre no disco do banco de dados: nada foi gravado. Libere espaço nesse "
                            "disco e tente novamente."};
    // isc_io_error alone does not tell a refused write from a file that could not be opened, so a
    // write code or the engine's word for the operation is needed too.
    if (has(isc_io_error) && (has(isc_io_write_err) || engineText.contains(QLatin1String("\"write\" operation"))))
        return {K::WriteFailed, "O disco do banco de dados recusou uma gravação: nada foi gravado."};
    if (has(isc_io_error))
        return {K::DatabaseNotFound, "Banco de dados não encontrado ou inacessível."};
    if (has(isc_string_truncation))
        return {K::StringTooLong, "Texto maior que o tamanho do campo no banco de dados."};
    if (has(isc_unique_key_violation) || has(isc_no_dup))
        return {K::DuplicateKey, "Registro duplicado: a chave já existe no banco de dados."};
    if (has(isc_foreign_key))
        return {K::ForeignKey, "O registro está ligado a outro registro do banco de dados."};
    if (has(isc_not_valid) && engineText.contains(QLatin1String("*** null ***")))
        return {K::NotNull, "Campo obrigatório sem valor."};
    if (has(isc_not_valid))
        return {K::Other, "Valor inválido para o campo."};
    if (has(isc_lock_conflict) || has(isc_deadlock) || has(isc_update_conflict) || has(isc_lock_timeout))
        return {K::LockConflict, "Registro em uso por outra estação. Tente novamente."};
    if (has(isc_dsql_relation_err) || has(isc_dsql_field_err) || has(isc_dsql_procedure_err))
        return {K::UnknownObject, "Tabela, campo ou procedimento desconhecido no banco de dados."};
    if (has(isc_dsql_token_unk_err))
        return {K::SyntaxError, "Erro de sintaxe no comando SQL."};
    if (has(isc_arith_except))
        return {K::NumericOverflow, "Valor fora da faixa permitida pelo campo."};
    return {K::Other, "Erro no banco de dados."};
}

}

DbError DbError::fromStatus(const Firebird::IStatus *status, const QString &context)
{
    std::vector<intptr_t> codes, osErrors;
    const intptr_t *v = status->getErrors();
    // Walk the status vector: gds codes follow isc_arg_gds; skip argument pairs.
    while (v && *v != isc_arg_end) {
        // Both halves of a pair are consumed whatever its kind: of isc_arg_gds, code,
        // isc_arg_string, pointer, isc_arg_end, just the code is kept.
        intptr_t kind = *v++;
        intptr_t value = *v++;
        if (kind == isc_arg_gds)
            codes.push_back(value);
        else if (kind == isc_arg_unix)
            osErrors.push_back(value);
    }
    char buffer[2048];
    // Must run before classify, since some of its tests look for words in this text.
    fbUtil()->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus *>(status));
    QString engine = engineTextOf(buffer).trimmed();
    int sqlCode = int(isc_sqlcode(status->getErrors()));
    Mapping m = classify(codes, osErrors, engine);
    QString text = QString::fromUtf8(m.text);
    // The parts join as sentence, space, context, then the engine's words on a new line; an empty
    // part adds nothing.
    if (!context.isEmpty())
        text += QLatin1Char(' ') + context;
    if (!engine.isEmpty())
        text += QLatin1Char('\n') + engine;
    return DbError(m.kind, text, engine, std::move(codes), sqlCode);
}

}

namespace pdv::db {

DbError DbError::fromStatement(const Firebird::IStatus *status, const QString &sql)
{
    DbError e = fromStatus(status);
    e.m_sql = sql;
    return e;
}

}
