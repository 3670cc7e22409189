// The sale screen reached as a cashier reaches it: the program started as
// main() starts it, the sale opened from the main window's sale button,
// codes typed into the code field and Enter. Each case checks the item rows
// written, the grid and total, and the customer monitor showing the same.
#include "tests/sale/tela/apoio_tela.h"
#include "tests/scales/FakeScale.h"

#include "core/data/Impressora.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UMonitorDuplo.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QFontMetrics>

#include <ostream>

using namespace tela_venda;


TEST_F(TelaVenda, QuantidadeVezesCodigoEEmbalagem)
{
    NaVenda([&](TFrmVendasCaixa *t) {
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
        Passa(t, QStringLiteral("3*7891234000071"));
        EXPECT_EQ(Itens(), QStringList{"1 3.000 24.900 0.00 N"}) << Mensagens();
        ConfereTela(t, 1, QStringLiteral("74,70"));
        // A package bar code sells its quantity of the product.
        Passa(t, QStringLiteral("1789123400179"));
        EXPECT_EQ(Itens(), (QStringList{"1 3.000 24.900 0.00 N", "25 12.000 3.790 0.00 N"})) << Mensagens();
        ConfereTela(t, 2, QStringLiteral("120,18"));
    });
    EXPECT_EQ(fechamento.cTotalVenda, *Currency::parse(QStringLiteral("120.18")));
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

// The largest quantity and total of a line show whole in the grid's number
// columns, and a paste far longer than any code is refused in Portuguese
// before any look-up.
TEST_F(TelaVenda, NumerosGrandesInteirosNaGradeECodigoLongoRecusado)
{
    // A shop without a maximum quantity per line (the demo has one).
    Executa(QStringLiteral("UPDATE PARAMETROS SET QUANT_MAXIMA_VENDAS = 0"));
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("99999,99*7891234000071"));
        ASSERT_EQ(Itens(), QStringList{"1 99999.990 24.900 0.00 N"}) << Mensagens();
        const QAbstractItemModel *m = t->gridItens->model();
        const QFontMetrics fm(t->gridItens->font());
        for (int c : {0, 2, 3, 4}) {
            const QString texto = m->index(0, c).data().toString();
            EXPECT_LE(fm.horizontalAdvance(texto) + 8, t->gridItens->columnWidth(c))
                << "coluna " << c << ": " << texto.toStdString();
        }
        EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral("2.489.999,75"));

        const int avisos = prompt.textos(PromptKind::Atencao).size();
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        t->edtCodBarra->setText(QString(10000, QLatin1Char('7')));
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        const QStringList textos = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(textos.size(), avisos + 1) << Mensagens();
        EXPECT_EQ(textos.last(), QStringLiteral("Código inválido: um código de produto ou de barras tem no máximo 20 "
                                                "caracteres."));
        EXPECT_TRUE(t->edtCodBarra->text().isEmpty());
        EXPECT_TRUE(t->edtCodBarra->hasFocus());
        EXPECT_EQ(Itens().size(), 1);
    });
    // What the cashier was told is in the error log of the data folder.
    QDir pasta(home.path() + QStringLiteral("/temp/Log"));
    const QStringList logs = pasta.entryList({QStringLiteral("LogErro_*.txt")});
    ASSERT_EQ(logs.size(), 1) << pasta.path().toStdString();
    QFile log(pasta.filePath(logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(QStringLiteral("tem no máximo 20 caracteres")));
}

