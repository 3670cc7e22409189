/*
 * Reads the items of one sale into a grid and lays them out as a text voucher. The caller sets
 * iCodVenda before the dialog is shown; the first show event runs FormShow, which loads the model
 * and enables the voucher button when there are rows. Comprovante then works from the loaded model
 * and not from the sale tables, taking the sale's own data from the first row, and BtnCompClick
 * sends the result to the printer. TotalItem gives the net amount of an item to both the grid and
 * the voucher.
 */
#include "cash_receivables/screens/UContasRecItens.h"

#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace receber;
using pdv::db::Value;

namespace {

// QUANT x VALOR - DESCONTO.
Currency TotalItem(const pdv::db::ResultModel *m, int linha)
{
    // An item of 2,000 at 10,50 with a discount of 1,00 gives 21,00 - 1,00 = 20,00. The discount
    // is for the whole line, not for each unit.
    return m->value(linha, QStringLiteral("QUANT")).asCurrency() * m->value(linha, QStringLiteral("VALOR")).asCurrency() -
           m->value(linha, QStringLiteral("DESCONTO")).asCurrency();
}

class ModeloItens : public pdv::db::ResultModel {
public:
    using ResultModel::ResultModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the text colour is decided here; the other roles, and items not cancelled, go to
        // the base model.
        if (role == Qt::ForegroundRole && value(index.row(), QStringLiteral("CANCELADO")).asInteger() == 1)
            return QColor(Qt::red);
        return ResultModel::data(index, role);
    }
};

} // namespace

