// Product look-ups of the central data module: bar code, price factor of the
// sale type, stock, related items, expiry dates, tax group of an NCM.
#include "core/data/Produtos.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Download.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "platform/db/DbError.h"
#include "platform/os/Launcher.h"
#include "platform/paths/WindowsPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using pdv::core::Comando;
using pdv::core::DesfazTransacao;
using pdv::db::DbError;
using pdv::db::Query;

namespace {

// A static inside a function is created at its first use, so it can be set from other units
// whatever their start-up order. It stays empty until DefineAberturaCadastroProduto is called, and
// callers test for that.
std::function<void(int)> &AberturaCadastro()
{
    static std::function<void(int)> f;
    return f;
}

// Empty means that BaixarListaCEST opens the file through the operating system.
std::function<bool(const QString &)> &AbridorArquivos()
{
    static std::function<bool(const QString &)> f;
    return f;
}

} // namespace

void DefineAberturaCadastroProduto(std::function<void(int iCodPro)> abre)
{
    AberturaCadastro() = std::move(abre);
}

// Replaces any opener set before; an empty function brings back the operating system's own.
void DefineAbridorArquivos(std::function<bool(const QString &caminho)> abre)
{
    AbridorArquivos() = std::move(abre);
}

namespace {
// Windows form of the folder, chosen by brand. BaixaArquivo is given this form, while the checks
// on disk use the mapped one from PastaTabelaCEST, so both must come from here to mean the same
// folder.
QString PastaCESTWindows()
{
    return sSistema == QLatin1String("PAF_ZELKOR") ? QStringLiteral("c:\\ZelkorPaf") : QStringLiteral("c:\\TavondPaf");
}
} // namespace

QString PastaTabelaCEST()
{
    return pdv::paths::mapPath(PastaCESTWindows());
}

// Returns 0 both when no product has the code and when the query fails; in the second case the
// user is warned through AvisaFalha. The code is trimmed here, unlike in CodigoBarraProduto.
int TDM::BuscaCodigoProduto(const QString &sCodBarra)
{
    try {
        ReiniciaLeitura(IBTransaction);
        Query &q = Comando(*this, "BuscaCodigoProduto", IBDatabase, IBTransaction,
                           QStringLiteral("SELECT COD_PRO FROM PRODUTO WHERE CODIGO_BARRA_PRO = :CODBAR"));
        q.paramByName(QStringLiteral("CODBAR")).setString(sCodBarra.trimmed());
        q.open();
        const int r = q.isEmpty() ? 0 : q.field(0).asInteger();
        q.close();
        IBTransaction.commit();
        return r;
    } catch (const std::exception &) {
        DesfazTransacao(IBTransaction);
        AvisaFalha(QStringLiteral("Erro ao buscar o código do produto"));
        return 0;
    }
}

// Finds another product that already uses the bar code: iCodPro itself is excluded, so a product
// does not clash with its own code. 0 means that no other has it, which is why a failure is
// rethrown and not turned into 0 as in BuscaCodigoProduto.
int TDM::CodigoBarraProduto(const QString &sCodBarra, int iCodPro)
{
    // The bar code is bound as typed (not trimmed): a quote in it cannot
    // change the statement.
    ReiniciaLeitura(IBTransaction);
    try {
        Query &q = Comando(*this, "CodigoBarraProduto", IBDatabase, IBTransaction,
                           QStringLiteral("SELECT COD_PRO FROM PRODUTO WHERE CODIGO_BARRA_PRO = :CODBAR AND COD_PRO <> :CODPRO"));
        q.paramByName(QStringLiteral("CODBAR")).setString(sCodBarra);
        q.paramByName(QStringLiteral("CODPRO")).setInteger(iCodPro);
        q.open();
        const int r = q.isEmpty() ? 0 : q.field(0).asInteger();
        q.close();
        IBTransaction.commit();
        return r;
    } catch (...) {
        DesfazTransacao(IBTransaction);
        throw;
    }
}

