// The sale screen's commands as the cashier uses them in the started
// program: cancelling an item (F9) and the sale (F10) with their passwords,
// the import keys, the parked sales of the sale buttons, the product boards,
// the remote support, the salesperson look-up, the start-of-sale screen, the
// draw coupon, and an open sale taken up again after the program was killed.
#include "tests/sale/tela/apoio_tela.h"

#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "core/routines/Download.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UConsNovo.h"
#include "core/screens/USenhaEspecial.h"
#include "sale/data/UECF.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UCancelaItem.h"
#include "sale/screens/UConsVend.h"
#include "sale/screens/USenhaExcVenda.h"
#include "sale/screens/uCampanhaSorteio.h"
#include "sale/screens/uIniciaVenda.h"

#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

#include <csignal>
#include <unistd.h>

using namespace tela_venda;

namespace {

class ComandosVenda : public TelaVenda {
protected:
    // The items of a sale: "ORDEM:COD_PRO" with "x" for a cancelled one.
    QStringList ItensDa(int venda)
    {
        QStringList r;
        const QVariant v = Valor(QStringLiteral("SELECT LIST(ORDEM || ':' || COD_PRO || IIF(CANCELADO = 1, 'x', ''), ' ') "
                                                "FROM (SELECT ORDEM, COD_PRO, CANCELADO FROM ITENS_VENDA WHERE COD_VEN = %1 "
                                                "ORDER BY ORDEM)")
                                     .arg(venda));
        return v.isNull() ? r : v.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QString Texto(const QString &sql) { return Valor(sql).toString(); }
    // The focus reaches the widget (windows activate through the event loop).
    static bool FocoEm(QWidget *w) { return Espera([w] { return QApplication::focusWidget() == w; }, 2000); }

    // Runs `passos` once the modal dialog of type T opened by the next action is up.
    template <typename T>
    static void NoDialogo(QWidget *dono, std::function<void(T *)> passos)
    {
        QTimer::singleShot(0, [dono, passos] {
            T *d = dono->findChild<T *>();
            if (!d) {
                ADD_FAILURE() << "o diálogo não abriu";
                return;
            }
            passos(d);
            if (d->isVisible())
                static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
    }
    static void Digita(QLineEdit *e, const QString &texto)
    {
        e->setFocus(Qt::OtherFocusReason);
        e->clear();
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // The release window of the special password, granted by ADMIN.
    static void LiberaComAdmin(const QString &motivo)
    {
        QTimer::singleShot(0, [motivo] {
            TFrmSenhaEspecial *s = FrmSenhaEspecial.data();
            ASSERT_TRUE(s);
            s->mmObservacao->setPlainText(motivo);
            s->meSenha->setText(QStringLiteral("1234"));
            s->btnConfirmarClick();
        });
    }
    // Opens the sale screen once more from the main window (the program runs).
    void AbreDeNovo(const std::function<void(TFrmVendasCaixa *)> &passos)
    {
        bool rodou = false;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            if (!t)
                return;
            rodou = true;
            passos(t);
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
        FrmPadraoVidODo->btnEcf->click();
        EXPECT_TRUE(rodou);
    }
};

} // namespace

// F9 with the company's item password: the dialog refuses a number without
// item, an item already cancelled and a wrong password, then cancels; the
// grid keeps the item in red and the total drops. The log never holds the
// typed password.
TEST_F(ComandosVenda, F9CancelaItemComSenhaDaEmpresa)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET SENHA_EXCLUIR_ITEM = '4321'"));
    int venda = 0;
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000071"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_F9);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{"Venda com 1 Item, tem que cancelar a venda"});
        Passa(t, QStringLiteral("7891234000149"));
        Passa(t, QStringLiteral("7891234000217"));
        venda = iCodVendaAtual;
        prompt.limpa();
        NoDialogo<TFrmCancelaItem>(t, [&](TFrmCancelaItem *d) {
            EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CANCELANDO ITEM"));
            EXPECT_TRUE(FocoEm(d->EdtItem));
            Digita(d->EdtItem, QStringLiteral("9"));
            EXPECT_TRUE(FocoEm(d->EdtSenha));
            Digita(d->EdtSenha, QStringLiteral("4321"));
            Digita(d->EdtItem, QStringLiteral("2"));
            Digita(d->EdtSenha, QStringLiteral("1111"));
            EXPECT_TRUE(d->isVisible());
            Digita(d->EdtSenha, QStringLiteral(" 4321 "));
            EXPECT_FALSE(d->isVisible());
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F9);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), (QStringList{"Item não encontrado", "Senha Inválida"}));
        EXPECT_EQ(ItensDa(venda), (QStringList{"1:1", "2:2x", "3:3"}));
        EXPECT_TRUE(t->ModeloItens()->Cancelado(1));
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("29,89"));
        EXPECT_TRUE(t->PanelNomeProduto->text().isEmpty());

