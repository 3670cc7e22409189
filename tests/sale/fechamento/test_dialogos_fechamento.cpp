// The receipt customer dialog and the price-table choice.
#include "apoio_fechamento.h"

#include "platform/ui/Teclado.h"
#include "sale/screens/UDadosCupom.h"
#include "sale/screens/UTotalProdutos.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>

using namespace fechamento_teste;

namespace {

class DadosCupomTeste : public Fechamento {
protected:
    int venda = 0;
    void SetUp() override
    {
        Fechamento::SetUp();
        venda = AbreVendaComItens({{1, "1", "10"}});
    }
    QString R04(int v)
    {
        return Texto(QStringLiteral("SELECT COALESCE(R04_NOME_CLIENTE, '') || '|' || COALESCE(R04_CNPJ_CLIENTE, '') || '|' "
                                    "|| COALESCE(R04_EMAIL_CLIENTE, '') || '|' || COALESCE(R04_CELULAR_CLIENTE, '') FROM "
                                    "VENDAS WHERE COD_VEN = %1")
                         .arg(v));
    }
    std::unique_ptr<TfrmDadosCupom> Dialogo()
    {
        auto d = std::make_unique<TfrmDadosCupom>();
        d->edtCodVenda->setText(QString::number(venda));
        d->show();
        QApplication::processEvents();
        return d;
    }
};

TEST_F(DadosCupomTeste, ConcluiSozinhoEVazioNaoApagaOClienteGuardado)
{
    Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'ANA', R04_CNPJ_CLIENTE = '52998224725' WHERE COD_VEN = %1")
                .arg(venda));
    auto d = Dialogo();
    EXPECT_EQ(QApplication::focusWidget(), d->edtCPF);
    EXPECT_TRUE(d->Timer1->isActive());
    for (int i = 0; i < 5; ++i)
        d->Timer1Timer();
    EXPECT_EQ(d->lblMensagem->text(), "Será Finalizado em [0] segundos");
    EXPECT_TRUE(d->isVisible());
    d->Timer1Timer(); // the sixth second
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->Concluido());
    EXPECT_EQ(R04(venda), "ANA|52998224725||");

    // With something given it concludes with it.
    d = Dialogo();
    d->edtNome->setText(QStringLiteral("JOAO"));
    for (int i = 0; i < 6; ++i)
        d->Timer1Timer();
    EXPECT_TRUE(d->Concluido());
    EXPECT_EQ(R04(venda), "JOAO|||");
}

// Any key typed in the dialog holds it, even one the field refuses; once it
// closed by itself, the keys that follow reach no field until the keyboard
// has been quiet a moment.
TEST_F(DadosCupomTeste, TeclaNoDialogoParaAContagemETeclasDoFechamentoSozinhoNaoPassam)
{
    auto d = Dialogo();
    for (int i = 0; i < 5; ++i)
        d->Timer1Timer();
    QTest::keyClick(d->edtCPF, Qt::Key_A); // the CPF mask takes no letter
    EXPECT_EQ(d->Documento(), "");
    EXPECT_FALSE(d->Timer1->isActive());
    EXPECT_EQ(d->lblMensagem->text(), "");
    EXPECT_TRUE(d->isVisible());
    d->close();

    QLineEdit embaixo;
    embaixo.show();
    embaixo.activateWindow();
    embaixo.setFocus();
    d = Dialogo();
    for (int i = 0; i < 6; ++i)
        d->Timer1Timer();
    ASSERT_FALSE(d->isVisible());
    QTest::keyClicks(&embaixo, QStringLiteral("12345"));
    EXPECT_EQ(embaixo.text(), "");
    EXPECT_TRUE(pdv::ui::TeclasRetidas());
}

