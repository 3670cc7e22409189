// A sale on a disk that fills, in the program started as main() starts it,
// its database on a small disk of the test's own: the cashier is warned at
// the sale screen's opening and by the band while room runs short; under
// the minimum an item is refused with the message, before the engine is
// asked, and the closing before its screen asks for any payment (F5), or
// at its confirmation when the disk filled while it was on screen: nothing
// of them written and the sale open with its items; once room is freed the
// refused item goes in and the sale closes.

#include "apoio_tela.h"

#include "core/data/Impressora.h"
#include "sale/screens/AvisoEspacoDisco.h"
#include "sale/screens/UFechaVenda.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/TelaFechamento.h"

#include <QTableWidget>

using namespace tela_venda;

namespace {

constexpr qint64 kMB = 1 << 20;

class VendaDiscoCheio : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        // The sale's receipt goes nowhere (no preview to close).
        DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
        if (!disco.montado())
            return;
        // The register's database on the small disk.
        banco = disco.filePath(QStringLiteral("pdv.fdb"));
        ASSERT_TRUE(QFile::copy(base->path(), banco));
        for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"})
            GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QString::fromLatin1(chave), banco);
    }

    void TearDown() override
    {
        DefineSaidaDocumento({});
        ProgramaFixture::TearDown();
    }

    // The first column of a query's first row on the disk's database.
    QVariant NoBanco(const QString &sql)
    {
        pdv::db::Database c(banco, pdv::test::embeddedParams());
        c.open();
        pdv::db::Transaction tr(&c);
        pdv::db::Query q(&c, &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }
    int Itens(int venda)
    {
        return NoBanco(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)).toInt();
    }
    // What the closing writes: the payment rows and the sale's total.
    QString Fechamento(int venda)
    {
        return NoBanco(QStringLiteral("SELECT COALESCE((SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM "
                                      "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = V.COD_VEN), '') || ' total ' || "
                                      "COALESCE(V.TOTAL_VEN, 0) FROM VENDAS V WHERE V.COD_VEN = %1")
                           .arg(venda))
            .toString();
    }
    static void Passa(TFrmVendasCaixa *t, const QString &codigo)
    {
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(t->edtCodBarra, codigo);
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
    }
    bool Disse(const QString &texto) const
    {
        for (const PromptRequest &r : prompt.registros())
            if (r.texto == texto)
                return true;
        return false;
    }

    DiscoPequeno disco{64};
    QString banco;
};

} // namespace

