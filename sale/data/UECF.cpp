#include "sale/data/UECF.h"

#include "core/data/Modulos.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/Tributos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/DbError.h"
#include "platform/db/Engine.h"
#include "platform/paths/AppPaths.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/LeituraBanco.h"

#include <QFileInfo>

using pdv::core::Comando;
using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;

int iCodVendaAtual = 0;
QDateTime dDataHoraInicioVenda;
Currency cValorFreteOrcamento, cValorSeguroOrcamento, cOutrasDespesasOrcamento;
std::function<void()> ReconstroiFormasPagamento;

namespace {

// The shared transaction's step: commit when active, start, run, commit;
// on an error roll back and show the routine's message (none for a lost
// connection: the wait for the server says it). False after an error.
// A disk short of room refuses the step before the engine is asked.
template <typename F>
bool Passo(const QString &mensagemErro, F &&passo)
{
    if (const QString semEspaco = SemEspacoParaGravarVenda(); !semEspaco.isEmpty()) {
        MensagemAviso(mensagemErro + QLatin1Char('\r') + semEspaco);
        return false;
    }
    try {
        ReiniciaTransacao(DM->IBTransaction);
        passo();
        DM->IBTransaction.commit();
        return true;
    } catch (const std::exception &e) {
        DesfazTransacao(DM->IBTransaction);
        DM->AvisaFalha(mensagemErro + QLatin1Char('\r') + TextoErro(e));
        return false;
    }
}

Query &ComandoVenda(const char *chave, const QString &sql)
{
    return Comando(*DM, chave, DM->IBDatabase, DM->IBTransaction, sql);
}

// The next code of a payment means. The generator's values are taken a
// block at a time: each GEN_ID writes the generators' page to the disk, and
// a value per row cost every fiscal closing that write. The codes stay
// unique among the stations that share the database; a block left unused
// at the end of a run leaves a gap.
int64_t CodigoMeio()
{
    constexpr int64_t kBloco = 100;
    static int64_t proximo = 1, ultimo = 0;
    static uint64_t conexao = 0;
    // Another connection may be to another database: a block of its own.
    if (proximo > ultimo || conexao != DM->IBDatabase.generation()) {
        Query &g = ComandoVenda("UECF.BlocoMeios",
                                QStringLiteral("SELECT GEN_ID(GNT_COD_MEIOS_PAGAMENTO, 100) FROM RDB$DATABASE"));
        g.open();
        ultimo = g.field(0).asInt64();
        g.close();
        proximo = ultimo - kBloco + 1;
        conexao = DM->IBDatabase.generation();
    }
    return proximo++;
}

void GravaMeio(int iCodVenda, int COO, int CCF, Currency cValor, const QString &sMeio, const QDate &data)
{
    const int64_t codigo = CodigoMeio();
    Query &q = ComandoVenda(
        "UECF.Meio", QStringLiteral("INSERT INTO MEIOS_PAGAMENTOS_ECF (CODIGO, COD_CAI, COD_EMP, COO, CCF, GNF, "
                                    "MEIO_PAGAMENTO, VALOR_PAGO, DATA, TIPO_DOCUMENTO, COD_VEN) "
                                    "VALUES(:CODIGO, :CODCAI, :CODEMP, :COO, :CCF, :GNF, "
                                    ":MEIO, :VALOR, :DATA, :TPDOC, :CODVEN)"));
    q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
    q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("COO")).setInteger(COO);
    q.paramByName(QStringLiteral("CCF")).setInteger(CCF);
    q.paramByName(QStringLiteral("GNF")).setInteger(0);
    q.paramByName(QStringLiteral("MEIO")).setString(sMeio.left(15));
    q.paramByName(QStringLiteral("VALOR")).setCurrency(cValor);
    q.paramByName(QStringLiteral("DATA")).setDate(data);
    q.paramByName(QStringLiteral("TPDOC")).setString(QString());
    if (iCodVenda > 0)
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    else
        q.paramByName(QStringLiteral("CODVEN")).setNull();
    q.execSQL();
}

