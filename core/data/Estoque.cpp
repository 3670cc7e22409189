// Stock refresh from the shop's server and the copy of the tax groups'
// settings into the products that follow them.
#include "core/data/Estoque.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/DbError.h"

#include <QProgressBar>

#include <vector>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;

// Each name is used for both PRODUTO and tributacoes in AtualizaTributacao, so a column added here
// must exist under the same name in both tables. The list is built on the first call and shared
// after that.
const QStringList &ColunasTributacao()
{
    static const QStringList c = {
        QStringLiteral("ICMS_CONT_EST"), QStringLiteral("CFOP_VENDAS_CONT_EST"), QStringLiteral("CST_CONT_EST"),
        QStringLiteral("IPI_CONT_EST"),  QStringLiteral("RED_CONT_EST"),         QStringLiteral("ST_CONT_EST"),
        QStringLiteral("VR_AGREG_CONT_EST"), QStringLiteral("ICMS_CONT_FORA"), QStringLiteral("CFOP_VENDAS_CONT_FORA"),
        QStringLiteral("CST_CONT_FORA"), QStringLiteral("IPI_CONT_FORA"),        QStringLiteral("RED_CONT_FORA"),
        QStringLiteral("ICMS_CF_EST"),   QStringLiteral("CFOP_VENDAS_CF_EST"),   QStringLiteral("CST_CF_EST"),
        QStringLiteral("IPI_CF_EST"),    QStringLiteral("RED_CF_EST"),           QStringLiteral("ICMS_CF_FORA"),
        QStringLiteral("CFOP_VENDAS_CF_FORA"), QStringLiteral("CST_CF_FORA"),    QStringLiteral("IPI_CF_FORA"),
        QStringLiteral("RED_CF_FORA")};
    return c;
}

namespace {

// One server stock row held in memory between the server read and the local write.
struct LinhaEstoque {
    int codPro = 0;
    int local = 0;
    // Kept as the database value and bound again unchanged, so the quantity goes through no
    // conversion on the way.
    pdv::db::Value estoque;
};

// Reconnects the server database with the keys of the stock refresh.
void ReconectaServidor(pdv::db::Database &servidor)
{
    const QString ini = QStringLiteral("VidOdo.ini");
    const QString secao = QStringLiteral("ConfiguracaoLocal");
    // Closed first, so the new path and login apply to a fresh connection.
    servidor.close();
    servidor.setDatabaseName(QString());
    servidor.setDatabaseName(LeValorIni(ini, secao, QStringLiteral("CaminhoBancoServer")).trimmed());
    const QString usuario = LeValorIni(ini, secao, QStringLiteral("UsuarioServer")).trimmed();
    // With no UsuarioServer key, the parameters already set on the connection stay in force.
    if (!usuario.isEmpty()) {
        const QString senha = LeValorIni(ini, secao, QStringLiteral("SenhaServer")).trimmed();
        servidor.setParams({QStringLiteral("user_name=") + usuario,
                            QStringLiteral("password=") + (senha.isEmpty() ? QStringLiteral("quolbinet") : senha),
                            QStringLiteral("lc_ctype=WIN1252")});
    }
    servidor.open();
}

} // namespace