// Keys as the window system hands them over, stamped with when they were
// typed (on a clock of its own, one for the whole process as the window
// system's is: the program learns how it stands once) and one each 60 ms.
struct TecladoCarimbado {
    static quint64 Carimbo(qint64 ms) { return quint64(9'000'000 + ms); }
    qint64 Agora() const { return pdv::ui::AgoraMs(); }
    // A key handled as soon as it was typed: how the two clocks stand.
    void Acerta(QWidget *w)
    {
        QKeyEvent e(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        e.setTimestamp(Carimbo(Agora()));
        QApplication::sendEvent(w, &e);
    }
    // Typed from `desde` on, each key handled as it is typed.
    void Digita(const QString &texto, qint64 desde)
    {
        for (QChar c : texto) {
            const int k = c == QLatin1Char('\r') ? int(Qt::Key_Return) : Qt::Key_0 + c.digitValue();
            QTest::qWait(int(std::max<qint64>(0, desde - Agora())));
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent e(t, k, Qt::NoModifier, QString(c));
                e.setTimestamp(Carimbo(desde));
                QApplication::sendEvent(QApplication::focusWidget(), &e);
            }
            desde += 60;
        }
    }
};

QLabel *AvisoNaTela()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible())
            return static_cast<QLabel *>(w);
    return nullptr;
}

// The receipt's CPF typed from the closing's "Dados do Cliente" as its
// seconds run out: begun in it (in its last second, or still on its way
// when the seconds ran out) it stays there and the dialog waits for the
// cashier; begun right after it went, or half a second later (before a
// person sees it go), it reaches neither the cash amount nor the sale, the
// focus stays on the cash amount and the note beside it says to type again,
// over no figure of the closing.
TEST_F(DadosCupomTeste, OCpfDigitadoQuandoODialogoFechaSozinhoNuncaViraDinheiro)
{
    TFrmFechaVenda *f = Abre(Dados(venda));
    TecladoCarimbado teclado;
    const struct {
        const char *quando;
        int depoisMs; // typed in the closing this long after the dialog went; -1 in the dialog
        bool aCaminho; // its first key queued, not yet delivered, as the seconds run out
    } casos[] = {
        {"no último segundo", -1, false},
        {"a caminho quando os segundos acabam", -1, true},
        {"logo depois", 0, false},
        {"meio segundo depois", 500, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.quando);
        bool visto = false, esperou = false;
        QString documento;
        qint64 fechou = 0;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TfrmDadosCupom *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            visto = true;
            for (int i = 0; i < 5; ++i)
                d->Timer1Timer();
            if (c.depoisMs < 0 && !c.aCaminho)
                QTest::keyClick(d->edtCPF, Qt::Key_1);
            if (c.aCaminho) {
                QCoreApplication::postEvent(d->edtCPF, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
                QCoreApplication::postEvent(d->edtCPF, new QKeyEvent(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1"));
            }
            teclado.Acerta(d);
            fechou = teclado.Agora();
            d->Timer1Timer(); // the sixth second
            if (!d->isVisible())
                return;
            esperou = true;
            // It waits for the cashier, who finishes the CPF.
            d->Timer1Timer();
            EXPECT_TRUE(d->isVisible());
            QTest::keyClicks(d->edtCPF, QStringLiteral("2345678909"));
            documento = d->Documento();
            d->btnCancelarClick();
        });
        f->btnDadosDoCliente->click();
        ASSERT_TRUE(visto);
        EXPECT_EQ(esperou, c.depoisMs < 0);
        if (c.depoisMs < 0) {
            EXPECT_EQ(documento, "12345678909");
        } else {
            // The closing active again (the window system hands it back).
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f->DBGridFormas; }, 5000));
            ASSERT_EQ(f->DBGridFormas->currentRow(), 0);
            teclado.Digita(QStringLiteral("12345678909\r"), fechou + c.depoisMs);
            EXPECT_EQ(QApplication::focusWidget(), f->DBGridFormas);
            // Beside DINHEIRO's amount, over none of the figures.
            QLabel *aviso = AvisoNaTela();
            ASSERT_TRUE(aviso);
            EXPECT_TRUE(aviso->text().contains(QStringLiteral("Digite de novo.\nNão usado: 1"))) << aviso->text().toStdString();
            const QRect celula = f->DBGridFormas->visualRect(f->DBGridFormas->model()->index(0, 1));
            const QRect dinheiro(f->DBGridFormas->viewport()->mapToGlobal(celula.topLeft()), celula.size());
            EXPECT_GE(aviso->geometry().top(), dinheiro.bottom());
            EXPECT_LE(aviso->geometry().top(), dinheiro.bottom() + 8);
            EXPECT_EQ(aviso->geometry().right(), dinheiro.right());
            for (QWidget *painel : {static_cast<QWidget *>(f->pnlValorVenda), static_cast<QWidget *>(f->pnlRecebido),
                                    static_cast<QWidget *>(f->pnlFaltaPagar), static_cast<QWidget *>(f->pnlTroco)}) {
                const QRect r(painel->mapToGlobal(QPoint(0, 0)), painel->size());
                EXPECT_FALSE(r.intersects(aviso->geometry())) << painel->objectName().toStdString();
            }
            aviso->close();
        }
        EXPECT_EQ(f->CDSFormas[0].VALOR, total);
        EXPECT_EQ(f->DBGridFormas->item(0, 1)->text(), "10,00");
        EXPECT_EQ(R04(venda), "|||");
        // The keyboard quiet: the next case begins afresh.
        QTest::qWait(1200);
    }
}