// Discount, total and the receipt's customer (name 40, document 18 characters).
void GravaTotaisVenda(int iCodVenda, const QString &sNome, const QString &sDocumento, Currency cDesconto,
                      Currency cTotal)
{
    Query &q = ComandoVenda("UECF.AtualizaVenda",
                            QStringLiteral("UPDATE VENDAS SET DESCONTO_VEN = :2,TOTAL_VEN = :3, "
                                           "R04_NOME_CLIENTE = :4,R04_CNPJ_CLIENTE = :5 WHERE COD_VEN = :1"));
    q.paramByName(QStringLiteral("1")).setInteger(iCodVenda);
    q.paramByName(QStringLiteral("2")).setCurrency(cDesconto);
    q.paramByName(QStringLiteral("3")).setCurrency(cTotal);
    q.paramByName(QStringLiteral("4")).setString(sNome.trimmed().left(40));
    q.paramByName(QStringLiteral("5")).setString(sDocumento.trimmed().left(18));
    q.execSQL();
}

// An NFC-e receipt becomes due (kept by a sale that already has one on its way).
void MarcaNFCeDevida(int iCodVenda)
{
    Query &q = ComandoVenda("UECF.NFCeDevida",
                            QStringLiteral("UPDATE VENDAS SET NFCE_ETAPA = 'P' WHERE COD_VEN = :CODVEN AND NFCE_ETAPA IS NULL"));
    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    q.execSQL();
}

// The sale's receipt is already on its way (any stage), read without a
// transaction that writes.
bool NFCeJaDevida(int iCodVenda)
{
    return Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT NFCE_ETAPA FROM VENDAS WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        return !q.isEmpty() && !q.field(0).isNull();
    });
}

// Raised inside the closing's transaction when the sale's period is closed.
struct CaixaFechado : std::runtime_error {
    int id;
    explicit CaixaFechado(int i) : std::runtime_error(MSG_CAIXA_FECHADO.arg(i).toStdString()), id(i) {}
};

// False when the period is closed. The closing's transaction holds the
// periods for protected read (PeriodosProtegidos): no other station closes
// one until it ends, and one closed before it started is seen closed here.
bool PeriodoAberto(int id)
{
    Query &q = ComandoVenda("UECF.PeriodoAberto",
                            QStringLiteral("SELECT DATA_FECHA FROM ABRE_FECHA_CAIXA WHERE CODIGO = :ID"));
    q.paramByName(QStringLiteral("ID")).setInteger(id);
    q.open();
    const bool aberto = !q.isEmpty() && q.field(0).isNull();
    q.close();
    return aberto;
}

// The register periods held for protected read by the shared transaction's
// runs while it lives: the closing of a sale and the closing of its period
// exclude each other without a row locked (locking the period's row would
// write it again at every sale).
class PeriodosProtegidos {
public:
    PeriodosProtegidos() { DM->IBTransaction.setProtectedRead({QStringLiteral("ABRE_FECHA_CAIXA")}); }
    ~PeriodosProtegidos() { DM->IBTransaction.setProtectedRead({}); }
    PeriodosProtegidos(const PeriodosProtegidos &) = delete;
    PeriodosProtegidos &operator=(const PeriodosProtegidos &) = delete;
};

// The sale's register period, held for the closing's transaction. A sale
// of a period closed meanwhile goes to the station's open period, if it has
// one, as a sale of now; otherwise CaixaFechado.
void GarantePeriodoAberto(int iCodVenda)
{
    Query &v = ComandoVenda("UECF.PeriodoVenda",
                            QStringLiteral("SELECT COD_ID_CAIXA FROM VENDAS WHERE COD_VEN = :CODVEN"));
    v.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    v.open();
    const int id = v.isEmpty() ? 0 : v.field(0).asInteger();
    v.close();
    // A register without period control (no cashier's period) has nothing to guard.
    if (id <= 0 || PeriodoAberto(id))
        return;
    Query &existe = ComandoVenda("UECF.PeriodoExiste",
                                 QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA WHERE CODIGO = :ID"));
    existe.paramByName(QStringLiteral("ID")).setInteger(id);
    existe.open();
    const bool registrado = existe.field(0).asInteger() > 0;
    existe.close();
    if (!registrado)
        return;
    if (iIdCaixa > 0 && iIdCaixa != id && PeriodoAberto(iIdCaixa)) {
        const QDateTime agora = DataHoraAtual();
        Query &m = ComandoVenda("UECF.MudaPeriodo",
                                QStringLiteral("UPDATE VENDAS SET COD_ID_CAIXA = :ID, DATA_VEN = :DATA, DATA_HORA_VEN = "
                                               ":DATAHORA WHERE COD_VEN = :CODVEN"));
        m.paramByName(QStringLiteral("ID")).setInteger(iIdCaixa);
        m.paramByName(QStringLiteral("DATA")).setDate(agora.date());
        m.paramByName(QStringLiteral("DATAHORA")).setDateTime(agora);
        m.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        m.execSQL();
        return;
    }
    throw CaixaFechado(id);
}

void ParametroOpcional(Query &q, const QString &nome, const QString &valor)
{
    if (valor.isEmpty())
        q.paramByName(nome).setNull();
    else
        q.paramByName(nome).setString(valor);
}

} // namespace

