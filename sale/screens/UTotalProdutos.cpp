#include "sale/screens/UTotalProdutos.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/screens/PagamentosFechamento.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmTotalProdutos::TFrmTotalProdutos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTotalProdutos"));
    setWindowTitle(QStringLiteral("Total dos Produtos"));
    const auto valor = [this](const char *nome) {
        auto *e = new pdv::ui::CurrencyEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        QFont f = e->font();
        f.setPointSize(14);
        e->setFont(f);
        return e;
    };
    EdtPromocao = valor("EdtPromocao");
    EdtForaPromocao = valor("EdtForaPromocao");
    StatusBar1 = new QLabel(QStringLiteral("[ESC] para sair"), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Produtos em Promoção"), this), 0, 0);
    g->addWidget(EdtPromocao, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Produtos fora Promoção"), this), 1, 0);
    g->addWidget(EdtForaPromocao, 1, 1);
    g->addWidget(StatusBar1, 2, 0, 1, 2);
    resize(380, 140);
}

void MostraTotalProdutos(QWidget *pai, Currency cTotalPromocao, Currency cTotalForaPromocao)
{
    TFrmTotalProdutos frm(pai);
    frm.EdtPromocao->setValue(cTotalPromocao);
    frm.EdtForaPromocao->setValue(cTotalForaPromocao);
    frm.exec();
}

QString TextoTabelaPreco(int iTabela)
{
    if (iTabela == 0)
        return QStringLiteral("TABELA - A VISTA");
    if (iTabela == 1)
        return QStringLiteral("TABELA - A PRAZO");
    return QString();
}

TFrmFormasPagamento::TFrmFormasPagamento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFormasPagamento"));
    setWindowTitle(QStringLiteral("Tabela de Preço"));
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Forma de Pagamento"), QStringLiteral("Tabela")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setColumnWidth(0, 220);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    QFont f = DBGrid1->font();
    f.setPointSize(12);
    DBGrid1->setFont(f);
    StatusBar1 = new QLabel(QStringLiteral("Tecle ENTER para selecionar"), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(DBGrid1);
    v->addWidget(StatusBar1);
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &TFrmFormasPagamento::Seleciona);
    resize(440, 360);
}

void TFrmFormasPagamento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFrmFormasPagamento::FormShow()
{
    DBGrid1->setRowCount(0);
    m_tabelas.clear();
    try {
        pdv::db::Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        pdv::db::Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral(
            "SELECT CODIGO, DESCRICAO, TABELA_PRECO FROM FORMAS_PAGAMENTO WHERE TIPO <> 'TR' ORDER BY CODIGO"));
        q.open();
        for (; !q.eof(); q.next()) {
            const int r = DBGrid1->rowCount();
            DBGrid1->insertRow(r);
            const int tabela = q.field(2).isNull() ? -1 : q.field(2).asInteger();
            auto *d = new QTableWidgetItem(q.field(1).asString().trimmed().left(20));
            d->setData(Qt::UserRole, q.field(0).asInteger());
            DBGrid1->setItem(r, 0, d);
            DBGrid1->setItem(r, 1, new QTableWidgetItem(TextoTabelaPreco(tabela)));
            m_tabelas.append(tabela);
        }
        tr.commit();
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("erro ao buscar as formas de pagamento\r") + pdv::core::TextoErro(e));
    }
    if (DBGrid1->rowCount() > 0)
        DBGrid1->selectRow(0);
    DBGrid1->setFocus();
}

bool TFrmFormasPagamento::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Seleciona();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmFormasPagamento::Seleciona()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || r >= m_tabelas.size())
        return;
    bTabelaPrecoPrazo = m_tabelas[r] == 1;
    iCodFormaPagamentoVenda = DBGrid1->item(r, 0)->data(Qt::UserRole).toInt();
    bEscolhida = true;
    if (m_tabelas[r] == 1)
        PagamentosFechamento().DadosCliente({QString(), 0, 0, Currency()});
    accept();
}

bool EscolheFormaPagamentoVenda(QWidget *pai, int &iCodFormaPagamentoVenda)
{
    TFrmFormasPagamento frm(pai);
    frm.exec();
    if (frm.bEscolhida)
        iCodFormaPagamentoVenda = frm.iCodFormaPagamentoVenda;
    return frm.bEscolhida;
}
