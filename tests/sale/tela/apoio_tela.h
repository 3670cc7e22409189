#pragma once
// The sale screen reached as a cashier reaches it: the program started as
// main() starts it, the sale screen opened from the main window's sale
// button, codes typed into the code field and Enter.
#include "tests/support/ProgramaFixture.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/ItensVenda.h"
#include "sale/screens/UMonitorDuplo.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tela_venda {

// Runs the message loop until the condition holds or the time passes.
inline bool Espera(const std::function<bool()> &condicao, int ms)
{
    QDeadlineTimer prazo(ms);
    while (!condicao()) {
        if (prazo.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

class TelaVenda : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        // The cashier's register period of today, and a customer monitor.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
        Executa(QStringLiteral("UPDATE CAIXA SET MONITOR_DUPLO = 'S' WHERE COD_CAI = 1"));
        ReiniciaVizinhosVenda();
        ChamadasVizinhosVenda().chamadas.clear();
    }
    void TearDown() override
    {
        DefineRelogioVenda(nullptr);
        ReiniciaVizinhosVenda();
        ProgramaFixture::TearDown();
    }

    // Opens the sale from the main window's button, runs `passos` on the
    // screen, then closes the sale through the closing stand-in and leaves.
    void NaVenda(const std::function<void(TFrmVendasCaixa *)> &passos)
    {
        TFrmPadraoVidODo *janela = IniciaCaixa();
        ASSERT_NE(janela, nullptr) << Mensagens();
        bool rodou = false;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            if (!t)
                return;
            rodou = true;
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            passos(t);
            if (!t)
                return;
            Vizinhos().FechaVenda = [this](QWidget *, const PedidoFechamento &p) {
                fechamento = p;
                return true;
            };
            QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t && t->isVisible()) {
                ADD_FAILURE() << "a tela de venda não fechou: " << Mensagens();
                t->done(QDialog::Rejected);
            }
        });
        janela->btnEcf->click();
        EXPECT_TRUE(rodou);
    }

    static void Passa(TFrmVendasCaixa *t, const QString &codigo)
    {
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(t->edtCodBarra, codigo);
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
    }

    // The rows of the last sale: "COD_PRO QUANT VALOR DESCONTO PROMOCAO".
    QStringList Itens()
    {
        QStringList r;
        for (int ordem = 1;; ++ordem) {
            const QVariant v = Valor(QStringLiteral("SELECT COD_PRO || ' ' || QUANT || ' ' || VALOR || ' ' || DESCONTO "
                                                    "|| ' ' || PRODUTO_PROMOCAO FROM ITENS_VENDA WHERE ORDEM = %1 AND "
                                                    "COD_VEN = (SELECT MAX(COD_VEN) FROM VENDAS)")
                                         .arg(ordem));
            if (v.isNull())
                return r;
            r << v.toString();
        }
    }

    // The grid, the big total and the customer monitor agree.
    // Every cell a grid shows, with its colour and underline, row by row.
    static QStringList Celulas(const QAbstractItemModel &m)
    {
        QStringList linhas;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList l;
            for (int c = 0; c < m.columnCount(); ++c) {
                const QModelIndex i = m.index(r, c);
                l << i.data().toString() << i.data(Qt::ForegroundRole).value<QBrush>().color().name()
                  << (i.data(Qt::FontRole).value<QFont>().underline() ? "u" : "");
            }
            linhas << l.join(QLatin1Char('|'));
        }
        return linhas;
    }

    static void ConfereTela(TFrmVendasCaixa *t, int linhas, const QString &total)
    {
        EXPECT_EQ(t->ModeloItens()->rowCount(), linhas);
        EXPECT_EQ(t->edtRzTotalVenda->text(), total);
        ASSERT_TRUE(frmMonitorDuplo) << "sem monitor do cliente";
        EXPECT_EQ(frmMonitorDuplo->Pagina(), 2);
        EXPECT_EQ(frmMonitorDuplo->qBuscaItensGrid->rowCount(), linhas);
        EXPECT_EQ(frmMonitorDuplo->edtRzTotalVenda->text(), total);
        // Items are added to both grids as they are entered: they show what
        // the whole sale read again shows.
        pdv::db::Transaction tr(&DM->IBDatabase);
        ModeloItensVenda relido;
        relido.Carrega(LeItensVenda(DM->IBDatabase, tr, iCodVendaAtual), bTruncar);
        EXPECT_EQ(Celulas(*t->ModeloItens()), Celulas(relido));
        EXPECT_EQ(Celulas(*frmMonitorDuplo->qBuscaItensGrid), Celulas(relido));
        EXPECT_EQ(t->ModeloItens()->Total(), relido.Total());
        // The code field is ready for the next item.
        EXPECT_TRUE(t->edtCodBarra->isEnabled());
        EXPECT_TRUE(t->edtCodBarra->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), t->edtCodBarra);
    }

    PedidoFechamento fechamento;
};

} // namespace tela_venda