pdv::os::EspacoLivre EspacoDaVenda()
{
    QStringList pastas{AppPaths::programFolder(), pdv::db::currentLockFolder()};
    if (DM)
        for (const pdv::db::Database *banco : {&DM->IBDatabase, &DM->IBDatabaseServer}) {
            const QString nome = banco->databaseName().trimmed();
            if (!nome.isEmpty() && !pdv::db::isServerName(nome))
                pastas << QFileInfo(nome).absolutePath();
        }
    pastas.removeDuplicates();
    return pdv::os::menorEspaco(pastas);
}

QString SemEspacoParaGravarVenda()
{
    const pdv::os::EspacoLivre e = EspacoDaVenda();
    if (!e.abaixoDoMinimo())
        return QString();
    return pdv::os::mensagemSemEspaco(e) +
           QStringLiteral("\rA venda continua aberta: os itens já registrados estão guardados.");
}

namespace {

// The sale's row opened in the shared transaction (SP_INICIA_VENDA and the
// imported budget's amounts); its code. With an existing sale code only its
// receipt numbers are updated.
int InsereVenda(const AberturaVenda &a)
{
    const QDate dataVenda = DataHoraAtual().date();
    if (a.iCodVendaExistente != 0 && !a.bCabecalhoNovo) {
        Query &q = ComandoVenda("UECF.VendaExistente",
                                QStringLiteral("UPDATE VENDAS SET CUPOM_FISCAL_VEN = :CUPOM, R04_CCF = :CCF "
                                               "WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CUPOM")).setInteger(a.COO);
        q.paramByName(QStringLiteral("CCF")).setInteger(a.CCF);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(a.iCodVendaExistente);
        q.execSQL();
        return a.iCodVendaExistente;
    }
    int codigo = a.iCodVendaExistente;
    if (codigo != 0) {
        // An open row of this register left without items takes the new
        // sale's header; one that meanwhile got an item or a closing is not
        // this sale's.
        Query &q = ComandoVenda(
            "UECF.VendaVaziaRetomada",
            QStringLiteral("UPDATE VENDAS SET CUPOM_FISCAL_VEN = :CUPOM, R04_CCF = :CCF, CER = :CER, COD_CLI = :CODCLI, "
                           "COD_VEND = :CODVEND, COD_TPV = :CODTPV, COD_USU = :CODUSU WHERE COD_VEN = :CODVEN AND "
                           "TOTAL_VEN = 0 AND CANCELADA_VEN = 0 AND COD_CAI = :CODCAI AND NOT EXISTS (SELECT 1 FROM "
                           "ITENS_VENDA I WHERE I.COD_VEN = :CODVEN)"));
        q.paramByName(QStringLiteral("CUPOM")).setInteger(a.COO);
        q.paramByName(QStringLiteral("CCF")).setInteger(a.CCF);
        q.paramByName(QStringLiteral("CER")).setInteger(a.CER);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(a.iCodCliente);
        q.paramByName(QStringLiteral("CODVEND")).setInteger(a.iCodVendedor);
        q.paramByName(QStringLiteral("CODTPV")).setInteger(a.iCodTipoVenda);
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(codigo);
        q.execSQL();
        if (q.rowsAffected() != 1)
            codigo = 0;
    }
    const QString inicio = QStringLiteral(
        "SELECT * FROM SP_INICIA_VENDA( :DATAVEN, :CODEMP, :CODCAI, :DATAHORA, :CODUSU, :CUPOM,  :CODCLI, "
        ":CODVEND, :CODTPV, :CODFISCAL, :SERIE, :NUMERO, :CANCELADA, :CCF, ");
    Query &q = bOnline ? ComandoVenda("UECF.IniciaOnline", inicio + QStringLiteral(":CER) "))
                       : ComandoVenda("UECF.IniciaOffline", inicio + QStringLiteral(":COD_ES, :CER) "));
    q.paramByName(QStringLiteral("DATAVEN")).setDate(dataVenda);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("DATAHORA")).setDateTime(dDataHoraInicioVenda);
    q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
    q.paramByName(QStringLiteral("CUPOM")).setInteger(a.COO);
    q.paramByName(QStringLiteral("CODCLI")).setInteger(a.iCodCliente);
    q.paramByName(QStringLiteral("CODVEND")).setInteger(a.iCodVendedor);
    q.paramByName(QStringLiteral("CODTPV")).setInteger(a.iCodTipoVenda);
    q.paramByName(QStringLiteral("CODFISCAL")).setString(QStringLiteral("2D"));
    q.paramByName(QStringLiteral("SERIE")).setNull();
    q.paramByName(QStringLiteral("NUMERO")).setNull();
    q.paramByName(QStringLiteral("CANCELADA")).setInteger(a.iCancelada);
    q.paramByName(QStringLiteral("CCF")).setInteger(a.CCF);
    q.paramByName(QStringLiteral("CER")).setInteger(a.CER);
    if (!bOnline)
        q.paramByName(QStringLiteral("COD_ES")).setInteger(iCodES);
    if (codigo == 0) {
        q.execSQL();
        codigo = q.fieldByName(QStringLiteral("COD_VEN")).asInteger();
    }
    q.close();

