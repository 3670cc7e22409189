// The NFC-e set-up of the central data module from the company's and the
// register's settings, and the numbering per company and environment.
#include "apoio_venda.h"

#include "core/data/ConfiguraNFCe.h"

using namespace venda_teste;

class ConfiguraNFCe : public VendaNFCe {
protected:
    // Returns a reference to the live settings, so a test can plant values before
    // DM->ConfiguraNFCe() and see afterwards which ones it replaced.
    TConfiguracoesNFe &Cfg() { return DM->NFCe().Configuracoes(); }
};

TEST_F(ConfiguraNFCe, EmpresaSemNFCeDeixaOComponenteComoEstava)
{
    Executa("UPDATE EMPRESA SET NFCE = 'N'");
    // Planted values that differ from what the set-up writes (GO and 000001), so that any write by
    // it would show.
    Cfg().WebServices().SetUF("PR");
    Cfg().Geral().SetIdCSC("9");
    sFormaEnvioNFCe = QStringLiteral("Z");
    DM->ConfiguraNFCe();
    EXPECT_EQ(Cfg().WebServices().UF(), "PR");
    // Still the planted 9, read back padded to six digits.
    EXPECT_EQ(Cfg().Geral().IdCSC(), "000009");
    EXPECT_EQ(sFormaEnvioNFCe, "Z");
}

TEST_F(ConfiguraNFCe, ParDoCscEAmbienteDaNumeracao)
{
    // The production pair differs from the homologation one in both identifier and code, so a mix
    // of the two cannot pass.
    Executa("UPDATE PARAMETROS SET NFCE_ID_CSC = '2', NFCE_CSC = 'PRODUCAO0123456789PRODUCAO012345'");
    struct Caso {
        // The value of PARAMETROS.NFCE_AMBIENTE: 1 selects homologation, 0 production.
        int ambiente;
        const char *idCSC, *csc, *letra;
        TVUZoTipoAmbiente tipo;
    };
    const Caso casos[] = {
        {1, "000001", "ABCDEF0123456789ABCDEF0123456789", "H", TVUZoTipoAmbiente::taHomologacao},
        {0, "000002", "PRODUCAO0123456789PRODUCAO012345", "P", TVUZoTipoAmbiente::taProducao},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.letra);
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_AMBIENTE = %1").arg(c.ambiente));
        DM->ConfiguraNFCe();
        EXPECT_EQ(Cfg().WebServices().Ambiente(), c.tipo);
        EXPECT_EQ(Cfg().WebServices().UF(), "GO");
        EXPECT_EQ(Cfg().Geral().IdCSC(), c.idCSC);
        EXPECT_EQ(Cfg().Geral().CSC(), c.csc);
        EXPECT_EQ(Cfg().Geral().ModeloDF(), TnfeModeloDF::moNFCe);
        EXPECT_TRUE(Cfg().Certificados().ArquivoPFX().endsWith("/Certificado/loja.pfx"));
        // Each environment counts on its own; a sale keeps its number.
        const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
        int numero = 0, serie = 0;
        // The number and the series come back through the two references. With a counter shared by
        // both environments, the production turn would get 2 here.
        DM->NovoNumeroNFCe(venda, numero, serie);
        EXPECT_EQ(numero, 1);
        EXPECT_EQ(serie, 1);
        // Number and letter are joined to be checked together: 1H in the first turn, 1P in the
        // second.
        EXPECT_EQ(Texto(QStringLiteral("SELECT NFCE_NUM || NFCE_AMBIENTE FROM VENDAS WHERE COD_VEN = %1").arg(venda)),
                  QStringLiteral("1%1").arg(c.letra));
        // Asked again for a sale that has its number, it must return that one and leave the
        // counter at 1 instead of moving on to 2.
        DM->NovoNumeroNFCe(venda, numero, serie);
        EXPECT_EQ(numero, 1);
        EXPECT_EQ(Inteiro("SELECT NFCE_NUMERO FROM PARAMETROS WHERE COD_EMP = 1"), 1);
    }
}

