/*
 * Turns a criterion and a typed text into one SQL statement over active customers, then reads it a
 * page at a time. Prepara builds the statement in m_q, binds its values and, for a keyword, may
 * also create m_busca, which walks the word index. Le follows whichever of the two ways Prepara
 * chose, so a successful Prepara must come before it. The typed text travels as bound parameters;
 * only fixed fragments are joined into the SQL. LeLinhaCliente stands apart and reads one customer
 * with a query of its own.
 */
#include "customers_products/rules/PesquisaClientes.h"

#include "customers_products/rules/PalavrasChave.h"

#include "core/data/UDM.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UConsNovo.h"
#include "platform/db/Transaction.h"

#include <QStringList>

using pdv::db::ResultSetPtr;

namespace {

const QString kCampos = QStringLiteral(
    "SELECT C.COD_CLI, C.TIPO_CREDITO_CLI, C.NOME_CLI, C.TELRES_CLI, C.ENDRES_CLI, C.BAIRES_CLI, C.BLOQUEADO_CLI, "
    "C.ATIVO_CLI");
const QString kDe = QStringLiteral("FROM CLIENTE C INNER JOIN CONVENIO CO ON (C.COD_CON = CO.COD_CON)");
// DISTINCT is needed because several words of one name may start with the key, and the customer
// would then appear once per word.
const QString kDePalavras = QStringLiteral(
    "FROM (SELECT DISTINCT P.COD_CLI FROM CLIENTE_PALAVRAS P WHERE P.PALAVRA STARTING WITH :CHAVE) K "
    "INNER JOIN CLIENTE C ON (C.COD_CLI = K.COD_CLI) INNER JOIN CONVENIO CO ON (C.COD_CON = CO.COD_CON)");
// The code settles the order of equal names, so a customer keeps its place when the next page is
// read by a separate execution.
const QString kOrdemNome = QStringLiteral(" ORDER BY C.NOME_CLI, C.COD_CLI");

QString FiltroGrupo(GrupoCredito g)
{
    // 'PC' belongs to both groups; Aberto adds no condition, so any credit type passes.
    switch (g) {
    case GrupoCredito::Promissoria:
        return QStringLiteral(" AND C.TIPO_CREDITO_CLI IN ('PR','PC')");
    case GrupoCredito::Cheque:
        return QStringLiteral(" AND C.TIPO_CREDITO_CLI IN ('CH','PC')");
    case GrupoCredito::Aberto:
        break;
    }
    return QString();
}

// The number as it is stored: CPF or CNPJ punctuation for 11 or 14 digits.
QString DocumentoFormatado(const QString &texto)
{
    // "12345678901" becomes "123.456.789-01" and "12345678901234" becomes "12.345.678/9012-34".
    // Any other count of digits gives the text back as it came, and the look-up then compares the
    // same value twice.
    const QString d = SomenteNumeros(texto);
    if (d.size() == 11)
        return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') +
               d.mid(9, 2);
    if (d.size() == 14)
        return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
               d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
    return texto;
}

} // namespace

GrupoCredito GrupoCreditoDaTag(int tag)
{
    // Tags other than 0, 4 and 5 fall through to Aberto, so a new calling screen is unrestricted
    // until its tag is added here.
    if (tag == 0)
        return GrupoCredito::Promissoria;
    if (tag == 4 || tag == 5)
        return GrupoCredito::Cheque;
    return GrupoCredito::Aberto;
}

PesquisaClientes::PesquisaClientes(pdv::db::Database *banco, pdv::db::Transaction *tr) : m_tr(tr), m_q(banco, tr) {}