        // The same item again: refused before the password.
        prompt.limpa();
        NoDialogo<TFrmCancelaItem>(t, [&](TFrmCancelaItem *d) {
            Digita(d->EdtItem, QStringLiteral("2"));
            Digita(d->EdtSenha, QStringLiteral("4321"));
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F9);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{"Este item já esta cancelado"});
        EXPECT_TRUE(FocoEm(t->edtCodBarra));

        // An item after the cancellation: both grids keep the red row.
        prompt.limpa();
        Passa(t, QStringLiteral("7891234000071"));
        EXPECT_EQ(ItensDa(venda), (QStringList{"1:1", "2:2x", "3:3", "4:1"}));
        ConfereTela(t, 4, QStringLiteral("54,79"));
    });
    EXPECT_EQ(fechamento.cTotalVenda, *Currency::parse(QStringLiteral("54.79")));
    EXPECT_EQ(Texto(QStringLiteral("SELECT LIST(EVENTO, '|') FROM USUARIO_LOG WHERE EVENTO LIKE '%Item%'")),
              QStringLiteral("Senha Cancela Item - Inválida|Cancela Item 2 Venda %1").arg(venda));
}

// F9 without the company's password: the item number asked in an input box
// and the release by the special password.
TEST_F(ComandosVenda, F9CancelaItemPelaSenhaEspecial)
{
    int venda = 0;
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000071"));
        Passa(t, QStringLiteral("7891234000149"));
        venda = iCodVendaAtual;
        prompt.limpa();
        prompt.respondeTexto(QStringLiteral("0"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_F9);
        EXPECT_EQ(ItensDa(venda), (QStringList{"1:1", "2:2"}));
        prompt.respondeTexto(QStringLiteral("1"));
        LiberaComAdmin(QString());
        QTest::keyClick(t->edtCodBarra, Qt::Key_F9);
        EXPECT_EQ(ItensDa(venda), (QStringList{"1:1x", "2:2"})) << Mensagens();
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("8,49"));
    });
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM LIBERACOES L JOIN AUTORIZACOES A ON A.COD_AUTORIZACAO = "
                                   "L.COD_AUTORIZACAO WHERE A.APELIDO_AUTORIZACAO = 'L27289'"))
                  .toInt(),
              1);
}

// F10 with the company's sale password: "No" keeps the sale; the password
// cancels it, keeping the total it had, and the next code opens a new sale.
// The cancelled sale never becomes an NFC-e to settle.
TEST_F(ComandosVenda, F10CancelaVendaComSenhaDaEmpresa)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET SENHA_EXCLUIR_VENDA = 'abc9'"));
    Executa(QStringLiteral("UPDATE CAIXA SET ST = 0"));
    int venda = 0;
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("2*7891234000071"));
        venda = iCodVendaAtual;
        prompt.respondeNao();
        QTest::keyClick(t->edtCodBarra, Qt::Key_F10);
        EXPECT_EQ(iCodVendaAtual, venda);
        EXPECT_EQ(Texto(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)), "0");

        prompt.respondeSim();
        NoDialogo<TFrmSenhaExcVenda>(t, [&](TFrmSenhaExcVenda *d) {
            EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CANCELANDO VENDA"));
            Digita(d->EdtSenha, QStringLiteral("abc"));
            EXPECT_TRUE(d->isVisible());
            Digita(d->EdtSenha, QStringLiteral("abc9")); // typed in upper case: the stored password as typed
            EXPECT_FALSE(d->isVisible());
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F10);
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
        EXPECT_TRUE(t->TextoStatus(1).isEmpty());
        EXPECT_EQ(t->ModeloItens()->rowCount(), 0);
        EXPECT_TRUE(FocoEm(t->edtCodBarra));
        Passa(t, QStringLiteral("7891234000149"));
        EXPECT_GT(iCodVendaAtual, venda);
    });
    EXPECT_EQ(Texto(QStringLiteral("SELECT CANCELADA_VEN || ' ' || TOTAL_VEN || ' ' || COALESCE(COD_DAV, 'null') || ' ' || "
                                   "COALESCE(NFCE_ETAPA, 0) || ' ' || COALESCE(NFCE_NUM, 0) FROM VENDAS WHERE COD_VEN = %1")
                        .arg(venda)),
              QStringLiteral("1 49.80 null 0 0"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT MIN(VENDA_CANCELADA) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)), "1");
    EXPECT_EQ(prompt.textos(PromptKind::Aviso), QStringList{"Senha Inválida"});
}

