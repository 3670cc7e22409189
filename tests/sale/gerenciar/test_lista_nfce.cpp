// The list of the management screen: what it opens on, its filters, the
// numbers typed by the operator, and the colours of the receipts.
#include "apoio_gerenciar.h"

#include "platform/db/FbApi.h"
#include "platform/db/SqlText.h"
#include "sale/data/GerenciaNFCe.h"

using namespace gerenciar_teste;

namespace {

// A sale row with an NFC-e, as the emission leaves it in its states.
struct Receita {
    int codigo;
    int numero;
    QString data = QStringLiteral("2026-03-10");
    int caixa = 1;
    QString protocolo;
    int cancelada = 0;
    QString inutilizada = QStringLiteral("N");
    int statusFiscal = 0;
    QString protCancelamento;
    QString emissao;
    int empresa = 1;
};

class ListaNFCe : public GerenciarNFCe {
protected:
    void Insere(const Receita &r)
    {
        const auto texto = [](const QString &s) { return s.isEmpty() ? QStringLiteral("NULL") : "'" + s + "'"; };
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, DATA_HORA_VEN, COD_EMP, COD_CAI, COD_CLI, "
                               "TOTAL_VEN, NFCE_NUM, NFCE_SERIE, NFCE_AMBIENTE, NFCE_CHAVE, NFCE_PROTOCOLO, "
                               "CANCELADA_VEN, INUTILIZADA, STATUS_FISCAL, NFCE_PROT_CANCELAMENTO, NFCE_EMISSAO) "
                               "VALUES (%1, '%2', '%2 10:00:00', %3, %4, 1, 10, %5, 1, 'H', '%6', %7, %8, '%9', %10, "
                               "%11, %12)")
                    .arg(r.codigo)
                    .arg(r.data)
                    .arg(r.empresa)
                    .arg(r.caixa)
                    .arg(r.numero)
                    .arg(QStringLiteral("5226031234567800019565001%1").arg(r.numero, 19, 10, QLatin1Char('0')))
                    .arg(texto(r.protocolo))
                    .arg(r.cancelada)
                    .arg(r.inutilizada)
                    .arg(r.statusFiscal)
                    .arg(texto(r.protCancelamento))
                    .arg(texto(r.emissao)));
    }
};

} // namespace

TEST_F(ListaNFCe, AbreNasNaoAutorizadasDeOntemEHojeDoCaixaEFiltraPorSituacao)
{
    Insere({9101, 101});                                          // today, not authorized
    Insere({9102, 102, "2026-03-10", 2});                         // another register
    Insere({9103, 103, "2026-03-10", 1, "152260000000103"});      // authorized
    Insere({9104, 104, "2026-03-05"});                            // days ago
    // Sold before yesterday, emitted on the last second but one of today.
    Insere({9105, 105, "2026-03-08", 1, {}, 0, "N", 0, {}, "2026-03-10 23:59:30"});
    Insere({9106, 106, "2026-03-09", 1, "152260000000106", 1, "N", 0, "135260000000106"}); // cancelled
    Insere({9107, 107, "2026-03-09", 1, {}, 0, "S"});                                     // voided
    Insere({9108, 108, "2026-03-10", 1, {}, 0, "N", 1});                                 // contingency
    Insere({9109, 109, "2026-03-10", 1, {}, 1, "N", 1});                                 // both
    Insere({9110, 110, "2026-03-10", 1, {}, 0, "N", 0, {}, {}, 2});                        // another company
    // Stored before it was sent: an empty protocol is no authorization.
    Executa("UPDATE VENDAS SET NFCE_PROTOCOLO = '' WHERE COD_VEN = 9101");

    AbreTela();
    EXPECT_EQ(tela->lblTitulo->text(), "Gerenciar NFC-e");
    EXPECT_EQ(tela->cbxNFCeSituacao->currentText(), QString::fromUtf8("Não Autorizadas"));
    EXPECT_EQ(tela->cbxNFCeCaixa->currentText(), "001 - Caixa 01");
    EXPECT_EQ(tela->edtNFCeDataIni->date(), QDate(2026, 3, 9));
    EXPECT_EQ(tela->edtNFCeDataFin->date(), QDate(2026, 3, 10));
    EXPECT_EQ(Listadas(), (QList<int>{9105, 9101, 9108, 9109}));

    // The boxes that widen the search lock their fields.
    QTest::mouseClick(tela->chkNFCeTodasAsDatas, Qt::LeftButton);
    EXPECT_FALSE(tela->edtNFCeDataIni->isEnabled());
    EXPECT_FALSE(tela->edtNFCeDataFin->isEnabled());
    QTest::mouseClick(tela->chkNFCeTodosCaicas, Qt::LeftButton);
    EXPECT_FALSE(tela->cbxNFCeCaixa->isEnabled());
    EXPECT_EQ(tela->cbxNFCeCaixa->currentIndex(), 0);

    struct Caso {
        int situacao;
        QList<int> vendas;
    };
    const Caso casos[] = {
        {0, {9104, 9105, 9106, 9107, 9101, 9102, 9103, 9108, 9109}},
        {1, {9103}},
        {2, {9104, 9105, 9101, 9102, 9108, 9109}},
        {3, {9106}},
        {4, {9107}},
        {5, {9108, 9109}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.situacao);
        tela->cbxNFCeSituacao->setCurrentIndex(c.situacao);
        Tecla(Qt::Key_F5);
        EXPECT_EQ(Listadas(), c.vendas);
    }
    QTest::mouseClick(tela->chkNFCeTodasSituacoes, Qt::LeftButton);
    EXPECT_FALSE(tela->cbxNFCeSituacao->isEnabled());
    EXPECT_EQ(tela->cbxNFCeSituacao->currentIndex(), 0);

    // Cancelled red, voided yellow, contingency blue (also when cancelled).
    Tecla(Qt::Key_F5);
    EXPECT_EQ(tela->CorLinha(Linha(9106)), QColor(255, 0, 0));
    EXPECT_EQ(tela->CorLinha(Linha(9107)), QColor(255, 255, 0));
    EXPECT_EQ(tela->CorLinha(Linha(9108)), QColor(0, 0, 255));
    EXPECT_EQ(tela->CorLinha(Linha(9109)), QColor(0, 0, 255));
    EXPECT_FALSE(tela->CorLinha(Linha(9101)).isValid());
    EXPECT_TRUE(Atencoes().isEmpty()) << Mensagens();
}