// The demo's maximum quantity per line (999): a bar code scanned into the
// quantity, typed before the code or in the quantity field (F6), is refused
// with a message and sells nothing; the maximum itself sells.
TEST_F(TelaVenda, QuantidadeAcimaDoMaximoDaDemoRecusada)
{
    ASSERT_EQ(Valor(QStringLiteral("SELECT QUANT_MAXIMA_VENDAS FROM PARAMETROS WHERE COD_EMP = 1")).toInt(), 999);
    NaVenda([&](TFrmVendasCaixa *t) {
        const struct {
            const char *quantidade;
            bool campoQuantidade; // F6 and the quantity field; else "quantity*code"
            const char *mensagem; // "" = sold
        } casos[] = {
            {"99999999", false, "Quantidade maior que o máximo permitido"},
            {"1000", false, "Quantidade maior que o máximo permitido"},
            {"7891234000071", true, "A Quant.digitada ultrapassou a quantidade máxima"},
            {"999,001", true, "A Quant.digitada ultrapassou a quantidade máxima"},
            {"999", false, ""},
        };
        int vendidos = 0;
        for (const auto &c : casos) {
            SCOPED_TRACE(c.quantidade);
            prompt.limpa();
            // What a refusal left selected in the code field is typed over.
            t->edtCodBarra->clear();
            const QString quantidade = QString::fromUtf8(c.quantidade);
            if (c.campoQuantidade) {
                t->edtCodBarra->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(t->edtCodBarra, Qt::Key_F6);
                ASSERT_FALSE(t->edtQuant->isReadOnly());
                t->edtQuant->setText(quantidade);
                QTest::keyClick(t->edtQuant, Qt::Key_Return);
            } else {
                Passa(t, quantidade + QStringLiteral("*7891234000071"));
            }
            if (*c.mensagem) {
                QStringList ditos;
                for (const PromptRequest &r : prompt.registros())
                    ditos << r.texto;
                EXPECT_EQ(ditos, QStringList{QString::fromUtf8(c.mensagem)});
                EXPECT_EQ(Itens().size(), vendidos);
                // The cashier types again: a smaller quantity, or Esc.
                if (c.campoQuantidade) {
                    t->edtQuant->setText(QStringLiteral("1"));
                    QTest::keyClick(t->edtQuant, Qt::Key_Return);
                    EXPECT_TRUE(t->edtQuant->isReadOnly());
                }
            } else {
                EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
                ++vendidos;
                ASSERT_EQ(Itens().size(), vendidos);
                EXPECT_EQ(Itens().last(), QStringLiteral("1 999.000 24.900 0.00 N"));
            }
        }
    });
}

// A quantity the sale would record as nothing (three decimals), or whose
// amount would be 0,00, is refused like 0 and -1: no item of 0,000 kg at
// R$ 0,00 reaches the receipt.
TEST_F(TelaVenda, QuantidadeQueArredondaParaNadaRecusada)
{
    // Quantities typed with three decimals (the demo's register keeps two).
    Executa(QStringLiteral("UPDATE CAIXA SET CASAS_DECIMAIS = 3 WHERE COD_CAI = 1"));
    NaVenda([&](TFrmVendasCaixa *t) {
        const struct {
            const char *entrada;
            bool campoQuantidade; // F6 and the quantity field, then the code
            const char *mensagem; // "" = sold
        } casos[] = {
            {"0*43", false, "Quantidade inválida!"},
            {"-1*43", false, "Quantidade inválida!"},
            {"0,0001*43", false, "Quantidade inválida!"},
            // 0,001 kg x 4,99 = 0,00499: an item charged 0,00.
            {"0,001*43", false, "Quantidade inválida!"},
            {"0", true, "Digite a Quantidade"},
            {"0,0001", true, "Digite a Quantidade"},
            {"0,002*43", false, ""},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.entrada);
            prompt.limpa();
            t->edtCodBarra->clear();
            if (c.campoQuantidade) {
                t->edtCodBarra->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(t->edtCodBarra, Qt::Key_F6);
                ASSERT_FALSE(t->edtQuant->isReadOnly());
                t->edtQuant->setText(QString::fromUtf8(c.entrada));
                QTest::keyClick(t->edtQuant, Qt::Key_Return);
            } else {
                Passa(t, QString::fromUtf8(c.entrada));
            }
            QStringList ditos;
            for (const PromptRequest &r : prompt.registros())
                ditos << r.texto;
            if (*c.mensagem) {
                EXPECT_EQ(ditos, QStringList{QString::fromUtf8(c.mensagem)});
                EXPECT_TRUE(Itens().isEmpty()) << Itens().join(QLatin1Char('|')).toStdString();
                if (c.campoQuantidade) {
                    t->edtQuant->setText(QStringLiteral("1"));
                    QTest::keyClick(t->edtQuant, Qt::Key_Return);
                    EXPECT_TRUE(t->edtQuant->isReadOnly());
                }
            } else {
                EXPECT_TRUE(ditos.isEmpty()) << Mensagens();
                EXPECT_EQ(Itens(), QStringList{"43 0.002 4.990 0.00 N"});
            }
        }
    });
}