// F10 without it: the special password with its reason, kept on the sale.
TEST_F(ComandosVenda, F10CancelaVendaPelaSenhaEspecialComMotivo)
{
    int venda = 0;
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000071"));
        venda = iCodVendaAtual;
        LiberaComAdmin(QStringLiteral("cliente desistiu"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_F10);
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
    });
    EXPECT_EQ(Texto(QStringLiteral("SELECT CANCELADA_VEN || ' ' || MOTIVO_CANC_VENDA FROM VENDAS WHERE COD_VEN = %1").arg(venda)),
              QStringLiteral("1 cliente desistiu"));
}

// The import keys: refused while a sale is open, else the panel for the
// document kind; F3 opens the budget look-up from the panel; F7 is off.
TEST_F(ComandosVenda, TeclasDeImportacao)
{
    NaVenda([&](TFrmVendasCaixa *t) {
        QTest::keyClick(t->edtCodBarra, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(t->PanelAuxVenda->isVisible());
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Número do Orçamento"));
        EXPECT_EQ(t->EdtAuxVendaTag, 1);
        EXPECT_TRUE(t->btnConsOrc->isVisible());
        EXPECT_TRUE(FocoEm(t->EdtAuxVenda));
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Senha Pré Venda"));
        EXPECT_EQ(t->EdtAuxVendaTag, 0);
        EXPECT_FALSE(t->btnConsOrc->isVisible());
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Número da OS"));
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Conta do Cliente"));
        EXPECT_EQ(t->EdtAuxVendaTag, 3);
        // F3 opens the budget look-up at once; left, it imports nothing.
        bool consulta = false;
        QTimer::singleShot(0, [&] {
            QWidget *f = QApplication::activeModalWidget();
            consulta = f && f->objectName() == QLatin1String("FrmConsOrcamento");
            if (auto *d = qobject_cast<QDialog *>(f); d && consulta)
                d->reject();
        });
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_F3);
        EXPECT_TRUE(consulta);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Número do Orçamento"));
        EXPECT_EQ(t->StringGrid->currentRow(), 1);
        EXPECT_FALSE(t->StringGrid->isVisible());
        t->PanelAuxVenda->hide();

        // The choice list takes its row with Enter.
        t->StringGrid->show();
        t->StringGrid->setFocus(Qt::OtherFocusReason);
        t->StringGrid->setCurrentCell(2, 0);
        QTest::keyClick(t->StringGrid, Qt::Key_Return);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Número da OS"));
        EXPECT_FALSE(t->StringGrid->isVisible());
        t->PanelAuxVenda->hide();

        Passa(t, QStringLiteral("7891234000071"));
        prompt.limpa();
        QTest::keyClick(t->edtCodBarra, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(t->edtCodBarra, Qt::Key_F3);
        QTest::keyClick(t->edtCodBarra, Qt::Key_F7);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                  (QStringList{"Venda Aberta!", "Venda Aberta", "Comando Desativado"}));
        EXPECT_FALSE(t->PanelAuxVenda->isVisible());
        EXPECT_TRUE(FocoEm(t->edtCodBarra));
    });
}

