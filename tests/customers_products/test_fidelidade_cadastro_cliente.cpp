// The loyalty programme at the end of a sale and the quick customer
// registration with its phones, against the demo database.
#include "tests/customers_products/apoio_produtos.h"

#include "customers_products/rules/Fidelidade.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/uCadClienteSimplificado.h"
#include "customers_products/screens/ufraTelefones.h"
#include "customers_products/screens/uProgramaDeFidelidade.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Runs the loyalty programme and the quick customer registration against the demo database and
// compares the rows they leave behind. The Fidelidade tests put movements in CLIENTE_FIDELIDADE,
// redeem them through the rule or the end-of-sale screen, and read the history back as one string.
// The CadastroCliente tests drive the registration form and its phone list through their buttons
// and handlers. Both fixtures build on TelasProdutos, and the messages and answers go through the
// shared prompt, whose record grows until it is cleared.
class Fidelidade : public TelasProdutos {
protected:
    // The base set-up comes first because the statements need its database. Customer 2 gets the
    // mobile number the screen test types, and sale 500 is the one the screens are opened for.
    void SetUp() override
    {
        TelasProdutos::SetUp();
        Executa(QStringLiteral("UPDATE CLIENTE SET WHATSAPP_MENSAGENS = '62999990001' WHERE COD_CLI = 2"));
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, DATA_VEN) VALUES (500, 1, 1, CURRENT_DATE)"));
    }
    // Leaves out CODIGO and ATIVO_LANC, which the database fills in: the expected histories show
    // such a row as active (S). The value goes unquoted into the SQL, so it must be a plain number
    // with a decimal point.
    void Movimento(int cli, const char *valor)
    {
        Executa(QStringLiteral("INSERT INTO CLIENTE_FIDELIDADE (COD_CLI, COD_FID, VALOR) VALUES (%1, 1, %2)")
                    .arg(cli)
                    .arg(QLatin1String(valor)));
    }
    // The code 1 matches the COD_FID that Movimento writes, so the programme and the movements
    // belong together. The type decides how the bonus is read: as an amount for 1, as a percentage
    // of the redemption value for 2.
    ProgramaFidelidade Programa(const char *resgate, const char *bonus, int tipo)
    {
        ProgramaFidelidade p;
        p.codigo = 1;
        p.nome = QStringLiteral("CLIENTE FIEL");
        p.valorResgate = *Currency::parse(QLatin1String(resgate));
        p.valorBonus = *Currency::parse(QLatin1String(bonus));
        p.tipoBonus = tipo;
        return p;
    }
    // One entry per movement in CODIGO order, joined by a bar: the value, the ATIVO_LANC flag, and
    // " C" when the row is tied to a credit. A redemption of 100 therefore reads "-100.0000 S C".
    QString Movimentos(int cli)
    {
        QStringList r;
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT VALOR, ATIVO_LANC, COD_CREDITO FROM CLIENTE_FIDELIDADE WHERE COD_CLI = %1 ORDER BY "
                                "CODIGO")
                     .arg(cli));
        for (q.open(); !q.eof(); q.next())
            r << q.field(0).asCurrency().toPlainString() + QLatin1Char(' ') + q.field(1).asString() +
                     (q.field(2).isNull() ? QString() : QStringLiteral(" C"));
        return r.join(QLatin1Char('|'));
    }
};