// BATATA KG waits for its weight typed by hand. A quantity refused (over
// the demo's maximum, or none) empties the field, which says it waits for
// the quantity; the product's code typed there again as if the item had
// gone, 43 and Enter, is asked about and "Não" (the default) sells nothing;
// a weight above what a checkout scale weighs is asked about too ("Sim"
// sells it), typed in the field or with the code; a plain weight sells at
// once.
TEST_F(TelaVenda, CodigoDigitadoDepoisDeQuantidadeRecusadaNaoViraQuilos)
{
    NaVenda([&](TFrmVendasCaixa *t) {
        const auto digita = [](const QString &texto) {
            QWidget *w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClicks(w, texto);
            QTest::keyClick(w, Qt::Key_Return);
        };
        const QString pergunta43 = QString::fromUtf8("Peso digitado de BATATA KG: 43,000 kg = R$ 214,57.\r"
                                                     "É mais do que uma balança de caixa pesa (30 kg).\r"
                                                     "Confirma este peso?");
        const struct {
            const char *peso;
            const char *resposta;  // to the question; "" none asked
            const char *atencao;   // the refusal; "" none
            const char *pergunta;  // "" none
            const char *item;      // the item sold; "" none
        } casos[] = {
            {"9999999999999", "", "A Quant.digitada ultrapassou a quantidade máxima", "", ""},
            {"43", "", "", "43", ""},
            {"0", "", "Digite a Quantidade", "", ""},
            {"31", "S", "", "31", "43 31.000 4.990 0.00 N"},
            {"1,5", "", "", "", "43 1.500 4.990 0.00 N"},
        };
        QStringList vendidos;
        for (const auto &c : casos) {
            SCOPED_TRACE(c.peso);
            prompt.limpa();
            if (t->edtQuant->isReadOnly()) {
                t->edtCodBarra->clear();
                Passa(t, QStringLiteral("43"));
            }
            ASSERT_FALSE(t->edtQuant->isReadOnly());
            ASSERT_EQ(QApplication::focusWidget(), t->edtQuant);
            if (*c.resposta == 'S')
                prompt.respondeSim();
            digita(QString::fromUtf8(c.peso));
            EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                      *c.atencao ? QStringList{QString::fromUtf8(c.atencao)} : QStringList());
            const QStringList perguntas = prompt.textos(PromptKind::Pergunta);
            if (QByteArray(c.pergunta) == "43")
                EXPECT_EQ(perguntas, QStringList{pergunta43});
            else if (*c.pergunta)
                ASSERT_EQ(perguntas.size(), 1) << Mensagens();
            else
                EXPECT_TRUE(perguntas.isEmpty()) << Mensagens();
            if (*c.item) {
                vendidos << QString::fromUtf8(c.item);
                EXPECT_TRUE(t->edtQuant->isReadOnly());
            } else {
                // Still waiting, emptied: what it waits for shows in it.
                EXPECT_FALSE(t->edtQuant->isReadOnly());
                EXPECT_EQ(t->edtQuant->text(), "");
                EXPECT_EQ(t->edtQuant->placeholderText(), "Digite a quantidade");
                EXPECT_EQ(t->EdtTotalItem->text(), "");
                EXPECT_EQ(QApplication::focusWidget(), t->edtQuant);
            }
            EXPECT_EQ(Itens(), vendidos);
        }
        // With the code: "40*43" is asked about, and "Não" gives the typed
        // text back in the code field.
        prompt.limpa();
        t->edtCodBarra->clear();
        Passa(t, QStringLiteral("40*43"));
        EXPECT_EQ(prompt.textos(PromptKind::Pergunta).size(), 1) << Mensagens();
        EXPECT_EQ(Itens(), vendidos);
        EXPECT_EQ(t->edtCodBarra->text(), "40*43");
        EXPECT_TRUE(t->edtQuant->isReadOnly());
    });
}

// A box that takes the keyboard as a real one does (the field being typed
// in loses it), then answers as the script says; records the item total
// that shows behind it.
class CaixaNaFrente : public PromptService {
public:
    CaixaNaFrente(const EditValor *total) : m_total(total), m_anterior(PromptService::install(this)) {}
    ~CaixaNaFrente() override { PromptService::install(m_anterior); }
    PromptAnswer ask(const PromptRequest &r) override
    {
        QWidget *antes = QApplication::activeWindow();
        {
            QWidget caixa;
            caixa.setWindowTitle(r.titulo);
            caixa.show();
            caixa.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&caixa));
            atras << m_total->text();
        }
        if (antes) {
            antes->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(antes));
        }
        return m_anterior->ask(r);
    }
    void beep() override { m_anterior->beep(); }
    QStringList atras;

