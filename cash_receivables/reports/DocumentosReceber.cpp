/*
 * Reads instalments, customer and company from the database and lays them out as payment booklets,
 * a promissory note, receipts for A4 and for roll paper, and a statement of open accounts. The
 * Abre methods fill tables owned by the object, and the pp methods build reports whose detail band
 * reads the instalment rows through a raw pointer, while the other texts are fixed during the
 * building. The tables must therefore be opened before a report is built, and the object must
 * outlive that report. ExtratoReceber stands apart: it takes rows already read, and its report
 * carries its own copy of them.
 */
#include "cash_receivables/reports/DocumentosReceber.h"

#include "cash_receivables/rules/TextosReceber.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "reports_messaging/UEnviarRelatorioReport.h"

#include <QDateTime>

using namespace pdv::print;
using pdv::db::Query;
using pdv::db::ResultSetPtr;
using pdv::db::Transaction;
using pdv::db::Value;

namespace {

// The part after the semicolon formats negative amounts, with the minus written out. Both parts
// group the thousands, keep two decimals and show at least one digit before them, so half a unit
// prints with its leading zero.
const QString kMoeda = QStringLiteral("#,0.00;-#,0.00");

Font Fonte(double pt, bool negrito = false)
{
    return Font{kSansFont, pt, negrito};
}

ReportObject Texto(const QString &nome, double x, double y, double w, double h, const QString &texto,
                   const Font &f = Fonte(8), Align a = Align::Left)
{
    return ReportObject::makeText(nome, x, y, w, h, texto, f, a);
}

// A text whose content is worked out for each row while the report prints. That happens after the
// method that built it has returned, so the expression must not hold references to that method's
// local variables.
ReportObject Calculado(const QString &nome, double x, double y, double w, double h,
                       std::function<QString(const RowContext &)> expressao, const Font &f = Fonte(8),
                       Align a = Align::Left)
{
    ReportObject o = ReportObject::makeText(nome, x, y, w, h, QString(), f, a);
    o.expression = std::move(expressao);
    return o;
}

// A query's rows as a pipeline: exact numbers as Currency, the rest as they are.
void Copia(const ResultSetPtr &linhas, TableDataSource &destino, const QStringList &extras = {})
{
    QStringList colunas;
    for (const pdv::db::Column &c : linhas->columns)
        colunas << c.name;
    // The extra columns come after those of the query. The rows added below hold no value for
    // them, so the caller has to fill them in, as AbreParcelas does. Clearing first lets the same
    // table be opened again without keeping old rows.
    destino.setColumns(colunas + extras);
    destino.clear();
    for (const std::vector<Value> &linha : linhas->rows) {
        QVariantList valores;
        for (const Value &v : linha) {
            // A null stays an empty QVariant and does not turn into zero or an empty text; the
            // blank dates, the blank paid amounts and the receipt's title depend on telling them
            // apart.
            if (v.isNull())
                valores.append(QVariant());
            else if (v.type() == Value::Numeric)
                valores.append(QVariant::fromValue(v.asCurrency()));
            else
                valores.append(v.toVariant());
        }
        destino.addRow(valores);
    }
}

// Gives the amount of a field in the current row. A Currency is taken as it is; other types go
// through their text, and a text that does not parse counts as zero.
Currency Dinheiro(const RowContext &c, const QString &campo)
{
    const QVariant v = c.value(campo);
    // canConvert alone would also accept types that merely have a conversion to Currency, so the
    // exact type is compared too.
    if (v.canConvert<Currency>() && v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::parse(v.toString()).value_or(Currency());
}

// A null date prints as blank; 5 March 2024 prints as 05/03/2024.
QString Data(const RowContext &c, const QString &campo)
{
    const QVariant v = c.value(campo);
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Runs one query in a read-only transaction of its own. The callback binds the parameters after
// the SQL is set, because they are found by the names in that text.
ResultSetPtr Le(const QString &sql, const std::function<void(Query &)> &parametros)
{
    Transaction tr(&DM->IBDatabase);
    tr.startReadOnly();
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(sql);
    parametros(q);
    q.open();
    // The result set is taken before the query closes; callers go on reading its rows after the
    // commit.
    ResultSetPtr r = q.resultSet();
    q.close();
    tr.commit();
    return r;
}

} // namespace

// Holds the rows the reports print from. The two campo helpers read the first row of their table
// and give an empty text when there is none, so a customer that was not found leaves blanks on the
// paper and causes no error.
struct DocumentosReceber::Dados {
    TableDataSource parcelas, cliente, empresa;
    QString campoCliente(const QString &campo) const
    {
        return cliente.rowCount() > 0 ? formatValue(cliente.value(0, campo)).trimmed() : QString();
    }
    QString campoEmpresa(const QString &campo) const
    {
        return empresa.rowCount() > 0 ? formatValue(empresa.value(0, campo)).trimmed() : QString();
    }
    // "Cnpj: ..." for a company, "Cpf: ..." for a person.
    QString documentoCliente() const
    {
        // Whatever is not "F" is treated as a company, an empty field too; with no customer loaded
        // the result is the bare label "Cnpj: ".
        return campoCliente(QStringLiteral("FJ_CLI")) != QLatin1String("F")
                   ? QStringLiteral("Cnpj: ") + campoCliente(QStringLiteral("CNPJ_CLI"))
                   : QStringLiteral("Cpf: ") + campoCliente(QStringLiteral("CPF_CLI"));
    }
    // Joins the parts that are filled in and leaves out an empty one together with its separator.
    // RUA A, 12, CENTRO, RECIFE and PE give "RUA A, 12 - CENTRO - RECIFE/PE"; without the number
    // and the district it is "RUA A - RECIFE/PE".
    QString enderecoCliente() const
    {
        QString e = campoCliente(QStringLiteral("ENDRES_CLI"));
        if (!campoCliente(QStringLiteral("NUMRES_CLI")).isEmpty())
            e += QStringLiteral(", ") + campoCliente(QStringLiteral("NUMRES_CLI"));
        for (const char *c : {"BAIRES_CLI", "CIDRES_CLI"})
            if (!campoCliente(QString::fromLatin1(c)).isEmpty())
                e += QStringLiteral(" - ") + campoCliente(QString::fromLatin1(c));
        if (!campoCliente(QStringLiteral("ESTRES_CLI")).isEmpty())
            e += QLatin1Char('/') + campoCliente(QStringLiteral("ESTRES_CLI"));
        return e;
    }
};

DocumentosReceber::DocumentosReceber() : m_dados(std::make_unique<Dados>()) {}
// Defined here because deleting through unique_ptr needs the full definition of Dados, which this
// file holds.
DocumentosReceber::~DocumentosReceber() = default;

// Loads the instalments by sale, by account code with sequence, or by receipt; the conditions are
// joined with OR, so each one that is set adds its rows. QTD_VENDA counts all instalments of the
// sale and not those selected: picking one out of five still gives 5, which the "2/5" on the
// booklet needs.
void DocumentosReceber::AbreParcelas(const SelecaoDocumento &s)
{
    const ResultSetPtr linhas = Le(
        QStringLiteral(
            "SELECT R.COD_CTR, R.SEQUENCIA_CTR, R.COD_EMP, R.DATA_CTR, R.COD_VENDA, R.COD_CLI, R.VENCTO_CTR, "
            "R.VALOR_CTR, R.DTPAGTO_CTR,R.NUMDOCUMENTO_CTR, R.PARCELA_CTR, R.NOSSO_NUMERO_BOLETO_PRE, R.VLRPAGO_CTR, "
            "R.TIPO_RECEBIMENTO, V.NUMERO_NOTA_FISCAL, F.DESCRICAO FORMAPAGAMENTO, F.CARNEMENSAGEM, "
            "F.CARNEOBSERVACAO, CL.DESCRICAO CLASS_RECEBER, E.RAZAO_EMP, E.END_EMP, E.BAI_EMP, E.CID_EMP, E.TEL_EMP, "
            "E.EST_EMP, E.EMAIL EMAIL_EMP, (SELECT COUNT(*) FROM CONTAS_RECEBER T WHERE T.COD_VENDA = R.COD_VENDA) "
            "QTD_VENDA FROM CONTAS_RECEBER R LEFT JOIN VENDAS V ON R.COD_VENDA = V.COD_VEN LEFT JOIN "
            "FORMAS_PAGAMENTO F ON R.CODIGO_FORMA_PAGAMENTO = F.CODIGO LEFT JOIN CLASSIFICACAO_CONTAS_RECEBER CL ON "
            "CL.CODIGO = R.CODIGO_CLASSIFICACAO INNER JOIN EMPRESA E ON R.COD_EMP = E.COD_EMP WHERE (R.COD_VENDA = "
            ":CODVENDA) or (R.COD_CTR = :CODCTR and SEQUENCIA_CTR = :SEQUENCIA_CTR) or (R.COD_RECEBIMENTO = "
            ":CODRECEBIMENTO) ORDER BY SEQUENCIA_CTR, R.COD_CTR"),
        [&](Query &q) {
            // A selector that was not given is bound as null. A comparison with null is not true
            // in SQL, so that condition picks no rows. Binding 0 would be different, because a
            // sale code of 0 marks instalments without a sale and all of those would be selected.
            auto liga = [&](const char *nome, const std::optional<int> &v) {
                if (v)
                    q.paramByName(QString::fromLatin1(nome)).setInteger(*v);
                else
                    q.paramByName(QString::fromLatin1(nome)).setNull();
            };
            liga("CODVENDA", s.iCodVenda);
            liga("CODCTR", s.iCodCtr);
            liga("SEQUENCIA_CTR", s.iSeq);
            liga("CODRECEBIMENTO", s.iCodRecebimento);
        });
    Copia(linhas, m_dados->parcelas, {QStringLiteral("PARCELA_FINAL")});
    // PARCELA_FINAL: the instalments of the sale, -1 without a sale.
    auto tabela = std::make_unique<TableDataSource>(m_dados->parcelas.columns());
    m_total = Currency();
    // The position comes from QTD_VENDA being the last column of the SELECT; a column added after
    // it would be taken for the count.
    const int venda = int(linhas->columns.size()) - 1; // QTD_VENDA
    for (int i = 0; i < m_dados->parcelas.rowCount(); ++i) {
        QVariantList valores;
        for (const QString &c : m_dados->parcelas.columns())
            valores.append(m_dados->parcelas.value(i, c));
        // Both an empty code and "0" mean that there is no sale. For sale 120 with three
        // instalments the last value becomes 3; without a sale it becomes -1.
        const QString codVenda = valores[linhas->indexOf(QStringLiteral("COD_VENDA"))].toString().trimmed();
        valores.last() = codVenda.isEmpty() || codVenda == QLatin1String("0") ? -1 : valores[venda].toInt();
        // Adds up the face values for the promissory note. The sum restarts at each opening, and a
        // null value adds zero.
        m_total += valores[linhas->indexOf(QStringLiteral("VALOR_CTR"))].value<Currency>();
        tabela->addRow(valores);
    }
    m_dados->parcelas = *tabela;
}

// Replaces the customer loaded before. A code that does not exist leaves the table empty, and the
// texts taken from it then come out blank.
void DocumentosReceber::AbreCliente(int iCodCli)
{
    Copia(Le(QStringLiteral(
                 "SELECT c.COD_CLI, c.NOME_CLI, c.ENDRES_CLI, c.CNPJ_CLI, c.BAIRES_CLI, c.CIDRES_CLI, c.ESTRES_CLI, "
                 "c.DOC_CLI, c.FJ_CLI, c.CPF_CLI, c.EMAIL_CLI, c.INSC_ESTADUAL, c.CEPRES_CLI, c.TELRES_CLI, "
                 "c.CELULAR_CLI, c.CELULAR2_CLI, c.NUMRES_CLI, c.COMPRES_CLI, c.celular_cli_tipo, c.celular2_cli_tipo, "
                 "c.nome_fantasia, c.cod_cla, cc.nome_cla FROM CLIENTE c left join CLASSIF_CLIENTE cc on c.cod_cla = "
                 "cc.cod_cla WHERE c.COD_CLI = :COD"),
             [&](Query &q) { q.paramByName(QStringLiteral("COD")).setInteger(iCodCli); }),
          m_dados->cliente);
}

// The columns keep their names from the table, so the reports ask for the address as EMAIL here,
// while the instalment query renames it to EMAIL_EMP.
void DocumentosReceber::AbreEmpresa(int iCodEmp)
{
    Copia(Le(QStringLiteral("SELECT * FROM EMPRESA where COD_EMP = :CODEMP"),
             [&](Query &q) { q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmp); }),
          m_dados->empresa);
}

int DocumentosReceber::QuantidadeParcelas() const
{
    return m_dados->parcelas.rowCount();
}

QString DocumentosReceber::NomeCliente() const
{
    return m_dados->campoCliente(QStringLiteral("NOME_CLI"));
}

QString DocumentosReceber::EmailCliente() const
{
    return m_dados->campoCliente(QStringLiteral("EMAIL_CLI"));
}

// Reads the first instalment only, so it suits fields that hold for the whole document. With no
// instalments the result is empty.
QString DocumentosReceber::CampoParcela(const QString &campo) const
{
    return m_dados->parcelas.rowCount() > 0 ? formatValue(m_dados->parcelas.value(0, campo)).trimmed() : QString();
}

// Models 0 and 1 exist; another number gives a null pointer, which the caller has to test before
// printing.
std::shared_ptr<Report> DocumentosReceber::Carne(int iModelo)
{
    if (iModelo == 0)
        return ppCarne00();
    if (iModelo == 1)
        return ppCarne01();
    return nullptr;
}

namespace {

QString ContratoDaLinha(const RowContext &c)
{
    return ContratoCarne(c.text(QStringLiteral("NUMERO_NOTA_FISCAL")), c.text(QStringLiteral("COD_VENDA")),
                         c.value(QStringLiteral("COD_CTR")).toInt());
}

// Joins the instalment's number with the size of the sale: PARCELA_CTR "2" and PARCELA_FINAL 5
// print as "2/5".
QString ParcelaDaLinha(const RowContext &c)
{
    return c.text(QStringLiteral("PARCELA_CTR")).trimmed() + QLatin1Char('/') + c.text(QStringLiteral("PARCELA_FINAL"));
}

} // namespace

// The large booklet, with one band per instalment: the shop's stub from 0 to 58, the cutting line
// at 61 and the customer's stub from 64 on. A4 is 297 high, so margins of 10 leave 277, and three
// bands of 92 take 276 of that; a slightly taller band would push the third instalment to the next
// page.
std::shared_ptr<Report> DocumentosReceber::ppCarne00()
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("ppCarne00");
    r->page = PageSetup::a4(10);
    r->data = &m_dados->parcelas;
    Dados *d = m_dados.get();
    const QString empresa = sNomeFantasia;
    const QString codigoEmpresa = QString::number(iCodEmpresa);