// The cash the cashier types once she could see the dialog go, "50" and
// Enter 1,1 s and 3 s after it closed by itself, is the sale's: 50,00 in
// cash, 40,00 change, no note.
TEST_F(DadosCupomTeste, ODinheiroDigitadoDepoisQueODialogoSeFoiEDoCaixa)
{
    for (const int depoisMs : {1100, 3000}) {
        SCOPED_TRACE(depoisMs);
        prompt.limpa();
        const int v = AbreVendaComItens({{1, "1", "10"}});
        TFrmFechaVenda *f = Abre(Dados(v));
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TfrmDadosCupom *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            for (int i = 0; i < 6; ++i)
                d->Timer1Timer();
        });
        f->btnDadosDoCliente->click();
        QTest::qWait(depoisMs);
        ASSERT_EQ(QApplication::focusWidget(), f->DBGridFormas);
        Digita(QStringLiteral("50"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(AvisoNaTela(), nullptr);
        EXPECT_EQ(f->pnlRecebido->text(), "50,00");
        EXPECT_EQ(f->pnlTroco->text(), "40,00");
        EXPECT_EQ(QApplication::focusWidget(), f->btnOK);
        Tecla(Qt::Key_PageDown);
        EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
        EXPECT_EQ(Formas(v), "1=50,00 9=40,00");
    }
}

TEST_F(DadosCupomTeste, DocumentoDeVendaAnteriorPreencheECamposValidados)
{
    // Two earlier sales with that CPF: the most recent one counts.
    for (const char *nome : {"MARIA ANTIGA", "MARIA NOVA"}) {
        const int anterior = AbreVendaComItens({{1, "1", "5"}});
        Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = '%1', R04_CNPJ_CLIENTE = '52998224725', "
                               "R04_EMAIL_CLIENTE = 'maria@x.com', R04_CELULAR_CLIENTE = '6299999%2' WHERE COD_VEN = %3")
                    .arg(QString::fromLatin1(nome))
                    .arg(anterior % 10000, 4, 10, QLatin1Char('0'))
                    .arg(anterior));
    }
    const QString celular = Texto("SELECT R04_CELULAR_CLIENTE FROM VENDAS ORDER BY COD_VEN DESC ROWS 1");
    auto d = Dialogo();
    // Name, mobile and e-mail take no Tab stop before a valid document.
    EXPECT_FALSE(d->edtNome->focusPolicy() & Qt::TabFocus);
    Digita("52998224725");
    EXPECT_FALSE(d->Timer1->isActive());
    EXPECT_TRUE(d->edtNome->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(d->edtCPF->text(), "529.982.247-25");
    Tecla(Qt::Key_Return); // leaves the document: the earlier sale fills the rest
    EXPECT_EQ(d->edtNome->text(), "MARIA NOVA");
    EXPECT_EQ(d->edtCelular->text(), celular);
    EXPECT_EQ(d->edtEmail->text(), "maria@x.com");
    EXPECT_EQ(QApplication::focusWidget(), d->chkCnpj);

    const struct {
        const char *cpf, *nome, *email, *celular, *erro;
    } casos[] = {
        {"52998224724", "", "", "", "CPF Inválido"},
        {"", "AB", "", "", "Nome Inválido"},
        {"", "", "nao-e-email", "", "E-mail Inválido"},
        {"", "", "", "62999999", "Celular Inválido"},
    };
    for (const auto &c : casos) {
        prompt.limpa();
        d->chkCnpj->setChecked(false);
        d->edtCPF->setText(QString::fromLatin1(c.cpf));
        d->edtNome->setText(QString::fromLatin1(c.nome));
        d->edtEmail->setText(QString::fromLatin1(c.email));
        d->edtCelular->setText(QString::fromLatin1(c.celular));
        d->btnConcluirClick();
        EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8(c.erro)}) << c.erro;
        EXPECT_FALSE(d->Concluido());
    }
    // The mobile takes digits only; nine are enough. A long name is cut to the column.
    d->edtCelular->clear();
    d->edtCelular->setFocus();
    Digita("62-99999999");
    EXPECT_EQ(d->edtCelular->text(), "6299999999");
    d->edtCPF->setText(QStringLiteral("52998224725"));
    d->edtNome->setText(QStringLiteral("MARIA DA CONCEICAO DOS SANTOS FERREIRA DE ALMEIDA"));
    d->edtEmail->setText(QStringLiteral("Maria@Loja.Com"));
    prompt.limpa();
    d->btnConcluirClick();
    EXPECT_TRUE(d->Concluido()) << Mensagens().toStdString();
    EXPECT_EQ(R04(venda), "MARIA DA CONCEICAO DOS SANTOS FERREIRA D|52998224725|maria@loja.com|6299999999");
}

