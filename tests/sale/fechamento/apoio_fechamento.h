#pragma once
// Helpers of the closing tests: the NFC-e demo shop of the sale tests with a
// sale recorded through the sale records, payment screens that record what
// they were asked and answer as the test says, documents caught on their way
// to the printer and written to PDF, and keys typed where the cashier types.
#include "tests/sale/apoio_venda.h"

#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "platform/print/Printers.h"
#include "sale/screens/PagamentosFechamento.h"
#include "sale/screens/UFechaVenda.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace fechamento_teste {

using venda_teste::DocumentoValido;
using venda_teste::V;

// Records each call and answers from what the test set.
class PagamentosTeste : public IPagamentosFechamento {
public:
    QStringList chamadas;
    bool credito = true, cheques = true, dadosCliente = true, cartaoManual = true, smartTef = false, tef = false;
    RespostaCobrancaPix pix;
    std::function<void(const PedidoDadosCliente &)> aoDadosCliente;
    // A SmartTEF payment approved before a stop, and whether its reversal works.
    SmartTefAprovado smartTefAprovado;
    bool estornoSmartTef = true;

    RespostaCreditoCliente CreditoCliente(const PedidoCreditoCliente &p) override
    {
        chamadas << QStringLiteral("CreditoCliente(%1|%2)").arg(p.iCodCliente).arg(FormatFloat("0.00", p.cValor));
        return {credito, QStringLiteral("VENDA %1").arg(p.iCodVenda)};
    }
    bool Cheques(int cliente) override
    {
        chamadas << QStringLiteral("Cheques(%1)").arg(cliente);
        return cheques;
    }
    bool DadosCliente(const PedidoDadosCliente &p) override
    {
        chamadas << QStringLiteral("DadosCliente(%1|%2)").arg(p.sTipoPagamento, FormatFloat("0.00", p.cValor));
        if (aoDadosCliente)
            aoDadosCliente(p);
        return dadosCliente;
    }
    RespostaCobrancaPix CobrancaPix(const PedidoCobrancaPix &p) override
    {
        chamadas << QStringLiteral("CobrancaPix(%1|%2|%3)").arg(p.iCodFormaPagamento).arg(FormatFloat("0.00", p.cValor),
                                                                                        p.sPixChave);
        return pix;
    }
    bool CartaoManual(const PedidoCartaoManual &p) override
    {
        chamadas << QStringLiteral("CartaoManual(%1|%2|%3)")
                        .arg(p.iCodFormaPagamento)
                        .arg(FormatFloat("0.00", p.cValor), p.bDebito ? "DEBITO" : "CREDITO");
        return cartaoManual;
    }
    bool SmartTef(const PedidoSmartTefFechamento &p) override
    {
        chamadas << QStringLiteral("SmartTef(%1)").arg(FormatFloat("0.00", p.cValor));
        return smartTef;
    }
    bool TefDiscado(const PedidoTefDiscadoFechamento &p) override
    {
        chamadas << QStringLiteral("TefDiscado(%1)").arg(p.cValorCartao.toDouble(), 0, 'f', 2);
        return tef;
    }
    SmartTefAprovado SmartTefAprovadoDaVenda(int) override { return smartTefAprovado; }
    bool EstornaSmartTef(int iCodVenda, QString &sErro) override
    {
        chamadas << QStringLiteral("EstornaSmartTef(%1)").arg(iCodVenda);
        if (!estornoSmartTef) {
            sErro = QStringLiteral("HTTP 500: indisponível");
            return false;
        }
        smartTefAprovado = SmartTefAprovado();
        return true;
    }
};

// What the closing asked of the sale screen.
class TelaVendaTeste : public ITelaVendaFechamento {
public:
    QStringList chamadas;
    void AbreVenda(int modelo) override { chamadas << QStringLiteral("AbreVenda(%1)").arg(modelo); }
    void MarcaDocumentosVendidos() override { chamadas << QStringLiteral("MarcaDocumentosVendidos"); }
};

// A document on its way to a printer, kept as the PDF it would print.
struct Impresso {
    QString titulo, impressora, texto;
};

inline QString TextoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Types the text where the focus is, key by key, as the cashier does.
inline void Digita(const QString &texto)
{
    for (QChar c : texto) {
        QWidget *w = QApplication::focusWidget();
        if (!w)
            return;
        QTest::keyClick(w, c.toLatin1());
    }
}

inline void Tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget *w = QApplication::focusWidget();
    if (!w) {
        // A window that just closed hands the activation back through the event loop.
        QApplication::processEvents();
        w = QApplication::focusWidget();
    }
    if (w)
        QTest::keyClick(w, k, m);
    QApplication::processEvents();
}