    Band &b = r->addBand(BandKind::Detail, 92, QStringLiteral("dbCarne"));
    // A fixed height keeps the slips the same size whatever their texts hold, so the stack can be
    // cut in one go.
    b.stretch = false;
    // The stub the shop keeps, on the left.
    b.add(Texto(QStringLiteral("lblEmpresaCanhoto"), 0, 1, 58, 5, empresa, Fonte(9, true)));
    b.add(Texto(QStringLiteral("lblCodEmpresaCanhoto"), 0, 6, 58, 4, QStringLiteral("Empresa: ") + codigoEmpresa, Fonte(7)));
    // Places a small caption with its value 3.5 below it. The caption's object takes the same name
    // plus "Rot", which keeps the names in the band distinct. It holds the band by reference, so
    // it is for use inside this method.
    const auto campo = [&](const QString &nome, double x, double y, double w, const QString &rotulo,
                           std::function<QString(const RowContext &)> valor, const Font &f) {
        b.add(Texto(nome + QStringLiteral("Rot"), x, y, w, 3.5, rotulo, Fonte(6.5)));
        b.add(Calculado(nome, x, y + 3.5, w, 5, std::move(valor), f));
    };
    campo(QStringLiteral("lblContratoCanhoto"), 0, 12, 28, QStringLiteral("Contrato"), ContratoDaLinha, Fonte(9, true));
    campo(QStringLiteral("lblParcelaCanhoto"), 30, 12, 28, QStringLiteral("Parcela"), ParcelaDaLinha, Fonte(9, true));
    campo(QStringLiteral("lblVencimentoCanhoto"), 0, 22, 28, QStringLiteral("Vencimento"),
          [](const RowContext &c) { return Data(c, QStringLiteral("VENCTO_CTR")); }, Fonte(9, true));
    campo(QStringLiteral("lblValorCanhoto"), 30, 22, 28, QStringLiteral("Valor"),
          [](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VALOR_CTR"))); },
          Fonte(9, true));
    campo(QStringLiteral("lblDocumentoCanhoto"), 0, 32, 58, QStringLiteral("Documento"),
          [](const RowContext &c) { return c.text(QStringLiteral("NUMDOCUMENTO_CTR")); }, Fonte(8));
    b.add(Texto(QStringLiteral("lblClienteCanhoto"), 0, 44, 58, 8, d->campoCliente(QStringLiteral("NOME_CLI")), Fonte(7)))
        .wordWrap = true;
    b.add(Texto(QStringLiteral("lblRecebido"), 0, 70, 58, 4, QStringLiteral("Recebido em ____/____/______"), Fonte(7)));
    b.add(ReportObject::makeLine(QStringLiteral("linCorte"), 61, 0, 0, 88));

    // The stub the customer takes, on the right.
    const double x = 64;
    b.add(Texto(QStringLiteral("lblEmpresa"), x, 1, 90, 6, empresa, Fonte(11, true)));
    b.add(Texto(QStringLiteral("lblCodEmpresa"), x + 92, 1, 34, 5, QStringLiteral("Empresa: ") + codigoEmpresa, Fonte(7),
                Align::Right));
    campo(QStringLiteral("lblContrato"), x, 9, 30, QStringLiteral("Contrato"), ContratoDaLinha, Fonte(10, true));
    campo(QStringLiteral("lblParcela"), x + 32, 9, 24, QStringLiteral("Parcela"), ParcelaDaLinha, Fonte(10, true));
    campo(QStringLiteral("lblVencimento"), x + 58, 9, 32, QStringLiteral("Vencimento"),
          [](const RowContext &c) { return Data(c, QStringLiteral("VENCTO_CTR")); }, Fonte(10, true));
    campo(QStringLiteral("lblValor"), x + 92, 9, 34, QStringLiteral("Valor do Documento"),
          [](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VALOR_CTR"))); },
          Fonte(10, true));
    campo(QStringLiteral("lblEmissao"), x, 19, 30, QStringLiteral("Emissão"),
          [](const RowContext &c) { return Data(c, QStringLiteral("DATA_CTR")); }, Fonte(8));
    campo(QStringLiteral("lblDocumento"), x + 32, 19, 58, QStringLiteral("Documento"),
          [](const RowContext &c) { return c.text(QStringLiteral("NUMDOCUMENTO_CTR")); }, Fonte(8));
    campo(QStringLiteral("lblForma"), x + 92, 19, 34, QStringLiteral("Forma de Pagamento"),
          [](const RowContext &c) { return c.text(QStringLiteral("FORMAPAGAMENTO")); }, Fonte(7));
    b.add(Texto(QStringLiteral("lblSacado"), x, 29, 126, 4, QStringLiteral("Cliente: ") + d->campoCliente(QStringLiteral("NOME_CLI")),
                Fonte(8, true)));
    b.add(Texto(QStringLiteral("lblEnderecoSacado"), x, 33.5, 126, 4, d->enderecoCliente(), Fonte(7)));
    ReportObject mensagem = ReportObject::makeMemo(QStringLiteral("mmMensagem"), x, 39, 126, 10, QString(), Fonte(7));
    // The two messages are bound to fields of the row, because they belong to the payment form and
    // can differ between instalments.
    mensagem.field = QStringLiteral("CARNEMENSAGEM");
    b.add(mensagem);
    ReportObject obs = ReportObject::makeMemo(QStringLiteral("mmObservacao"), x, 49, 126, 10, QString(), Fonte(7));
    obs.field = QStringLiteral("CARNEOBSERVACAO");
    b.add(obs);
    // Ten modules of white either side at least, for the scanner.
    ReportObject barras = ReportObject::makeBarCode(QStringLiteral("bcCarne"), x + 8, 61, 95, 14, QString(),
                                                    BarCodeType::Code39FullAscii);
    // The same function feeds the bars and the line printed under them, so what a person reads
    // matches what the scanner reads.
    const auto codigo = [](const RowContext &c) {
        return CodigoBarraCarne(c.text(QStringLiteral("NUMERO_NOTA_FISCAL")), c.text(QStringLiteral("COD_VENDA")),
                                c.text(QStringLiteral("PARCELA_CTR")), c.value(QStringLiteral("COD_CTR")).toInt());
    };
    barras.expression = codigo;
    b.add(barras);
    b.add(Calculado(QStringLiteral("lblCodigoBarras"), x + 8, 76, 95, 4, codigo, Fonte(8), Align::Center));
    b.add(ReportObject::makeLine(QStringLiteral("linSeparador"), 0, 89, 190, 0));
    return r;
}

// Joins the account code and its sequence: account 1500 with sequence 2 gives "CTR1500#2". The "#"
// marks where the first number ends, so 15 with 2 cannot be confused with 1 with 52.
QString CodigoLeitorCarne(int iCodCtr, int iSeq)
{
    return QStringLiteral("CTR") + QString::number(iCodCtr) + QLatin1Char('#') + QString::number(iSeq);
}

// The compact booklet: a box of 43 in a band of 46, which leaves a gap of 3 between slips. Six
// bands take 276 of the 277 that A4 leaves inside margins of 10.
std::shared_ptr<Report> DocumentosReceber::ppCarne01()
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("ppCarne01");
    r->page = PageSetup::a4(10);
    r->data = &m_dados->parcelas;
    Dados *d = m_dados.get();
    Band &b = r->addBand(BandKind::Detail, 46, QStringLiteral("dbCarne"));
    b.stretch = false;
    b.add(ReportObject::makeBox(QStringLiteral("bxCarne"), 0, 0, 190, 43));
    b.add(Texto(QStringLiteral("lblEmpresa"), 3, 2, 120, 6, sNomeFantasia, Fonte(11, true)));
    b.add(Calculado(QStringLiteral("lblParcela"), 130, 2, 57, 6,
                    [](const RowContext &c) { return QStringLiteral("Parcela ") + ParcelaDaLinha(c); }, Fonte(11, true),
                    Align::Right));
    b.add(Texto(QStringLiteral("lblCliente"), 3, 9, 184, 5, QStringLiteral("Cliente: ") + d->campoCliente(QStringLiteral("NOME_CLI")),
                Fonte(8)));
    b.add(Calculado(QStringLiteral("lblDados"), 3, 15, 184, 5,
                    [](const RowContext &c) {
                        return QStringLiteral("Contrato: ") + ContratoDaLinha(c) + QStringLiteral("    Emissão: ") +
                               Data(c, QStringLiteral("DATA_CTR")) + QStringLiteral("    Documento: ") +
                               c.text(QStringLiteral("NUMDOCUMENTO_CTR"));
                    },
                    Fonte(8)));
    b.add(Calculado(QStringLiteral("lblVencimento"), 3, 21, 90, 7,
                    [](const RowContext &c) { return QStringLiteral("Vencimento: ") + Data(c, QStringLiteral("VENCTO_CTR")); },
                    Fonte(10, true)));
    b.add(Calculado(QStringLiteral("lblValor"), 97, 21, 90, 7,
                    [](const RowContext &c) {
                        return QStringLiteral("Valor: ") + FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VALOR_CTR")));
                    },
                    Fonte(10, true), Align::Right));
    // The code holds a "#", which plain Code 39 cannot represent, so the full ASCII variant is
    // needed.
    ReportObject barras = ReportObject::makeBarCode(QStringLiteral("bcCarne"), 10, 29, 80, 11, QString(),
                                                    BarCodeType::Code39FullAscii);
    // Uses the account code and sequence, the same pair by which AbreParcelas can find a single
    // instalment again.
    const auto codigo = [](const RowContext &c) {
        return CodigoLeitorCarne(c.value(QStringLiteral("COD_CTR")).toInt(), c.value(QStringLiteral("SEQUENCIA_CTR")).toInt());
    };
    barras.expression = codigo;
    b.add(barras);
    b.add(Calculado(QStringLiteral("lblCodigoBarras"), 97, 33, 90, 5, codigo, Fonte(8)));
    return r;
}

// Builds one promissory note for all the loaded instalments together: the title band carries the
// total and the text of the promise, the detail band lists the instalments, and the summary holds
// the date and the signatures. The total and the names are read while building, so AbreParcelas,
// AbreCliente and AbreEmpresa must have run before.
std::shared_ptr<Report> DocumentosReceber::ppDuplicata()
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("ppDuplicata");
    r->page = PageSetup::a4(12);
    r->data = &m_dados->parcelas;
    Dados *d = m_dados.get();
    const double w = r->page.contentWidth();