    Query &u = ComandoVenda(
        "UECF.VendaOrcamento",
        QStringLiteral("UPDATE VENDAS SET INF_COMPL_ORC = :INF_COMPL_ORC,VALOR_FRETE_ORC = :VALOR_FRETE_ORC, "
                       "VALOR_SEGURO_ORC = :VALOR_SEGURO_ORC,OUTRAS_DESPESAS_ORC = :OUTRAS_DESPESAS_ORC, "
                       "COD_ID_CAIXA = :ID_CAIXA WHERE COD_VEN = :CODVEN"));
    u.paramByName(QStringLiteral("INF_COMPL_ORC")).setString(a.sInformacaoAdicional);
    u.paramByName(QStringLiteral("VALOR_FRETE_ORC")).setCurrency(cValorFreteOrcamento);
    u.paramByName(QStringLiteral("VALOR_SEGURO_ORC")).setCurrency(cValorSeguroOrcamento);
    u.paramByName(QStringLiteral("OUTRAS_DESPESAS_ORC")).setCurrency(cOutrasDespesasOrcamento);
    u.paramByName(QStringLiteral("ID_CAIXA")).setInteger(iIdCaixa);
    u.paramByName(QStringLiteral("CODVEN")).setInteger(codigo);
    u.execSQL();
    return codigo;
}

// The IBPT rate of an item: the table (and its refresh) is needed only for
// a fiscal receipt; the connectivity answer is reused for a while, so a
// scan does not wait on the network.
double TributosItem(int iCodProduto)
{
    return iModeloDocumento == MODELO_NFCE && VerificaInternetRecente() ? BuscaTaxImposto(QString(), iCodProduto)
                                                                         : 0.0;
}

