// The amounts of a sale typed as a cashier types it, in the program started
// as main() starts it: weighed items and quantities with decimals whose
// item totals fall on half a cent (where halves to even and halves up part
// ways), with and without the register's truncation, and a discount spread
// over the items. The sale screen, the closing and its change, VENDAS, the
// NFC-e's items and totals, the printed DANFC-e and the register's review
// all carry one amount.
#include "apoio_programa.h"

#include "cash_receivables/register/UConsVendaCaixa.h"
#include "platform/ui/CurrencyEdit.h"
#include "restaurant/data/ContasMesa.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"
#include "tests/restaurant/apoio_contas.h"
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/TelaFechamento.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>

using namespace venda_teste;
using namespace sefaz_venda;

namespace {

struct CasoValores {
    const char *nome;
    QStringList codigos; // typed into the sale screen, "quantity*code"
    const char *desconto; // the closing's discount: "5%" a percentage, "0,03" cents (F6), "" none
    const char *dinheiro; // cash typed on the closing
    const char *itens;    // each item's amount (grid, det/vProd), blank-separated
    const char *total;    // screen, closing, VENDAS, vNF, DANFC-e
    const char *troco;
};

QStringList Todos(const QString &xml, const QString &elemento)
{
    QStringList r;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
    for (auto it = re.globalMatch(xml); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

QString Virgula(QString s)
{
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

class ValoresNoPrograma : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        // The cashier's register period of today.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
        // Receipts of this register are NFC-e.
        Executa(QStringLiteral("UPDATE CAIXA SET ST = 0 WHERE COD_CAI = 1"));
    }

    // One case sold from the sale screen and checked everywhere; the vNF
    // of its document.
    Currency Vende(TFrmPadraoVidODo *janela, const CasoValores &c)
    {
        SCOPED_TRACE(c.nome);
        prompt.limpa();
        RespondeOProximoEnvio(sefaz);
        const int impressosAntes = impressos.size();
        QStringList linhas;
        QString telaTotal, devido, aPagar, troco;
        const QString desconto = QString::fromUtf8(c.desconto);
        const int venda = VendeEFecha(
            janela, c.codigos,
            [&](TFrmFechaVenda *f) {
                if (TFrmVendasCaixa *t = FrmVendasCaixa.data()) {
                    telaTotal = t->EdtTotalVenda->text();
                    const ModeloItensVenda *m = t->ModeloItens();
                    for (int i = 0; i < m->rowCount(); ++i)
                        linhas << m->data(m->index(i, 4)).toString();
                }
                f->activateWindow();
                f->DBGridFormas->setFocus(Qt::OtherFocusReason);
                QApplication::processEvents();
                if (desconto.endsWith(QLatin1Char('%'))) {
                    QTest::keyClick(f->DBGridFormas, Qt::Key_F3);
                    f->EdtPercentualDesconto->selectAll();
                    QTest::keyClicks(f->EdtPercentualDesconto, desconto.chopped(1));
                    QTest::keyClick(f->EdtPercentualDesconto, Qt::Key_Return);
                } else if (!desconto.isEmpty()) {
                    prompt.respondeTexto(desconto);
                    QTest::keyClick(f->DBGridFormas, Qt::Key_F6);
                }
                // The sale's form (cash, the first row) holds what is due.
                devido = f->DBGridFormas->item(0, 1)->text();
                ValorNaFormaFechamento(f, 1, QString::fromUtf8(c.dinheiro));
                // Leaving the list works the change out.
                f->btnOK->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                aPagar = f->pnlFaltaPagar->text();
                troco = f->pnlTroco->text();
            },
            [this] { return Mensagens(); });
        EXPECT_GT(venda, 0) << Mensagens();
        const QString total = QString::fromUtf8(c.total);
        const QString itens = QString::fromUtf8(c.itens);
        EXPECT_EQ(linhas.join(QLatin1Char(' ')), itens) << "the sale screen's lines";
        Currency somaItens;
        for (const QString &item : itens.split(QLatin1Char(' ')))
            somaItens += *Currency::parse(QString(item).replace(QLatin1Char(','), QLatin1Char('.')));
        EXPECT_EQ(telaTotal, FormatFloat(QStringLiteral("#,##0.00"), somaItens)) << "the sale screen's total";
        EXPECT_EQ(devido, total) << "the closing's amount due";
        EXPECT_EQ(troco, QString::fromUtf8(c.troco)) << "the closing's change";
        EXPECT_EQ(aPagar, "0,00");
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Troco\r") + QString::fromUtf8(c.troco)))
            << Mensagens();

        // What the sale stored.
        EXPECT_EQ(Virgula(Valor(QStringLiteral("SELECT CAST(TOTAL_VEN AS VARCHAR(20)) FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString()),
                  total)
            << "VENDAS.TOTAL_VEN";
        EXPECT_EQ(Virgula(Valor(QStringLiteral("SELECT CAST(F.VALOR AS VARCHAR(20)) FROM VENDAS_FORMAS_PAGAMENTO F INNER JOIN "
                                               "FORMAS_PAGAMENTO P ON P.CODIGO = F.COD_FORMA WHERE P.TIPO = 'TR' "
                                               "AND F.COD_VENDA = %1")
                                    .arg(venda))
                              .toString()),
                  QString::fromUtf8(c.troco))
            << "the change row";

        // Its NFC-e: the items, their sum, the total and the change.
        const VendaGravada v = Le(venda);
        EXPECT_EQ(v.protocolo, kProtocolo) << Mensagens();
        const QStringList det = Todos(v.xml.left(v.xml.indexOf(QLatin1String("<total>"))), QStringLiteral("vProd"));
        EXPECT_EQ(Virgula(det.join(QLatin1Char(' '))), itens) << "det/prod/vProd";
        EXPECT_EQ(Virgula(ConteudoElemento(v.xml, QStringLiteral("vNF"))), total) << "vNF";
        EXPECT_EQ(Virgula(ConteudoElemento(v.xml, QStringLiteral("vTroco"))), QString::fromUtf8(c.troco)) << "vTroco";
        Currency soma;
        for (const QString &p : det)
            soma += *Currency::parse(p);
        const Currency vNF = *Currency::parse(ConteudoElemento(v.xml, QStringLiteral("vNF")));
        Currency descontos;
        const QString itensXml = v.xml.left(v.xml.indexOf(QLatin1String("<total>")));
        for (const QString &d : Todos(itensXml, QStringLiteral("vDesc")))
            descontos += *Currency::parse(d);
        EXPECT_EQ(soma - descontos, vNF) << "the items less their discounts";
        EXPECT_TRUE(DocumentoValido(QStringLiteral("valores-") + QString::fromUtf8(c.nome), v.xml, false));

        // The DANFC-e printed for it.
        EXPECT_EQ(impressos.size(), impressosAntes + 1) << Mensagens();
        if (danfe_teste::ferramentasPDF() && impressos.size() > impressosAntes) {
            const QString texto = TextoImpresso(impressosAntes);
            EXPECT_TRUE(texto.contains(QStringLiteral("Valor a Pagar R$ ") + total)) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("Troco R$ ") + QString::fromUtf8(c.troco))) << texto.toStdString();
            for (const QString &item : itens.split(QLatin1Char(' ')))
                EXPECT_TRUE(texto.contains(item)) << item.toStdString() << " em " << texto.toStdString();
        }
        return vNF;
    }

    // The register's review of the operator's day, from the main window.
    QString TotalVendasDaConferencia(TFrmPadraoVidODo *janela)
    {
        janela->C204Click();
        if (!FrmConsVendaCaixa)
            return QString();
        TFrmConsVendaCaixa::SelecionaCodigo(FrmConsVendaCaixa->comboOperador, iCodUsuario);
        FrmConsVendaCaixa->comboIDCaixa->setCurrentIndex(FrmConsVendaCaixa->comboIDCaixa->findData(41));
        FrmConsVendaCaixa->btnCarregarClick();
        return FrmConsVendaCaixa->Total(QStringLiteral("edtTotalVendas"))->text();
    }

    void VendeTodos(const QList<CasoValores> &casos)
    {
        TFrmPadraoVidODo *janela = IniciaCaixa();
        ASSERT_NE(janela, nullptr) << Mensagens();
        ASSERT_EQ(iModeloDocumento, MODELO_NFCE);
        Currency documentos;
        for (const CasoValores &c : casos)
            documentos += Vende(janela, c);
        // The register's sales are the sum of its documents.
        EXPECT_EQ(TotalVendasDaConferencia(janela), FormatFloat(QStringLiteral("#,##0.00"), documentos)) << Mensagens();
    }
};

} // namespace

TEST_F(ValoresNoPrograma, CadaItemArredondadoUmaVezDaTelaAoDocumento)
{
    // 1,5 kg x 4,99 = 7,485; 0,65 kg x 32,90 = 21,385; 0,15 kg x 59,90 = 8,985:
    // the sale shows each item with halves up, and so does its document.
    const QList<CasoValores> casos = {
        {"arroz e batata", {"1", "1,5*43"}, "", "50", "24,90 7,49", "32,39", "17,61"},
        {"duas pesagens", {"1,5*43", "1,5*43"}, "", "20", "7,49 7,49", "14,98", "5,02"},
        {"presunto e refeicao", {"0,65*47", "0,15*52"}, "", "31", "21,39 8,99", "30,38", "0,62"},
        {"desconto percentual", {"1", "1,5*43", "0,65*47"}, "10%", "50", "24,90 7,49 21,39", "48,40", "1,60"},
        {"desconto em centavos", {"23", "23", "23", "23", "38"}, "0,03", "10", "1,99 1,99 1,99 1,99 1,49", "9,42",
         "0,58"},
    };
    VendeTodos(casos);
}

TEST_F(ValoresNoPrograma, CaixaQueTruncaTruncaTambemODocumento)
{
    Executa(QStringLiteral("UPDATE CAIXA SET TRUNCAR_CAI = 'S' WHERE COD_CAI = 1"));
    // 0,45 kg x 9,90 = 4,455 cut to 4,45 (halves to even would give 4,46).
    const QList<CasoValores> casos = {
        {"maca e batata", {"0,45*48", "1,5*43"}, "", "12", "4,45 7,48", "11,93", "0,07"},
    };
    VendeTodos(casos);
}

namespace {

// A tab paid at the NFC-e register: the amounts typed against the forms
// (code, amount) and what its document must say.
struct CasoMesa {
    const char *nome;
    bool acrescimoNoCupom; // CAIXA.BR_TS_ACRES_CUPOM
    QList<std::pair<int, const char *>> formas;
    const char *vNF;
    const char *pagamentos; // "tPag:vPag" of each detPag
    const char *troco;      // the change given, VENDAS_FORMAS_PAGAMENTO's TR row
};

// "01:175.02 99:74.77": each detPag of the document.
QString Pagamentos(const QString &xml)
{
    QStringList r;
    const QRegularExpression re(QStringLiteral("<detPag>.*?<tPag>([^<]*)</tPag>.*?<vPag>([^<]*)</vPag>"),
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        r << m.captured(1) + QLatin1Char(':') + m.captured(2);
    }
    return r.join(QLatin1Char(' '));
}

class TrocoNoPrograma : public ValoresNoPrograma {
protected:
    void SetUp() override
    {
        ValoresNoPrograma::SetUp();
        Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                               "WHERE COD_CAI = 1"));
        // The debit card recorded as typed, without its instalment screen.
        Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET LANCA_CARTAO_MANUAL = 'N' WHERE CODIGO = 2"));
    }
    void TearDown() override
    {
        EXPECT_EQ(DescartaPassosPendentes(), 0) << "a window the test waited for never came";
        ValoresNoPrograma::TearDown();
    }

    // Table 7 of the demo day: 1,333 kg and 0,650 kg of the self-service
    // meal, fries and a juice (79,85 + 38,94 + 22,00 + 9,00 = 149,79), two
    // persons: 14,98 of fee and 10,00 of cover, 174,77 to pay.
    void AbreMesa7()
    {
        auto db = base->connect();
        pdv::db::Transaction tr(db.get());
        tr.startTransaction();
        const int codigo = AbreConta(tr, Mesa(7));
        for (const auto &[produto, quant, valor] : {std::tuple{52, "1.333", "59.90"}, std::tuple{52, "0.650", "59.90"},
                                                   std::tuple{50, "1", "22"}, std::tuple{51, "1", "9"}})
            InsereItem(tr, Linha(codigo, produto, quant, valor));
        GravaPessoas(tr, codigo, 2);
        AtualizaTotalConta(tr, codigo);
        tr.commit();
    }

    // The table screen from the main window, table 7 typed, F6 (the fiscal
    // receipt), the amounts typed on the closing, PageDown. The sale's code.
    int VendeMesa(TFrmPadraoVidODo *janela, const CasoMesa &c)
    {
        int venda = 0;
        bool rodou = false;
        QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
            QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
            rodou = true;
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            t->EdtMesa->setFocus();
            QTest::keyClicks(t->EdtMesa, QStringLiteral("7"));
            QTest::keyClick(t->EdtMesa, Qt::Key_Return);
            EXPECT_EQ(t->EdtTotalTotal->text(), QStringLiteral("174,77")) << Mensagens();
            QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
                QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
                v->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(v));
                venda = iCodVendaAtual;
                QuandoAparecer([] { return FrmFechaVenda.data(); }, [&](QWidget *) {
                    QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
                    f->activateWindow();
                    EXPECT_EQ(f->DBGridFormas->item(0, 1)->text(), QStringLiteral("174,77"));
                    for (const auto &[forma, valor] : c.formas)
                        ValorNaFormaFechamento(f, forma, QString::fromUtf8(valor));
                    f->btnOK->setFocus(Qt::TabFocusReason);
                    QApplication::processEvents();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
                    if (f && f->isVisible()) {
                        ADD_FAILURE() << "o fechamento não fechou: " << Mensagens();
                        f->close();
                    }
                });
                QTest::keyClick(v->edtCodBarra, Qt::Key_F5);
                if (v && v->isVisible()) {
                    ADD_FAILURE() << "a venda da mesa não fechou: " << Mensagens();
                    v->done(QDialog::Rejected);
                }
            });
            QTest::keyClick(t->EdtMesa, Qt::Key_F6);
            if (t && t->isVisible())
                t->close();
        });
        janela->M017Click();
        EXPECT_TRUE(rodou);
        return venda;
    }

    // The document, the change row and the printed receipt of a sale.
    void ConfereDocumento(int venda, const char *vNF, const char *pagamentos, const char *troco, int impressosAntes)
    {
        const VendaGravada v = Le(venda);
        EXPECT_EQ(v.protocolo, kProtocolo) << Mensagens();
        EXPECT_EQ(ConteudoElemento(v.xml, QStringLiteral("vNF")), QString::fromLatin1(vNF));
        EXPECT_EQ(Pagamentos(v.xml), QString::fromLatin1(pagamentos));
        const Currency trocoDado = *Currency::parse(QString::fromLatin1(troco));
        const QString vTroco = ConteudoElemento(v.xml, QStringLiteral("vTroco"));
        EXPECT_EQ(vTroco.isEmpty() ? Currency() : *Currency::parse(vTroco), trocoDado) << "vTroco";
        Currency pagos;
        for (const QString &p : QString::fromLatin1(pagamentos).split(QLatin1Char(' ')))
            pagos += *Currency::parse(p.section(QLatin1Char(':'), 1));
        EXPECT_EQ(pagos - trocoDado, *Currency::parse(QString::fromLatin1(vNF))) << "the payments less the change";
        EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(F.VALOR AS VARCHAR(20)) FROM VENDAS_FORMAS_PAGAMENTO F INNER JOIN "
                                       "FORMAS_PAGAMENTO P ON P.CODIGO = F.COD_FORMA WHERE P.TIPO = 'TR' AND F.COD_VENDA = %1")
                          .arg(venda))
                      .toString(),
                  QString::fromLatin1(troco))
            << "the change given";
        EXPECT_TRUE(DocumentoValido(QStringLiteral("troco-%1").arg(venda), v.xml, false));
        if (!danfe_teste::ferramentasPDF())
            return;
        QString danfce;
        for (int i = impressosAntes; i < impressos.size(); ++i)
            if (const QString texto = TextoImpresso(i); texto.contains(QStringLiteral("Valor a Pagar R$")))
                danfce = texto;
        ASSERT_FALSE(danfce.isEmpty()) << Mensagens();
        const QString textoTroco = FormatFloat(QStringLiteral("#,##0.00"), trocoDado);
        if (trocoDado > Currency())
            EXPECT_TRUE(danfce.contains(QStringLiteral("Troco R$ ") + textoTroco)) << danfce.toStdString();
        else
            EXPECT_FALSE(danfce.contains(QStringLiteral("Troco R$"))) << danfce.toStdString();
        EXPECT_TRUE(danfce.contains(QStringLiteral("Valor a Pagar R$ ") + Virgula(QString::fromLatin1(vNF))))
            << danfce.toStdString();
    }
};

} // namespace

