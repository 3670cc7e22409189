// A document imported into the sale while the shop's database server goes
// (a server of the test's own, killed as a crash kills it, and started
// again): the program started as main() starts it, the document typed into
// the import panel. Whatever the moment of the loss (before the import,
// once the document was taken, among its items, once its sale was written),
// the station ends in the one wait for the server with no box, a code read
// during the wait is named, and when the server is back the sale carries
// the whole document and holds it, or nothing of it exists and the document
// is free again; the message of the connection back says which.
#include "apoio_importa.h"
#include "tests/support/ServidorQueVolta.h"

#include "core/screens/FrmEsperaConexao.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/screens/ItensVenda.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace importa_teste;

namespace {

const QString kCodigoLido = QStringLiteral("7891234000149");

struct Queda {
    const char *nome;
    int tag;            // the import panel's kind: 0 pre-sale, 1 budget
    // The step the server dies at; empty: before the import's Enter;
    // "depois": once imported, before the next code read.
    const char *etapa;
    bool importado;     // the sale was written before the loss
};

void PrintTo(const Queda &q, std::ostream *os)
{
    *os << q.nome;
}

class ImportaServidorVolta : public Importacao, public ::testing::WithParamInterface<Queda> {
protected:
    void SetUp() override
    {
        Importacao::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The shop's file served by the server, both connections on it.
        ServidorQueVolta::ServeNoServidor(servidor, base->path(), [this](const auto &...a) { GravaIni(a...); }, &nome);
        if (nome.isEmpty())
            return;
        AbreCaixa();
        esperaAntes = TDM::EsperaConexaoMs;
        TDM::EsperaConexaoMs = 60000;
    }
    void TearDown() override
    {
        DefineObservadorEmissao(nullptr);
        TDM::EsperaConexaoMs = esperaAntes;
        Importacao::TearDown();
    }
    std::unique_ptr<pdv::db::Database> ConectaCaixa() override { return ConectaServidor(); }
    std::unique_ptr<pdv::db::Database> ConectaServidor() override
    {
        auto db = std::make_unique<pdv::db::Database>(
            nome, QStringList{QStringLiteral("user_name=") + pdv::test::FirebirdServer::user(),
                              QStringLiteral("password=") + pdv::test::FirebirdServer::password(),
                              QStringLiteral("lc_ctype=WIN1252")});
        db->open();
        return db;
    }

    // Once the wait for the server is on screen: a code read on it (what
    // it says of it kept), and the server started again 1.5 s later.
    void VoltaDuranteAEspera()
    {
        ServidorQueVolta::QuandoEsperar(servidor, 1500, [this](TfrmEsperaConexao *w) {
            ++esperas;
            avisosAntesDaVolta = prompt.textos(PromptKind::Aviso);
            QTest::keyClicks(w, kCodigoLido);
            QTest::keyClick(w, Qt::Key_Return);
            lidoNaEspera = w->lblLidos->isVisible() ? w->lblLidos->text() : QString();
        });
    }

    // The sales that carry the budget, each with its items.
    QStringList VendasDoOrcamento(int codigo)
    {
        QStringList r;
        auto db = ConectaCaixa();
        pdv::db::Transaction tr(db.get());
        pdv::db::Query q(db.get(), &tr);
        q.setSQL(QStringLiteral("SELECT COD_VEN FROM VENDAS WHERE COD_DAV = :C AND CANCELADA_VEN = 0"));
        q.paramByName(QStringLiteral("C")).setInteger(codigo);
        q.open();
        for (; !q.eof(); q.next())
            r << QString::number(q.field(0).asInteger());
        return r;
    }

    pdv::test::ServidorPrivado servidor;
    QString nome;
    int esperaAntes = 0;
    int esperas = 0;
    QStringList avisosAntesDaVolta;
    QString lidoNaEspera;
};

// The budget's items in the sale, and the pre-sale's (its cancelled item
// sold and cancelled), as ItensVenda lists them.
const QStringList kItensOrcamento{"1 1 2.000 24.900 0.00 0", "2 4 1.000 17.900 0.53 0", "3 2 1.000 8.490 0.00 0"};
const QStringList kItensPreVenda{"1 9 6.000 4.890 0.00 0", "2 11 2.000 2.790 0.00 1", "3 5 1.000 7.290 0.29 0"};

} // namespace