// Three parked sales on the sale buttons: each keeps its own items while
// the cashier switches between them, a button is named for its customer,
// and the next opening of the screen lists every open sale of the day.
TEST_F(ComandosVenda, TresVendasEstacionadasNaoMisturamItens)
{
    Executa(QStringLiteral("UPDATE CAIXA SET MULTI_VENDAS = 'S'"));
    int v[3] = {};
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000071"));
        v[0] = iCodVendaAtual;
        prompt.respondeSim();
        t->btnVendas[1]->click();
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(t->ModeloItens()->rowCount(), 0);
        Passa(t, QStringLiteral("7891234000149"));
        v[1] = iCodVendaAtual;
        prompt.respondeSim();
        t->btnVendas[2]->click();
        Passa(t, QStringLiteral("7891234000217"));
        v[2] = iCodVendaAtual;
        EXPECT_EQ(t->btnVendas[0]->property("Tag").toInt(), v[0]);
        EXPECT_EQ(t->btnVendas[1]->property("Tag").toInt(), v[1]);
        EXPECT_EQ(t->btnVendas[2]->property("Tag").toInt(), v[2]);

        t->btnVendas[0]->click();
        EXPECT_EQ(iCodVendaAtual, v[0]);
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("VENDA RECUPERADA"));
        EXPECT_EQ(t->ModeloItens()->rowCount(), 1);
        Passa(t, QStringLiteral("7891234000149"));
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("33,39"));
        t->btnVendas[1]->click();
        EXPECT_EQ(iCodVendaAtual, v[1]);
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("8,49"));

        prompt.respondeTexto(QStringLiteral("MESA DO JOAO"));
        t->BotaoNomeClick(2);
        EXPECT_TRUE(t->btnVendas[1]->text().startsWith(QStringLiteral("MESA DO JOAO")));
    });
    EXPECT_EQ(ItensDa(v[0]), (QStringList{"1:1", "2:2"}));
    EXPECT_EQ(ItensDa(v[1]), QStringList{"1:2"});
    EXPECT_EQ(ItensDa(v[2]), QStringList{"1:3"});
    EXPECT_EQ(Texto(QStringLiteral("SELECT R04_NOME_CLIENTE FROM VENDAS WHERE COD_VEN = %1").arg(v[1])), "MESA DO JOAO");

    // The closing stand-in wrote no total: the three are still open.
    AbreDeNovo([&](TFrmVendasCaixa *t) {
        EXPECT_EQ(iCodVendaAtual, v[0]);
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("VENDA RECUPERADA"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t->btnVendas[i]->property("Tag").toInt(), v[i]) << i;
        EXPECT_TRUE(t->btnVendas[1]->text().startsWith(QStringLiteral("MESA DO JOAO")));
        EXPECT_EQ(t->btnVendas[3]->property("Tag").toInt(), 0);
    });
}

// The product boards of CONFIG_PRODUTOS_MESA: a board's section button and
// a product button that sells its product by touch.
TEST_F(ComandosVenda, QuadroDeProdutosVendePorToque)
{
    Executa(QStringLiteral("UPDATE CAIXA SET CRIAR_BOTOES_MESA_VENDA = 'S'"));
    NaVenda([&](TFrmVendasCaixa *t) {
        EXPECT_TRUE(t->pgConteudo->isVisible());
        // One board only: no section buttons to choose from.
        EXPECT_FALSE(t->btnSec[0]->isHidden());
        EXPECT_TRUE(t->btnSec[1]->isHidden());
        EXPECT_FALSE(t->pnlSecoes->isVisible());
        auto *frame = t->findChild<QFrame *>(QStringLiteral("btn2P50"));
        ASSERT_TRUE(frame);
        auto *botao = frame->findChild<QPushButton *>(QStringLiteral("btnProduto"));
        ASSERT_TRUE(botao);
        botao->click();
        EXPECT_TRUE(Espera([&] { return t->ModeloItens()->rowCount() == 1; }, 3000)) << Mensagens();
        EXPECT_EQ(Valor(QStringLiteral("SELECT COD_PRO FROM ITENS_VENDA WHERE COD_VEN = %1").arg(iCodVendaAtual)).toInt(), 50);
        EXPECT_TRUE(FocoEm(t->edtCodBarra));
    });
}

// The support button starts the remote-access program configured for the station.
TEST_F(ComandosVenda, SuporteAbreOAcessoRemotoConfigurado)
{
    QStringList iniciados;
    DefineExecutorComandos([&](const QString &programa, const QStringList &args) {
        iniciados << (QStringList{programa} + args).join(QLatin1Char('|'));
        return true;
    });
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Suporte"), QStringLiteral("SuporteRemoto"),
             QStringLiteral("acesso-remoto --caixa 1"));
    NaVenda([&](TFrmVendasCaixa *t) { t->btnSuporte->click(); });
    DefineExecutorComandos({});
    EXPECT_EQ(iniciados, QStringList{"acesso-remoto|--caixa|1"});
}