private:
    const EditValor *m_total;
    PromptService *m_anterior;
};

// A bar code typed as BATATA KG's weight (over the demo's maximum), a
// weight a scale never gives, the product's own code: whatever the box in
// front says, "Total Item" behind it never shows the figure refused.
TEST_F(TelaVenda, PesoRecusadoNuncaApareceComoTotalDoItem)
{
    NaVenda([&](TFrmVendasCaixa *t) {
        CaixaNaFrente caixa(t->EdtTotalItem);
        for (const char *peso : {"7891234000071", "9999999999999", "43"}) {
            SCOPED_TRACE(peso);
            caixa.atras.clear();
            prompt.limpa();
            if (t->edtQuant->isReadOnly()) {
                t->edtCodBarra->clear();
                Passa(t, QStringLiteral("43"));
            }
            ASSERT_EQ(QApplication::focusWidget(), t->edtQuant);
            QTest::keyClicks(t->edtQuant, QString::fromLatin1(peso));
            QTest::keyClick(t->edtQuant, Qt::Key_Return);
            ASSERT_EQ(caixa.atras.size(), 1) << Mensagens();
            EXPECT_EQ(caixa.atras[0], "");
            EXPECT_EQ(t->EdtTotalItem->text(), "");
            EXPECT_TRUE(Itens().isEmpty());
        }
        // A weight sold shows its total until the item is written.
        prompt.limpa();
        QTest::keyClicks(t->edtQuant, QStringLiteral("1,5"));
        QTest::keyClick(t->edtQuant, Qt::Key_Return);
        EXPECT_EQ(Itens(), QStringList{"43 1.500 4.990 0.00 N"});
    });
}

TEST_F(TelaVenda, CodigoDesconhecidoNaoGravaNada)
{
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000071"));
        // The product look-up opens on the typed code (CONSULTAR_PRODUTO);
        // the cashier leaves it without choosing.
        QString consultado;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m->objectName() != QLatin1String("FrmConsProd"))
                return;
            vigia.stop();
            if (auto *e = m->findChild<QLineEdit *>(QStringLiteral("EdtConsulta")))
                consultado = e->text();
            qobject_cast<QDialog *>(m)->reject();
        });
        vigia.start(20);
        Passa(t, QStringLiteral("7890000000000"));
        EXPECT_EQ(consultado, QStringLiteral("7890000000000"));
        // The offscreen platform gives the activation back only when asked.
        t->activateWindow();
        QTest::qWaitForWindowActive(t);
        EXPECT_EQ(Itens(), QStringList{"1 1.000 24.900 0.00 N"});
        ConfereTela(t, 1, QStringLiteral("24,90"));
    });
}

// A failure writing the item leaves the sale and the grid as they were and
// gives the code back for another try.
TEST_F(TelaVenda, FalhaAoGravarItemDeixaAVendaComoEstava)
{
    Executa(QStringLiteral("CREATE EXCEPTION E_TESTE_ITEM 'item recusado'"));
    Executa(QStringLiteral("CREATE TRIGGER T_TESTE_ITEM FOR ITENS_VENDA BEFORE INSERT AS BEGIN "
                           "IF (NEW.COD_PRO = 2) THEN EXCEPTION E_TESTE_ITEM; END"));
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000071"));
        prompt.limpa();
        Passa(t, QStringLiteral("7891234000149"));
        EXPECT_EQ(Itens(), QStringList{"1 1.000 24.900 0.00 N"});
        EXPECT_FALSE(prompt.registros().isEmpty());
        EXPECT_EQ(t->ModeloItens()->rowCount(), 1);
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("24,90"));
        EXPECT_EQ(t->edtCodBarra->text(), QStringLiteral("7891234000149"));
        EXPECT_TRUE(t->edtCodBarra->isEnabled());
        // The next item gets the next number.
        t->edtCodBarra->clear();
        Passa(t, QStringLiteral("7891234000217"));
        EXPECT_EQ(Itens(), (QStringList{"1 1.000 24.900 0.00 N", "3 1.000 4.990 0.00 N"}));
    });
}