TEST_P(ImportaServidorVolta, VendaComODocumentoInteiroOuNada)
{
    const Queda c = GetParam();
    const bool orcamento = c.tag == 1;
    Orcamento(40, 1234, 0, {"1 2 24.9 0 0", "4 1 17.9 0.53 0", "2 1 8.49 0 0"});
    NoServidor(QStringLiteral("INSERT INTO PRE_VENDA (COD_PRE, SEQUENCIA_PAF, COD_CLI, COD_TPV, COD_VEND, DESCONTO_PRE, "
                              "SENHA_FECHAR_VENDA, STATUS_PRE) VALUES (31, 9001, 3, 1, 3, 0, 'AB12', 0)"));
    for (const char *item : {"1, 9, 6, 4.89, 0, 0", "2, 11, 2, 2.79, 0, 1", "3, 5, 1, 7.29, 0.29, 0"})
        NoServidor(QStringLiteral("INSERT INTO ITENS_PRE_VENDA (COD_PRE, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, "
                                  "CANCELADO) VALUES (31, %1)")
                       .arg(QLatin1String(item)));
    const QString documento = orcamento ? QStringLiteral("1234") : QStringLiteral("AB12");
    const QStringList itensDocumento = orcamento ? kItensOrcamento : kItensPreVenda;
    const QString etapa = QString::fromLatin1(c.etapa);
    const int vendaAntes = DoCaixa(QStringLiteral("SELECT COALESCE(MAX(COD_VEN), 0) FROM VENDAS")).toInt();
    const QString itensNovos = QStringLiteral("FROM ITENS_VENDA WHERE COD_VEN > %1").arg(vendaAntes);

    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        bool morto = false;
        int itens = 0;
        DefineObservadorEmissao([&](const QString &e) {
            // The second item: among the items of the sale's one write.
            if (morto || e != etapa || (e == QLatin1String("item") && ++itens < 2))
                return;
            morto = true;
            servidor.Mata();
        });
        VoltaDuranteAEspera();
        prompt.limpa();
        if (etapa.isEmpty()) {
            // The number typed into the panel, the server gone before its Enter.
            static const Qt::Key letras[] = {Qt::Key_P, Qt::Key_O};
            QTest::keyClick(t, letras[c.tag], Qt::ControlModifier);
            QTest::keyClicks(t->EdtAuxVenda, documento);
            servidor.Mata();
            morto = true;
            QTest::keyClick(t->EdtAuxVenda, Qt::Key_Return);
        } else if (etapa == QLatin1String("depois")) {
            // Imported whole; the server gone before the next code read.
            Importa(t, c.tag, documento);
            ASSERT_GT(iCodVendaAtual, 0) << Mensagens();
            servidor.Mata();
            morto = true;
            t->edtCodBarra->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(t->edtCodBarra, QStringLiteral("7891234000071"));
            QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        } else {
            Importa(t, c.tag, documento);
        }
        DefineObservadorEmissao(nullptr);
        ASSERT_TRUE(morto) << Mensagens();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return esperas == 1 && !qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget()); },
            30000))
            << Mensagens();

        // No box before or after the wait: the engine's words are nowhere.
        EXPECT_TRUE(avisosAntesDaVolta.isEmpty()) << Mensagens();
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
        EXPECT_TRUE(lidoNaEspera.contains(kCodigoLido)) << lidoNaEspera.toStdString();
        const QStringList atencao = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(atencao.size(), 1) << Mensagens();
        const QString volta = atencao.first();
        EXPECT_TRUE(volta.startsWith(QStringLiteral("A conexão com o banco de dados voltou.\r"))) << Mensagens();
        // The code read during the wait, and the one that met the loss.
        EXPECT_TRUE(volta.endsWith(etapa == QLatin1String("depois")
                                       ? QStringLiteral("\rLidos sem conexão e não registrados: 7891234000071, %1. "
                                                        "Leia-os de novo.")
                                             .arg(kCodigoLido)
                                       : QStringLiteral("\rLido sem conexão e não registrado: %1. Leia-o de novo.")
                                             .arg(kCodigoLido)))
            << Mensagens();
        EXPECT_TRUE(t->edtCodBarra->text().isEmpty());

        int venda = iCodVendaAtual;
        if (c.importado) {
            // The sale written before the loss, whole, and the document its.
            ASSERT_GT(venda, 0) << Mensagens();
            EXPECT_TRUE(volta.contains(QStringLiteral("A venda %1 está aberta como estava").arg(venda))) << Mensagens();
            EXPECT_FALSE(volta.contains(QStringLiteral("não foi importad"))) << Mensagens();
            EXPECT_EQ(t->ModeloItens()->rowCount(), 3);
            if (orcamento) {
                EXPECT_EQ(iCodOrcamento, 40);
                EXPECT_EQ(iNumeroOrcamento, 1234);
                EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN FROM ORCAMENTO WHERE CODIGO = 40"))
                              .toString(),
                          QStringLiteral("1 %1").arg(venda));
            } else {
                EXPECT_EQ(iCodPreVenda, 31);
                // Held again: another station cannot take it.
                auto outra = ConectaServidor();
                RetencaoDocumento estacaoB;
                EXPECT_EQ(estacaoB.Toma(*outra, TipoDocumento::PreVenda, 31, QStringLiteral("CAIXA-B")),
                          Reserva::EmOutroCaixa);
            }
        } else {
            // Nothing of it was written, and it is free again.
            EXPECT_TRUE(volta.contains(QStringLiteral("O caixa está livre para a próxima venda."))) << Mensagens();
            EXPECT_TRUE(volta.contains(orcamento ? QStringLiteral("O orçamento 1234 não foi importado")
                                                 : QStringLiteral("A pré-venda não foi importada")))
                << Mensagens();
            EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
            EXPECT_EQ(t->ModeloItens()->rowCount(), 0);
            EXPECT_EQ(DoCaixa(QStringLiteral("SELECT COUNT(*) ") + itensNovos).toInt(), 0);
            EXPECT_TRUE(VendasDoOrcamento(40).isEmpty());
            EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || '|' || COALESCE(COD_VEN, '') FROM ORCAMENTO WHERE "
                                                "CODIGO = 40"))
                          .toString(),
                      QStringLiteral("2|"));
            // Imported again, whole.
            prompt.limpa();
            Importa(t, c.tag, documento);
            venda = iCodVendaAtual;
            ASSERT_GT(venda, 0) << Mensagens();
        }
        EXPECT_EQ(ItensVenda(venda), itensDocumento);
        // The budget's freight beside the total, whether imported now or taken up again.
        if (orcamento)
            EXPECT_EQ(t->lblOutrasDespesas->text(), QStringLiteral("Outras Desp: R$ 5,00"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == t->edtCodBarra; }, 2000));
        // A code read into the imported sale goes in.
        QTest::keyClicks(t->edtCodBarra, QStringLiteral("7891234000071"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        EXPECT_EQ(ItensVenda(venda).size(), itensDocumento.size() + 1) << Mensagens();

        FechaEmDinheiro(t);
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
        // The closing marks the document sold by this sale.
        if (orcamento) {
            EXPECT_EQ(VendasDoOrcamento(40), QStringList{QString::number(venda)});
            EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN FROM ORCAMENTO WHERE CODIGO = 40"))
                          .toString(),
                      QStringLiteral("1 %1").arg(venda));
        } else {
            EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS_PRE FROM PRE_VENDA WHERE COD_PRE = 31")).toInt(), 1);
        }
        // The one sale with items: the document's.
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT COUNT(DISTINCT COD_VEN) ") + itensNovos).toInt(), 1);
    }));
}

INSTANTIATE_TEST_SUITE_P(Quedas, ImportaServidorVolta,
                         ::testing::Values(Queda{"orcamento_antes_do_enter", 1, "", false},
                                           Queda{"orcamento_tomado", 1, "importacao-tomada", false},
                                           Queda{"orcamento_entre_os_itens", 1, "item", false},
                                           Queda{"orcamento_venda_gravada", 1, "importacao-gravada", true},
                                           Queda{"orcamento_depois_da_importacao", 1, "depois", true},
                                           Queda{"pre_venda_entre_os_itens", 0, "item", false},
                                           Queda{"pre_venda_venda_gravada", 0, "importacao-gravada", true}),
                         [](const auto &i) { return std::string(i.param.nome); });