    Band &t = r->addBand(BandKind::Title, 92, QStringLiteral("tbDuplicata"));
    t.add(Texto(QStringLiteral("lblRazao"), 0, 0, w, 6, d->campoEmpresa(QStringLiteral("RAZAO_EMP")), Fonte(12, true),
                Align::Center));
    t.add(Texto(QStringLiteral("lblCnpj"), 0, 6, w, 5,
                QStringLiteral("CNPJ: ") + FormataCNPJ(d->campoEmpresa(QStringLiteral("CNPJ_EMP"))), Fonte(9), Align::Center));
    // City and state of the company serve three times: under its name, as the place of payment and
    // in front of the date.
    const QString praca = d->campoEmpresa(QStringLiteral("CID_EMP")) + QStringLiteral(" - ") +
                          d->campoEmpresa(QStringLiteral("EST_EMP"));
    t.add(Texto(QStringLiteral("lblCidade"), 0, 11, w, 5, praca, Fonte(9), Align::Center));
    t.add(Texto(QStringLiteral("lblTitulo"), 0, 19, w, 8, QStringLiteral("Nota Promissória"), Fonte(15, true), Align::Center));
    t.add(Texto(QStringLiteral("lblValorTitulo"), w - 60, 19, 60, 8, QStringLiteral("R$ ") + FormatFloat(kMoeda, m_total),
                Fonte(12, true), Align::Right));
    t.add(Texto(QStringLiteral("lblPagar"), 0, 30, w, 5,
                QStringLiteral("Pagar por esta única via de Nota Promissória a ") +
                    d->campoEmpresa(QStringLiteral("RAZAO_EMP")),
                Fonte(9)));
    t.add(Texto(QStringLiteral("lblOrdem"), 0, 35, w, 5, QStringLiteral("ou à sua ordem, a quantia de"), Fonte(9)));
    // Three runs of 49 put 147 asterisks after the amount in words, filling the space where
    // something could be written in later.
    const QString asteriscos = QString(49, QLatin1Char('*'));
    ReportObject extenso = ReportObject::makeMemo(
        QStringLiteral("mmExtenso"), 0, 40, w, 14,
        ValorPorExtenso(m_total.toDouble()).toUpper() + QLatin1Char(' ') + asteriscos + asteriscos + asteriscos,
        Fonte(9, true));
    t.add(extenso);
    t.add(Texto(QStringLiteral("lblMoeda"), 0, 55, w, 5, QStringLiteral("em moeda corrente deste país."), Fonte(9)));
    t.add(Texto(QStringLiteral("lblPagavel"), 0, 61, w, 5, QStringLiteral("PAGÁVEL EM ") + praca, Fonte(9, true)));
    t.add(Texto(QStringLiteral("lblEmitente"), 0, 67, w, 5,
                QStringLiteral("EMITENTE: ") + d->campoCliente(QStringLiteral("NOME_CLI")), Fonte(9)));
    t.add(Texto(QStringLiteral("lblDocEmitente"), 0, 72, w, 5,
                QStringLiteral("EMITENTE: CPF/CGC: ") + d->documentoCliente(), Fonte(9)));
    t.add(Texto(QStringLiteral("lblEndereco"), 0, 77, w, 5, d->enderecoCliente(), Fonte(8)));
    // The headings and the detail cells share these positions, so a column moves in both at once.
    // The last one starts at 140 and is 40 wide; it ends at 180, inside the 186 that margins of 12
    // leave on A4, and is right-aligned in both bands.
    const double col[] = {0, 45, 70, 105, 140};
    const char *titulos[] = {"Nr. Titulo", "Parc.", "Dt. Emissão", "Dt. Vencimento", "Valor Parcela"};
    for (int i = 0; i < 5; ++i)
        t.add(Texto(QStringLiteral("lblCol%1").arg(i), col[i], 86, 40, 5, QString::fromUtf8(titulos[i]), Fonte(8, true),
                    i == 4 ? Align::Right : Align::Left));

