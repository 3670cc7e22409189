/*
 * Builds the ordered list of database commands and applies those a database has not received yet.
 * MontaComandosSql fills aComandosSql, and AtualizaBancoDados walks it from the index stored in
 * CONFIGGERAL to the end. Before running an entry it asks the entry's own query whether the result
 * is already there, and asks again when the command fails. The stored index moves forward after a
 * command that ran, or once for a whole run of entries found done. Since that index is a position
 * in the list, the order of the entries is part of the data of each installed database.
 */
#include "core/data/USqlCommand.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

// Rebuilt at the start of each AtualizaBancoDados, which then holds references into it while it
// runs, so nothing may rebuild or resize the list during that loop.
std::vector<ComandoSql> aComandosSql;
QString sRodapeEmail;

namespace {
std::function<std::vector<ComandoSql>()> g_listaTeste;
}

// Only stores the function. It is called at each later MontaComandosSql, so a list already built
// stays as it is until the next rebuild.
void DefineComandosSqlTeste(std::function<std::vector<ComandoSql>()> lista)
{
    g_listaTeste = std::move(lista);
}

// The names go between quotes as plain text and are compared exactly, so 'nfce_serie' would find
// nothing where the catalogue holds NFCE_SERIE, and the entry's command would then run.
QString ExisteColuna(const QString &tabela, const QString &coluna)
{
    return QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' AND RDB$FIELD_NAME = '%2'")
        .arg(tabela, coluna);
}

// Must stay one bare SELECT with no closing semicolon, because entry 47 places it inside NOT
// EXISTS (...) to turn the question round for a dropped index.
QString ExisteIndice(const QString &indice)
{
    return QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'").arg(indice);
}

QString ExisteTabela(const QString &tabela)
{
    return QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(tabela);
}

// Firebird keeps a sequence as a generator, so this also finds what CREATE SEQUENCE makes.
QString ExisteGerador(const QString &gerador)
{
    return QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'").arg(gerador);
}

// The query ends in its WHERE condition so that a caller can add to it. Entry 42 appends a test on
// RDB$PROCEDURE_SOURCE: a procedure of the right name whose body lacks TRUNCAR_CAI does not count
// as done, and the command replaces it.
QString ExisteProcedimento(const QString &procedimento)
{
    return QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '%1'").arg(procedimento);
}

// The new code number is MAX + 1 taken inside the insert: with 12 as the highest it becomes 13,
// and an empty table gives 1 through COALESCE. The second insert finds the row again by its
// apelido, as the number is not known outside the statement. Quotes are doubled only in the
// description, so the apelido and the flags must hold none.
ComandoSql NovaAutorizacao(const QString &apelido, const QString &descricao, const char *obrigaObs,
                           const char *autorizado, const char *existirAutorizado)
{
    // One statement, so the code never stays without its grants. The codes
    // are the program's own texts, never typed by a user.
    const QString sql =
        QStringLiteral("EXECUTE BLOCK AS BEGIN "
                       "INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, OBRIGA_OBS, "
                       "AUTORIZADO, EXISTIR_AUTORIZADO) SELECT COALESCE(MAX(COD_AUTORIZACAO), 0) + 1, '%1', '%2', "
                       "'%3', '%4', '%5' FROM AUTORIZACOES; "
                       "INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) SELECT U.COD_USU, A.COD_AUTORIZACAO "
                       "FROM USUARIO U JOIN GRUPO_USUARIO G ON G.COD_GRUPO = U.COD_GRUPO "
                       "JOIN AUTORIZACOES A ON A.APELIDO_AUTORIZACAO = '%1' WHERE G.SUPER_GRUPO = 'S'; END")
            .arg(apelido, QString(descricao).replace(QLatin1Char('\''), QStringLiteral("''")),
                 QLatin1String(obrigaObs), QLatin1String(autorizado), QLatin1String(existirAutorizado));
    // Only the row in AUTORIZACOES is looked for, not its grants. A database that has the code is
    // passed over and its USUARIO_AUTORIZACOES rows stay untouched, even if the shop has changed
    // them.
    return {sql, QStringLiteral("AUTORIZACOES"),
            QStringLiteral("SELECT 1 FROM AUTORIZACOES WHERE APELIDO_AUTORIZACAO = '%1'").arg(apelido)};
}