// F2 in the salesperson field opens the look-up, which searches by name
// start with bound text, fills the sale screen and remembers the criterion.
TEST_F(ComandosVenda, ConsultaDeVendedorPreencheATelaDeVenda)
{
    Executa(QStringLiteral("UPDATE VENDEDOR SET ATIVO_VEND = 'N' WHERE COD_VEND = 3"));
    NaVenda([&](TFrmVendasCaixa *t) {
        NoDialogo<TFrmConsVend>(t, [&](TFrmConsVend *c) {
            EXPECT_EQ(c->windowTitle(), QStringLiteral("Consulta de Vendedor"));
            c->ComboCons->setCurrentIndex(TFrmConsNovo::Codigo);
            c->ComboConsChange();
            c->EdtCons->setFocus();
            QTest::keyClicks(c->EdtCons, QStringLiteral("x"));
            EXPECT_TRUE(c->EdtCons->text().isEmpty()); // letters refused by "Código"
            c->BtnOK->click();
            EXPECT_EQ(c->Modelo->rowCount(), 2); // active ones, by code
            c->ComboCons->setCurrentIndex(TFrmConsNovo::Nome);
            c->ComboConsChange();
            EXPECT_EQ(c->LTipo->text(), QStringLiteral("Nome"));
            c->EdtCons->setText(QStringLiteral("O'B"));
            c->BtnOK->click();
            EXPECT_EQ(c->Modelo->rowCount(), 0);
            c->EdtCons->setText(QStringLiteral("MARIA"));
            c->BtnOK->click();
            ASSERT_EQ(c->Modelo->rowCount(), 1);
            EXPECT_TRUE(FocoEm(c->DBGrid));
            c->BtnLocalizar->click();
        });
        t->EdtCodVend->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(t->EdtCodVend, Qt::Key_F2);
        EXPECT_EQ(t->EdtCodVend->text(), QStringLiteral("2"));
        EXPECT_EQ(t->EdtNomeVend->text(), QStringLiteral("MARIA SOUZA"));
        EXPECT_TRUE(FocoEm(t->edtCodBarra));
        Passa(t, QStringLiteral("7891234000071"));
    });
    EXPECT_EQ(Texto(QStringLiteral("SELECT COD_VEND FROM VENDAS WHERE COD_VEN = (SELECT MAX(COD_VEN) FROM VENDAS)")), "2");
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("PosicaoCombobox"),
                         QStringLiteral("FrmConsVend.ComboCons")),
              QStringLiteral("1"));
}

// The start-of-sale screen over a free checkout: the code scanned there
// goes to the sale screen, which sells it.
TEST_F(ComandosVenda, TelaDeInicioPassaOCodigoParaAVenda)
{
    Executa(QStringLiteral("UPDATE CAIXA SET PAF_EXIBIR_POPUP = 'S'"));
    NaVenda([&](TFrmVendasCaixa *t) {
        bool vista = false;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *i = t->findChild<TfrmIniciaVenda *>();
            if (!i || !i->isVisible())
                return;
            vigia.stop();
            vista = true;
            EXPECT_TRUE(FocoEm(i->EdtCodBarra));
            QTest::keyClicks(i->EdtCodBarra, QStringLiteral("2*7891234000217"));
            QTest::keyClick(i->EdtCodBarra, Qt::Key_Return);
        });
        vigia.start(20);
        EXPECT_TRUE(Espera([&] { return t->ModeloItens()->rowCount() == 1; }, 6000)) << Mensagens();
        EXPECT_TRUE(vista);
        EXPECT_EQ(Itens(), QStringList{"3 2.000 4.990 0.00 N"});
    });
}

namespace {
class WhatsappGravado : public TdmWhatsapp {
public:
    QStringList enviados;
    QString EnviarTexto(const QString &, const QString &, const QString &, bool, bool) override { return {}; }
    QString Enviar(QString, const QString &, const QString &numero, const QString &texto, const QString &,
                   const QDateTime &, bool) override
    {
        enviados << numero + QLatin1Char('|') + texto.left(19);
        return {};
    }
};
} // namespace