TEST_F(Fidelidade, ResgatesPorTipoDeBonus)
{
    struct Caso {
        const char *resgate, *bonus;
        int tipo;
        const char *saldo, *total, *saldoFinal;
        int creditos;
    };
    const Caso casos[] = {
        {"100", "10", 1, "250", "20.0000", "50.0000", 2}, // two redemptions of 10
        {"200", "5", 2, "450", "20.0000", "50.0000", 2},  // 5 % of 200: 10 each
        {"0", "10", 1, "250", "0.0000", "250.0000", 0},   // no redemption value
        {"100", "10", 3, "250", "0.0000", "250.0000", 0}, // an unknown bonus type keeps the balance
        {"100", "0", 1, "250", "0.0000", "250.0000", 0},  // nor does a bonus of nothing take it
    };
    // Each case gets a customer of its own, from 10 upwards, so that balances and credits of one
    // case do not leak into the next.
    int cliente = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        Executa(QStringLiteral("INSERT INTO CLIENTE (COD_CLI, NOME_CLI, COD_CON) VALUES (%1, 'FIEL %1', 1)").arg(cliente));
        Movimento(cliente, c.saldo);
        // The redemption changes this variable to what is left: 250 less two redemptions of 100
        // gives 50, while the return value is the credit granted, 20.
        Currency saldo = *Currency::parse(QLatin1String(c.saldo));
        QString erro;
        const Currency total = ResgataFidelidade(Programa(c.resgate, c.bonus, c.tipo), cliente, saldo, erro);
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_EQ(total.toPlainString(), QLatin1String(c.total));
        EXPECT_EQ(saldo.toPlainString(), QLatin1String(c.saldoFinal));
        EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_CRED_LOG WHERE COD_CLI = %1").arg(cliente)), c.creditos);
        ClienteFidelidade lido;
        // The look-up goes by phone, so the customer needs a number before it can be read back.
        // The balance found this way must agree with the one the redemption left in the variable.
        Executa(QStringLiteral("UPDATE CLIENTE SET WHATSAPP_MENSAGENS = '629%1' WHERE COD_CLI = %1").arg(cliente));
        ASSERT_TRUE(BuscaClienteFidelidade(QStringLiteral("629%1").arg(cliente), lido));
        EXPECT_EQ(lido.saldo.toPlainString(), QLatin1String(c.saldoFinal));
        ++cliente;
    }
    // Customer 10 is the first case: the two redemptions are stored as movements of their own
    // instead of changing the 250, and their credits of 10 add up to 20.
    EXPECT_EQ(Movimentos(10), QStringLiteral("250.0000 S|-100.0000 S C|-100.0000 S C"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT SUM(VR_CREDITO) FROM CLIENTE_CRED WHERE COD_CLI = 10")).toString(),
              QStringLiteral("20"));
}

TEST_F(Fidelidade, CompraDaVendaResgataEReabrirDeixaSoAUltima)
{
    Movimento(2, "180");
    // Each pass builds a new screen for the same sale 500, so the second one can know of the first
    // purchase only through the database.
    for (int vez = 0; vez < 2; ++vez) {
        TfrmProgramaDeFidelidade f(1, 500);
        f.lblValorVenda->setText(QStringLiteral("70.00"));
        f.show();
        // The screen reacts to focus entering and leaving its fields, which needs an active
        // window.
        QApplication::setActiveWindow(&f);
        QTest::keyClicks(f.edtCelular, QStringLiteral("62999990001"));
        QTest::keyClick(f.edtCelular, Qt::Key_Return);
        EXPECT_EQ(f.iCliente, 2);
        EXPECT_EQ(f.edtNome->text(), QStringLiteral("MARIA DA SILVA"));
        // Leaving the number that was loaded records nothing twice.
        f.btnSair->setFocus();
        f.edtNome->setFocus();
        f.close();
    }
    // First run: 180 reaches 100 when the customer loads (a credit of 10),
    // and 80 + 70 reaches it again after the purchase. The second run
    // cancels the first purchase and records it again: the balance is 50.
    EXPECT_EQ(Movimentos(2), QStringLiteral("180.0000 S|-100.0000 S C|70.0000 N|-100.0000 S C|70.0000 S"));
    // The set-up inserted the sale without a customer, so the 2 was written by the screen.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_CLI FROM VENDAS WHERE COD_VEN = 500")).toInt(), 2);
    const QString credito = QStringLiteral("CLIENTE RECEBEU UM CRÉDITO DE [10,00]\rREFERENTE À SUA FIDELIDADE, IRÁ "
                                           "APARECER PARA SER USADO COMO FORMA DE PAGAEMENTO");
    // Both messages come from the first pass. In the second the balance ends at 50 and no third
    // redemption follows; counting the old and the new purchase together would have given 120 and
    // one more credit.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList({credito, credito}));
}

