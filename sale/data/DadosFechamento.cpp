/*
 * Reads what the closing of a sale needs and stores the one value written here, the customer
 * credit. Reads go through `Leitura`, which hands the lambda a query and gives back what it
 * returns; most ask the register's database, while the credit is read from and written to the
 * server. That write uses the server transaction and query shared through `DM`, so it ends the
 * transaction itself, by commit or by rollback.
 */
#include "sale/data/DadosFechamento.h"
#include "sale/data/LeituraBanco.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;

namespace {

QString Texto(const Query &q, const char *campo)
{
    return q.fieldByName(QString::fromLatin1(campo)).asString().trimmed();
}

} // namespace

// Rows are appended and the list is not cleared first, so a second call on the same list would
// repeat the forms. The inner join leaves out a form that has no index for this register and
// company.
void LeFormasFechamento(int iCodCaixa, int iCodEmpresa, FormasFechamento &formas)
{
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT I.INDICE, I.DESCRICAO_ECF, F.* \n"
                                "FROM INDICE_FORMA_PAGAMENTO I \n"
                                "INNER JOIN FORMAS_PAGAMENTO F ON (I.COD_FORMA = F.CODIGO)   \n"
                                "WHERE I.COD_CAIXA = :CODCAI AND I.COD_EMP = :CODEMP AND \n"
                                "F.USAR_PAF_ECF = 'S' AND F.TIPO <> 'TR' ORDER BY F.CODIGO"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        for (; !q.eof(); q.next()) {
            FormaFechamento f;
            f.CODIGO = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
            f.DESCRICAO = Texto(q, "DESCRICAO");
            f.USA_TEF = Texto(q, "USA_TEF");
            f.ABRE_GAVETA = Texto(q, "ABRE_GAVETA");
            f.INDICE = Texto(q, "INDICE");
            f.TIPO = Texto(q, "TIPO");
            f.DESCRICAO_ECF = Texto(q, "DESCRICAO_ECF");
            f.CONCEDER_DESCONTO = Texto(q, "CONCEDER_DESCONTO");
            f.IMPRIMIRPROMISSORIA = Texto(q, "IMPRIMIRPROMISSORIA");
            f.IMPRIMIRCARNE = Texto(q, "IMPRIMIRCARNE");
            f.IMPRIMIRBOLETA = Texto(q, "IMPRIMIRBOLETA");
            f.LANCA_CARTAO_MANUAL = Texto(q, "LANCA_CARTAO_MANUAL");
            f.TABELA_PRECO = q.fieldByName(QStringLiteral("TABELA_PRECO")).asInteger();
            f.PIX = Texto(q, "PIX");
            f.PIX_CHAVE = Texto(q, "PIX_CHAVE");
            f.PIX_TIPO = Texto(q, "PIX_TIPO");
            f.PIX_PSP = Texto(q, "PIX_PSP");
            // The store's token is reduced to a flag and does not leave this function: a token of
            // blanks trims to empty and gives "N", one with text gives "S".
            f.SMARTTEF = Texto(q, "SMARTTEF_TOKEN_LOJA").isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
            formas.append(f);
        }
    });
}

QString FormasPermitidasTipoVenda(int iCodTipoVenda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT FP_PERMITIDAS FROM TIPO_VENDA WHERE COD_TPV = :COD"));
        q.paramByName(QStringLiteral("COD")).setInteger(iCodTipoVenda);
        q.open();
        // An unknown sale type gives the same empty text as a type whose column is empty. The
        // value is not trimmed, unlike the texts of the payment forms.
        return q.isEmpty() ? QString() : q.field(0).asString();
    });
}

QList<ItemBloqueioVenda> ItensBloqueioVenda(int iCodVenda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        // A block counts when its column holds exactly "S" after trimming; a blank or another
        // letter leaves the item unblocked.
        q.setSQL(QStringLiteral("SELECT P.DESC_CUPOM, P.BLOQUEIA_VENDA_CARTAO_PAF, P.BLOQUEIA_VENDA_CUPOM "
                                "FROM ITENS_VENDA I INNER JOIN PRODUTO P ON (P.COD_PRO = I.COD_PRO) "
                                "WHERE I.COD_VEN = :CODVEN AND I.CANCELADO = 0 ORDER BY I.ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        QList<ItemBloqueioVenda> r;
        for (; !q.eof(); q.next())
            r.append({Texto(q, "DESC_CUPOM"), Texto(q, "BLOQUEIA_VENDA_CARTAO_PAF") == QLatin1String("S"),
                      Texto(q, "BLOQUEIA_VENDA_CUPOM") == QLatin1String("S")});
        return r;
    });
}

QList<ItemTributos> ItensTributosVenda(int iCodVenda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        // The fields are read by position below, so this column order must stay the order in which
        // `ItemTributos` is filled: quantity, price, rate.
        q.setSQL(QStringLiteral("SELECT QUANT, VALOR, PERC_TRIBUTOS FROM ITENS_VENDA "
                                "WHERE COD_VEN = :CODVEN AND CANCELADO = 0 ORDER BY ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        QList<ItemTributos> r;
        for (; !q.eof(); q.next())
            r.append({q.field(0).asCurrency(), q.field(1).asCurrency(), q.field(2).asCurrency()});
        return r;
    });
}

bool DocumentoFiscalMontado(int iCodVenda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT NFCE_NUM FROM VENDAS WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        // A sale that is not found and a sale whose number is NULL both answer false; the test is
        // for NULL, so a stored 0 would count as built.
        return !q.isEmpty() && !q.field(0).isNull();
    });
}

int CreditoLancadoVenda(int iCodVenda)
{
    return Leitura(DM->IBDatabaseServer, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT COD_CREDITO FROM VENDAS WHERE COD_VEN = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodVenda);
        q.open();
        return q.isEmpty() ? 0 : q.field(0).asInteger();
    });
}

// True means the statement ran and was committed. The number of rows changed is not looked at, so
// a code with no sale on the server also gives true.
bool GravaCreditoVenda(int iCodVenda, int iCodCredDeb)
{
    try {
        ReiniciaTransacao(DM->IBTRServer);
        Query &q = DM->QConsultaServer;
        q.close();
        q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_CREDITO = :CODCREDDEB WHERE COD_VEN = :CODIGO"));
        q.paramByName(QStringLiteral("CODCREDDEB")).setInteger(iCodCredDeb);
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodVenda);
        q.execSQL();
        q.close();
        DM->IBTRServer.commit();
        return true;
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTRServer);
        // A lost connection is said by the wait that follows.
        if (!DM->ConexaoPerdida())
            MensagemAtencao(QStringLiteral("Erro ao atualizar o Vendas\r") + TextoErro(e));
        return false;
    }
}