// F5 on a sale that reaches the campaign's coupon value: the mobile number
// is kept on the sale and thanked, and one coupon per coupon value prints.
TEST_F(ComandosVenda, CupomDaCampanhaNoFechamento)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET CAMPANHA_SORTEIO = 'S', CAMPANHA_VR_CUPOM = 10"));
    QStringList impressos;
    DefineSaidaDocumento([&](const pdv::print::RenderedDocument &, const SaidaImpressao &s) { impressos << s.titulo; });
    WhatsappGravado whatsapp;
    TdmWhatsapp *antes = nullptr;
    int venda = 0;
    NaVenda([&](TFrmVendasCaixa *t) {
        antes = dmWhatsapp;
        dmWhatsapp = &whatsapp;
        Passa(t, QStringLiteral("7891234000071"));
        venda = iCodVendaAtual;
        NoDialogo<TfrmCampanhaSorteio>(t, [&](TfrmCampanhaSorteio *c) {
            QTest::keyClicks(c->edtCelular, QStringLiteral("(62) 99999-8888"));
            QTest::keyClick(c->edtCelular, Qt::Key_Return);
        });
    });
    dmWhatsapp = antes;
    DefineSaidaDocumento({});
    EXPECT_EQ(impressos, (QStringList{"Campanha Sorteio", "Campanha Sorteio"})); // 24,90 / 10
    EXPECT_EQ(Texto(QStringLiteral("SELECT CAMPANHA_SORTEIO FROM VENDAS WHERE COD_VEN = %1").arg(venda)), "62999998888");
    EXPECT_EQ(whatsapp.enviados, QStringList{"62999998888|Obrigado, você esta"});
}

TEST(CampanhaSorteio, QuantidadeDeCupons)
{
    const auto v = [](const char *t) { return *Currency::parse(QString::fromLatin1(t)); };
    const struct {
        const char *total, *cupom;
        int cupons;
    } casos[] = {{"25", "10", 2}, {"35", "10", 4}, {"24.90", "10", 2}, {"9.99", "10", 1}, {"4.99", "10", 0},
                 {"100", "0", 0}, {"100", "-5", 0}};
    for (const auto &c : casos)
        EXPECT_EQ(QuantidadeCuponsCampanha(v(c.total), v(c.cupom)), c.cupons) << c.total << " / " << c.cupom;
}

// ---- An open sale taken up again ---------------------------------------------------

namespace {

struct CasoRecuperacao {
    const char *nome;
    const char *sql;        // rows of sale 500 (and others)
    const char *painel;     // the product panel at the opening
    bool mesmaVenda;        // the next item goes into sale 500
    int ordem;              // ... with this item number
};

class RecuperacaoVenda : public ComandosVenda, public ::testing::WithParamInterface<CasoRecuperacao> {};

const char *const kItens500 =
    "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
    "VALUES (500, %1, 1, 1, 1, 24.90, 0, %2);";

} // namespace

