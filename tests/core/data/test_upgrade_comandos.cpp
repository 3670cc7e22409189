// Schema commands applied at login, with the counter CONFIGGERAL.COMANDOSQL_PAF.
#include "tests/core/test_inicio_apoio.h"

#include "core/data/USqlCommand.h"

#include <QLabel>
#include <QProgressBar>

namespace {

class Atualizacao : public InicioDemo {
protected:
    void SetUp() override
    {
        InicioDemo::SetUp();
        dm = ModuloDeDadosNaCopia();
    }
    void TearDown() override
    {
        DefineComandosSqlTeste({});
        dm.reset();
        InicioDemo::TearDown();
    }
    void Contador(const QString &valor) { Executa("UPDATE CONFIGGERAL SET COMANDOSQL_PAF = " + valor); }
    QVariant Contador() { return Valor("SELECT COMANDOSQL_PAF FROM CONFIGGERAL"); }
    bool ColunaExiste(const QString &tabela, const QString &coluna)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                    "AND RDB$FIELD_NAME = '%2'")
                         .arg(tabela, coluna))
                   .toInt() == 1;
    }

    std::unique_ptr<TDM> dm;
    QLabel lbl;
    QProgressBar gauge;
};

QString Erro(int i, const QString &modulo, const QString &sql)
{
    return QStringLiteral("Modulo ") + modulo + QString::fromUtf8(" pode conter erros!\rAvise à \r\rComando [") +
           QString::number(i) + QStringLiteral("][") + sql + QString::fromUtf8("] não executado");
}

const QString kAlter = QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_PESSOA INTEGER DEFAULT 0;");

} // namespace

// The released entries stay as they were; every later one names what it
// makes, so a database that has it skips it; the list ends empty.
TEST_F(Atualizacao, ListaDoProgramaTerminaComEntradaVazia)
{
    MontaComandosSql();
    ASSERT_GT(aComandosSql.size(), 3u);
    EXPECT_EQ(aComandosSql[0].sql, "update Caixa set cod_emp = 1 where cod_emp = 1");
    EXPECT_EQ(aComandosSql[0].modulo, "Teste");
    EXPECT_EQ(aComandosSql[1].sql, kAlter);
    EXPECT_EQ(aComandosSql[1].modulo, "CONTA_CLIENTE");
    for (size_t i = 2; i + 1 < aComandosSql.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(aComandosSql[i].sql.isEmpty());
        EXPECT_FALSE(aComandosSql[i].modulo.isEmpty());
        EXPECT_FALSE(aComandosSql[i].existe.isEmpty());
    }
    EXPECT_TRUE(aComandosSql.back().sql.isEmpty());
    EXPECT_TRUE(aComandosSql.back().modulo.isEmpty());
}

// The program's list on a database that already has everything (the demo):
// the counter decides what runs and what fails.
TEST_F(Atualizacao, ContadorDecideOQueRodaNaListaDoPrograma)
{
    MontaComandosSql();
    const int n = int(aComandosSql.size());
    const int fim = n - 1; // the empty last entry
    struct Caso {
        QString contador;
        int contadorDepois;
        int maximoGauge; // -1: the gauge never showed
        QStringList mensagens;
    };
    const QList<Caso> casos = {
        // From 0: command 0 runs, the ALTER fails (column there), the later
        // entries find their objects: the counter passes them all.
        {QStringLiteral("0"), fim, n, {Erro(1, QStringLiteral("CONTA_CLIENTE"), kAlter)}},
        {QStringLiteral("1"), fim, n - 1, {Erro(1, QStringLiteral("CONTA_CLIENTE"), kAlter)}},
        {QStringLiteral("NULL"), fim, n, {Erro(1, QStringLiteral("CONTA_CLIENTE"), kAlter)}},
        // A new database's counter: everything found, nothing said.
        {QStringLiteral("2"), fim, n - 2, {}},
        // Up to date: the gauge shows for the empty entry, nothing runs.
        {QString::number(fim), fim, 1, {}},
        // A newer program's counter: nothing at all.
        {QString::number(n + 3), n + 3, -1, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.contador.toStdString());
        prompt.limpa();
        Contador(c.contador);
        gauge.setMaximum(-7);
        gauge.show();
        EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
        EXPECT_EQ(Contador().toInt(), c.contadorDepois);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), c.mensagens);
        if (c.maximoGauge < 0) {
            EXPECT_EQ(gauge.maximum(), -7);
            EXPECT_TRUE(gauge.isVisible());
        } else {
            EXPECT_EQ(gauge.maximum(), c.maximoGauge);
            EXPECT_EQ(gauge.value(), c.maximoGauge);
            EXPECT_FALSE(gauge.isVisible());
        }
        EXPECT_TRUE(ColunaExiste("CONTA_CLIENTE", "QTD_PESSOA"));
    }
}