// Table 7's tab (149,79 of items, 14,98 of fee, 10,00 of cover) paid with
// cash, a card and both, with the fee and cover out of the document and in
// it: the document's payments less its change are its vNF, and its change is
// the change the cashier gave. Out of the document, the fee and cover come
// off the cash first, the card keeping what it charged.
TEST_F(TrocoNoPrograma, TaxaEForaDoCupomNaoViraTroco)
{
    const QList<CasoMesa> casos = {
        {"fora: dinheiro com troco", false, {{1, "200"}}, "149.79", "01:175.02", "25.23"},
        {"fora: cartão", false, {{2, "174,77"}, {1, "0"}}, "149.79", "99:149.79", "0.00"},
        {"fora: dinheiro e cartão", false, {{1, "100"}, {2, "74,77"}}, "149.79", "01:75.02 99:74.77", "0.00"},
        {"no cupom: dinheiro com troco", true, {{1, "200"}}, "174.77", "01:200.00", "25.23"},
        {"no cupom: cartão", true, {{2, "174,77"}, {1, "0"}}, "174.77", "99:174.77", "0.00"},
        {"no cupom: dinheiro e cartão", true, {{1, "100"}, {2, "74,77"}}, "174.77", "01:100.00 99:74.77", "0.00"},
    };
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_EQ(iModeloDocumento, MODELO_NFCE);
    for (const CasoMesa &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(QStringLiteral("UPDATE CAIXA SET BR_TS_ACRES_CUPOM = '%1' WHERE COD_CAI = 1")
                    .arg(c.acrescimoNoCupom ? QLatin1Char('S') : QLatin1Char('N')));
        AbreMesa7();
        prompt.limpa();
        RespondeOProximoEnvio(sefaz);
        const int antes = int(impressos.size());
        const int venda = VendeMesa(janela, c);
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(Valor(QStringLiteral("SELECT TOTAL_VEN || '|' || TAXA_GORJETA || '|' || TAXA_COVER FROM VENDAS "
                                       "WHERE COD_VEN = %1").arg(venda))
                      .toString(),
                  QStringLiteral("149.79|14.98|10.00"));
        ConfereDocumento(venda, c.vNF, c.pagamentos, c.troco, antes);
        // The weights print with their decimals: 1,333 x 59,90 is 79,85.
        if (c.acrescimoNoCupom && danfe_teste::ferramentasPDF()) {
            bool achou = false;
            for (int i = antes; i < impressos.size(); ++i)
                achou = achou || TextoImpresso(i).contains(QStringLiteral("1,333 KG x 59,90"));
            EXPECT_TRUE(achou);
        }
    }
}