// Replaces the company's local stock with the server's in three stages: reconnect, read all rows,
// then write them in one local transaction. Does nothing when offline. Database errors end in a
// message, not an exception, so the caller gets no sign of failure. PB may be null; otherwise it
// advances one step per row written.
void TDM::AtualizaEstoque(QProgressBar *PB)
{
    if (!bOnline)
        return;

    try {
        ReconectaServidor(IBDatabaseServer);
    } catch (const std::exception &) {
        // Closing a half-opened connection may fail as well; its own try keeps that from replacing
        // the message to the user.
        try {
            IBDatabaseServer.close();
        } catch (...) {
        }
        MensagemAviso(QStringLiteral("Estoque não atualizado. Servidor Inativo"));
        return;
    }

    // The server's rows are read whole before anything local changes; the
    // local zeroing, the copy and the date stamp then go in one transaction,
    // so a failure anywhere leaves the previous local stock as it was.
    std::vector<LinhaEstoque> linhas;
    try {
        ReiniciaTransacao(IBTRServer);
        Query q(&IBDatabaseServer, &IBTRServer);
        q.setSQL(QStringLiteral("SELECT COD_PRO, ESTOQUE, CODIGO_LOCAL_ESTOQUE FROM ESTOQUE WHERE COD_EMP = :CODEMP "
                                "ORDER BY COD_PRO"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        const pdv::db::ResultSetPtr rs = q.resultSet();
        // Column positions are looked up once here instead of by name for every row.
        const int cPro = rs->indexOf(QStringLiteral("COD_PRO"));
        const int cEst = rs->indexOf(QStringLiteral("ESTOQUE"));
        const int cLoc = rs->indexOf(QStringLiteral("CODIGO_LOCAL_ESTOQUE"));
        linhas.reserve(rs->rows.size());
        for (const auto &r : rs->rows)
            linhas.push_back({r[size_t(cPro)].asInteger(), r[size_t(cLoc)].asInteger(), r[size_t(cEst)]});
        q.close();
        // The server transaction ends before the local one begins, so it is not held open during
        // the writing.
        IBTRServer.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(IBTRServer);
        MensagemAviso(QStringLiteral("Estoque não atualizado. Erro ao ler o estoque do servidor:\r") + TextoErro(e));
        return;
    }

    if (PB) {
        PB->setMinimum(0);
        PB->setMaximum(int(linhas.size()));
        PB->setValue(0);
    }

    // Taken once, so the rows and the stamp in PARAMETROS carry the same date even if midnight
    // passes during the copy.
    const QDate hoje = DataHoraAtual().date();
    try {
        ReiniciaTransacao(IBTransaction);
        Query q(&IBDatabase, &IBTransaction);
        // Zeroing first deals with products the server no longer lists. If product 10 has 5
        // locally and the server sends only product 11, product 10 ends at 0. These rows keep
        // their old DATA_ESTOQUE, since only the copy below sets it.
        q.setSQL(QStringLiteral("UPDATE ESTOQUE SET ESTOQUE = 0 WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.execSQL();

        // A row is identified by product, stock location and company, so one product may have
        // several rows. Existing rows are overwritten and new ones added.
        q.setSQL(QStringLiteral("UPDATE OR INSERT INTO ESTOQUE (COD_PRO, ESTOQUE, DATA_ESTOQUE, COD_EMP, "
                                "CODIGO_LOCAL_ESTOQUE) VALUES (:CODPRO, :ESTOQUE, :DATA, :CODEMP, :LOCAL) "
                                "MATCHING (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP)"));
        // Date and company are the same for every row and are bound once; the loop changes only
        // the other three parameters.
        q.paramByName(QStringLiteral("DATA")).setDate(hoje);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        int n = 0;
        for (const LinhaEstoque &l : linhas) {
            q.paramByName(QStringLiteral("CODPRO")).setInteger(l.codPro);
            q.paramByName(QStringLiteral("ESTOQUE")).setValue(l.estoque);
            q.paramByName(QStringLiteral("LOCAL")).setInteger(l.local);
            q.execSQL();
            if (PB)
                PB->setValue(++n);
        }

        // Being in the same transaction, the date moves forward only if every row was written.
        q.setSQL(QStringLiteral("UPDATE PARAMETROS SET DATA_ATUALIZACAO_ESTOQUE = :DATA WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("DATA")).setDate(hoje);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.execSQL();
        IBTransaction.commit();
    } catch (const std::exception &e) {
        DesfazTransacao(IBTransaction);
        // The rows counted so far were undone, so the bar goes back to the start.
        if (PB)
            PB->setValue(0);
        MensagemAviso(QStringLiteral("Erro ao atualizar o estoque. O estoque anterior foi mantido.\r") + TextoErro(e));
    }
}

namespace {

// Runs the statement of InsertEstoque or UpdateEstoque in its own transaction. The text must
// contain :CODPRO, :ESTOQUE, :DATA, :CODEMP and :LOCAL; their order is free because they are bound
// by name. False means the database raised an error and the change was undone, with no message
// shown. An UPDATE that matches no row raises no error and still returns true.
bool GravaEstoque(TDM &dm, const QString &sql, Currency cEstoque, int iCodProduto, int iEmpresa, int iLocal)
{
    try {
        ReiniciaTransacao(dm.IBTransaction);
        Query q(&dm.IBDatabase, &dm.IBTransaction);
        q.setSQL(sql);
        q.paramByName(QStringLiteral("CODPRO")).setInteger(iCodProduto);
        q.paramByName(QStringLiteral("ESTOQUE")).setCurrency(cEstoque);
        q.paramByName(QStringLiteral("DATA")).setDate(DataHoraAtual().date());
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iEmpresa);
        q.paramByName(QStringLiteral("LOCAL")).setInteger(iLocal);
        q.execSQL();
        dm.IBTransaction.commit();
        return true;
    } catch (const std::exception &) {
        DesfazTransacao(dm.IBTransaction);
        return false;
    }
}

} // namespace

// A plain INSERT: unlike the copy in AtualizaEstoque, it never turns into an update of an existing
// row.
bool TDM::InsertEstoque(Currency cEstoque, int iCodProduto, int iEmpresa, int iLocal)
{
    return GravaEstoque(*this,
                        QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, ESTOQUE, DATA_ESTOQUE, COD_EMP, CODIGO_LOCAL_ESTOQUE) "
                                       "VALUES(:CODPRO, :ESTOQUE, :DATA, :CODEMP, :LOCAL)"),
                        cEstoque, iCodProduto, iEmpresa, iLocal);
}

// Sets the quantity, it does not add to it: a row with 8 and a cEstoque of 3 ends at 3.
bool TDM::UpdateEstoque(Currency cEstoque, int iCodProduto, int iEmpresa, int iLocal)
{
    return GravaEstoque(*this,
                        QStringLiteral("UPDATE ESTOQUE SET ESTOQUE = :ESTOQUE, DATA_ESTOQUE = :DATA WHERE COD_PRO = "
                                       ":CODPRO AND CODIGO_LOCAL_ESTOQUE = :LOCAL AND COD_EMP = :CODEMP"),
                        cEstoque, iCodProduto, iEmpresa, iLocal);
}

// Copies the tax columns of each product's group into the products marked tributacaoautomatico
// 'S'. iEntrada above 0 limits this to the products of that entry, iCodProd above 0 to that
// product, and both together to products meeting both conditions; with neither, all marked
// products are updated. Errors are rethrown after the rollback, so the caller has to handle them.
void TDM::AtualizaTributacao(int iEntrada, int iCodProd)
{
    ReiniciaTransacao(IBTraAtuTributacao);
    try {
        Query q(&IBDatabase, &IBTraAtuTributacao);
        q.sqlAdd(QStringLiteral("UPDATE PRODUTO"));
        q.sqlAdd(QStringLiteral(" SET"));
        bool primeira = true;
        for (const QString &c : ColunasTributacao()) {
            // Each column gets its own subselect on the product's group. The first has no comma,
            // giving "PRODUTO.ICMS_CONT_EST = (...)" and then ", PRODUTO.CFOP_VENDAS_CONT_EST =
            // (...)".
            q.sqlAdd((primeira ? QStringLiteral("  ") : QStringLiteral(", ")) + QStringLiteral("PRODUTO.") + c +
                     QStringLiteral(" = (select tributacoes.") + c +
                     QStringLiteral(" from tributacoes where tributacoes.codigo = PRODUTO.COD_TRIBUTACAO)"));
            primeira = false;
        }
        q.sqlAdd(QStringLiteral(", COD_USU_ALT = :COD_USU_ALT"));
        q.sqlAdd(QStringLiteral(", DATA_HORA_ALT = :DATA_HORA_ALT"));
        // A subselect that finds no group yields NULL. Requiring the group to exist keeps such
        // products from having all their tax columns emptied.
        q.sqlAdd(QStringLiteral(" WHERE tributacaoautomatico = 'S' and PRODUTO.COD_TRIBUTACAO in (select "
                                "tributacoes.codigo from tributacoes)"));
        if (iEntrada > 0)
            q.sqlAdd(QStringLiteral(" AND COD_PRO IN (SELECT COD_PRO FROM ITENS_ENTRADA WHERE COD_ENT = :COD_ENT)"));
        if (iCodProd > 0)
            q.sqlAdd(QStringLiteral(" AND COD_PRO = :COD_PRO"));
        q.paramByName(QStringLiteral("COD_USU_ALT")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("DATA_HORA_ALT")).setDateTime(DataHoraAtual());
        // The parameter exists only if its clause was added above, so both tests must stay the
        // same; this holds for iCodProd too.
        if (iEntrada > 0)
            q.paramByName(QStringLiteral("COD_ENT")).setInteger(iEntrada);
        if (iCodProd > 0)
            q.paramByName(QStringLiteral("COD_PRO")).setInteger(iCodProd);
        q.execSQL();
        IBTraAtuTributacao.commit();
    } catch (...) {
        DesfazTransacao(IBTraAtuTributacao);
        throw;
    }
}