    Band &det = r->addBand(BandKind::Detail, 5, QStringLiteral("dbParcela"));
    det.add(Calculado(QStringLiteral("lblTituloParc"), col[0], 0, 44, 5,
                      [](const RowContext &c) { return c.text(QStringLiteral("NUMDOCUMENTO_CTR")); }));
    det.add(Calculado(QStringLiteral("lblParc"), col[1], 0, 24, 5, ParcelaDaLinha));
    det.add(Calculado(QStringLiteral("lblEmissaoParc"), col[2], 0, 34, 5,
                      [](const RowContext &c) { return Data(c, QStringLiteral("DATA_CTR")); }));
    det.add(Calculado(QStringLiteral("lblVencParc"), col[3], 0, 34, 5,
                      [](const RowContext &c) { return Data(c, QStringLiteral("VENCTO_CTR")); }));
    det.add(Calculado(QStringLiteral("lblValorParc"), col[4], 0, 40, 5,
                      [](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VALOR_CTR"))); },
                      Fonte(8), Align::Right));

    Band &s = r->addBand(BandKind::Summary, 40, QStringLiteral("sbAssinaturas"));
    // The quoted "de" in the format is literal text between day, month and year.
    s.add(Texto(QStringLiteral("lblData"), 0, 4, w, 5,
                praca + QStringLiteral(", ") + FormatDateTime(QStringLiteral("d \"de\" mmmm \"de\" yyyy"), DataHoraAtual().date()),
                Fonte(9)));
    s.add(ReportObject::makeLine(QStringLiteral("linComprador"), 0, 28, 80, 0));
    s.add(Texto(QStringLiteral("lblComprador"), 0, 29, 80, 5, QStringLiteral("Comprador"), Fonte(9), Align::Center));
    s.add(ReportObject::makeLine(QStringLiteral("linAvalista"), w - 80, 28, 80, 0));
    s.add(Texto(QStringLiteral("lblAvalista"), w - 80, 29, 80, 5, QStringLiteral("Avalista"), Fonte(9), Align::Center));
    return r;
}

namespace {

// The receipt's title: a paid instalment makes it a receipt.
QString TituloRecibo(const TableDataSource &parcelas, const QString &sTitulo)
{
    // A title given by the caller wins over the one chosen from the data.
    if (!sTitulo.isEmpty())
        return sTitulo;
    // Looks at the first instalment alone, which by the order of the query is the one with the
    // lowest sequence. With no rows the title is the one for a payment still due.
    return parcelas.rowCount() > 0 && !parcelas.value(0, QStringLiteral("DTPAGTO_CTR")).isNull()
               ? QStringLiteral("Recibo")
               : QStringLiteral("Informativo de Cobrança");
}

struct SomasRecibo {
    Currency titulos, pago;
};

// Adds up both amounts over all rows. An unpaid instalment has a null paid amount, which counts as
// zero: 100.00 paid in full and 50.00 still open give 150.00 for titulos and 100.00 for pago.
SomasRecibo Soma(const TableDataSource &p)
{
    SomasRecibo s;
    for (int i = 0; i < p.rowCount(); ++i) {
        s.titulos += p.value(i, QStringLiteral("VALOR_CTR")).value<Currency>();
        s.pago += p.value(i, QStringLiteral("VLRPAGO_CTR")).value<Currency>();
    }
    return s;
}

} // namespace

// The A4 receipt, which also serves as a notice of what is due, depending on the title. It lists
// each loaded instalment and closes with the totals and a line for the signature.
std::shared_ptr<Report> DocumentosReceber::ppRecibo(const QString &sTitulo)
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("ppRecibo");
    r->page = PageSetup::a4(10);
    r->data = &m_dados->parcelas;
    Dados *d = m_dados.get();
    const double w = r->page.contentWidth();