// One item row in the shared transaction; its discount already an amount.
void InsereItem(int iCodVenda, const ItemNovoVenda &i, double tributos, int iVendaCancelada = 0)
{
    Query &c = ComandoVenda("UECF.CustoProduto", QStringLiteral("SELECT PRECO_CUSTO FROM PRODUTO WHERE COD_PRO = :COD_PRO"));
    c.paramByName(QStringLiteral("COD_PRO")).setInteger(i.iCodProduto);
    c.open();
    const Currency custo = c.isEmpty() ? Currency() : c.field(0).asCurrency();
    c.close();

    Query &q = ComandoVenda(
        "UECF.GravaItem",
        QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, COD_PRO, ORDEM, DESCONTO, COD_EMP, QUANT, VALOR, "
                       "VALOR_CUSTO, PRODUTO_PROMOCAO, CANCELADO, COD_VEND, VENDA_CANCELADA, PERC_TRIBUTOS,"
                       "COD_GRADE, COD_COR, COD_TAMANHO, COD_GRP_ICMS, INFORMACOES_PRODUTO)"
                       "VALUES(:CODVEN, :CODPRO, :ORDEM, :DESCONTO, :CODEMP,  :QUANT, :VALOR,  :CUSTO, "
                       ":PROMOCAO, :CANCELADO, :CODVEND, :VENDACANCELADA, :PERCTRIBUTOS,:COD_GRADE, :COD_COR, "
                       ":COD_TAMANHO, :COD_GRP_ICMS, :INFORMACOES_PRODUTO);"));
    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    q.paramByName(QStringLiteral("CODPRO")).setInteger(i.iCodProduto);
    q.paramByName(QStringLiteral("ORDEM")).setInteger(i.iOrdem);
    q.paramByName(QStringLiteral("DESCONTO")).setCurrency(i.cDesconto);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("QUANT")).setCurrency(i.cQuantidade);
    q.paramByName(QStringLiteral("VALOR")).setCurrency(i.cPreco);
    q.paramByName(QStringLiteral("CUSTO")).setCurrency(custo);
    q.paramByName(QStringLiteral("PROMOCAO")).setString(i.bPromocao ? QStringLiteral("S") : QStringLiteral("N"));
    q.paramByName(QStringLiteral("CANCELADO")).setInteger(i.bCancelado ? 1 : 0);
    q.paramByName(QStringLiteral("CODVEND")).setInteger(i.iCodVendedor);
    q.paramByName(QStringLiteral("VENDACANCELADA")).setInteger(iVendaCancelada);
    q.paramByName(QStringLiteral("PERCTRIBUTOS")).setCurrency(Currency::fromDouble(tributos));
    q.paramByName(QStringLiteral("COD_GRADE")).setInteger(i.iCodGrade);
    q.paramByName(QStringLiteral("COD_COR")).setInteger(i.iCodCor);
    q.paramByName(QStringLiteral("COD_TAMANHO")).setInteger(i.iCodTamanho);
    q.paramByName(QStringLiteral("COD_GRP_ICMS")).setInteger(i.iCodGrupoIcms);
    // No text, no blob: an empty one costs the commit a page write of its own.
    ParametroOpcional(q, QStringLiteral("INFORMACOES_PRODUTO"), i.sInformacoesProduto);
    q.execSQL();
}

} // namespace

int IniciaVenda(int COO, int CCF, int CER, int iCodCliente, int iCodVendedor, int iCodTipoVenda, int iCancelada,
                int iCodVendaExistente, const QString &sInformacaoAdicional)
{
    dDataHoraInicioVenda = QDateTime::currentDateTime();
    const AberturaVenda a{COO, CCF, CER, iCodCliente, iCodVendedor, iCodTipoVenda, iCancelada, iCodVendaExistente,
                          sInformacaoAdicional};
    int codigo = 0;
    const bool ok = Passo(QStringLiteral("Erro ao gravar a Venda"), [&] { codigo = InsereVenda(a); });
    return ok ? codigo : 0;
}

bool GravaItemVenda(int iCodVenda, int iCodProduto, int iOrdem, int iCodVendedor, int iCancelado,
                    int iVendaCancelada, Currency cQuantidade, Currency cPreco, Currency cDesconto,
                    const QString &sTipoDesconto, bool bPromocao, int iCodGrade, int iCodCor, int iCodTamanho,
                    int iCodGrupoIcms, const QString &sInformacoesProduto)
{
    const double tributos = TributosItem(iCodProduto);
    ItemNovoVenda i;
    i.iCodProduto = iCodProduto;
    i.iOrdem = iOrdem;
    i.iCodVendedor = iCodVendedor;
    i.bCancelado = iCancelado != 0;
    i.cQuantidade = cQuantidade;
    i.cPreco = cPreco;
    i.cDesconto = sTipoDesconto.trimmed() == QLatin1String("$") ? cDesconto
                                                                 : cQuantidade * cPreco * cDesconto / Currency::fromInt(100);
    i.bPromocao = bPromocao;
    i.iCodGrade = iCodGrade;
    i.iCodCor = iCodCor;
    i.iCodTamanho = iCodTamanho;
    i.iCodGrupoIcms = iCodGrupoIcms;
    i.sInformacoesProduto = sInformacoesProduto;
    AvisaEtapaEmissao(QStringLiteral("item"));
    return Passo(QStringLiteral("Erro ao gravar o produto na venda"),
                 [&] { InsereItem(iCodVenda, i, tributos, iVendaCancelada); });
}