class Fechamento : public venda_teste::VendaNFCe {
protected:
    void SetUp() override
    {
        VendaNFCe::SetUp();
        CriaModulosPadrao();
        iModeloDocumentoCaixa = MODELO_NFCE;
        iIndiceGaveta = 0;
        pagamentos = std::make_shared<PagamentosTeste>();
        DefinePagamentosFechamento(pagamentos);
        DefineImpressoraNFCe([] { return QStringLiteral("RECIBO"); });
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            const QString pdf = home.path() + QStringLiteral("/impresso%1.pdf").arg(impressos.size() + 1);
            QString erro;
            EXPECT_TRUE(pdv::print::exportPdf(d, pdf, {}, &erro)) << erro.toStdString();
            impressos.append({s.titulo, s.impressora, TextoPdf(pdf)});
        });
    }
    void TearDown() override
    {
        tela.reset();
        DefinePagamentosFechamento(nullptr);
        DefineImpressoraNFCe({});
        DefineSaidaDocumento({});
        MapaImpressoras().clear();
        LiberaModulosPadrao();
        VendaNFCe::TearDown();
    }

    // A sale opened and its items written, as the sale screen leaves it at F5.
    int AbreVendaComItens(const QList<Item> &itens, int cliente = 1, int tipoVenda = 1)
    {
        const int venda = IniciaVenda(0, 0, 0, cliente, 1, tipoVenda, 0, 0, QString());
        iCodVendaAtual = venda;
        int ordem = 0;
        total = Currency();
        for (const Item &i : itens) {
            GravaItemVenda(venda, i.produto, ++ordem, 1, 0, 0, V(i.quantidade), V(i.preco), Currency(), "$", false, 0,
                           0, 0, 0, QString());
            total += V(i.quantidade) * V(i.preco);
        }
        return venda;
    }

    VendaFechamento Dados(int venda, int cliente = 1, int tipoVenda = 1)
    {
        VendaFechamento d;
        d.iCodVenda = venda;
        d.cValorVenda = total;
        d.cTotalVendaTela = total;
        d.iCodCliente = cliente;
        d.sNomeCliente = QStringLiteral("CONSUMIDOR FINAL");
        d.iCodTipoVenda = tipoVenda;
        d.sTipoVenda = QStringLiteral("A VISTA");
        d.sCodVendedor = QStringLiteral("1");
        d.sNomeVendedor = QStringLiteral("VENDEDOR PADRAO");
        d.iModeloDocumento = iModeloDocumento;
        return d;
    }

    // The closing on screen (not modal: the test drives it).
    TFrmFechaVenda *Abre(const VendaFechamento &d)
    {
        tela = std::make_unique<TFrmFechaVenda>(d, &vendaTela);
        tela->show();
        QApplication::processEvents();
        return tela.get();
    }

    int Linha(int codigoForma) const
    {
        for (int i = 0; i < tela->CDSFormas.size(); ++i)
            if (tela->CDSFormas[i].CODIGO == codigoForma)
                return i;
        return -1;
    }
    // Types an amount against a form in the list, as the cashier does.
    void DigitaValor(int codigoForma, const QString &valor)
    {
        const int linha = Linha(codigoForma);
        ASSERT_GE(linha, 0) << "forma " << codigoForma << " não oferecida";
        tela->DBGridFormas->setFocus();
        QApplication::processEvents();
        tela->DBGridFormas->setCurrentCell(linha, 1);
        Digita(valor);
        Tecla(Qt::Key_Down);
    }

    QString Formas(int venda)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT COD_FORMA, VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = :V ORDER BY COD_FORMA"));
        q.paramByName(QStringLiteral("V")).setInteger(venda);
        q.open();
        QStringList r;
        for (; !q.eof(); q.next())
            r << QStringLiteral("%1=%2").arg(q.field(0).asInteger()).arg(FormatFloat("0.00", q.field(1).asCurrency()));
        return r.join(' ');
    }
    QString Meios(int venda)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT MEIO_PAGAMENTO, VALOR_PAGO FROM MEIOS_PAGAMENTOS_ECF WHERE COD_VEN = :V ORDER BY CODIGO"));
        q.paramByName(QStringLiteral("V")).setInteger(venda);
        q.open();
        QStringList r;
        for (; !q.eof(); q.next())
            r << QStringLiteral("%1=%2").arg(q.field(0).asString().trimmed(), FormatFloat("0.00", q.field(1).asCurrency()));
        return r.join(' ');
    }

    QStringList Atencoes() const { return prompt.textos(PromptKind::Atencao); }
    // Every message and question so far, for the failure messages.
    QString Mensagens() const
    {
        QStringList textos;
        for (const PromptRequest &r : prompt.registros())
            textos << r.texto + (r.texto2.isEmpty() ? QString() : QStringLiteral(" / ") + r.texto2);
        return textos.join(QStringLiteral(" | "));
    }

    std::shared_ptr<PagamentosTeste> pagamentos;
    TelaVendaTeste vendaTela;
    std::unique_ptr<TFrmFechaVenda> tela;
    QList<Impresso> impressos;
    Currency total;
};

} // namespace fechamento_teste