TEST_F(DadosCupomTeste, PaginasDeBuscaTrazemDocumentoFormatadoESeguramAspas)
{
    Executa("UPDATE CLIENTE SET FJ_CLI = 'J', CNPJ_CLI = '11222333000181', NOME_CLI = 'MERCADO BOM PRECO' WHERE COD_CLI = 3");
    const int anterior = AbreVendaComItens({{1, "1", "5"}});
    Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'ANA PAULA O''HARA', R04_CNPJ_CLIENTE = '52998224725' "
                           "WHERE COD_VEN = %1")
                .arg(anterior));
    auto d = Dialogo();
    d->chkCnpj->setChecked(true);
    Tecla(Qt::Key_F2);
    EXPECT_TRUE(d->PageControl1->isVisible());
    EXPECT_EQ(d->width(), 950);
    EXPECT_EQ(QApplication::focusWidget(), d->edtConsNomeVenda);
    // Two words find the name with another between them; a quote is text.
    Digita("ANA HARA");
    Tecla(Qt::Key_Return);
    ASSERT_EQ(d->DBGrid2->rowCount(), 1);
    EXPECT_EQ(d->DBGrid2->item(0, 0)->text(), "ANA PAULA O'HARA");
    d->edtConsNomeVenda->setText(QStringLiteral("O'H"));
    d->btnConsVendaClick();
    EXPECT_EQ(d->DBGrid2->rowCount(), 1);
    d->edtConsNomeVenda->setText(QStringLiteral("%"));
    d->btnConsVendaClick();
    EXPECT_EQ(d->DBGrid2->rowCount(), 0);

    // A company from the register: its formatted CNPJ, the box ticked, and
    // the dialog concludes at once.
    d->PageControl1->setCurrentIndex(1);
    d->chkCnpj->setChecked(false);
    d->edtConsNome->setText(QStringLiteral("BOM"));
    d->btnConsClienteClick();
    ASSERT_EQ(d->DBGrid1->rowCount(), 1);
    d->btnClienteConcluirClick();
    EXPECT_TRUE(d->chkCnpj->isChecked());
    EXPECT_EQ(d->edtCPF->text(), "11.222.333/0001-81");
    EXPECT_TRUE(d->Concluido());
    EXPECT_EQ(R04(venda), "MERCADO BOM PRECO|11222333000181||62980031003");

    // A person without a CPF: the document stays empty and focused.
    d = Dialogo();
    d->chkCnpj->setChecked(true);
    d->edtConsNome->setText(QStringLiteral("CONSUMIDOR"));
    d->btnConsClienteClick();
    d->btnClienteConcluirClick();
    EXPECT_FALSE(d->chkCnpj->isChecked());
    EXPECT_TRUE(d->Documento().isEmpty());
    EXPECT_FALSE(d->Concluido());
    EXPECT_EQ(QApplication::focusWidget(), d->edtCPF);
    prompt.limpa();
    d->DBGrid1->setRowCount(0);
    d->btnClienteConcluirClick();
    EXPECT_EQ(Atencoes(), QStringList{"Cliente não selecionado"});
}