// An imported budget's freight (10,00 on 67,17 of goods) is charged with
// the sale and kept out of the NFC-e: the cash of 80,00 is listed less the
// freight, and the change is the 2,83 the cashier gave.
TEST_F(TrocoNoPrograma, FreteDoOrcamentoForaDoCupomNaoViraTroco)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    RespondeOProximoEnvio(sefaz);
    const int antes = int(impressos.size());
    QString devido;
    const int venda = VendeEFecha(
        janela, QStringList{},
        [&](TFrmFechaVenda *f) {
            devido = f->DBGridFormas->item(0, 1)->text();
            ValorNaFormaFechamento(f, 1, QStringLiteral("80"));
            f->btnOK->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
        },
        [this] { return Mensagens(); }, [](TFrmVendasCaixa *t) {
            QTest::keyClick(t, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClicks(t->EdtAuxVenda, QStringLiteral("1001"));
            QTest::keyClick(t->EdtAuxVenda, Qt::Key_Return);
        });
    ASSERT_GT(venda, 0) << Mensagens();
    EXPECT_EQ(devido, QStringLiteral("77,17"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(VALOR_FRETE_ORC AS VARCHAR(20)) FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString(),
              QStringLiteral("10.00"));
    ConfereDocumento(venda, "67.17", "01:70.00", "2.83", antes);
}