// Sets bTabelaPrecoPrazo and fFatorAcrescimoTPV for the sale type. Both are assigned only after
// the commit, so a failed query leaves the values of the previous sale type in place.
void TDM::TabelaPreco(int codtpv)
{
    ReiniciaLeitura(IBTRConsulta);
    try {
        Query &q = Comando(*this, "TabelaPreco", IBDatabase, IBTRConsulta,
                           QStringLiteral("SELECT TABELA_PRECO_TPV, ACRESCIMO_TPV, DESCONTO_TPV \n"
                                          "FROM TIPO_VENDA \n"
                                          "WHERE COD_TPV = :COD"));
        q.paramByName(QStringLiteral("COD")).setInteger(codtpv);
        q.open();
        // The three values are copied out before the query is closed, as they are used after that.
        const pdv::db::Value tabela = q.fieldByName(QStringLiteral("TABELA_PRECO_TPV")).value();
        const Currency a = q.fieldByName(QStringLiteral("ACRESCIMO_TPV")).asCurrency();
        const Currency d = q.fieldByName(QStringLiteral("DESCONTO_TPV")).asCurrency();
        q.close();
        IBTRConsulta.commit();

        // "P" marks the credit price table.
        bTabelaPrecoPrazo = tabela.asString().trimmed() == QLatin1String("P");
        // A discount wins over a surcharge.
        fFatorAcrescimoTPV = 1.0;
        // Percentages become a factor on the price: a surcharge of 10 gives 1.10. Zero or a
        // negative value leaves the factor at 1.0.
        if (a > Currency())
            fFatorAcrescimoTPV = 1.0 + a.toDouble() / 100.0;
        // Overwrites the surcharge and does not combine with it: surcharge 10 with discount 5
        // gives 0.95, not 1.045.
        if (d > Currency())
            fFatorAcrescimoTPV = (100.0 - d.toDouble()) / 100.0;
    } catch (...) {
        DesfazTransacao(IBTRConsulta);
        throw;
    }
}

// Adds up the product's ESTOQUE rows for one company. Zero can mean no stock, no rows or, after a
// warning, a failed query.
Currency TDM::BuscaEstoqueProduto(int iCodPro, int iCodEmp)
{
    try {
        ReiniciaLeitura(IBTransaction);
        Query &q = Comando(*this, "BuscaEstoqueProduto", IBDatabase, IBTransaction,
                           QStringLiteral("SELECT SUM(ESTOQUE) ESTOQUE FROM ESTOQUE   WHERE COD_PRO = :CODPRO AND "
                                          "COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODPRO")).setInteger(iCodPro);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmp);
        q.open();
        const auto f = q.field(0);
        // SUM over no rows still returns one row, holding NULL, so the test is for NULL and not
        // for an empty result.
        const Currency r = f.isNull() ? Currency() : f.asCurrency();
        q.close();
        IBTransaction.commit();
        return r;
    } catch (const std::exception &) {
        DesfazTransacao(IBTransaction);
        AvisaFalha(QStringLiteral("Erro ao buscar o estoque do produto"));
        return Currency();
    }
}

// Counts the product's rows in PRODUTO_PRODUTOS on the server database, unlike the stock and bar
// code look-ups, which read IBDatabase. A failure warns the user and gives 0, as if there were
// none.
int TDM::BuscaItensRelacionado(int iCod)
{
    try {
        ReiniciaLeitura(IBTRServer);
        Query &q = Comando(*this, "BuscaItensRelacionado", IBDatabaseServer, IBTRServer,
                           QStringLiteral("SELECT COUNT(*) QTD FROM PRODUTO_PRODUTOS WHERE COD_PRO = :COD_PRO"));
        q.paramByName(QStringLiteral("COD_PRO")).setInteger(iCod);
        q.open();
        const int r = q.isEmpty() ? 0 : q.field(0).asInteger();
        q.close();
        IBTRServer.commit();
        return r;
    } catch (const std::exception &) {
        DesfazTransacao(IBTRServer);
        AvisaFalha(QStringLiteral("Erro ao buscar a QTD ItensRelacionados"));
        return 0;
    }
}