int GravaVendaInteira(const AberturaVenda &a, const QList<ItemNovoVenda> &itens,
                      const std::function<void(int iCodVenda, pdv::db::Transaction &tr)> &junto)
{
    dDataHoraInicioVenda = QDateTime::currentDateTime();
    // Read before the sale's transaction starts: they use their own.
    QList<double> tributos;
    for (const ItemNovoVenda &i : itens)
        tributos << TributosItem(i.iCodProduto);
    int codigo = 0;
    const bool ok = Passo(QStringLiteral("Erro ao gravar a Venda"), [&] {
        codigo = InsereVenda(a);
        for (qsizetype n = 0; n < itens.size(); ++n) {
            AvisaEtapaEmissao(QStringLiteral("item"));
            const ItemNovoVenda &i = itens[n];
            try {
                InsereItem(codigo, i, tributos[n]);
            } catch (const std::exception &e) {
                throw std::runtime_error(QStringLiteral("O item %1 (%2) não pôde ser registrado\r%3")
                                             .arg(i.iOrdem)
                                             .arg(i.sDescricao.trimmed(), TextoErro(e))
                                             .toStdString());
            }
        }
        if (junto)
            junto(codigo, DM->IBTransaction);
    });
    return ok ? codigo : 0;
}

void AtualizaVendaCupom(int iCodVenda, const QString &sNome, const QString &sDocumento, Currency cDesconto,
                        Currency cTotal)
{
    Passo(QStringLiteral("Erro ao Atualizar a Venda"),
          [&] { GravaTotaisVenda(iCodVenda, sNome, sDocumento, cDesconto, cTotal); });
}

QString RetornaCodigoVenda()
{
    return QString::number(iCodVendaAtual).trimmed();
}

void LancaMeioPagamento(int COO, int CCF, Currency cValor, const QString &sMeio)
{
    GravaMeioPagamentoEcf(COO, CCF, cValor, sMeio);
}

void GravaMeioPagamentoEcf(int COO, int CCF, Currency cValor, const QString &sMeio)
{
    Passo(QStringLiteral("Erro ao gravar na tabela meios_pagamentos_ecf"),
          [&] { GravaMeio(iCodVendaAtual, COO, CCF, cValor, sMeio, DataHoraAtual().date()); });
}