// A scale label "2 pppp vvvvv c" under the two label kinds
// (PRECO_PESO_BALANCA): the value is a price of 12,34 or a weight of
// 1,234 kg. The product part is the product's code on a station that
// searches by code, its bar code on another.
TEST_F(TelaVenda, EtiquetaDeBalancaComPrecoPeloCodigoDoProduto)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET PRECO_PESO_BALANCA = 0"));
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("2004100012345"));
        // 12,34 / 5,99 kg, kept to the grams the item row holds.
        EXPECT_EQ(Itens(), QStringList{"41 2.060 5.990 0.00 N"}) << Mensagens();
        ConfereTela(t, 1, QStringLiteral("12,34"));
    });
}

TEST_F(TelaVenda, EtiquetaDeBalancaComPesoPeloCodigoDeBarras)
{
    GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ConsultaPorCodigo"),
             QStringLiteral("N"));
    Executa(QStringLiteral("UPDATE PRODUTO SET CODIGO_BARRA_PRO = '0123' WHERE COD_PRO = 41"));
    Executa(QStringLiteral("UPDATE PARAMETROS SET PRECO_PESO_BALANCA = 1"));
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("2012300012345"));
        EXPECT_EQ(Itens(), QStringList{"41 1.234 5.990 0.00 N"}) << Mensagens();
        ConfereTela(t, 1, QStringLiteral("7,39"));
    });
}

// A weighed product waits for the register's scale; a scale that does not
// answer says so and Enter reads it again.
TEST_F(TelaVenda, ProdutoPesadoNaBalancaComTempoEsgotadoENovaLeitura)
{
    FakeScale balanca;
    balanca.setGatilho(QByteArray(1, 0x05));
    Executa(QStringLiteral("UPDATE CAIXA SET INDICE_BALANCA = 2, PORTA_BALANCA2 = 'COM5', BAUD_BALANCA = 9600"));
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("PortasSeriais"), QStringLiteral("COM5"),
             balanca.caminho());
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("41"));
        EXPECT_TRUE(Espera([&] { return !prompt.registros().isEmpty(); }, 6000));
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{"Erro de Leitura !"});
        EXPECT_TRUE(Itens().isEmpty());
        EXPECT_EQ(t->edtCodBarra->text(), QStringLiteral("41"));
        EXPECT_TRUE(t->edtCodBarra->isEnabled());

        prompt.limpa();
        balanca.responderSempre(QByteArray("\x02" " 000455\x03"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        EXPECT_TRUE(Espera([&] { return t->ModeloItens()->rowCount() == 1; }, 6000));
        EXPECT_EQ(Itens(), QStringList{"41 0.455 5.990 0.00 N"}) << Mensagens();
        ConfereTela(t, 1, QStringLiteral("2,73"));
        EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
        EXPECT_GE(balanca.pedidos(), 2);
    });
}

// The weekday promotion holds from 08:00 to 12:00, to the minute.
TEST_F(TelaVenda, PromocaoPorDiaEHorario)
{
    Executa(QStringLiteral("UPDATE PRODUTO SET PROMOCAO_PRO = 7.99, DIA_SEMANA_PROMOCAO = '02', "
                           "HORA_INICIAL_PROMOCAO = '08:00', HORA_FINAL_PROMOCAO = '12:00' WHERE COD_PRO = 2"));
    QDateTime agora(QDate(2026, 12, 14), QTime(10, 0)); // a Monday
    DefineRelogioVenda([&] { return agora; });
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("7891234000149"));
        agora.setTime(QTime(12, 1));
        Passa(t, QStringLiteral("7891234000149"));
        EXPECT_EQ(Itens(), (QStringList{"2 1.000 8.490 0.50 S", "2 1.000 8.490 0.00 N"})) << Mensagens();
        ConfereTela(t, 2, QStringLiteral("16,48"));
    });
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
}

TEST_F(TelaVenda, FatorDoTipoDeVenda)
{
    Executa(QStringLiteral("UPDATE TIPO_VENDA SET ACRESCIMO_TPV = 10 WHERE COD_TPV = 1"));
    NaVenda([&](TFrmVendasCaixa *t) {
        Passa(t, QStringLiteral("2*7891234000071"));
        EXPECT_EQ(Itens(), QStringList{"1 2.000 27.390 0.00 N"}) << Mensagens();
        ConfereTela(t, 1, QStringLiteral("54,78"));
    });
}

namespace {

// The area of the paint events a widget receives while it watches.
struct AreaPintada : QObject {
    long long area = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                area += qlonglong(r.width()) * r.height();
        return false;
    }
};