bool PesquisaClientes::Prepara(int tag, int criterio, const QString &texto, QString &recusa)
{
    // A search object left from an earlier keyword would send Le down the index path with the new
    // statement, so it is dropped first. After a refusal m_q still holds the previous statement:
    // call Le only after true.
    recusa.clear();
    m_indicePalavras = false;
    m_busca.reset();
    QString de = kDe, condicao, ordem = kOrdemNome;
    QList<QPair<QString, QString>> textos;
    int codigo = 0;
    bool porCodigo = false;

    switch (criterio) {
    case CliCodigo:
        // A blank code lists the customers by code instead of refusing.
        if (texto.trimmed().isEmpty()) {
            ordem = QStringLiteral(" ORDER BY C.COD_CLI");
        } else {
            try {
                codigo = StrParaInteiroEstrito(texto.trimmed());
            } catch (const ErroConversao &) {
                recusa = QStringLiteral("Código do cliente inválido: digite somente números");
                return false;
            }
            porCodigo = true;
            condicao = QStringLiteral(" AND C.COD_CLI = :CODCLI");
            ordem.clear();
        }
        break;
    case CliNome:
        // The text is not trimmed here, so a leading blank counts as part of the name's start.
        condicao = QStringLiteral(" AND C.NOME_CLI STARTING WITH :TEXTO");
        textos.append({QStringLiteral("TEXTO"), texto});
        break;
    case CliCpfCnpj:
        if (texto.trimmed().isEmpty()) {
            recusa = QStringLiteral("Digite o CNPJ/CPF");
            return false;
        }
        // As typed, or by its digits in the stored punctuation, in either column.
        condicao = QStringLiteral(" AND (C.CNPJ_CLI IN (:TEXTO, :DOC) OR C.CPF_CLI IN (:TEXTO, :DOC))");
        textos.append({QStringLiteral("TEXTO"), texto.trimmed()});
        textos.append({QStringLiteral("DOC"), DocumentoFormatado(texto.trimmed())});
        break;
    case CliTelefone:
        if (!texto.trimmed().isEmpty()) {
            // The customer's own phone columns are compared with the text as typed,
            // CLIENTE_TELEFONES with its digits: "(11) 98" is sought there as "1198". Without
            // digits the typed text is used again, as an empty pattern would match any phone.
            const QString digitos = SomenteNumeros(texto);
            condicao = QStringLiteral(
                " AND (C.TELRES_CLI LIKE :FONE ESCAPE '\\' OR C.CELULAR_CLI LIKE :FONE ESCAPE '\\'"
                " OR C.CELULAR2_CLI LIKE :FONE ESCAPE '\\' OR C.NEXTEL_CLI LIKE :FONE ESCAPE '\\'"
                " OR EXISTS (SELECT 1 FROM CLIENTE_TELEFONES T WHERE T.COD_CLI = C.COD_CLI"
                " AND T.DESATIVADO = 'N' AND T.FONE LIKE :DIGITOS ESCAPE '\\'))");
            textos.append({QStringLiteral("FONE"), PadraoContem(texto.trimmed())});
            textos.append({QStringLiteral("DIGITOS"), PadraoContem(digitos.isEmpty() ? texto.trimmed() : digitos)});
        }
        break;
    case CliPalavraChave:
    default: {
        // This condition stays whichever index is used: the index only narrows the candidates, and
        // pieces that are too short or too common are checked here alone.
        condicao = QStringLiteral(" AND C.NOME_CLI COLLATE WIN_PTBR LIKE :PADRAO ESCAPE '\\'");
        textos.append({QStringLiteral("PADRAO"), PadraoContem(texto)});
        // Every piece that few index words start with is sought in the index.
        QList<QStringList> termosPorPeca =
            TermosDasPecas(m_q.database(), m_tr, QStringLiteral("CLIENTE_PALAVRAS"), texto, kTermosPorPeca);
        const QString chave = PecaMaisLonga(texto);
        // An empty list means no piece qualified. A piece that no index word starts with still
        // adds its own empty list, so the walk is chosen and ends with no rows.
        if (!termosPorPeca.isEmpty()) {
            m_busca = std::make_unique<BuscaPorPecas>(m_q.database(), m_tr, QStringLiteral("CLIENTE_PALAVRAS"),
                                                      QStringLiteral("COD_CLI"), std::move(termosPorPeca));
        } else if (chave.size() >= 3 && PalavraRara(m_q.database(), m_tr, QStringLiteral("CLIENTE_PALAVRAS"), chave)) {
            m_indicePalavras = true;
            de = kDePalavras;
            textos.append({QStringLiteral("CHAVE"), chave});
        }
        break;
    }
    }

    // With m_busca the statement gets neither ORDER BY nor ROWS, because BuscaPorPecas restores
    // the index's order and cuts the page itself.
    m_q.close();
    // The index search reads the records it found by their codes.
    m_q.setSQL(kCampos + QLatin1Char(' ') + de + QStringLiteral(" WHERE C.ATIVO_CLI = 'S'") + condicao +
               FiltroGrupo(GrupoCreditoDaTag(tag)) +
               (m_busca ? QStringLiteral(" AND C.COD_CLI IN ") + BuscaPorPecas::ListaCodigos()
                        : ordem + QStringLiteral(" ROWS :PRIMEIRA TO :ULTIMA")));
    for (const auto &[nome, valor] : textos)
        m_q.paramByName(nome).setString(valor);
    // Bound only when the statement names it, that is, for a typed code.
    if (porCodigo)
        m_q.paramByName(QStringLiteral("CODCLI")).setInteger(codigo);
    return true;
}

ResultSetPtr PesquisaClientes::Le(int primeira, int ultima)
{
    // The two forms take different parameters: the walk fills :C1 to :C16, LePagina fills
    // :PRIMEIRA and :ULTIMA.
    if (m_busca)
        return m_busca->Le(m_q, primeira, ultima);
    return LePagina(m_q, *m_tr, primeira, ultima);
}

// The inner join also leaves out a customer whose agreement does not exist, so an empty result
// covers that case too.
ResultSetPtr LeLinhaCliente(pdv::db::Database *banco, pdv::db::Transaction *tr, int iCodCli)
{
    ReiniciaLeitura(*tr);
    pdv::db::Query q(banco, tr);
    q.setSQL(QStringLiteral("SELECT C.*, CO.NOME_CON FROM CLIENTE C INNER JOIN CONVENIO CO ON (C.COD_CON = CO.COD_CON) "
                            "WHERE C.COD_CLI = :CODCLI"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.open();
    // The rows are taken before the query closes and are returned after the commit.
    ResultSetPtr linha = q.resultSet();
    q.close();
    tr->commit();
    return linha;
}