    Band &t = r->addBand(BandKind::Title, 50, QStringLiteral("tbRecibo"));
    ReportObject logo = ReportObject::makeImage(QStringLiteral("imgLogo"), 0, 0, 30, 20, QImage());
    logo.visible = false; // the receipts print without the logo
    t.add(logo);
    t.add(Texto(QStringLiteral("lblRazao"), 0, 0, w, 6, d->campoEmpresa(QStringLiteral("RAZAO_EMP")), Fonte(11, true)));
    t.add(Texto(QStringLiteral("lblEnderecoEmp"), 0, 6, w, 5,
                d->campoEmpresa(QStringLiteral("END_EMP")) + QStringLiteral(" - ") + d->campoEmpresa(QStringLiteral("BAI_EMP")) +
                    QStringLiteral(" - ") + d->campoEmpresa(QStringLiteral("CID_EMP")) + QLatin1Char('/') +
                    d->campoEmpresa(QStringLiteral("EST_EMP")),
                Fonte(8)));
    t.add(Texto(QStringLiteral("lblContatoEmp"), 0, 11, w, 5,
                QStringLiteral("Fone: ") + d->campoEmpresa(QStringLiteral("TEL_EMP")) + QStringLiteral("   E-mail: ") +
                    d->campoEmpresa(QStringLiteral("EMAIL")),
                Fonte(8)));
    t.add(Texto(QStringLiteral("lblTitulo"), 0, 18, w, 8, TituloRecibo(m_dados->parcelas, sTitulo), Fonte(14, true),
                Align::Center));
    t.add(Texto(QStringLiteral("lblCliente"), 0, 28, w, 5, QStringLiteral("Cliente: ") + d->campoCliente(QStringLiteral("NOME_CLI")),
                Fonte(9, true)));
    t.add(Texto(QStringLiteral("lblDocCliente"), 0, 33, w, 5, d->documentoCliente(), Fonte(8)));
    t.add(Texto(QStringLiteral("lblEnderecoCli"), 0, 38, w, 5, d->enderecoCliente(), Fonte(8)));
    // Describes a column once for both bands: the heading uses the title, the detail uses the
    // function, and the two share position, width and alignment.
    struct Col {
        const char *titulo;
        double x, w;
        Align a;
        std::function<QString(const RowContext &)> valor;
    };
    // The widths fill the 190 available, the last column running from 166 to 190. Widening one
    // means taking the space from another.
    const QList<Col> cols = {
        {"Documento", 0, 22, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("NUMDOCUMENTO_CTR")); }},
        {"Emissão", 22, 17, Align::Left, [](const RowContext &c) { return Data(c, QStringLiteral("DATA_CTR")); }},
        {"Vencto", 39, 17, Align::Left, [](const RowContext &c) { return Data(c, QStringLiteral("VENCTO_CTR")); }},
        {"Valor", 56, 18, Align::Right,
         [](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VALOR_CTR"))); }},
        {"Seq", 75, 8, Align::Right, [](const RowContext &c) { return c.text(QStringLiteral("SEQUENCIA_CTR")); }},
        {"Pagto", 85, 17, Align::Left, [](const RowContext &c) { return Data(c, QStringLiteral("DTPAGTO_CTR")); }},
        {"Parcela", 102, 12, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("PARCELA_CTR")); }},
        {"Vr. Pago", 114, 18, Align::Right,
         [](const RowContext &c) {
             // A null paid amount prints blank, which sets an instalment not yet paid apart from
             // one recorded with a payment of zero.
             return c.value(QStringLiteral("VLRPAGO_CTR")).isNull()
                        ? QString()
                        : FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VLRPAGO_CTR")));
         }},
        {"Boleto", 134, 16, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("NOSSO_NUMERO_BOLETO_PRE")); }},
        {"Contrato", 150, 16, Align::Left, ContratoDaLinha},
        {"Classificação", 166, 24, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("CLASS_RECEBER")); }},
    };
    for (int i = 0; i < cols.size(); ++i)
        t.add(Texto(QStringLiteral("lblCol%1").arg(i), cols[i].x, 45, cols[i].w, 5, QString::fromUtf8(cols[i].titulo),
                    Fonte(7, true), cols[i].a));
    Band &det = r->addBand(BandKind::Detail, 4.5, QStringLiteral("dbParcela"));
    for (int i = 0; i < cols.size(); ++i)
        det.add(Calculado(QStringLiteral("lblDet%1").arg(i), cols[i].x, 0, cols[i].w, 4.5, cols[i].valor, Fonte(7),
                          cols[i].a));

    // Summed while the report is built, so the totals match the rows loaded at that time.
    const SomasRecibo somas = Soma(m_dados->parcelas);
    Band &s = r->addBand(BandKind::Summary, 45, QStringLiteral("sbRecibo"));
    s.add(ReportObject::makeLine(QStringLiteral("linTotal"), 0, 1, w, 0));
    // The payment form and the type of receipt come from the first instalment and are printed once
    // for the whole document.
    s.add(Texto(QStringLiteral("lblForma"), 0, 3, 120, 5,
                QStringLiteral("Forma de Pagamento: ") + CampoParcela(QStringLiteral("FORMAPAGAMENTO")), Fonte(8)));
    s.add(Texto(QStringLiteral("lblTipoRecebimento"), 0, 8, 120, 5,
                QStringLiteral("Tipo Recebimento: ") + CampoParcela(QStringLiteral("TIPO_RECEBIMENTO")), Fonte(8)));
    s.add(Texto(QStringLiteral("lblTotalTitulos"), 120, 3, w - 120, 5,
                QStringLiteral("Vr. Total Títulos: ") + FormatFloat(kMoeda, somas.titulos), Fonte(8, true), Align::Right));
    s.add(Texto(QStringLiteral("lblTotalPago"), 120, 8, w - 120, 5,
                QStringLiteral("Vr. Pago: ") + FormatFloat(kMoeda, somas.pago), Fonte(8, true), Align::Right));
    // Centred by half its length: on a width of 190 the line runs from 50 to 140, and the text
    // below uses the same start and width.
    s.add(ReportObject::makeLine(QStringLiteral("linResponsavel"), w / 2 - 45, 32, 90, 0));
    s.add(Texto(QStringLiteral("lblResponsavel"), w / 2 - 45, 33, 90, 5, QStringLiteral("Responsavel pelo Recimento"),
                Fonte(8), Align::Center));
    return r;
}