TFrmContasRecItens::TFrmContasRecItens(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmContasRecItens"));
    setWindowTitle(QStringLiteral("Itens da Venda"));
    QConsItens = new ModeloItens(this);
    // Quantity and unit price show three decimals, while the total goes through Moeda with two.
    const auto tres = [](const Value &v) { return FormatFloat(QStringLiteral(",#0.000"), v.asCurrency()); };
    // The TOTAL column has no field of its own: its last function works the amount out from the
    // row, so it follows whatever rows the model holds.
    QConsItens->setColumns({Coluna("ORDEM", "ORDEM", 50), Coluna("COD_PRO", "COD.", 70),
                            Coluna("NOME_PRO", "DESCRIÇÃO DO PRODUTO", 280),
                            pdv::db::ColumnSpec{QStringLiteral("QUANT"), QStringLiteral("QTD."), true, 70,
                                                Qt::AlignRight | Qt::AlignVCenter, tres},
                            pdv::db::ColumnSpec{QStringLiteral("VALOR"), QStringLiteral("UNITÁRIO"), true, 80,
                                                Qt::AlignRight | Qt::AlignVCenter, tres},
                            pdv::db::ColumnSpec{QString(), QStringLiteral("TOTAL"), true, 90,
                                                Qt::AlignRight | Qt::AlignVCenter,
                                                [](const Value &v) { return Moeda(v.asCurrency()); },
                                                [this](int linha) { return Value(TotalItem(QConsItens, linha)); }}});
    DBGrid1 = Grade(this, "DBGrid1", QConsItens);
    AjustaColunas(DBGrid1, QConsItens);
    BtnComp = Botao(this, "BtnComp", QStringLiteral("&Comprovante"));
    BtnSair = Botao(this, "BtnSair", QStringLiteral("&Sair"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnComp);
    botoes->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(botoes);
    connect(BtnComp, &QPushButton::clicked, this, &TFrmContasRecItens::BtnCompClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    receber::Teclas(this);
    resize(760, 420);
}

void TFrmContasRecItens::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get more than one show event, and the flag keeps the items from being read
    // again. It is set before FormShow, so a show event that arrives while a message is open does
    // not start a second load.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFrmContasRecItens::FormShow()
{
    try {
        pdv::db::Transaction tr(&DM->IBDatabase);
        tr.startReadOnly();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        // The sale's date, time, till and discount are repeated on each item, which is why the
        // voucher can read them from row 0 without another query. DESCONTO_VEN is the discount of
        // the sale and DESCONTO that of the item.
        q.setSQL(QStringLiteral(
            "SELECT I.*, P.NOME_PRO, V.DATA_VEN, V.COD_CAI, V.DATA_HORA_VEN, V.DESCONTO_VEN FROM ITENS_VENDA I INNER "
            "JOIN PRODUTO P ON (I.COD_PRO = P.COD_PRO) INNER JOIN VENDAS V ON (I.COD_VEN = V.COD_VEN) WHERE I.COD_VEN = "
            ":CODVEN ORDER BY ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        // The model takes the result set before the query is closed and the transaction ended.
        QConsItens->reset(q.resultSet());
        q.close();
        tr.commit();
    } catch (const std::exception &e) {
        // The emptied list also turns the voucher button off below, so a failed read cannot be
        // printed.
        QConsItens->reset(nullptr);
        MensagemAtencao(QStringLiteral("Erro ao buscar os itens da venda\r") + QString::fromUtf8(e.what()));
    }
    BtnComp->setEnabled(QConsItens->rowCount() > 0);
    Foca(DBGrid1);
}

pdv::print::TextPrinter TFrmContasRecItens::Comprovante()
{
    int linhasFinal = 0;
    bool cabecalho = false;
    try {
        linhasFinal = DM->RetornaIntegerTabela(QStringLiteral("LINHAS_FINAL"), QStringLiteral("PARAMETROS"),
                                               QStringLiteral("COD_EMP"), iCodEmpresa);
        cabecalho = DM->RetornaStringTabela(QStringLiteral("IMP_CABECALHO"), QStringLiteral("PARAMETROS"),
                                            QStringLiteral("COD_EMP"), iCodEmpresa)
                        .trimmed() == QLatin1String("S");
    } catch (const std::exception &) {
        // Both values go back to their defaults if either read fails: the voucher then has no
        // company header and no extra feed, but can still be printed.
        linhasFinal = 0;
        cabecalho = false;
    }
    pdv::print::TextPrinter p(55, 0);
    const QString regra = QString(53, QLatin1Char('='));
    const QString tracos = QString(53, QLatin1Char('-'));
    const auto num = [](Currency v) { return FormatFloat(QStringLiteral("#,##0.00"), v); };
    // Without items the date and time stay invalid instead of reading a row that does not exist.
    const QDateTime momento = QConsItens->rowCount() > 0
                                  ? QConsItens->value(0, QStringLiteral("DATA_HORA_VEN")).asDateTime()
                                  : QDateTime();
    const QDate data = QConsItens->rowCount() > 0 ? QConsItens->value(0, QStringLiteral("DATA_VEN")).asDate() : QDate();
    int l = 1;
    if (cabecalho) {
        p.printCentered(1, DM->RetornaStringTabela(QStringLiteral("RAZAO_EMP"), QStringLiteral("EMPRESA"),
                                                   QStringLiteral("COD_EMP"), iCodEmpresa), {}, 28);
        p.printCentered(2, DM->RetornaStringTabela(QStringLiteral("TEL_EMP"), QStringLiteral("EMPRESA"),
                                                   QStringLiteral("COD_EMP"), iCodEmpresa), {}, 28);
        l = 4;
    }
    p.print(l, 1, regra);
    p.print(l + 1, 1, FormatDateTime(QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"), data));
    p.print(l + 2, 1, QStringLiteral("Orcamento....: ") + QString::number(iCodVenda));
    p.print(l + 2, 40, QStringLiteral("Caixa: ") +
                           (QConsItens->rowCount() > 0 ? QConsItens->value(0, QStringLiteral("COD_CAI")).asString() : QString()));
    p.print(l + 3, 40, momento.time().toString(QStringLiteral("hh:mm:ss")));
    p.print(l + 4, 1, regra);
    // The block above ends at l + 4, so the next free line is five further down. From here on l is
    // the next line to write.
    l += 5;
    p.print(l, 1, QStringLiteral("Cod.       Descricao         Quant.   Unit.    Total "));
    p.print(l + 1, 1, tracos);
    l += 2;
    Currency soma;
    for (int i = 0; i < QConsItens->rowCount(); ++i) {
        const Currency quant = QConsItens->value(i, QStringLiteral("QUANT")).asCurrency();
        const Currency valor = QConsItens->value(i, QStringLiteral("VALOR")).asCurrency();
        const Currency desconto = QConsItens->value(i, QStringLiteral("DESCONTO")).asCurrency();
        p.print(l, 1, QConsItens->value(i, QStringLiteral("COD_PRO")).asString());
        // The name starts at column 7 and the quantity at column 27, so more than 20 characters
        // would run into it.
        p.print(l, 7, QConsItens->value(i, QStringLiteral("NOME_PRO")).asString().trimmed().left(20));
        p.print(l, 27, num(quant));
        p.print(l, 36, num(valor));
        // The gross amount; the discount gets a line of its own below. An item of 2 at 10,00 with
        // 1,00 off prints 20,00, then -1,00, and adds 19,00 to soma.
        p.print(l, 46, num(quant * valor));
        ++l;
        if (desconto > Currency()) {
            p.print(l, 7, QStringLiteral("Desconto"));
            p.print(l, 46, num(-desconto));
            ++l;
        }
        // A cancelled item is still listed, with a line naming it and its net amount, but stays
        // out of soma. An item can therefore take one, two or three lines.
        if (QConsItens->value(i, QStringLiteral("CANCELADO")).asInteger() == 1) {
            p.print(l, 7, QStringLiteral("Cancelado Item ") + QConsItens->value(i, QStringLiteral("ORDEM")).asString());
            p.print(l, 46, num(TotalItem(QConsItens, i)));
            ++l;
        } else {
            soma += TotalItem(QConsItens, i);
        }
    }
    p.print(l++, 1, tracos);
    const Currency descontoVenda =
        QConsItens->rowCount() > 0 ? QConsItens->value(0, QStringLiteral("DESCONTO_VEN")).asCurrency() : Currency();
    const QString margem(30, QLatin1Char(' '));
    // The three-line form is used only when the sale itself has a discount: items of 100,00 with
    // 5,00 off print 100,00, 5,00 and 95,00. Item discounts are already taken off in soma.
    if (descontoVenda > Currency()) {
        p.print(l, 1, margem + QStringLiteral("SubTotal..:"));
        p.print(l++, 46, num(soma));
        p.print(l, 1, margem + QStringLiteral("Desconto..:"));
        p.print(l++, 46, num(descontoVenda));
        p.print(l, 1, margem + QStringLiteral("Total.....:"));
        p.print(l++, 46, num(soma - descontoVenda));
    } else {
        p.print(l, 1, margem + QStringLiteral("Total.....:"));
        p.print(l++, 46, num(soma));
    }
    // A blank line LINHAS_FINAL lines further down feeds the paper out.
    p.print(l - 1 + std::max(linhasFinal, 0), 1, QStringLiteral(" "));
    return p;
}

void TFrmContasRecItens::BtnCompClick()
{
    if (Pergunta(QStringLiteral("Confirma a Impressão do Comprovante?"),
                 QStringLiteral("Impressão de Comprovante de Venda")) != IDYES)
        return;
    const pdv::print::TextPrinter p = Comprovante();
    // The local setting asks for a preview when it is "1"; any other value, or an empty one,
    // leaves it off.
    const bool visualizar = LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("configuracaolocal"),
                                       QStringLiteral("visualizarrelatorios"))
                                .trimmed() == QLatin1String("1");
    try {
        EnviaDocumento(p.toDocument(20, 6, 2), SaidaImpressao{QString(), visualizar, false, 1, QStringLiteral("Comprovante")});
    } catch (const ErroImpressao &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
    }
}