// A database of an older version, without the product-code sequence and
// procedure: the login adds both, with the procedure the schema has, and
// the next product code goes on after the greatest one.
TEST_F(Atualizacao, BancoAntigoGanhaOSorteioDoCodigoDeProduto)
{
    const auto fonte = [this] {
        return Valor(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                                    "'SP_PROXIMO_COD_PRODUTO'"))
            .toString()
            .simplified();
    };
    const QString doEsquema = fonte();
    ASSERT_FALSE(doEsquema.isEmpty());
    Executa(QStringLiteral("DROP PROCEDURE SP_PROXIMO_COD_PRODUTO"));
    Executa(QStringLiteral("DROP SEQUENCE GNT_COD_PRODUTO"));
    Contador(QStringLiteral("2"));
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_TRUE(prompt.registros().isEmpty()) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    MontaComandosSql();
    EXPECT_EQ(Contador().toInt(), int(aComandosSql.size()) - 1);
    EXPECT_EQ(fonte(), doEsquema);
    const int maior = Valor(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO")).toInt();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_PRO FROM SP_PROXIMO_COD_PRODUTO")).toInt(), maior + 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_PRO FROM SP_PROXIMO_COD_PRODUTO")).toInt(), maior + 2);
    // Run again (a counter put back): nothing fails, the sequence goes on.
    Contador(QStringLiteral("2"));
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_TRUE(prompt.registros().isEmpty()) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_PRO FROM SP_PROXIMO_COD_PRODUTO")).toInt(), maior + 3);
}