// The receipt for a roll printer, with the same content cut down to fit 72 across. The title and
// the totals come from the same helpers as in ppRecibo, so the two layouts agree on them.
std::shared_ptr<Report> DocumentosReceber::ppRecibo80(const QString &sTitulo)
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("ppRecibo80");
    r->page = PageSetup::rollOf(72, 5);
    r->data = &m_dados->parcelas;
    Dados *d = m_dados.get();
    const double w = 72;
    Band &t = r->addBand(BandKind::Title, 38, QStringLiteral("tbRecibo"));
    t.add(Texto(QStringLiteral("lblRazao"), 0, 0, w, 5, d->campoEmpresa(QStringLiteral("RAZAO_EMP")), Fonte(8, true),
                Align::Center))
        .wordWrap = true;
    t.add(Texto(QStringLiteral("lblContatoEmp"), 0, 5, w, 4, QStringLiteral("Fone: ") + d->campoEmpresa(QStringLiteral("TEL_EMP")),
                Fonte(7), Align::Center));
    t.add(Texto(QStringLiteral("lblTitulo"), 0, 11, w, 6, TituloRecibo(m_dados->parcelas, sTitulo), Fonte(10, true),
                Align::Center));
    t.add(Texto(QStringLiteral("lblCliente"), 0, 19, w, 8, QStringLiteral("Cliente: ") + d->campoCliente(QStringLiteral("NOME_CLI")),
                Fonte(7, true)))
        .wordWrap = true;
    t.add(Texto(QStringLiteral("lblDocCliente"), 0, 27, w, 4, d->documentoCliente(), Fonte(7)));
    // The headings are a single text spaced by hand over the detail columns at 0, 22, 38 and 55. A
    // column that is moved does not take its heading along.
    t.add(Texto(QStringLiteral("lblColunas"), 0, 33, w, 4, QStringLiteral("Doc/Parc   Vencto      Valor    Pago"),
                Fonte(7, true)));
    Band &det = r->addBand(BandKind::Detail, 4, QStringLiteral("dbParcela"));
    // The four cells are 22, 16, 17 and 17 wide, which adds up to the full 72. This is why the
    // year is cut to two digits in the next one.
    det.add(Calculado(QStringLiteral("lblDoc"), 0, 0, 22, 4,
                      [](const RowContext &c) {
                          return c.text(QStringLiteral("COD_CTR")) + QLatin1Char('/') + c.text(QStringLiteral("PARCELA_CTR"));
                      },
                      Fonte(7)));
    det.add(Calculado(QStringLiteral("lblVencto"), 22, 0, 16, 4,
                      [](const RowContext &c) {
                          const QVariant v = c.value(QStringLiteral("VENCTO_CTR"));
                          return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM/yy"));
                      },
                      Fonte(7)));
    det.add(Calculado(QStringLiteral("lblValor"), 38, 0, 17, 4,
                      [](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VALOR_CTR"))); },
                      Fonte(7), Align::Right));
    // Unlike the A4 receipt, an instalment without a payment shows a zero amount here, because
    // Dinheiro turns the null into zero.
    det.add(Calculado(QStringLiteral("lblPago"), 55, 0, 17, 4,
                      [](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QStringLiteral("VLRPAGO_CTR"))); },
                      Fonte(7), Align::Right));
    const SomasRecibo somas = Soma(m_dados->parcelas);
    Band &s = r->addBand(BandKind::Summary, 34, QStringLiteral("sbRecibo"));
    s.add(ReportObject::makeLine(QStringLiteral("linTotal"), 0, 1, w, 0));
    s.add(Texto(QStringLiteral("lblForma"), 0, 2, w, 4,
                QStringLiteral("Forma de Pagamento: ") + CampoParcela(QStringLiteral("FORMAPAGAMENTO")), Fonte(7)));
    s.add(Texto(QStringLiteral("lblTipoRecebimento"), 0, 6, w, 4,
                QStringLiteral("Tipo Recebimento: ") + CampoParcela(QStringLiteral("TIPO_RECEBIMENTO")), Fonte(7)));
    s.add(Texto(QStringLiteral("lblTotalTitulos"), 0, 10, w, 4,
                QStringLiteral("Vr. Total Títulos: ") + FormatFloat(kMoeda, somas.titulos), Fonte(7, true), Align::Right));
    s.add(Texto(QStringLiteral("lblTotalPago"), 0, 14, w, 4, QStringLiteral("Vr. Pago: ") + FormatFloat(kMoeda, somas.pago),
                Fonte(7, true), Align::Right));
    s.add(ReportObject::makeLine(QStringLiteral("linResponsavel"), 6, 27, w - 12, 0));
    s.add(Texto(QStringLiteral("lblResponsavel"), 0, 28, w, 4, QStringLiteral("Responsavel pelo Recimento"), Fonte(7),
                Align::Center));
    return r;
}

