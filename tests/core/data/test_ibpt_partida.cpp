// The IBPT table of the company's state read at the program's start-up: the
// lines it leaves out, or its refusal, are told once to the user.
#include "tests/support/ProgramaFixture.h"

#include "core/data/Tributos.h"

#include <QDir>
#include <QFile>

namespace {

class TabelaIBPTNaPartida : public ProgramaFixture {
protected:
    void TearDown() override
    {
        DefineVersaoIBPT({});
        DefineAtualizacaoIBPT({});
        ProgramaFixture::TearDown();
    }
    static constexpr const char *kCabecalho = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;"
                                              "municipal;vigenciainicio;vigenciafim;chave;versao;fonte\r\n";
    // The file of the company's state (GO) for a table version, as it stands.
    void GravaArquivo(const QString &versao, const QByteArray &conteudo)
    {
        QFile f(QDir(home.path()).filePath(QStringLiteral("TabelaIBPTaxGO%1.csv").arg(versao)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // Version 25.2.C with its header and these records.
    void GravaTabela(const QByteArray &registros) { GravaArquivo(QStringLiteral("25.2.C"), kCabecalho + registros); }
    QStringList AvisosIBPT() const
    {
        QStringList r;
        for (const QString &t : prompt.textos(PromptKind::Atencao))
            if (t.contains(QStringLiteral("tabela IBPT")))
                r << t;
        return r;
    }
};

TEST_F(TabelaIBPTNaPartida, LinhasDeixadasDeForaSaoDitasUmaVez)
{
    // The version the last run stored; nothing asks the network.
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaTabela("22030000;;0;Cerveja de malte;13,45;16,10;abc;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
                "19059090;;0;Outros;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
                "22021000;;0;Agua;4,20;6,10;-1;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    QStringList avisos = AvisosIBPT();
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("TabelaIBPTaxGO25.2.C.csv"))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("2 linha(s)"))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Linha 2: alíquota estadual \"abc\""))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Linha 4: alíquota estadual \"-1\""))) << avisos[0].toStdString();

    // The sale's look-up uses the table read at start-up and says nothing more.
    int atualizacoes = 0;
    DefineVersaoIBPT([] { return QStringLiteral("25.2.C"); });
    DefineAtualizacaoIBPT([&] { ++atualizacoes; });
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22030000"), 0), 0.0);
    EXPECT_EQ(atualizacoes, 0);
    EXPECT_EQ(AvisosIBPT().size(), 1);
}

TEST_F(TabelaIBPTNaPartida, TabelaRecusadaEDitaSemPrometerOutra)
{
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaTabela("22030000;;0;Cerveja de malte;13,45;16,10;abc;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList avisos = AvisosIBPT();
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("não foi lida"))) << avisos[0].toStdString();
    EXPECT_FALSE(avisos[0].contains(QStringLiteral("anterior"))) << avisos[0].toStdString();
}

// A table file with no record at all (a header only, a header and blank
// lines, one line of other text) was taken as an empty table: every receipt
// showed R$ 0,00 of tax with no warning. It is refused and said at start-up.
TEST_F(TabelaIBPTNaPartida, ArquivoSemRegistroEhRecusadoEDito)
{
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaArquivo(QStringLiteral("25.2.C"), "Tabela em manutencao, baixe novamente mais tarde\r\n");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList avisos = AvisosIBPT();
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("TabelaIBPTaxGO25.2.C.csv não foi lida"))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("o arquivo não tem nenhuma linha de registro"))) << avisos[0].toStdString();
}

// A table in use stays in use when the next version's file has no record:
// the receipts keep the tax they had.
TEST_F(TabelaIBPTNaPartida, TabelaEmUsoFicaQuandoANovaNaoTemRegistro)
{
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaTabela("19059090;;0;Outros;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(AvisosIBPT().isEmpty()) << Mensagens();
    DefineVersaoIBPT([] { return QStringLiteral("25.2.C"); });
    DefineAtualizacaoIBPT([] {});
    ASSERT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35);

    const struct {
        const char *versao;
        QByteArray conteudo;
    } novas[] = {
        {"25.2.D", kCabecalho},
        {"25.2.E", QByteArray(kCabecalho) + "\r\n   \r\n\r\n"},
        {"25.2.F", "Tabela em manutencao\r\n"},
    };
    for (const auto &n : novas) {
        const QString versao = QLatin1String(n.versao);
        GravaArquivo(versao, n.conteudo);
        DefineVersaoIBPT([versao] { return versao; });
        EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35) << n.versao;
    }
}

// A table saved without its header lost its first record, and a rate with
// two separators ("4.2.1") was read as 42.1 % with nobody told. The first
// record is read and the bad rate is told with the file's own line number.
TEST_F(TabelaIBPTNaPartida, SemCabecalhoEAliquotaMalEscritaNaPartida)
{
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaArquivo(QStringLiteral("25.2.C"),
                 "19059090;;0;Outros;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n"
                 "22021000;;0;Agua;4.2.1;6,10;17,00;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList avisos = AvisosIBPT();
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("1 linha(s)"))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Linha 2: alíquota federal nacional \"4.2.1\""))) << avisos[0].toStdString();
    DefineVersaoIBPT([] { return QStringLiteral("25.2.C"); });
    DefineAtualizacaoIBPT([] {});
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("19059090"), 0), 25.35);
    EXPECT_DOUBLE_EQ(BuscaTaxImposto(QStringLiteral("22021000"), 0), 0.0);
}

// An empty file was told as "not downloaded".
TEST_F(TabelaIBPTNaPartida, ArquivoVazioEhDitoVazio)
{
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaArquivo(QStringLiteral("25.2.C"), QByteArray());
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList avisos = AvisosIBPT();
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("TabelaIBPTaxGO25.2.C.csv\" está vazio"))) << avisos[0].toStdString();
}

TEST_F(TabelaIBPTNaPartida, TabelaBoaOuAusenteNadaDiz)
{
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT"),
             QStringLiteral("25.2.C"));
    GravaTabela("19059090;;0;Outros;7,85;9,00;17,00;0,50;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n");
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(AvisosIBPT().isEmpty()) << Mensagens();
}

} // namespace