TEST_F(VendaDiscoCheio, AvisaRecusaSemPerderNadaEFechaDepoisDeLiberar)
{
    SKIP_SEM_DISCO_PEQUENO(disco);
    ASSERT_TRUE(disco.deixaLivres(100 * kMB));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const QString pasta = disco.path();
    const QString semEspaco =
        QStringLiteral("Não há espaço livre suficiente no disco para gravar com segurança:\r%1\rLivres: 10 MB (o mínimo "
                       "é 32 MB). Nada foi gravado.\rLibere espaço nesse disco (apague ou mova arquivos que não servem "
                       "mais) e tente novamente.\rA venda continua aberta: os itens já registrados estão guardados.")
            .arg(pasta);
    int venda = 0;
    bool rodou = false, recusado = false, fechado = false;
    QTimer::singleShot(0, [&] {
        QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
        ASSERT_TRUE(t);
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        // Warned at the opening, and by the band while it lasts.
        EXPECT_TRUE(Disse(QStringLiteral("Pouco espaço livre no disco:\r%1\rLivres: 100 MB.\rLibere espaço nesse disco: "
                                         "com menos de 32 MB livres o PDV deixa de gravar itens e fechamentos de venda.")
                              .arg(pasta)))
            << Mensagens();
        AvisoEspacoDisco *faixa = t->lblEspacoDisco;
        EXPECT_TRUE(faixa->isVisible());
        EXPECT_EQ(faixa->text(),
                  QStringLiteral("POUCO ESPAÇO EM DISCO: 100 MB livres em %1. Libere espaço: com menos de 32 MB a venda "
                                 "para.")
                      .arg(pasta));
        Passa(t, QStringLiteral("7891234000071"));
        venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(Itens(venda), 1);

        // Under the minimum: the band says so within its second.
        ASSERT_TRUE(disco.deixaLivres(10 * kMB));
        EXPECT_TRUE(Espera([&] { return faixa->text().startsWith(QStringLiteral("SEM ESPAÇO EM DISCO: 10 MB")); },
                           3000))
            << faixa->text().toStdString();
        // The item refused, nothing written; its code kept for Enter.
        prompt.limpa();
        Passa(t, QStringLiteral("7891234000071"));
        EXPECT_TRUE(Disse(QStringLiteral("Erro ao gravar o produto na venda\r") + semEspaco)) << Mensagens();
        EXPECT_EQ(Itens(venda), 1);
        EXPECT_EQ(iCodVendaAtual, venda);
        EXPECT_EQ(t->ModeloItens()->rowCount(), 1);
        EXPECT_EQ(t->edtCodBarra->text(), QStringLiteral("7891234000071"));

        // F5 refused before the closing screen asks for any payment: no
        // closing screen, nothing written, the sale open, the cashier back
        // on the code.
        bool abriu = false;
        QTimer::singleShot(0, [&] {
            if (QPointer<TFrmFechaVenda> f = FrmFechaVenda.data(); f && f->isVisible()) {
                abriu = true;
                f->done(QDialog::Rejected);
            }
        });
        prompt.limpa();
        t->edtCodBarra->clear();
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        // Opened, the screen would have run the check from its own loop.
        QApplication::processEvents();
        EXPECT_FALSE(abriu) << "a tela de fechamento abriu com o disco cheio";
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{semEspaco}) << Mensagens();
        EXPECT_EQ(Fechamento(venda), QStringLiteral(" total 0.00")) << "o fechamento recusado gravou";
        EXPECT_EQ(iCodVendaAtual, venda);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(t->edtCodBarra));

        // The disk fills with the closing on screen: its confirmation is
        // refused the same way, the screen stays with the amount typed.
        ASSERT_TRUE(disco.deixaLivres(100 * kMB));
        QTimer::singleShot(0, [&] {
            QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
            ASSERT_TRUE(f) << Mensagens();
            prompt.limpa();
            ValorNaFormaFechamento(f, 1, QStringLiteral("30"));
            ASSERT_TRUE(disco.deixaLivres(10 * kMB));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            ASSERT_TRUE(f && f->isVisible()) << Mensagens();
            recusado = Disse(semEspaco);
            EXPECT_TRUE(recusado) << Mensagens();
            EXPECT_EQ(Fechamento(venda), QStringLiteral(" total 0.00")) << "o fechamento recusado gravou";
            EXPECT_TRUE(f->btnOK->isEnabled());
            QTest::keyClick(f, Qt::Key_Escape);
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        ASSERT_TRUE(recusado);
        EXPECT_EQ(iCodVendaAtual, venda);

        // Room again: the band goes, the item goes in, the sale closes.
        ASSERT_TRUE(disco.deixaLivres(400 * kMB));
        EXPECT_TRUE(Espera([&] { return !faixa->isVisible(); }, 3000)) << faixa->text().toStdString();
        prompt.limpa();
        Passa(t, QStringLiteral("7891234000071"));
        EXPECT_EQ(Itens(venda), 2) << Mensagens();
        QTimer::singleShot(0, [&] {
            QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
            ASSERT_TRUE(f);
            ValorNaFormaFechamento(f, 1, QStringLiteral("50"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            fechado = !f || !f->isVisible();
            if (f && f->isVisible())
                f->close();
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
        if (t && t->isVisible())
            t->done(QDialog::Rejected);
    });
    janela->btnEcf->click();
    ASSERT_TRUE(rodou);
    EXPECT_TRUE(fechado) << Mensagens();
    EXPECT_EQ(Fechamento(venda), QStringLiteral("1=50.00 9=0.20 total 49.80")) << Mensagens();
}