// The engine's plan for the list's statement, as the server database
// prepares it.
QString PlanoDaLista(const FiltroNFCe &f)
{
    pdv::db::Database &db = DM->IBDatabaseServer;
    pdv::db::Transaction tr(&db);
    tr.setReadOnly(true);
    tr.ensureStarted();
    const QByteArray sql = pdv::db::parseSql(SqlListaNFCe(f)).positional.toUtf8();
    pdv::db::FbStatus st;
    Firebird::IStatement *stmt = db.attachment()->prepare(&st, tr.handle(), 0, sql.constData(), 3,
                                                          Firebird::IStatement::PREPARE_PREFETCH_DETAILED_PLAN);
    if (st.failed() || !stmt)
        return QStringLiteral("<não preparou>");
    const QString plano = QString::fromUtf8(stmt->getPlan(&st, true));
    stmt->free(&st);
    tr.commit();
    return plano;
}

// A day's page reads that day's sales by the indexes of the sale date and of
// the emission time, never the whole table: its cost follows the day's
// sales, not the shop's history.
TEST_F(ListaNFCe, JanelaDeDatasLidaPelosIndicesNuncaATabelaInteira)
{
    for (const SituacaoLista s : {SituacaoLista::NaoAutorizadas, SituacaoLista::Todas, SituacaoLista::Autorizadas}) {
        for (const int caixa : {0, 1}) {
            FiltroNFCe f;
            f.dDataIni = QDate(2026, 3, 9);
            f.dDataFin = QDate(2026, 3, 10);
            f.situacao = s;
            f.iCaixa = caixa;
            const QString plano = PlanoDaLista(f);
            SCOPED_TRACE(plano.toStdString());
            EXPECT_TRUE(plano.contains(QStringLiteral("IX_VENDAS_NFCE_EMISSAO")));
            EXPECT_TRUE(plano.contains(QStringLiteral("IX_VENDAS_DATA_CAIXA")));
            EXPECT_FALSE(plano.contains(QStringLiteral("Full Scan"))) << "a tabela inteira é lida";
        }
    }
}