namespace {

// The statement's rows, kept alive with the report that reads them.
struct ReportExtrato : Report {
    // The report's data pointer refers to this member of the same object. Holding the report is
    // enough to keep the rows, but a copy of it would still read from the original.
    TableDataSource linhas;
};

} // namespace

// Builds the statement from a result set the caller has already read. That set must supply the
// columns named below, among them NOME_CLI, COD_DAV, ACRESCIMO, TOTAL and OBS_CTR. The shared
// pointer made here remembers the derived type, so the rows are released with the report even
// though it is returned as a plain Report.
std::shared_ptr<Report> ExtratoReceber(const ResultSetPtr &abertas)
{
    auto r = std::make_shared<ReportExtrato>();
    // The rows are copied before anything else because the totals at the end are summed from this
    // copy while the report is built.
    Copia(abertas, r->linhas);
    r->name = QStringLiteral("Extrato Contas a Receber");
    r->page = PageSetup::a4(10);
    r->data = &r->linhas;
    const double w = r->page.contentWidth();

    Band &cab = r->addBand(BandKind::PageHeader, 27, QStringLiteral("phExtrato"));
    ReportObject logo = ReportObject::makeImage(QStringLiteral("imgLogo"), 0, 0, 25, 18, QImage());
    CarregaLogoReport(sCaminhoFotoEmpresa, logo);
    cab.add(logo);
    cab.add(Texto(QStringLiteral("lblEmpresa"), 28, 0, 120, 6, sNomeFantasia, Fonte(11, true)));
    cab.add(Texto(QStringLiteral("lblCnpj"), 28, 6, 120, 5, QStringLiteral("CNPJ: ") + FormataCNPJ(sCNPJEmpresa), Fonte(8)));
    cab.add(Texto(QStringLiteral("lblTitulo"), 28, 11, 120, 6, QStringLiteral("Extrato Contas a Receber"), Fonte(10, true)));
    cab.add(Texto(QStringLiteral("lblDataHora"), w - 45, 0, 45, 5,
                  QStringLiteral("Data/Hora: ") + DataHoraAtual().toString(QStringLiteral("dd/MM/yyyy hh:mm")), Fonte(7),
                  Align::Right));
    // The bracketed marks go in as plain text; the number of pages is not known while the report
    // is being built.
    cab.add(Texto(QStringLiteral("lblPagina"), w - 45, 5, 45, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]"), Fonte(7),
                  Align::Right));
    struct Col {
        const char *titulo;
        double x, w;
        Align a;
        std::function<QString(const RowContext &)> valor;
    };
    // Makes the expression for a date column. The expression keeps the pointer to the field name
    // and not a copy of the text, so it must be given a string literal or other text that lives as
    // long as the report. The same goes for moeda below.
    const auto data = [](const char *campo) {
        return [campo](const RowContext &c) {
            const QVariant v = c.value(QString::fromLatin1(campo));
            return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM/yy"));
        };
    };
    const auto moeda = [](const char *campo) {
        return [campo](const RowContext &c) { return FormatFloat(kMoeda, Dinheiro(c, QString::fromLatin1(campo))); };
    };
    // Columns are separated by a gap of 1, and the last one ends at 190, the full width inside the
    // margins.
    const QList<Col> cols = {
        {"CodCtr", 0, 14, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("COD_CTR")); }},
        {"Cliente", 15, 50, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("NOME_CLI")); }},
        {"Dt. Emis.", 66, 15, Align::Left, data("DATA_CTR")},
        {"Dt. Venc.", 82, 15, Align::Left, data("VENCTO_CTR")},
        {"Doc", 98, 24, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("NUMDOCUMENTO_CTR")); }},
        {"Orc", 123, 10, Align::Left, [](const RowContext &c) { return c.text(QStringLiteral("COD_DAV")); }},
        {"Valor Liq.", 134, 18, Align::Right, moeda("VALOR_CTR")},
        {"Jur/Mul", 153, 16, Align::Right, moeda("ACRESCIMO")},
        {"Vr. Total", 170, 20, Align::Right, moeda("TOTAL")},
    };
    for (int i = 0; i < cols.size(); ++i)
        cab.add(Texto(QStringLiteral("lblCol%1").arg(i), cols[i].x, 21, cols[i].w, 5, QString::fromUtf8(cols[i].titulo),
                      Fonte(7, true), cols[i].a));
    cab.add(ReportObject::makeLine(QStringLiteral("linCab"), 0, 26, w, 0));
    Band &det = r->addBand(BandKind::Detail, 4.5, QStringLiteral("dbExtrato"));
    for (int i = 0; i < cols.size(); ++i)
        det.add(Calculado(QStringLiteral("lblDet%1").arg(i), cols[i].x, 0, cols[i].w, 4.5, cols[i].valor, Fonte(7),
                          cols[i].a));
    // The note starts right below the 4.5 of the row with no height of its own and may stretch, so
    // the space it takes depends on its text. It starts at 15, under the customer's name, and its
    // 175 reach the right edge at 190.
    ReportObject obs = ReportObject::makeMemo(QStringLiteral("mmObs"), 15, 4.5, 175, 0, QString(), Fonte(6.5, false));
    obs.field = QStringLiteral("OBS_CTR");
    obs.stretch = true;
    det.add(obs);

    // Each total adds up its own column. TOTAL is taken as the query delivers it and not worked
    // out again from value plus surcharge, so the last line agrees with the column printed above
    // it. Null amounts add zero.
    Currency liquido, acrescimo, total;
    for (int i = 0; i < r->linhas.rowCount(); ++i) {
        liquido += r->linhas.value(i, QStringLiteral("VALOR_CTR")).value<Currency>();
        acrescimo += r->linhas.value(i, QStringLiteral("ACRESCIMO")).value<Currency>();
        total += r->linhas.value(i, QStringLiteral("TOTAL")).value<Currency>();
    }
    Band &s = r->addBand(BandKind::Summary, 18, QStringLiteral("sbExtrato"));
    s.add(ReportObject::makeLine(QStringLiteral("linTotal"), 0, 1, w, 0));
    s.add(Texto(QStringLiteral("lblTotalLiquido"), 100, 3, w - 100, 5,
                QStringLiteral("Total Aberto Líquido: ") + FormatFloat(kMoeda, liquido), Fonte(8, true), Align::Right));
    s.add(Texto(QStringLiteral("lblTotalAcrescimo"), 100, 8, w - 100, 5,
                QStringLiteral("Total de Acréscimo: ") + FormatFloat(kMoeda, acrescimo), Fonte(8, true), Align::Right));
    s.add(Texto(QStringLiteral("lblTotalPagar"), 100, 13, w - 100, 5,
                QStringLiteral("Total a Pagar: ") + FormatFloat(kMoeda, total), Fonte(8, true), Align::Right));
    return r;
}