TEST_F(DadosCupomTeste, OClienteDoCupomDoFechamentoVaiParaAVendaEParaANFCe)
{
    TFrmFechaVenda *f = Abre(Dados(venda));
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfrmDadosCupom *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        visto = true;
        EXPECT_EQ(d->windowTitle(), "Informe NOME-CPF no Cupom");
        QTest::keyClicks(d->edtCPF, QStringLiteral("52998224725"));
        d->edtNome->setText(QStringLiteral("MARIA"));
        d->btnConcluir->click();
    });
    f->btnDadosDoCliente->click();
    EXPECT_TRUE(visto);
    EXPECT_EQ(f->sCpfCnpjClienteCupom, "52998224725");
    Tecla(Qt::Key_PageDown);
    EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
    EXPECT_EQ(R04(venda), "MARIA|52998224725||");
    const QString xml = venda_teste::lerArquivo(autoridade->recebidas().value(0));
    EXPECT_TRUE(xml.contains("<CPF>52998224725</CPF>")) << xml.left(2000).toStdString();
}

TEST_F(DadosCupomTeste, AEmissaoPedeOsDadosPeloDialogoInstalado)
{
    InstalaDadosCupom();
    Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'JOSE' WHERE COD_VEN = %1").arg(venda));
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfrmDadosCupom *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        visto = true;
        EXPECT_EQ(d->windowTitle(), "Informe NOME-CPF no Cupom");
        EXPECT_EQ(d->edtNome->text(), "JOSE");
        d->edtCPF->setText(QStringLiteral("52998224725"));
        d->btnConcluir->click();
    });
    DadosCupom dados{QString(), QStringLiteral("JOSE"), QString(), QString()};
    ASSERT_TRUE(PedeDadosCupom);
    EXPECT_TRUE(PedeDadosCupom(venda, dados));
    EXPECT_TRUE(visto);
    EXPECT_EQ(dados.sCPF, "52998224725");
    PedeDadosCupom = nullptr;
}

// ---- Price-table choice ----------------------------------------------------------------------

TEST_F(Fechamento, EscolhaDaTabelaDePrecoPelaFormaDaVenda)
{
    Executa("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = 0 WHERE CODIGO = 1");
    Executa("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = 1, DESCRICAO = 'PROMISSORIA 30/60/90 DIAS COM JUROS' "
            "WHERE CODIGO = 6");
    Executa("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = 2 WHERE CODIGO = 7");
    TFrmFormasPagamento frm;
    frm.show();
    QApplication::processEvents();
    EXPECT_EQ(frm.windowTitle(), "Tabela de Preço");
    ASSERT_EQ(frm.DBGrid1->rowCount(), 8); // every form but the change
    EXPECT_EQ(frm.DBGrid1->item(0, 1)->text(), "TABELA - A VISTA");
    EXPECT_EQ(frm.DBGrid1->item(5, 0)->text(), "PROMISSORIA 30/60/90");
    EXPECT_EQ(frm.DBGrid1->item(5, 1)->text(), "TABELA - A PRAZO");
    EXPECT_EQ(frm.DBGrid1->item(6, 1)->text(), "");
    // Table 2: chosen without the credit-sale screen.
    frm.DBGrid1->selectRow(6);
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(frm.bEscolhida);
    EXPECT_EQ(frm.iCodFormaPagamentoVenda, 7);
    EXPECT_FALSE(bTabelaPrecoPrazo);
    EXPECT_TRUE(pagamentos->chamadas.isEmpty());

    // The credit table asks for the credit-sale customer.
    int escolhida = 0;
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFrmFormasPagamento *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->DBGrid1->selectRow(5);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    EXPECT_TRUE(EscolheFormaPagamentoVenda(nullptr, escolhida));
    EXPECT_EQ(escolhida, 6);
    EXPECT_TRUE(bTabelaPrecoPrazo);
    EXPECT_EQ(pagamentos->chamadas, QStringList{"DadosCliente(|0,00)"});
}

} // namespace