TEST_F(ListaNFCe, NumerosDigitadosSaoLidosComoNumerosENuncaComoSql)
{
    for (int n : {12, 15, 20, 21})
        Insere({9000 + n, n});
    AbreTela();
    MostraTudo();
    const QList<int> todas{9012, 9015, 9020, 9021};
    ASSERT_EQ(Listadas(), todas);

    struct Caso {
        const char *texto;
        bool recusado;
        QList<int> vendas;
    };
    const Caso casos[] = {
        {"12,15,20", false, {9012, 9015, 9020}},
        {" 12 , 15 ", false, {9012, 9015}},
        {"12", false, {9012}},
        {"", false, todas},
        {"13", false, {}},
        {"12;drop", true, {}},
        {"12) OR (1=1", true, {}},
        {"12,,15", true, {}},
        {"-12", true, {}},
        {"12.5", true, {}},
        {"99999999999", true, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        prompt.limpa();
        // From the whole list, so a refusal shows it unchanged.
        tela->edtNumsNFCe->clear();
        tela->btnPesquisaNFCeClick();
        tela->edtNumsNFCe->setText(QString::fromLatin1(c.texto));
        QTest::keyClick(tela->edtNumsNFCe, Qt::Key_Return);
        if (c.recusado) {
            EXPECT_EQ(Listadas(), todas);
            ASSERT_EQ(Atencoes().size(), 1);
            EXPECT_TRUE(Atencoes()[0].startsWith(QString::fromUtf8("Número do NFC-e inválido: ["))) << Mensagens();
            EXPECT_EQ(tela->focusWidget(), tela->edtNumsNFCe);
        } else {
            EXPECT_EQ(Listadas(), c.vendas);
            EXPECT_TRUE(Atencoes().isEmpty()) << Mensagens();
        }
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS WHERE NFCE_NUM IS NOT NULL").toInt(), 4);
}

TEST_F(ListaNFCe, DetalhesMostramItensXmlELogDaVendaAtual)
{
    const int venda = VendaSemResposta();
    Insere({9301, 301});
    AbreTela();
    MostraTudo();
    // Closed, the details read nothing.
    EXPECT_FALSE(tela->DetalhesAbertos());
    ASSERT_TRUE(Seleciona(venda));
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(tela->DetalhesAbertos());
    EXPECT_EQ(tela->edtNFCeChave->text(), LeVendaGravada(*base, venda).chave);
    EXPECT_TRUE(tela->edtNFCEXml->toPlainText().contains("<infNFe"));
    EXPECT_EQ(tela->DBGridItens->model()->rowCount(), 3);
    // The log pages are there because the send left its note: sent, no answer.
    EXPECT_TRUE(tela->pcDetralhesNFCe->isTabVisible(3));
    EXPECT_TRUE(tela->mmErroNFCe->toPlainText().startsWith("NFC-e sem resposta da SEFAZ:"))
        << tela->mmErroNFCe->toPlainText().toStdString();
    ASSERT_TRUE(Seleciona(9301));
    EXPECT_EQ(tela->DBGridItens->model()->rowCount(), 0);
    EXPECT_FALSE(tela->pcDetralhesNFCe->isTabVisible(3));
    EXPECT_FALSE(tela->pcDetralhesNFCe->isTabVisible(4));
    Tecla(Qt::Key_F3);
    EXPECT_FALSE(tela->DetalhesAbertos());
}

// With every situation listed (receipts in contingency are solid blue), the
// row the operator is on is unmistakable: a dark ground no state has, white
// text, its own state kept as a band at its left end; its dates are whole.
TEST_F(ListaNFCe, SoALinhaSelecionadaEmDestaqueComACorDaSituacao)
{
    Receita contingencia{9203, 3, "2026-03-10", 1, {}, 0, "N", 1};
    contingencia.emissao = QStringLiteral("2026-03-10 10:05:00");
    Insere({9201, 1, "2026-03-10", 1, "152260000000001"});                                 // authorized
    Insere({9202, 2, "2026-03-10", 1, "152260000000002", 1, "N", 0, "135260000000002"}); // cancelled
    Insere(contingencia);
    Insere({9204, 4, "2026-03-10", 1, {}, 0, "N", 1});                                  // contingency too
    Insere({9205, 5, "2026-03-10", 1, {}});                                             // not authorized
    AbreTela();
    MostraTudo();
    ASSERT_TRUE(Seleciona(9201));
    const QRect clicada = tela->DBGridCF->visualRect(tela->Lista()->index(Linha(9203), 3));
    QTest::mouseClick(tela->DBGridCF->viewport(), Qt::LeftButton, {}, clicada.center());
    ASSERT_EQ(tela->DBGridCF->selectionModel()->selectedRows().size(), 1);
    ASSERT_EQ(tela->DBGridCF->currentIndex().row(), Linha(9203));

    QApplication::processEvents();
    const QImage grade = tela->DBGridCF->viewport()->grab().toImage();
    const auto fundo = [&](int venda, int coluna, int dx) {
        const QRect r = tela->DBGridCF->visualRect(tela->Lista()->index(Linha(venda), coluna));
        return grade.pixelColor(r.left() + dx, r.top() + 2);
    };
    const auto neutra = [](QColor c) { return c.hsvSaturation() < 40 && c.value() > 200; };
    const auto escura = [](QColor c) { return c.value() < 60; };
    const QColor azul(0, 0, 255), vermelho(255, 0, 0);
    struct Caso {
        int venda;
        std::function<bool(QColor)> fundo;
    };
    for (const Caso &c : {Caso{9201, neutra}, Caso{9202, [&](QColor x) { return x == vermelho; }},
                          Caso{9203, escura}, Caso{9204, [&](QColor x) { return x == azul; }}, Caso{9205, neutra}}) {
        SCOPED_TRACE(c.venda);
        for (int coluna : {0, 5, 7}) {
            const QColor x = fundo(c.venda, coluna, 12);
            EXPECT_TRUE(c.fundo(x)) << coluna << " " << x.name().toStdString();
        }
    }
    // Its state, contingency, at its left end.
    EXPECT_EQ(fundo(9203, 0, 2), azul);

    // Its dates are whole in their columns.
    for (const char *campo : {"DATA_VEN", "NFCE_EMISSAO"}) {
        const int coluna = tela->Lista()->columnOf(QString::fromLatin1(campo));
        const QString texto = tela->Lista()->index(Linha(9203), coluna).data().toString();
        ASSERT_FALSE(texto.isEmpty()) << campo;
        EXPECT_LE(tela->DBGridCF->fontMetrics().horizontalAdvance(texto) + 8, tela->DBGridCF->columnWidth(coluna))
            << campo << " " << texto.toStdString();
    }
}