bool GravaFechamentoVenda(const FechamentoVenda &f)
{
    int fechado = 0;
    const PeriodosProtegidos periodos;
    const bool ok = Passo(QStringLiteral("Erro ao gravar o fechamento da venda"), [&] {
        try {
            GarantePeriodoAberto(f.iCodVenda);
        } catch (const CaixaFechado &e) {
            fechado = e.id;
            throw;
        }
        GravaTotaisVenda(f.iCodVenda, f.sNomeCliente, f.sDocumentoCliente, f.cDesconto, f.cTotal);

        Query &apaga = ComandoVenda("UECF.ApagaFormas",
                                    QStringLiteral("DELETE FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = :CODVEN"));
        apaga.paramByName(QStringLiteral("CODVEN")).setInteger(f.iCodVenda);
        apaga.execSQL();
        // The payment means are written with the payment forms (or after
        // them, by the file-exchange TEF): a sale that had no payment form
        // has none to delete, and their table is not searched for them.
        const bool repetido = apaga.rowsAffected() > 0;
        Query &forma = ComandoVenda(
            "UECF.GravaForma",
            QStringLiteral("INSERT INTO VENDAS_FORMAS_PAGAMENTO (COD_VENDA, COD_FORMA, VALOR, PIX_ID_TRANSACAO, "
                           "PIX_QRCODE, PIX_ID_E2E, PIX_VALOR_RECEBIDO) VALUES (:CODVEN, :CODFORMA, :VALOR, "
                           ":PIX_ID_TRANSACAO, :PIX_QRCODE, :PIX_ID_E2E, :PIX_VALOR_RECEBIDO)"));
        for (const FormaPagamentoVenda &p : f.formas) {
            forma.paramByName(QStringLiteral("CODVEN")).setInteger(f.iCodVenda);
            forma.paramByName(QStringLiteral("CODFORMA")).setInteger(p.iCodForma);
            forma.paramByName(QStringLiteral("VALOR")).setCurrency(p.cValor);
            ParametroOpcional(forma, QStringLiteral("PIX_ID_TRANSACAO"), p.sPixTxID);
            ParametroOpcional(forma, QStringLiteral("PIX_QRCODE"), p.sPixQRCode);
            ParametroOpcional(forma, QStringLiteral("PIX_ID_E2E"), p.sPixE2E);
            if (p.sPixTxID.isEmpty())
                forma.paramByName(QStringLiteral("PIX_VALOR_RECEBIDO")).setNull();
            else
                forma.paramByName(QStringLiteral("PIX_VALOR_RECEBIDO")).setCurrency(p.cPixValorRecebido);
            forma.execSQL();
        }

        if (repetido) {
            Query &meios = ComandoVenda("UECF.ApagaMeios",
                                        QStringLiteral("DELETE FROM MEIOS_PAGAMENTOS_ECF WHERE COD_VEN = :CODVEN"));
            meios.paramByName(QStringLiteral("CODVEN")).setInteger(f.iCodVenda);
            meios.execSQL();
        }
        if (f.iModelo != MODELO_NAO_FISCAL)
            for (const MeioPagamentoVenda &m : f.meios)
                GravaMeio(f.iCodVenda, f.COO, f.CCF, m.cValor, m.sMeio, DataHoraAtual().date());
        if (f.iModelo == MODELO_NFCE && f.bReciboDevido)
            MarcaNFCeDevida(f.iCodVenda);
    });
    // This station's period was closed elsewhere: the next step asks to open one.
    if (fechado > 0 && fechado == iIdCaixa) {
        iIdCaixa = 0;
        if (TDM::MostraIdCaixa)
            TDM::MostraIdCaixa(0);
    }
    if (ok)
        AvisaEtapaEmissao(QStringLiteral("fechamento-gravado"));
    return ok;
}

bool FechaCupomFiscal(int iModelo)
{
    try {
        if (DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
    } catch (const std::exception &) {
        DesfazTransacao(DM->IBTransaction);
    }
    if (iModelo == MODELO_NFCE) {
        // Due before anything else: a crash from here on is completed at the
        // next start. A closing that recorded the sale marked it already; a
        // transaction that would change nothing is not run (its start and
        // its commit mark would cost the disk two writes).
        bool devida = false;
        try {
            devida = NFCeJaDevida(iCodVendaAtual);
        } catch (const std::exception &) {
            // Marked below, which tells the error if there is one.
        }
        if (!devida && !Passo(QStringLiteral("Erro ao gravar a Venda"), [] { MarcaNFCeDevida(iCodVendaAtual); }))
            return true;
        const bool falhou = !EmiteNFCe(iCodVendaAtual);
        if (falhou && ReconstroiFormasPagamento)
            ReconstroiFormasPagamento();
        return falhou;
    }
    if (iModelo == MODELO_NAO_FISCAL) {
        const auto ini = [](const char *chave) {
            return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                              QString::fromLatin1(chave))
                .trimmed();
        };
        if (ini("ImprimeEcf") == QLatin1String("S") && dmRelatorios) {
            const bool preview = ini("visualizarrelatorios") == QLatin1String("S");
            const QString modelo = ini("ModeloImprime");
            if (modelo == QLatin1String("3"))
                dmRelatorios->ImpressaoCupomNaoFiscal(iCodVendaAtual, preview);
            else if (modelo == QLatin1String("4"))
                dmRelatorios->ImpressaoCupomNaoFiscal4(iCodVendaAtual, preview);
        }
    }
    return false;
}
