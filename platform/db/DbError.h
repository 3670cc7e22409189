#pragma once
// Database errors: one exception type whose text is readable Portuguese and
// carries the engine's own message, so screens can show "Erro ao ... " + what().

#include <stdexcept>
#include <vector>
#include <QString>

namespace Firebird { class IStatus; }

namespace pdv::db {

class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        DatabaseNotFound,   // the file or path does not exist
        LoginFailed,        // user or password refused
        ServerUnreachable,  // no server at that host/port
        ConnectionLost,     // a connection that was open went away
        SyntaxError,        // the SQL text does not parse
        UnknownObject,      // table, column or procedure that is not in the database
        StringTooLong,      // text longer than its column
        NumericOverflow,
        DuplicateKey,
        ForeignKey,
        NotNull,
        LockConflict,       // another station holds the row
        Conversion,         // a value that does not fit the parameter or field type
        Usage,              // the program used the layer wrongly (no transaction, no field...)
        NoSpace,            // the disk has no room for what was to be written
        WriteFailed,        // the disk refused a write for another reason
    };

    DbError(Kind kind, const QString &message, const QString &engineText = {},
            std::vector<intptr_t> codes = {}, int sqlCode = 0);

    Kind kind() const { return m_kind; }
    // The whole text: the Portuguese explanation followed by the engine's message.
    QString message() const { return m_message; }
    // What the engine said, as it said it.
    QString engineText() const { return m_engineText; }
    const std::vector<intptr_t> &codes() const { return m_codes; }
    bool hasCode(intptr_t code) const;
    int sqlCode() const { return m_sqlCode; }

    // Builds the error for a failed engine call. `context` names what was being
    // done (the database path on connect, the SQL text on a statement).
    static DbError fromStatus(const Firebird::IStatus *status, const QString &context = {});
    // The same for a statement: the SQL text is kept for the logs, not put in the message.
    static DbError fromStatement(const Firebird::IStatus *status, const QString &sql);
    QString sql() const { return m_sql; }
    static DbError usage(const QString &message) { return DbError(Kind::Usage, message); }
    // A write refused before it reached the engine: the disk is short of room.
    static DbError noSpace(const QString &message) { return DbError(Kind::NoSpace, message, message); }

private:
    Kind m_kind;
    QString m_message;
    QString m_engineText;
    std::vector<intptr_t> m_codes;
    int m_sqlCode = 0;
    QString m_sql;
};

}