TEST_F(ConfiguraNFCe, NumeracaoLevaAVendaAoTipoFiscalDoCaixa)
{
    const int semFiscal = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    int numero = 0, serie = 0;
    DM->NovoNumeroNFCe(semFiscal, numero, serie);
    // Changed only after the first sale is numbered, so that sale must keep type 1 while the
    // second, numbered 2, gets type 2.
    Executa("UPDATE CAIXA SET COD_ES_F = 2 WHERE COD_CAI = 1");
    const int comFiscal = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    DM->NovoNumeroNFCe(comFiscal, numero, serie);
    EXPECT_EQ(numero, 2);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ES FROM VENDAS WHERE COD_VEN = %1").arg(semFiscal)), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ES FROM VENDAS WHERE COD_VEN = %1").arg(comFiscal)), 2);
}

TEST_F(ConfiguraNFCe, FormaDeEnvio)
{
    struct Caso {
        const char *forma;
        // Where the code is known, antes differs from depois, so a set-up that did nothing would
        // fail. For X they are equal, since nothing may change.
        TVUZoTipoEmissao antes, depois;
    };
    const Caso casos[] = {
        {"N", TVUZoTipoEmissao::teOffLine, TVUZoTipoEmissao::teNormal},
        {"C", TVUZoTipoEmissao::teNormal, TVUZoTipoEmissao::teOffLine},
        {"A", TVUZoTipoEmissao::teOffLine, TVUZoTipoEmissao::teNormal},
        {"X", TVUZoTipoEmissao::teOffLine, TVUZoTipoEmissao::teOffLine}, // unknown: nothing changes
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.forma);
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = '%1'").arg(QLatin1String(c.forma)));
        Cfg().Geral().SetFormaEmissao(c.antes);
        DM->ConfiguraNFCe();
        // N and A end in the same emission type; this variable is what tells them apart. It takes
        // even the unknown code.
        EXPECT_EQ(sFormaEnvioNFCe, QLatin1String(c.forma));
        EXPECT_EQ(Cfg().Geral().FormaEmissao(), c.depois);
    }
}

TEST_F(ConfiguraNFCe, LeiauteCopiasEImpressoraDoDANFCe)
{
    // The first two fields go into the register's row; the others are what DANFE_NFCE must hold
    // after the set-up.
    struct Caso {
        const char *modelo, *impressora;
        LayoutDANFCe layout;
        bool qrLateral, umaLinha, duasLinhas, logoLateral, preview, setup;
        int copias;
    };
    // 0, 2, 5 and codes above 5 keep the switches of the set-up before.
    const Caso casos[] = {
        {"3", "", LayoutDANFCe::SuperCompacto, true, true, false, true, false, false, 1},
        {"5", "Visualizar", LayoutDANFCe::Bobina58, true, true, false, true, true, true, 1},
        {"1", "Abrir Configuração", LayoutDANFCe::SuperCompacto, false, false, true, false, false, true, 1},
        {"2", "", LayoutDANFCe::A4, false, false, true, false, false, false, 1},
        {"4", "", LayoutDANFCe::SuperCompacto, true, false, true, true, false, false, 1},
        {"7", "", LayoutDANFCe::SuperCompacto, true, false, true, true, false, false, 3},
    };
    // The order of the cases matters, because the switches carry over: 5 must show those set by 3,
    // 2 those set by 1, and 7 those set by 4. Preview and setup do not carry over; they follow the
    // printer text of the case itself.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        {
            // Bound: the printer setting holds accented text.
            auto con = base->connect();
            pdv::db::Transaction tr(con.get());
            pdv::db::Query q(con.get(), &tr);
            q.setSQL(QStringLiteral("UPDATE CAIXA SET NFCE_MODELO = :M, NFCE_IMPRESSORA = :I, NFCE_QTD_IMPRESSAO = :Q"));
            q.paramByName("M").setInteger(QByteArray(c.modelo).toInt());
            // An empty text in the table stands for NULL in the column.
            if (*c.impressora)
                q.paramByName("I").setString(QString::fromUtf8(c.impressora));
            else
                q.paramByName("I").setNull();
            // One copy is stored as NULL, so those cases check the default; only the last one
            // stores a count, 3.
            if (c.copias == 1)
                q.paramByName("Q").setNull();
            else
                q.paramByName("Q").setInteger(c.copias);
            q.execSQL();
            // Committed before the set-up runs, since other transactions do not see changes still
            // pending in this one.
            tr.commit();
        }
        DM->ConfiguraNFCe();
        const TDANFCeConfig &d = DM->DANFE_NFCE;
        EXPECT_EQ(d.Layout, c.layout);
        EXPECT_EQ(d.ImprimeQRCodeLateral, c.qrLateral);
        EXPECT_EQ(d.ImprimeEmUmaLinha, c.umaLinha);
        EXPECT_EQ(d.ImprimeEmDuasLinhas, c.duasLinhas);
        EXPECT_EQ(d.ImprimeLogoLateral, c.logoLateral);
        EXPECT_EQ(d.MostraPreview, c.preview);
        EXPECT_EQ(d.MostraSetup, c.setup);
        // Empty in each case: the two texts used here ask for a preview or the setup and are not
        // taken as a printer's name.
        EXPECT_TRUE(d.Impressora.isEmpty());
        EXPECT_EQ(d.NumCopias, c.copias);
        EXPECT_TRUE(d.ImprimeItens);
        EXPECT_TRUE(d.PathPDF.endsWith("/ZelkorPaf/NFCe")) << d.PathPDF.toStdString();
        EXPECT_EQ(Cfg().Arquivos().PathSchemas(), home.path() + "/ZelkorPaf/Schemas/");
    }
}