// What the screen holds for the widget: its part of the window's backing
// store, where only the parts repainted were drawn again.
QImage NaTela(QWidget *w)
{
    QBackingStore *bs = w->window()->backingStore();
    if (!bs || !bs->paintDevice() || bs->paintDevice()->devType() != QInternal::Image)
        return {};
    const QImage &imagem = *static_cast<QImage *>(bs->paintDevice());
    const qreal escala = imagem.devicePixelRatio();
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)) * escala, w->size() * escala);
    return imagem.copy(r).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// An item entered repaints the grid's new row and the one that loses the
// selection, not every row; what the screen then shows is the grid as a
// fresh paint of the whole sale draws it. The customer monitor shows the
// same rows.
TEST_F(TelaVenda, ItemNovoPintaSoAsLinhasQueMudaram)
{
    NaVenda([&](TFrmVendasCaixa *t) {
        QTableView *grade = t->gridItens;
        // More items than the grid shows: it scrolls with each one. Each is
        // painted before the next, as the cashier's event loop does.
        for (int i = 0; i < 30; ++i) {
            Passa(t, QStringLiteral("7891234000071"));
            QApplication::processEvents();
        }
        ASSERT_EQ(t->ModeloItens()->rowCount(), 30) << Mensagens();
        const int altura = grade->rowHeight(29);
        ASSERT_GT(altura, 0);
        ASSERT_LT(grade->viewport()->height(), 30 * altura) << "a grade mostra a venda toda: nada rola";

        AreaPintada pintada;
        grade->viewport()->installEventFilter(&pintada);
        Passa(t, QStringLiteral("7891234000149"));
        QApplication::processEvents();
        grade->viewport()->removeEventFilter(&pintada);
        ASSERT_EQ(t->ModeloItens()->rowCount(), 31) << Mensagens();
        // The new row and the row that was selected; the whole grid would be
        // several times that.
        EXPECT_GT(pintada.area, 0);
        EXPECT_LE(pintada.area, 3LL * altura * grade->viewport()->width())
            << "a grade foi pintada de novo por inteiro";

        // What is on the screen is what a whole repaint of the grid shows.
        const QImage naTela = NaTela(grade->viewport());
        ASSERT_FALSE(naTela.isNull());
        EXPECT_TRUE(naTela == grade->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "linhas velhas ficaram na tela";
        EXPECT_EQ(grade->currentIndex().row(), 30);
        ConfereTela(t, 31, t->edtRzTotalVenda->text());
    });
}

// F5 opens the program's own closing screen: cash typed in its list, PageDown
// records the payment and the change, and the sale screen clears for the next
// sale.
TEST_F(TelaVenda, F5AbreOFechamentoQueRecebeEFechaAVenda)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The sale receipt the closing prints, caught instead of its preview.
    QStringList impressos;
    DefineSaidaDocumento([&](const pdv::print::RenderedDocument &, const SaidaImpressao &s) { impressos << s.titulo; });
    int venda = 0;
    bool fechamentoVisto = false, livre = false, aindaAberta = false;
    QTimer::singleShot(0, [&] {
        QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
        if (!t)
            return;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        Passa(t, QStringLiteral("2*7891234000071"));
        venda = iCodVendaAtual;
        QTimer::singleShot(0, [&] {
            TFrmFechaVenda *f = FrmFechaVenda.data();
            if (!f)
                return;
            fechamentoVisto = true;
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(f->DBGridFormas));
            f->DBGridFormas->setCurrentCell(0, 1);
            for (QChar c : QStringLiteral("60"))
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            if (f && f->isVisible()) {
                ADD_FAILURE() << "o fechamento não fechou: " << Mensagens();
                f->close();
            }
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        if (!t)
            return;
        livre = iCodVendaAtual == 0;
        // Back in the sale screen's own loop, it is still there for the next sale.
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            aindaAberta = t && t->isVisible();
            if (!t)
                return;
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
    });
    janela->btnEcf->click();
    EXPECT_TRUE(aindaAberta) << "a tela de venda fechou junto com o fechamento";
    DefineSaidaDocumento({});
    EXPECT_EQ(impressos, QStringList{"COMPROVANTE DE VENDA"});
    EXPECT_TRUE(fechamentoVisto) << Mensagens();
    EXPECT_TRUE(livre) << Mensagens();
    ASSERT_GT(venda, 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                   "COD_VENDA = %1").arg(venda)).toString(),
              "1=60.00 9=10.20");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(CAST(TOTAL_VEN AS NUMERIC(15, 2)) AS VARCHAR(20)) FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString(), "49.80");
}