// Entry numbers in the comments below are zero-based positions, the same numbers the counter
// stores. With 67 real entries (0 to 66) and the empty slot the size is 68. An object must be
// created before an entry that alters or indexes it.
bool MontaComandosSql()
{
    aComandosSql.clear();
    if (g_listaTeste) {
        aComandosSql = g_listaTeste();
        aComandosSql.push_back({});
        return true;
    }
    std::vector<ComandoSql> &l = aComandosSql;
    // Writes the value the rows already have, so no data changes, but it holds position 0 and
    // every later number counts on it. With no existe query it runs whenever the counter is 0.
    l.push_back({QStringLiteral("update Caixa set cod_emp = 1 where cod_emp = 1"), QStringLiteral("Teste")});
    // This entry has no existe query either. If it fails, the second check has nothing to ask, so
    // the error is always reported.
    l.push_back({QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_PESSOA INTEGER DEFAULT 0;"),
                 QStringLiteral("CONTA_CLIENTE")});
    // 2-4: the register's own NFC-e series and environment, told to the
    // others; the management list's window by emission time.
    l.push_back({QStringLiteral("ALTER TABLE CAIXA ADD NFCE_SERIE INTEGER"), QStringLiteral("CAIXA"),
                 ExisteColuna(QStringLiteral("CAIXA"), QStringLiteral("NFCE_SERIE"))});
    l.push_back({QStringLiteral("ALTER TABLE CAIXA ADD NFCE_AMBIENTE CHAR(1)"), QStringLiteral("CAIXA"),
                 ExisteColuna(QStringLiteral("CAIXA"), QStringLiteral("NFCE_AMBIENTE"))});
    l.push_back({QStringLiteral("CREATE INDEX IX_VENDAS_NFCE_EMISSAO ON VENDAS (NFCE_EMISSAO)"), QStringLiteral("VENDAS"),
                 ExisteIndice(QStringLiteral("IX_VENDAS_NFCE_EMISSAO"))});
    // 5-39: every special-password code the program asks for.
    l.push_back(NovaAutorizacao(QStringLiteral("D72916"), QStringLiteral("Liberar cliente em atraso"), "N", "N", "N"));
    // The three flags go to OBRIGA_OBS, AUTORIZADO and EXISTIR_AUTORIZADO in that order. All three
    // are plain text to the compiler, so a swapped pair is not noticed when building.
    l.push_back(NovaAutorizacao(QStringLiteral("D85473"), QStringLiteral("Liberar cliente acima do limite"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("G33194"), QStringLiteral("Vender para cliente bloqueado"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00158"), QStringLiteral("Liberar situação do cliente"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00021"), QStringLiteral("Cadastrar cliente com nome repetido"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00022"), QStringLiteral("Cadastrar cliente com CPF/CNPJ repetido"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("Q39253"), QStringLiteral("Sangria e suprimento de caixa"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("Y75276"), QStringLiteral("Fechamento de caixa"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("G89937"), QStringLiteral("Relatório de caixa ainda aberto"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("V54232"), QStringLiteral("Alterar as horas de um caixa"), "N", "S", "N"));
    // OBRIGA_OBS is 'S' only here and for M29360.
    l.push_back(NovaAutorizacao(QStringLiteral("X66670"), QStringLiteral("Excluir sangria ou suprimento"), "S", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("L27289"), QStringLiteral("Cancelar item da venda"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("M29360"), QStringLiteral("Cancelar venda"), "S", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("O74815"), QStringLiteral("Venda a prazo acima do limite do cliente"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("P00054"), QStringLiteral("Alterar a data de emissão do cheque"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00014"), QStringLiteral("Receber cheque vencido"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00017"), QStringLiteral("Cheques acima da quantidade da classe"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00018"), QStringLiteral("Cheques acima do valor da classe"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("P00009"), QStringLiteral("Debitar o crédito do cliente"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00116"), QStringLiteral("Alterar o acréscimo do recebimento"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00034"), QStringLiteral("Desconto no recebimento"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00031"), QStringLiteral("Alterar a data do recebimento"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("B33954"), QStringLiteral("Receber parcela com boleto"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00104"), QStringLiteral("Alterar preço de produto"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("A00081"), QStringLiteral("Gravar produto sem NCM"), "N", "N", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("X44151"), QStringLiteral("Fechar mesa ocupada"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("T84316"), QStringLiteral("Receber conta da mesa"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("W21869"), QStringLiteral("Consultar mesas abertas"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("R69392"), QStringLiteral("Listar contas de mesas"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("S93903"), QStringLiteral("Cancelar item da mesa"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("L47449"), QStringLiteral("Liberar o desconto no fechamento da venda"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("Z56355"), QStringLiteral("Desconto acima do limite do caixa"), "N", "S", "N"));
    l.push_back(NovaAutorizacao(QStringLiteral("X49992"), QStringLiteral("Preço abaixo do preço de referência"), "N", "S", "N"));
    // The only code in the list with EXISTIR_AUTORIZADO set to 'S'.
    l.push_back(NovaAutorizacao(QStringLiteral("S24384"), QStringLiteral("Importar orçamento vencido"), "N", "S", "S"));
    l.push_back(NovaAutorizacao(QStringLiteral("J13633"), QStringLiteral("Cancelar NFC-e"), "N", "S", "N"));
    // 40-41: product codes drawn from a sequence, so two stations never
    // draw the same code.
    l.push_back({QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE "
                                "RDB$GENERATOR_NAME = 'GNT_COD_PRODUTO')) THEN EXECUTE STATEMENT 'CREATE "
                                "SEQUENCE GNT_COD_PRODUTO'; END"),
                 QStringLiteral("GNT_COD_PRODUTO"), ExisteGerador(QStringLiteral("GNT_COD_PRODUTO"))});
    // The procedure draws a number and, if products already reach it or pass it, moves the
    // sequence beyond the highest. With products up to 500 and a first draw of 1, MAIOR is 500 and
    // GEN_ID adds 500, giving 501; the next call draws 502. When no product is at or above the
    // number, MAIOR is null, the comparison is not true and the drawn number stands. It follows
    // entry 40 because its body needs the sequence.
    l.push_back({QStringLiteral("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE OR ALTER PROCEDURE SP_PROXIMO_COD_PRODUTO "
                                "RETURNS (COD_PRO INTEGER) AS DECLARE VARIABLE MAIOR INTEGER; BEGIN COD_PRO = NEXT VALUE FOR "
                                "GNT_COD_PRODUTO; SELECT MAX(P.COD_PRO) FROM PRODUTO P WHERE P.COD_PRO >= :COD_PRO INTO "
                                ":MAIOR; IF (MAIOR >= COD_PRO) THEN COD_PRO = GEN_ID(GNT_COD_PRODUTO, MAIOR + 1 - COD_PRO); "
                                "SUSPEND; END'; END"),
                 QStringLiteral("SP_PROXIMO_COD_PRODUTO"), ExisteProcedimento(QStringLiteral("SP_PROXIMO_COD_PRODUTO"))});
    // 42: a tab's total adds its lines as the sale charges them, each
    // rounded once to cents (or cut where the register truncates).
    l.push_back({QStringLiteral("CREATE OR ALTER PROCEDURE SP_JUNTA_CONTAS_CLIENTES (NEWCOD INTEGER, OLDCOD INTEGER) AS DECLARE "
                                "VARIABLE PROXIMA INTEGER; DECLARE VARIABLE ORDEM INTEGER; DECLARE VARIABLE CONTA_VELHA INTEGER; "
                                "DECLARE VARIABLE TRUNCAR CHAR(1); BEGIN IF (NEWCOD IS NULL OR OLDCOD IS NULL OR NEWCOD = "
                                "OLDCOD) THEN EXIT; IF (NOT EXISTS (SELECT 1 FROM CONTA_CLIENTE C WHERE C.CODIGO = :NEWCOD)) "
                                "THEN EXCEPTION E_PDV 'Conta de destino ' || :NEWCOD || ' não encontrada'; SELECT C.CONTA FROM "
                                "CONTA_CLIENTE C WHERE C.CODIGO = :OLDCOD INTO :CONTA_VELHA; SELECT COALESCE(MAX(I.ORDEM), 0) "
                                "FROM ITENS_CONTA_CLIENTE I WHERE I.CODIGO = :NEWCOD INTO :PROXIMA; FOR SELECT I.ORDEM FROM "
                                "ITENS_CONTA_CLIENTE I WHERE I.CODIGO = :OLDCOD ORDER BY I.ORDEM INTO :ORDEM DO BEGIN PROXIMA = "
                                "PROXIMA + 1; UPDATE ITENS_CONTA_CLIENTE I SET I.CODIGO = :NEWCOD, I.ORDEM = :PROXIMA, "
                                "I.CONTA_ORIGEM = COALESCE(I.CONTA_ORIGEM, :CONTA_VELHA) WHERE I.CODIGO = :OLDCOD AND I.ORDEM = "
                                ":ORDEM; END SELECT X.TRUNCAR_CAI FROM CONTA_CLIENTE C JOIN CAIXA X ON X.COD_CAI = C.COD_CAI AND "
                                "X.COD_EMP = C.COD_EMP WHERE C.CODIGO = :NEWCOD INTO :TRUNCAR; UPDATE CONTA_CLIENTE C SET "
                                "C.TOTAL = (SELECT COALESCE(SUM(IIF(:TRUNCAR = 'S', TRUNC(I.QUANT * I.VALOR + 0.000009, 2), "
                                "ROUND(I.QUANT * I.VALOR, 2))), 0) FROM ITENS_CONTA_CLIENTE I WHERE I.CODIGO = :NEWCOD AND "
                                "I.CANCELADO = 0) WHERE C.CODIGO = :NEWCOD; END"),
                 QStringLiteral("SP_JUNTA_CONTAS_CLIENTES"),
                 ExisteProcedimento(QStringLiteral("SP_JUNTA_CONTAS_CLIENTES")) +
                     QStringLiteral(" AND RDB$PROCEDURE_SOURCE CONTAINING 'TRUNCAR_CAI'")});
    // 43-45: an NFC-e sent without any answer, replaced by a contingency
    // document under a new number, kept until the authority says what
    // became of it.
    l.push_back({QStringLiteral("CREATE TABLE NFCE_SUBSTITUIDAS (NFCE_CHAVE VARCHAR(44) NOT NULL, COD_VEN INTEGER NOT NULL, "
                                "COD_EMP INTEGER NOT NULL, COD_CAI INTEGER, NFCE_AMBIENTE CHAR(1) NOT NULL, NFCE_SERIE INTEGER "
                                "NOT NULL, NFCE_NUM INTEGER NOT NULL, NFCE_XML BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
                                "DATA_HORA TIMESTAMP, SITUACAO CHAR(1) NOT NULL, PROTOCOLO VARCHAR(20), PROT_RESOLUCAO "
                                "VARCHAR(20), XML_RESOLUCAO BLOB SUB_TYPE TEXT CHARACTER SET UTF8, DATA_HORA_RESOLUCAO "
                                "TIMESTAMP, CONSTRAINT PK_NFCE_SUBSTITUIDAS PRIMARY KEY (NFCE_CHAVE))"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"), ExisteTabela(QStringLiteral("NFCE_SUBSTITUIDAS"))});
    // The primary key is NFCE_CHAVE, so a search by sale needs its own index. It is not unique, so
    // one sale can hold several rows.
    l.push_back({QStringLiteral("CREATE INDEX IX_NFCE_SUBSTITUIDAS_VENDA ON NFCE_SUBSTITUIDAS (COD_VEN)"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"), ExisteIndice(QStringLiteral("IX_NFCE_SUBSTITUIDAS_VENDA"))});
    l.push_back({QStringLiteral("CREATE INDEX IX_NFCE_SUBSTITUIDAS_SITUACAO ON NFCE_SUBSTITUIDAS (SITUACAO)"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"), ExisteIndice(QStringLiteral("IX_NFCE_SUBSTITUIDAS_SITUACAO"))});
    // 46: the station that numbered a boleto.
    l.push_back({QStringLiteral("ALTER TABLE CONTAS_RECEBER ADD BOLETO_ESTACAO VARCHAR(100) CHARACTER SET WIN1252"),
                 QStringLiteral("CONTAS_RECEBER"), ExisteColuna(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("BOLETO_ESTACAO"))});
    // 47: the payment means lose their index by date: only the PAF-ECF
    // export reads them so, and every fiscal closing wrote it to the disk.
    l.push_back({QStringLiteral("DROP INDEX IX_MEIOS_PAGAMENTOS_DATA"), QStringLiteral("MEIOS_PAGAMENTOS_ECF"),
                 QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (%1)")
                     .arg(ExisteIndice(QStringLiteral("IX_MEIOS_PAGAMENTOS_DATA")))});
    // 48-49: the signed NFC-e kept compressed beside the plain XML of
    // earlier sales.
    l.push_back({QStringLiteral("ALTER TABLE VENDAS ADD NFCE_XML_GZ BLOB SUB_TYPE BINARY"), QStringLiteral("VENDAS"),
                 ExisteColuna(QStringLiteral("VENDAS"), QStringLiteral("NFCE_XML_GZ"))});
    // Needed even on a database where entry 43 has just made the table, because that CREATE TABLE
    // does not include the column.
    l.push_back({QStringLiteral("ALTER TABLE NFCE_SUBSTITUIDAS ADD NFCE_XML_GZ BLOB SUB_TYPE BINARY"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"),
                 ExisteColuna(QStringLiteral("NFCE_SUBSTITUIDAS"), QStringLiteral("NFCE_XML_GZ"))});
    // 50-53: the cancellation of an NFC-e replaced in contingency refused
    // for good, and who acknowledged that both documents stay valid.
    l.push_back({QStringLiteral("ALTER TABLE NFCE_SUBSTITUIDAS ADD CSTAT_RESOLUCAO INTEGER"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"),
                 ExisteColuna(QStringLiteral("NFCE_SUBSTITUIDAS"), QStringLiteral("CSTAT_RESOLUCAO"))});
    l.push_back({QStringLiteral("ALTER TABLE NFCE_SUBSTITUIDAS ADD MOTIVO_RESOLUCAO VARCHAR(255) CHARACTER SET UTF8"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"),
                 ExisteColuna(QStringLiteral("NFCE_SUBSTITUIDAS"), QStringLiteral("MOTIVO_RESOLUCAO"))});
    // Nullable and without a default: rows already in the table get null here and in
    // CIENTE_DATA_HORA.
    l.push_back({QStringLiteral("ALTER TABLE NFCE_SUBSTITUIDAS ADD CIENTE_USU INTEGER"), QStringLiteral("NFCE_SUBSTITUIDAS"),
                 ExisteColuna(QStringLiteral("NFCE_SUBSTITUIDAS"), QStringLiteral("CIENTE_USU"))});
    l.push_back({QStringLiteral("ALTER TABLE NFCE_SUBSTITUIDAS ADD CIENTE_DATA_HORA TIMESTAMP"),
                 QStringLiteral("NFCE_SUBSTITUIDAS"),
                 ExisteColuna(QStringLiteral("NFCE_SUBSTITUIDAS"), QStringLiteral("CIENTE_DATA_HORA"))});
    // 54-56: the write-off a settled boleto owes the bank, kept until a
    // remittance holds it or the cashier declines it.
    l.push_back({QStringLiteral("ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_BANCO D_FLAG"), QStringLiteral("CONTAS_RECEBER"),
                 ExisteColuna(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("BOLETO_BAIXA_BANCO"))});
    l.push_back({QStringLiteral("ALTER TABLE CONTAS_RECEBER ADD BOLETO_REMESSA_BAIXA INTEGER"), QStringLiteral("CONTAS_RECEBER"),
                 ExisteColuna(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("BOLETO_REMESSA_BAIXA"))});
    // Indexes the column made two entries above, so it cannot come before it.
    l.push_back({QStringLiteral("CREATE INDEX IX_CONTAS_RECEBER_BAIXA_BANCO ON CONTAS_RECEBER (BOLETO_BAIXA_BANCO)"),
                 QStringLiteral("CONTAS_RECEBER"), ExisteIndice(QStringLiteral("IX_CONTAS_RECEBER_BAIXA_BANCO"))});
    // 57-61: the bank's outbox (each remittance, its file and where it was
    // delivered), the stations that run, and who answers for an owed
    // write-off.
    l.push_back({QStringLiteral("CREATE TABLE REMESSAS_BANCO (COD_CONTA INTEGER NOT NULL, NUMERO INTEGER NOT NULL, NOME "
                                "VARCHAR(150) NOT NULL, COD_ARQUIVO INTEGER NOT NULL, ESTACAO VARCHAR(100) CHARACTER SET "
                                "WIN1252, GERADA_EM TIMESTAMP, ENTREGUE_ESTACAO VARCHAR(100) CHARACTER SET WIN1252, "
                                "ENTREGUE_PASTA VARCHAR(1000) CHARACTER SET UTF8, ENTREGUE_EM TIMESTAMP, CONSTRAINT "
                                "PK_REMESSAS_BANCO PRIMARY KEY (COD_CONTA, NUMERO))"),
                 QStringLiteral("REMESSAS_BANCO"), ExisteTabela(QStringLiteral("REMESSAS_BANCO"))});
    // ESTACAO alone is the primary key, so a station has at most one row and a second start must
    // replace that row rather than add another.
    l.push_back({QStringLiteral("CREATE TABLE ESTACOES_EM_EXECUCAO (ESTACAO VARCHAR(100) CHARACTER SET WIN1252 NOT NULL, "
                                "CONEXAO BIGINT NOT NULL, USUARIO VARCHAR(63) CHARACTER SET UTF8, INICIO TIMESTAMP, "
                                "CONSTRAINT PK_ESTACOES_EM_EXECUCAO PRIMARY KEY (ESTACAO))"),
                 QStringLiteral("ESTACOES_EM_EXECUCAO"), ExisteTabela(QStringLiteral("ESTACOES_EM_EXECUCAO"))});
    // Same type and character set as ESTACOES_EM_EXECUCAO.ESTACAO, so the two can be compared
    // directly. Keep them alike if either changes.
    l.push_back({QStringLiteral("ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_ESTACAO VARCHAR(100) CHARACTER SET WIN1252"),
                 QStringLiteral("CONTAS_RECEBER"),
                 ExisteColuna(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("BOLETO_BAIXA_ESTACAO"))});
    l.push_back({QStringLiteral("ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_CONEXAO BIGINT"), QStringLiteral("CONTAS_RECEBER"),
                 ExisteColuna(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("BOLETO_BAIXA_CONEXAO"))});
    l.push_back({QStringLiteral("ALTER TABLE CONTAS_RECEBER ADD BOLETO_BAIXA_DECISAO TIMESTAMP"), QStringLiteral("CONTAS_RECEBER"),
                 ExisteColuna(QStringLiteral("CONTAS_RECEBER"), QStringLiteral("BOLETO_BAIXA_DECISAO"))});
    // 62: the card forms typed by hand that our own set-up made without a
    // price table: the credit one goes on the credit table, which makes the
    // card window book credit; the debit one on the cash table. Only rows
    // exactly as the set-up wrote them: a form the shop made, renamed or set
    // stays as it is.
    {
        // The command and its existe query share this one condition, so both always speak of the
        // same rows. The leading space is needed because the text is joined straight after other
        // SQL.
        const QString nossas = QStringLiteral(
            " WHERE TABELA_PRECO IS NULL AND TIPO = 'CA' AND LANCA_CARTAO_MANUAL = 'S' AND ((CODIGO = 2 AND DESCRICAO = "
            "'CARTAO DEBITO') OR (CODIGO = 3 AND DESCRICAO = 'CARTAO CREDITO'))");
        // CODIGO 3 gets table 1 and CODIGO 2, the only other one the condition lets through, gets
        // 0. Afterwards TABELA_PRECO is no longer null and the condition matches nothing. The
        // existe query turns that round: RDB$DATABASE has exactly one row, so it returns a row
        // just when no form is left to set, which also passes a shop that never had such forms.
        l.push_back({QStringLiteral("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = IIF(CODIGO = 3, 1, 0)") + nossas,
                     QStringLiteral("FORMAS_PAGAMENTO"),
                     QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM FORMAS_PAGAMENTO%1)")
                         .arg(nossas)});
    }
    // 63: a cancellation of an NFC-e sent
    // and not yet known registered.
    l.push_back({QStringLiteral("CREATE TABLE NFCE_CANCELAMENTOS_ENVIADOS (COD_VEN INTEGER NOT NULL, COD_EMP INTEGER NOT "
                                "NULL, NFCE_CHAVE VARCHAR(44) NOT NULL, JUSTIFICATIVA VARCHAR(255), DATA_HORA TIMESTAMP, "
                                "COD_USU INTEGER, CONSTRAINT PK_NFCE_CANCELAMENTOS_ENVIADOS PRIMARY KEY (COD_VEN))"),
                 QStringLiteral("NFCE_CANCELAMENTOS_ENVIADOS"), ExisteTabela(QStringLiteral("NFCE_CANCELAMENTOS_ENVIADOS"))});
    // 64-66: a remittance's delivery begun (when, into which folder's
    // identity) before its file is seen; the copies no row holds.
    l.push_back({QStringLiteral("ALTER TABLE REMESSAS_BANCO ADD ENTREGA_INICIO TIMESTAMP"), QStringLiteral("REMESSAS_BANCO"),
                 ExisteColuna(QStringLiteral("REMESSAS_BANCO"), QStringLiteral("ENTREGA_INICIO"))});
    l.push_back({QStringLiteral("ALTER TABLE REMESSAS_BANCO ADD ENTREGUE_PASTA_ID VARCHAR(40)"),
                 QStringLiteral("REMESSAS_BANCO"),
                 ExisteColuna(QStringLiteral("REMESSAS_BANCO"), QStringLiteral("ENTREGUE_PASTA_ID"))});
    // The primary key starts with COD_CONTA and cannot serve a search by COD_ARQUIVO alone, which
    // this index does.
    l.push_back({QStringLiteral("CREATE INDEX IX_REMESSAS_BANCO_ARQUIVO ON REMESSAS_BANCO (COD_ARQUIVO)"),
                 QStringLiteral("REMESSAS_BANCO"), ExisteIndice(QStringLiteral("IX_REMESSAS_BANCO_ARQUIVO"))});
    // New entries go above this line, at the end of the list.

    // The list always ends with an empty slot; empty entries are skipped.
    l.push_back({});
    return true;
}

namespace {

void Mostra(QLabel *lbl, const QString &texto)
{
    if (lbl)
        lbl->setText(texto);
}

// Lets the login dialog paint between commands; clicks and keys wait, so a
// second press of the login button cannot start another upgrade meanwhile.
void Repinta(QLabel *lbl)
{
    // repaint draws the label at once, while setText alone only asks for a later paint that the
    // running command would hold back.
    if (lbl)
        lbl->repaint();
    // Runs even with no label. Timers and other non-input events can be handled here, so their
    // handlers must not touch the shared transaction or rebuild the command list.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}

// An entry is either empty and stepped over, found done and left pending, run and counted, or
// failed and then found done or reported. The handlers around the checks and commands catch
// std::exception only; anything else thrown there ends the upgrade and reaches the caller.
bool AtualizaBancoDados(QLabel *lblMensagem, QProgressBar *ggProgress)
{
    using namespace pdv::db;
    MontaComandosSql();
    // Shown before anything is checked: if there is nothing to run, or all entries are found done,
    // no other text replaces it.
    Mostra(lblMensagem, QStringLiteral("Banco Atualizado"));

    Transaction &tr = DM->IBTransaction;
    Query q(&DM->IBDatabase, &tr);
    ReiniciaTransacao(tr);
    q.setSQL(QStringLiteral("SELECT COMANDOSQL_PAF FROM CONFIGGERAL"));
    q.open();
    // Index of the first entry to look at. With 67 stored and a list of 68, only the empty slot is
    // left and nothing is written.
    const int inicio = q.fieldByName(QStringLiteral("COMANDOSQL_PAF")).asInteger(); // NULL counts as 0
    q.close();

    const int n = int(aComandosSql.size());
    // Reached when the counter is at or beyond the list's size, as with a database already served
    // by a longer list. The gauge is not touched.
    if (n - inicio <= 0)
        return true;

    if (ggProgress) {
        ggProgress->setMinimum(0);
        ggProgress->setMaximum(n - inicio);
        ggProgress->setValue(0);
        ggProgress->show();
    }

    // The counter passes the entries found done with the next step written,
    // so that a database that has them all costs one commit, not one each.
    int pendente = -1;
    // Stores the next index to look at, not the last one done, so entry 5 writes 6. pendente is
    // cleared only after the commit; if the write fails, the pending index is still there for a
    // later try.
    auto gravaContador = [&](int valor) {
        q.setSQL(QStringLiteral("update CONFIGGERAL set COMANDOSQL_PAF = :PROXIMO"));
        q.paramByName(QStringLiteral("PROXIMO")).setInteger(valor);
        tr.ensureStarted();
        q.execSQL();
        tr.commit();
        pendente = -1;
    };
    // What counts is whether the query returns a row; its value is not read. The transaction it
    // starts stays open for the caller to end or reuse.
    auto jaFeito = [&](const ComandoSql &cmd) {
        // With no query nothing can be known beforehand, so the command runs.
        if (cmd.existe.isEmpty())
            return false;
        q.setSQL(cmd.existe);
        tr.ensureStarted();
        q.open();
        const bool existe = !q.isEmpty();
        q.close();
        return existe;
    };
    // Called from catch blocks, so a failing rollback is swallowed; otherwise its exception would
    // end the loop and leave the other entries unapplied.
    auto desfaz = [&] {
        try {
            if (tr.inTransaction())
                tr.rollback();
        } catch (...) {
        }
    };

    for (int i = inicio; i < n; ++i) {
        const ComandoSql &cmd = aComandosSql[size_t(i)];
        if (!cmd.sql.isEmpty()) {
            // An entry found done is passed quietly: a new database, which
            // has them all, shows nothing and lets no event through.
            bool feito = false;
            try {
                feito = jaFeito(cmd);
            } catch (const std::exception &) {
                // A check that fails is treated as not done: the command is tried, and if it fails
                // too the second check decides.
                desfaz();
            }
            if (feito) {
                // Only remembered here. If entries 10 to 14 are found done, pendente ends at 15;
                // entry 15 then runs and writes 16, or the write after the loop stores 15.
                pendente = i + 1;
                // The continue below skips the count at the end of the loop, so it is done here to
                // keep one step for each entry.
                if (ggProgress)
                    ggProgress->setValue(ggProgress->value() + 1);
                continue;
            }
            try {
                Mostra(lblMensagem, cmd.modulo);
                // The label must be painted before the command, which can take long on a large
                // table and blocks this thread meanwhile.
                Repinta(lblMensagem);
                // Ends the transaction opened by the check, so that the command does not run with
                // it still open.
                if (tr.inTransaction())
                    tr.commit();
                // As the text stands: procedure bodies hold ":variables".
                DM->IBDatabase.executeImmediate(cmd.sql);
                Mostra(lblMensagem, cmd.modulo);
                // Passes this entry and the pending ones before it. A failure here also goes to
                // the catch, where the second check can find what the command made.
                gravaContador(i + 1);
            } catch (const std::exception &) {
                desfaz();
                // Another station may have made it meanwhile.
                try {
                    feito = jaFeito(cmd);
                } catch (const std::exception &) {
                    desfaz();
                }
                // When the error is reported, pendente keeps its earlier value. The entry is tried
                // again at the next login only if no later entry moves the counter past it: with
                // entry 7 failed, entry 8 running well writes 9.
                if (feito)
                    pendente = i + 1;
                else
                    MensagemAtencao(QStringLiteral("Modulo ") + cmd.modulo + QStringLiteral(" pode conter erros!") +
                                    QLatin1Char('\r') + QStringLiteral("Avise à ") + sRodapeEmail + QLatin1Char('\r') +
                                    QLatin1Char('\r') + QStringLiteral("Comando [") + QString::number(i) +
                                    QStringLiteral("][") + cmd.sql + QStringLiteral("] não executado"));
            }
            Repinta(lblMensagem);
        }
        if (ggProgress)
            ggProgress->setValue(ggProgress->value() + 1);
    }
    // Still set when no counter write followed the last entry found done. One write covers the
    // whole run of them.
    if (pendente >= 0) {
        try {
            gravaContador(pendente);
        } catch (const std::exception &) {
            // The entries are checked again at the next login.
            desfaz();
        }
    }

    if (ggProgress)
        ggProgress->hide();
    q.close();
    return true;
}
