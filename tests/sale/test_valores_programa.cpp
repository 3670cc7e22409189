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
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"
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