TEST_F(Fidelidade, NumeroCurtoRecusadoENovoClienteSemNomeFicaComODigitos)
{
    TfrmProgramaDeFidelidade f(1, 500);
    f.lblValorVenda->setText(QStringLiteral("12.34"));
    f.show();
    QApplication::setActiveWindow(&f);
    // Ten digits, one short of the eleven in the number accepted further down.
    QTest::keyClicks(f.edtCelular, QStringLiteral("6299999000"));
    f.edtNome->setFocus();
    // Lets pending events run before the checks, since the focus is expected back on the number
    // after the refusal.
    QApplication::processEvents();
    EXPECT_TRUE(f.lblMensErro->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.edtCelular);

    f.edtCelular->clear();
    QTest::keyClicks(f.edtCelular, QStringLiteral("62988887777"));
    QTest::keyClick(f.edtCelular, Qt::Key_Return);
    EXPECT_TRUE(f.btnCadastrar->isVisible());
    // The name is left empty on purpose: the number typed takes its place, in the trade name as
    // well.
    f.btnCadastrarClick();
    ASSERT_GT(f.iCliente, 0);
    // In SQL a null part makes the whole concatenation null, so this one comparison also proves
    // that all four columns were filled.
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOME_CLI || '/' || NOME_FANTASIA || '/' || WHATSAPP_MENSAGENS || '/' || TELA "
                                   "FROM CLIENTE WHERE COD_CLI = %1")
                        .arg(f.iCliente))
                  .toString(),
              QStringLiteral("62988887777/62988887777/62988887777/FIDELIDADE"));
    EXPECT_EQ(Movimentos(f.iCliente), QStringLiteral("12.3400 S"));
}

// ------------------------------------------------------- customer registration

class CadastroCliente : public TelasProdutos {
protected:
    // Starts a new record and fills it without saving, so a test can correct one field after a
    // refusal and save the same record again.
    void Preenche(TfrmCadClienteSimplificado &f, const QString &nome, const QString &cpf)
    {
        f.BtnNovo->click();
        f.EdtNome->setText(nome);
        f.edtCPF->setText(cpf);
        PosicionaCombo(1, 4, f.cbxClassCliente);
    }
};

TEST_F(CadastroCliente, CpfErradoRecusadoDuplicadoConformeParametroEDoisTelefones)
{
    Executa(QStringLiteral("UPDATE EMPRESA SET CADASTRAR_CLIENTE_SEM_CPF = 'N'"));
    TfrmCadClienteSimplificado f;
    f.show();
    Preenche(f, QStringLiteral("JOSE TESTE"), QStringLiteral("123.456.789-00"));
    f.BtnGravarClick();
    // The code field stays empty as long as nothing was stored, which is how a refused save is
    // recognised here and below.
    EXPECT_TRUE(f.cod_cli->text().isEmpty());
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList({QStringLiteral("CPF Inválido")}));

    // MARIA DA SILVA's CPF: refused unless the company allows duplicates.
    const QString cpfMaria = Valor(QStringLiteral("SELECT CPF_CLI FROM CLIENTE WHERE COD_CLI = 2")).toString();
    // Without a CPF on customer 2 the duplicate check below would have nothing to collide with.
    ASSERT_FALSE(cpfMaria.isEmpty());
    prompt.limpa();
    f.edtCPF->setText(cpfMaria);
    f.BtnGravarClick();
    EXPECT_TRUE(f.cod_cli->text().isEmpty());
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList({QStringLiteral("CPF ja cadastrado no cliente [2]")}));

    // The form stays open while the parameter changes, and the save that was just refused must now
    // go through.
    Executa(QStringLiteral("UPDATE PARAMETROS SET CLIENTE_DUPL_CPF_CNPJ = 'S'"));
    // One field holds two numbers: they are stored as separate phones, digits only, and the first
    // becomes the customer's main phone (TELRES_CLI).
    f.edtTelPrincipal->setText(QStringLiteral("(62) 99999-0000 / 62988880000"));
    f.BtnGravarClick();
    const int codigo = f.cod_cli->text().toInt();
    ASSERT_GT(codigo, 0) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    QStringList fones;
    // Codes count from 1 within the customer; the third query must find no row, which proves that
    // just two phones were stored.
    for (int c = 1; c <= 3; ++c)
        fones << Valor(QStringLiteral("SELECT FONE FROM CLIENTE_TELEFONES WHERE COD_CLI = %1 AND CODIGO = %2 AND "
                                      "DESATIVADO = 'N'")
                           .arg(codigo)
                           .arg(c))
                     .toString();
    EXPECT_EQ(fones, QStringList({QStringLiteral("62999990000"), QStringLiteral("62988880000"), QString()}));
    // The country 1058 and the state GO were never typed, so they are defaults of the
    // registration.
    EXPECT_EQ(Valor(QStringLiteral("SELECT CPF_CLI || '/' || TELRES_CLI || '/' || PAISRES_CLI || '/' || ESTRES_CLI FROM "
                                   "CLIENTE WHERE COD_CLI = %1")
                        .arg(codigo))
                  .toString(),
              cpfMaria + QStringLiteral("/62999990000/1058/GO"));

    // Saving it again keeps its stored phone and asks for no name release.
    f.BtnAlterarClick();
    f.EdtEndRes->setText(QStringLiteral("RUA NOVA"));
    f.BtnGravarClick();
    EXPECT_EQ(Valor(QStringLiteral("SELECT ENDRES_CLI || '/' || TELRES_CLI FROM CLIENTE WHERE COD_CLI = %1").arg(codigo))
                  .toString(),
              QStringLiteral("RUA NOVA/62999990000"));
    EXPECT_TRUE(pedidos.isEmpty());
}

