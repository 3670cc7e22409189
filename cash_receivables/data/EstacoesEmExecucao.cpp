/*
 * Records which database connection a station holds and later judges, from one reading, whether a
 * station or a connection is alive. The constructor reads this connection's identity, the
 * registered rows and the engine's attachments in a single read-only transaction; Roda and
 * ConexaoViva then answer from memory alone. Both end in NaoSeVe, which turns "not listed" into
 * "alive" where this user could not have seen the attachment. A station that starts or stops
 * afterwards shows up only in a newly built object.
 */
#include "cash_receivables/data/EstacoesEmExecucao.h"

#include "core/routines/Globais.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using pdv::db::Query;
using pdv::db::Transaction;

void RegistraEstacaoEmExecucao(pdv::db::Database &db, const QString &estacao)
{
    Transaction tr(&db);
    tr.startTransaction();
    Query q(&db, &tr);
    // MATCHING (ESTACAO) keeps one row per station: a reconnect overwrites the old connection
    // number instead of adding a second row beside it.
    q.setSQL(QStringLiteral("UPDATE OR INSERT INTO ESTACOES_EM_EXECUCAO (ESTACAO, CONEXAO, USUARIO, INICIO) VALUES "
                            "(:ESTACAO, CURRENT_CONNECTION, CURRENT_USER, :INICIO) MATCHING (ESTACAO)"));
    q.paramByName(QStringLiteral("ESTACAO")).setString(estacao.trimmed().left(100));
    q.paramByName(QStringLiteral("INICIO")).setDateTime(DataHoraAtual());
    q.execSQL();
    q.close();
    tr.commit();
}

EstacoesEmExecucao::EstacoesEmExecucao(pdv::db::Database &db, const QString &estacao) : m_estacao(estacao.trimmed())
{
    Transaction tr(&db);
    tr.startReadOnly();
    Query q(&db, &tr);
    // SYSDBA, the database's owner and RDB$ADMIN see every attachment; any
    // other user only its own.
    q.setSQL(QStringLiteral(
        "SELECT CURRENT_CONNECTION, TRIM(CURRENT_USER), IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN' OR "
        "CURRENT_USER = (SELECT TRIM(R.RDB$OWNER_NAME) FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = "
        "'RDB$DATABASE'), 1, 0) FROM RDB$DATABASE"));
    q.open();
    m_minha = q.field(0).asInt64();
    m_usuario = q.field(1).asString().trimmed();
    m_veTodas = q.field(2).asInteger() == 1;
    q.close();
    q.setSQL(QStringLiteral("SELECT ESTACAO, CONEXAO, USUARIO FROM ESTACOES_EM_EXECUCAO"));
    for (q.open(); !q.eof(); q.next()) {
        Registro r;
        r.conexao = q.field(1).asInt64();
        r.usuario = q.field(2).asString().trimmed();
        m_registros.insert(q.field(0).asString().trimmed(), r);
        m_usuarioDaConexao.insert(r.conexao, r.usuario);
    }
    q.close();
    q.setSQL(QStringLiteral("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS"));
    for (q.open(); !q.eof(); q.next())
        m_vivas.insert(q.field(0).asInt64());
    q.close();
    tr.commit();
}

// True when absence from m_vivas proves nothing: the attachment belongs to another user and this
// one does not see them all. A blank user name gives false.
bool EstacoesEmExecucao::NaoSeVe(const QString &usuario) const
{
    return !m_veTodas && !usuario.isEmpty() && usuario.compare(m_usuario, Qt::CaseInsensitive) != 0;
}

bool EstacoesEmExecucao::Roda(const QString &estacao) const
{
    const QString nome = estacao.trimmed();
    if (nome.isEmpty())
        return false;
    if (nome == m_estacao)
        return true;
    const auto r = m_registros.constFind(nome);
    if (r == m_registros.cend())
        return false;
    return m_vivas.contains(r->conexao) || NaoSeVe(r->usuario);
}

// A number that is neither listed nor registered counts as dead; a registered one still gets the
// NaoSeVe test.
bool EstacoesEmExecucao::ConexaoViva(qint64 conexao) const
{
    if (conexao <= 0)
        return false;
    if (conexao == m_minha || m_vivas.contains(conexao))
        return true;
    const auto u = m_usuarioDaConexao.constFind(conexao);
    return u != m_usuarioDaConexao.cend() && NaoSeVe(*u);
}