TEST_F(Atualizacao, DoZeroAplicaTudoECadaPassoFicaGravado)
{
    DefineComandosSqlTeste([] {
        return std::vector<ComandoSql>{
            {QStringLiteral("update Caixa set cod_emp = 1 where cod_emp = 1"), QStringLiteral("Teste")},
            {QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_TESTE INTEGER DEFAULT 0;"), QStringLiteral("CONTA_CLIENTE")},
        };
    });
    Contador("0");
    ASSERT_FALSE(ColunaExiste("CONTA_CLIENTE", "QTD_TESTE"));
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_TRUE(ColunaExiste("CONTA_CLIENTE", "QTD_TESTE"));
    EXPECT_EQ(Contador().toInt(), 2);
    EXPECT_EQ(gauge.maximum(), 3);
    EXPECT_EQ(gauge.value(), 3);
    EXPECT_FALSE(gauge.isVisible());
    EXPECT_EQ(lbl.text(), "CONTA_CLIENTE");
    EXPECT_TRUE(prompt.registros().isEmpty());
    // The next login finds nothing to do.
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_EQ(Contador().toInt(), 2);
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(Atualizacao, ComandoQueFalhaEPuladoQuandoOSeguinteFunciona)
{
    DefineComandosSqlTeste([] {
        return std::vector<ComandoSql>{
            {QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1"), QStringLiteral("FALHA")},
            {QStringLiteral("update Caixa set cod_emp = 1 where cod_emp = 1"), QStringLiteral("Teste")},
        };
    });
    Contador("0");
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{Erro(0, QStringLiteral("FALHA"), QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1"))});
    // The counter jumped past the failed command, which is not tried again.
    EXPECT_EQ(Contador().toInt(), 2);
    prompt.limpa();
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_TRUE(prompt.registros().isEmpty());
}

// An entry that finds what it makes is skipped; one without a check runs
// as its text stands (a procedure body's ":variables" included); one that
// fails because another station made its object meanwhile is not an error.
TEST_F(Atualizacao, EntradaQueAchaSeuObjetoEPuladaEAsOutrasRodam)
{
    DefineComandosSqlTeste([] {
        return std::vector<ComandoSql>{
            {QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_PESSOA INTEGER DEFAULT 0"), QStringLiteral("CONTA_CLIENTE"),
             ExisteColuna(QStringLiteral("CONTA_CLIENTE"), QStringLiteral("QTD_PESSOA"))},
            {QStringLiteral("CREATE OR ALTER PROCEDURE P_TESTE_UPGRADE (A INTEGER) RETURNS (B INTEGER) AS "
                            "BEGIN B = :A + 1; SUSPEND; END"),
             QStringLiteral("P_TESTE_UPGRADE")},
            {QStringLiteral("CREATE INDEX IX_TESTE_UPGRADE ON CONTA_CLIENTE (QTD_PESSOA)"), QStringLiteral("CONTA_CLIENTE"),
             ExisteIndice(QStringLiteral("IX_TESTE_UPGRADE"))},
            // Made by "another station" (an autonomous transaction), then an error.
            {QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN EXECUTE STATEMENT "
                            "'ALTER TABLE CONTA_CLIENTE ADD QTD_CORRIDA INTEGER' WITH AUTONOMOUS TRANSACTION; "
                            "X = CAST('nao e numero' AS INTEGER); END"),
             QStringLiteral("CONTA_CLIENTE"), ExisteColuna(QStringLiteral("CONTA_CLIENTE"), QStringLiteral("QTD_CORRIDA"))},
        };
    });
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        prompt.limpa();
        Contador("0");
        EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
        EXPECT_TRUE(prompt.registros().isEmpty()) << prompt.textos(PromptKind::Atencao).join(" / ").toStdString();
        EXPECT_EQ(Contador().toInt(), 4);
        EXPECT_EQ(Valor("SELECT B FROM P_TESTE_UPGRADE(41)").toInt(), 42);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_TESTE_UPGRADE'").toInt(), 1);
        EXPECT_TRUE(ColunaExiste("CONTA_CLIENTE", "QTD_CORRIDA"));
    }
}

// Entries found done move the counter with the next step written: when the
// last command fails after them, it is the one tried again.
TEST_F(Atualizacao, ComandoQueFalhaDepoisDeEntradasFeitasETentadoDeNovo)
{
    const QString falha = QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1");
    DefineComandosSqlTeste([falha] {
        return std::vector<ComandoSql>{
            {QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_PESSOA INTEGER DEFAULT 0"), QStringLiteral("CONTA_CLIENTE"),
             ExisteColuna(QStringLiteral("CONTA_CLIENTE"), QStringLiteral("QTD_PESSOA"))},
            {falha, QStringLiteral("FALHA")},
        };
    });
    Contador("0");
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        prompt.limpa();
        EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{Erro(1, QStringLiteral("FALHA"), falha)});
        EXPECT_EQ(Contador().toInt(), 1);
    }
}

TEST_F(Atualizacao, LoginAplicaOsComandosEMostraOProgressoNoDialogo)
{
    dm.reset();
    DM = nullptr;
    DefineComandosSqlTeste([] {
        return std::vector<ComandoSql>{
            {QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_TESTE INTEGER DEFAULT 0;"), QStringLiteral("CONTA_CLIENTE")},
        };
    });
    Contador("0");
    int maximo = -1;
    TFrmPadraoVidODo *janela = Inicia([&](TFrmSenha *f) {
        Digita(f, QStringLiteral("ADMIN"), QStringLiteral("1234"));
        f->BtnOKClick();
        maximo = f->ggProgress->maximum();
        EXPECT_FALSE(f->ggProgress->isVisible());
        if (f->isVisible())
            f->BtnCancelarClick();
    });
    ASSERT_NE(janela, nullptr) << prompt.textos(PromptKind::Atencao).join(" / ").toStdString()
                               << prompt.textos(PromptKind::Aviso).join(" / ").toStdString();
    EXPECT_EQ(maximo, 2);
    EXPECT_TRUE(ColunaExiste("CONTA_CLIENTE", "QTD_TESTE"));
    EXPECT_EQ(Contador().toInt(), 1);
}

TEST_F(Atualizacao, FalhaAoLerOContadorNaoDeixaEntrar)
{
    dm.reset();
    DM = nullptr;
    Executa("ALTER TABLE CONFIGGERAL DROP COMANDOSQL_PAF");
    bool aberto = false;
    TFrmPadraoVidODo *janela = Inicia([&](TFrmSenha *f) {
        Digita(f, QStringLiteral("ADMIN"), QStringLiteral("1234"));
        f->BtnOKClick();
        // The user was not looked up: the dialog stays.
        aberto = f->isVisible();
        EXPECT_EQ(iCodUsuario, 0);
        f->BtnCancelarClick();
    });
    EXPECT_TRUE(aberto);
    EXPECT_EQ(janela, nullptr);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
}