TEST_F(ConfiguraNFCe, CertificadoPeloNumeroDeSerieOuNenhumSemCsc)
{
    // By serial number among the PFX files of the Certificado folder.
    const QString serie = xml::SigningKey::fromPkcs12(certificado().pfx, certificado().senha).serialNumber();
    Executa(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = NULL, NUMERO_SERIE_CERTIFICADO = '%1'").arg(serie));
    DM->ConfiguraNFCe();
    // No path is filled in when the certificate comes by serial number; the valid expiry date
    // checked below shows that one was found and opened.
    EXPECT_TRUE(Cfg().Certificados().ArquivoPFX().isEmpty());
    EXPECT_FALSE(Cfg().Certificados().NumeroSerie().isEmpty());
    EXPECT_TRUE(DM->NFCe().SSL().CertDataVenc().isValid());
    EXPECT_TRUE(prompt.registros().isEmpty());

    // A serial number without the CSC configures no certificate.
    Cfg().Certificados().SetNumeroSerie(QString());
    // A marker: it must survive, whereas the set-up above ended with an empty path.
    Cfg().Certificados().SetArquivoPFX("/antes.pfx");
    // Only the identifier is removed; the code alone does not count as a CSC.
    Executa("UPDATE PARAMETROS SET NFCE_ID_CSC_HOMOLOG = NULL");
    DM->ConfiguraNFCe();
    EXPECT_EQ(Cfg().Certificados().ArquivoPFX(), "/antes.pfx");
    EXPECT_TRUE(Cfg().Certificados().NumeroSerie().isEmpty());
}

// Needs no fixture, as the text depends only on the two arguments. The warning covers 0 to 29
// days; 30 and -1 are the first values outside, and an empty text means no warning.
TEST(AvisoCertificado, DiasAteOVencimento)
{
    // Day and month differ, so 09/04/2026 would expose a swap of the two. The date is only quoted;
    // the number of days is passed separately.
    const QDate vence(2026, 4, 9);
    struct Caso {
        int dias;
        const char *texto;
    };
    // A certificate that expires today is warned as well.
    const Caso casos[] = {
        {30, ""},
        {29, "Seu Certificado vence em [29] Dias\rVencimento do Certificado em 09/04/2026"},
        {1, "Seu Certificado vence em [1] Dias\rVencimento do Certificado em 09/04/2026"},
        {0, "Seu Certificado vence em [0] Dias\rVencimento do Certificado em 09/04/2026"},
        {-1, ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(AvisoVencimentoCertificado(c.dias, vence), QString::fromUtf8(c.texto)) << c.dias;
}