TEST_P(RecuperacaoVenda, AoAbrirATela)
{
    const CasoRecuperacao &c = GetParam();
    for (const QString &sql : QString::fromLatin1(c.sql).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        Executa(sql.trimmed());
    NaVenda([&](TFrmVendasCaixa *t) {
        EXPECT_EQ(t->PanelNomeProduto->text(), QString::fromLatin1(c.painel));
        Passa(t, QStringLiteral("7891234000149"));
        if (c.mesmaVenda)
            EXPECT_EQ(iCodVendaAtual, 500);
        else
            EXPECT_NE(iCodVendaAtual, 500);
        EXPECT_EQ(Valor(QStringLiteral("SELECT MAX(ORDEM) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(iCodVendaAtual)).toInt(),
                  c.ordem);
    });
}

#define VENDA500(data, total, cancelada)                                                                                 \
    "INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN, COD_VEND, COD_CLI, COD_TPV) "   \
    "VALUES (500, " data ", 1, 1, " total ", " cancelada ", 1, 1, 1);"

INSTANTIATE_TEST_SUITE_P(
    Casos, RecuperacaoVenda,
    ::testing::Values(
        CasoRecuperacao{"Aberta", VENDA500("CURRENT_DATE", "0", "0")
                        "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                        "VALUES (500, 1, 1, 1, 1, 24.90, 0, 0)",
                        "VENDA RECUPERADA", true, 2},
        CasoRecuperacao{"Fechada", VENDA500("CURRENT_DATE", "24.90", "0")
                        "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                        "VALUES (500, 1, 1, 1, 1, 24.90, 0, 0)",
                        "CAIXA LIVRE", false, 1},
        CasoRecuperacao{"DeOntem", VENDA500("CURRENT_DATE - 1", "0", "0")
                        "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                        "VALUES (500, 1, 1, 1, 1, 24.90, 0, 0)",
                        "CAIXA LIVRE", false, 1},
        // Every item cancelled: the screen is free, but the next item goes
        // into that sale after the numbers already used.
        CasoRecuperacao{"TodosCancelados", VENDA500("CURRENT_DATE", "0", "0")
                        "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                        "VALUES (500, 1, 1, 1, 1, 24.90, 0, 1);"
                        "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                        "VALUES (500, 2, 1, 1, 1, 24.90, 0, 1)",
                        "CAIXA LIVRE", true, 3},
        // Only the last sale of the day is looked at.
        CasoRecuperacao{"AnteriorAbertaUltimaFechada", VENDA500("CURRENT_DATE", "0", "0")
                        "INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                        "VALUES (500, 1, 1, 1, 1, 24.90, 0, 0);"
                        "INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) "
                        "VALUES (501, CURRENT_DATE, 1, 1, 5, 0)",
                        "CAIXA LIVRE", false, 1}),
    [](const ::testing::TestParamInfo<CasoRecuperacao> &i) { return std::string(i.param.nome); });

// ---- Killed in the middle of a sale ------------------------------------------------

namespace {

[[noreturn]] void Morre()
{
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

} // namespace

// The program that is killed: runs only when the kill test starts it, on
// that test's database. Three items, the second cancelled with F9, then
// SIGKILL with the sale open.
TEST_F(ComandosVenda, ProgramaMortoNoMeioDaVenda)
{
    const QString banco = qEnvironmentVariable("PDV_VENDA_QUEDA_BANCO");
    if (banco.isEmpty())
        GTEST_SKIP() << "processo filho: executado pelo teste de queda";
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("CaminhoBancoPAF"), banco);
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("CaminhoBancoServer"), banco);
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QTimer::singleShot(0, [&] {
        TFrmVendasCaixa *t = FrmVendasCaixa.data();
        ASSERT_TRUE(t);
        for (const char *codigo : {"7891234000071", "7891234000149", "7891234000217"})
            Passa(t, QString::fromLatin1(codigo));
        NoDialogo<TFrmCancelaItem>(t, [&](TFrmCancelaItem *d) {
            Digita(d->EdtItem, QStringLiteral("2"));
            Digita(d->EdtSenha, QStringLiteral("4321"));
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F9);
        Morre();
    });
    janela->btnEcf->click();
    FAIL() << "o programa não foi morto: " << Mensagens();
}

// Killed with SIGKILL in the middle of a sale and started again: the sale is
// taken up with its items, the cancelled one and its total, and the next item
// takes the next number.
TEST_F(ComandosVenda, VendaRecuperadaDepoisDoProgramaMorto)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET SENHA_EXCLUIR_ITEM = '4321'"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_VENDA_QUEDA_BANCO"), base->path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ComandosVenda.ProgramaMortoNoMeioDaVenda")});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAll().toStdString();
    const int venda = Valor(QStringLiteral("SELECT MAX(COD_VEN) FROM VENDAS")).toInt();
    ASSERT_GT(venda, 0);
    ASSERT_EQ(ItensDa(venda), (QStringList{"1:1", "2:2x", "3:3"}));

    NaVenda([&](TFrmVendasCaixa *t) {
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("VENDA RECUPERADA"));
        EXPECT_EQ(iCodVendaAtual, venda);
        EXPECT_EQ(t->TextoStatus(1), QString::number(venda));
        EXPECT_EQ(t->ModeloItens()->rowCount(), 3);
        EXPECT_TRUE(t->ModeloItens()->Cancelado(1));
        ConfereTela(t, 3, QStringLiteral("29,89"));
        Passa(t, QStringLiteral("7891234000149"));
        EXPECT_EQ(iCodVendaAtual, venda);
        ConfereTela(t, 4, QStringLiteral("38,38"));
    });
    EXPECT_EQ(ItensDa(venda), (QStringList{"1:1", "2:2x", "3:3", "4:2"}));
    EXPECT_EQ(fechamento.iCodVenda, venda);
    EXPECT_EQ(fechamento.cTotalVenda, *Currency::parse(QStringLiteral("38.38")));
}