TEST_F(CadastroCliente, TelefonesDeOutroClientePerguntaEDesativadosNaoAparecem)
{
    Executa(QStringLiteral("INSERT INTO CLIENTE_TELEFONES (COD_CLI, CODIGO, FONE, DESATIVADO) VALUES (3, 91, '62911112222', 'N')"));
    Executa(QStringLiteral("INSERT INTO CLIENTE_TELEFONES (COD_CLI, CODIGO, FONE, DESATIVADO) VALUES (2, 91, '62933334444', 'S')"));
    // The phone list keeps pointers to these two fields; declared before it, they are destroyed
    // after it.
    QLineEdit codigo, principal;
    codigo.setText(QStringLiteral("2"));
    TfraTelefones t;
    t.CodigoCliente = &codigo;
    t.TelefonePrincipal = &principal;
    t.chkTelefones->setChecked(true);
    // In Qt setChecked does not emit clicked, so the handler is called by hand to load the list.
    t.chkTelefonesClick();
    // No main phone: no empty row; the deactivated one is not listed.
    const int antes = t.Registros();
    EXPECT_EQ(antes, Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_TELEFONES WHERE COD_CLI = 2 AND DESATIVADO = 'N'")));
    t.edtFone->setText(QStringLiteral("(62) 91111-2222"));
    // The number belongs to customer 3 and is typed with punctuation, yet it must be recognised;
    // answering no leaves it out and returns false.
    prompt.respondeNao();
    EXPECT_FALSE(t.BtnAddForClick());
    t.edtFone->setText(QStringLiteral("(62) 91111-2222"));
    prompt.respondeSim();
    EXPECT_TRUE(t.BtnAddForClick());
    for (int vez = 0; vez < 2; ++vez) { // a number only this customer holds repeats without a question
        t.edtFone->setText(QStringLiteral("62955556666"));
        EXPECT_TRUE(t.BtnAddForClick());
    }
    // Three more rows: the number confirmed with yes, and the customer's own one added twice. The
    // two questions are the no and the yes for customer 3's number.
    EXPECT_EQ(t.Registros(), antes + 3);
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta).size(), 2);
    t.DBGrid1->selectRow(0);
    t.btnDelFoneClick();
    EXPECT_EQ(t.Registros(), antes + 2);
    // Counts deactivated phones too: those listed at the start, the inactive one inserted above
    // and the three added. The deleted phone is still among them, so deleting takes it off the
    // list but keeps its row.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_TELEFONES WHERE COD_CLI = 2")), antes + 4);
}

} // namespace