// Registers an expiry date once per product: an invalid date is ignored and one already registered
// is left as it is. Check, numbering and insert share one transaction, and errors other than a key
// clash that can be retried reach the caller.
void TDM::AdicionaVencimentoProduto(int iCodProduto, const QDate &dDataVencimento)
{
    if (!dDataVencimento.isValid())
        return;
    // Another station may take the same ORDEM first: the key refuses it and
    // the number is drawn again.
    for (int tentativa = 0;; ++tentativa) {
        // Each attempt starts its transaction anew, so that MAX(ORDEM) is read again and can see
        // the row that caused the clash.
        ReiniciaTransacao(IBTraAtuTributacao);
        try {
            Query q(&IBDatabase, &IBTraAtuTributacao);
            q.setSQL(QStringLiteral("SELECT COALESCE(ORDEM, 0) ORDEM FROM PRODUTO_VALIDADES WHERE COD_PRO = :CODPRO "
                                    "AND DATA_VALIDADE = :DATA_VALIDADE ORDER BY ORDEM DESC"));
            q.paramByName(QStringLiteral("CODPRO")).setInteger(iCodProduto);
            q.paramByName(QStringLiteral("DATA_VALIDADE")).setDate(dDataVencimento);
            q.open();
            // The highest ORDEM for this date; anything but 0 means the date is there. ATIVO is
            // not tested, so an inactive row also stops the insert.
            if (q.fieldByName(QStringLiteral("ORDEM")).asInteger() != 0) {
                q.close();
                IBTraAtuTributacao.commit();
                return;
            }
            // The next ORDEM is taken over every row of the product: an
            // inactive row above the active ones would otherwise collide
            // with the key.
            q.setSQL(QStringLiteral("SELECT COALESCE(MAX(ORDEM), 0) ORDEM FROM PRODUTO_VALIDADES WHERE COD_PRO = :CODPRO"));
            q.paramByName(QStringLiteral("CODPRO")).setInteger(iCodProduto);
            q.open();
            // A product without rows starts at 1 and one whose highest is 3 gets 4. Starting at 1
            // keeps 0 free to mean "not registered" in the test above.
            const int ordem = q.fieldByName(QStringLiteral("ORDEM")).asInteger() + 1;
            q.setSQL(QStringLiteral("INSERT INTO PRODUTO_VALIDADES(COD_PRO, ORDEM, DATA_VALIDADE, DATA_LANC, ATIVO) "
                                    "VALUES (:COD_PRO, :ORDEM, :DATA_VALIDADE, :DATA_LANC, 'S');"));
            q.paramByName(QStringLiteral("COD_PRO")).setInteger(iCodProduto);
            q.paramByName(QStringLiteral("ORDEM")).setInteger(ordem);
            q.paramByName(QStringLiteral("DATA_VALIDADE")).setDate(dDataVencimento);
            q.paramByName(QStringLiteral("DATA_LANC")).setDate(DataHoraAtual().date());
            q.execSQL();
            IBTraAtuTributacao.commit();
            return;
        } catch (const DbError &e) {
            DesfazTransacao(IBTraAtuTributacao);
            // Attempts 0 to 4 may be repeated, so there are at most six; a duplicate key on the
            // sixth is thrown to the caller.
            if (e.kind() == DbError::Kind::DuplicateKey && tentativa < 5)
                continue;
            throw;
        } catch (...) {
            DesfazTransacao(IBTraAtuTributacao);
            throw;
        }
    }
}

// Returns the CODIGO of the tax group whose NCM field, a list with one prefix per line, covers
// sNcm; 0 when none does. With a line "2203", the NCM "22030000" matches. The first match ends the
// search, even if a later row holds a longer prefix.
int TDM::AnalizaNCM(const QString &sNcm)
{
    if (sNcm.isEmpty())
        return 0;
    ReiniciaLeitura(IBTransaction);
    try {
        Query &q = Comando(*this, "AnalizaNCM", IBDatabase, IBTransaction,
                           QStringLiteral("SELECT CODIGO, NCM FROM TRIBUTACOES"));
        q.open();
        int r = 0;
        for (; !q.eof() && r == 0; q.next()) {
            const QStringList linhas = q.fieldByName(QStringLiteral("NCM")).asString().split(QLatin1Char('\n'));
            for (QString linha : linhas) {
                if (linha.endsWith(QLatin1Char('\r')))
                    linha.chop(1);
                // The test for an empty line is needed because every string starts with the empty
                // one: a blank line in the list would match any NCM.
                if (!linha.isEmpty() && sNcm.startsWith(linha)) {
                    r = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
                    break;
                }
            }
        }
        q.close();
        IBTransaction.commit();
        return r;
    } catch (...) {
        DesfazTransacao(IBTransaction);
        throw;
    }
}

void TDM::BaixarListaCEST()
{
    // Looked for and opened in the same folder, where the download puts it.
    const QString pasta = PastaTabelaCEST();
    const QString pdf = QDir(pasta).filePath(QStringLiteral("TabelaCEST.pdf"));
    // Downloads only when the PDF is not there yet, so a copy already in the folder is opened as
    // it is.
    if (!QFileInfo::exists(pdf))
        BaixaArquivo(PastaCESTWindows(), QStringLiteral("TabelaCEST.zip"), true, false);
    // Looks for the PDF itself, since what matters is that the file is in place; this covers a
    // failed download as well as an archive without it.
    if (!QFileInfo::exists(pdf)) {
        MensagemAviso(QStringLiteral("Tabela CEST não encontrada: ") + QDir::toNativeSeparators(pdf));
        return;
    }
    QString erro;
    // An opener set through DefineAbridorArquivos takes the place of the system's, and then no
    // message is shown here.
    if (AbridorArquivos())
        AbridorArquivos()(pdf);
    else if (!pdv::os::openUrl(QUrl::fromLocalFile(pdf), &erro))
        MensagemAtencao(QStringLiteral("Não foi possível abrir a tabela CEST:\r") + QDir::toNativeSeparators(pdf) +
                        QLatin1Char('\r') + erro);
}

void TDM::AbreCadastroProdutoSimplificado(int iCodPro)
{
    // Does nothing for a code that is not positive or while no opener is registered; calling an
    // empty std::function would throw.
    if (iCodPro <= 0 || !AberturaCadastro())
        return;
    AberturaCadastro()(iCodPro);
}
