// Service-URL table: the built-in NFC-e table, versioned keys, the "Usar"
// chain and its errors, a table file replacing the built-in one, and the
// schema look-up that can set the version handed back.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ComponenteTeste.h"
#include "fiscal/services/VUZoRecursos.h"

namespace {

// Short names for the two environments keep the parameter rows below to one line. The generator of
// test names compares with P alone, so a row with any other value is labelled as H.
const TVUZoTipoAmbiente P = TVUZoTipoAmbiente::taProducao;
const TVUZoTipoAmbiente H = TVUZoTipoAmbiente::taHomologacao;

// Runs f and hands back the message of the EVUZoDFeException it throws, so a test can compare the
// whole text. When nothing is thrown, the marker text comes back instead and the comparison fails
// with a readable reason. Exceptions of other types are not caught and go on to the test
// framework.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EVUZoDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<nenhuma exceção>");
}

// A component whose table is the given text (no file, no built-in table).
struct ComTabela {
    // Declared before the component on purpose: members are destroyed in reverse order, so the
    // component is gone before the folder is removed from disk. The constructor also needs the
    // folder's path.
    QTemporaryDir dir;
    TComponenteTeste c;
    explicit ComTabela(const QString &texto)
    {
        // The folder has just been created, so this name matches no file in it. The schema path
        // below points at the same folder, which lets a test drop schema files there through dir.
        c.Config().Arquivos().SetIniServicos(dir.filePath(QStringLiteral("nao-existe.ini")));
        c.Config().Arquivos().SetPathSchemas(dir.path());
        // One list entry per line of text; a final newline leaves an empty last entry. Look-ups
        // answer from this list once it is filled, so it must be set before the first one.
        c.Config().WebServices().Params() = texto.split(u'\n');
    }
};

} // namespace

// versaoPedida goes into the look-up and versaoAchada is what must come out. They can differ: the
// RecepcaoEvento rows ask for 4.0 and expect 1.0, because the version handed back is that of the
// key found.
struct CasoTabela {
    const char *uf;
    TVUZoTipoAmbiente amb;
    const char *servico;
    double versaoPedida;
    const char *trechoURL; // part of the address expected
    double versaoAchada;
};

class TabelaEmbutida : public ::testing::TestWithParam<CasoTabela> {};

TEST_P(TabelaEmbutida, ServicoDaUFOuDoAutorizador)
{
    const CasoTabela caso = GetParam();
    QTemporaryDir dir;
    TComponenteTeste c;
    // With no file at this path the component uses its built-in table, which is what these rows
    // check.
    c.Config().Arquivos().SetIniServicos(dir.filePath(QStringLiteral("nao-existe.ini")));
    // In and out parameter: it carries the wanted version into the call and holds the version
    // found afterwards.
    double versao = caso.versaoPedida;
    QString url;
    c.LerServicoDeParams(QStringLiteral("NFCe"), QString::fromLatin1(caso.uf), caso.amb,
                         QString::fromLatin1(caso.servico), versao, url);
    EXPECT_TRUE(url.contains(QString::fromLatin1(caso.trechoURL), Qt::CaseInsensitive))
        << caso.uf << " " << caso.servico << " -> " << url.toStdString();
    EXPECT_DOUBLE_EQ(versao, caso.versaoAchada) << caso.uf << " " << caso.servico;
}

// Every service of a few states in both environments: states with their own
// authorizer (GO, SP, MG), states served by SVRS (AC, BA), which keep their
// own QR-code and consultation addresses.
INSTANTIATE_TEST_SUITE_P(
    Servicos, TabelaEmbutida,
    ::testing::Values(
        CasoTabela{"GO", P, "NfeAutorizacao", 4.0, "https://nfe.sefaz.go.gov.br/nfe/services/NFeAutorizacao4", 4.0},
        CasoTabela{"GO", P, "NfeRetAutorizacao", 4.0, "nfe.sefaz.go.gov.br/nfe/services/NFeRetAutorizacao4", 4.0},
        CasoTabela{"GO", P, "NfeInutilizacao", 4.0, "nfe.sefaz.go.gov.br/nfe/services/NFeInutilizacao4", 4.0},
        CasoTabela{"GO", P, "NfeConsultaProtocolo", 4.0, "nfe.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4", 4.0},
        CasoTabela{"GO", P, "NfeStatusServico", 4.0, "nfe.sefaz.go.gov.br/nfe/services/NFeStatusServico4", 4.0},
        CasoTabela{"GO", P, "RecepcaoEvento", 4.0, "nfe.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4", 1.0},
        CasoTabela{"GO", P, "URL-QRCode", 2.0, "nfeweb.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe", 2.0},
        CasoTabela{"GO", P, "URL-ConsultaNFCe", 2.0, "www.sefaz.go.gov.br/nfce/consulta", 2.0},
        CasoTabela{"GO", H, "NfeAutorizacao", 4.0, "homolog.sefaz.go.gov.br", 4.0},
        CasoTabela{"GO", H, "RecepcaoEvento", 4.0, "homolog.sefaz.go.gov.br", 1.0},
        // Homologation lists only the version-3 QR address: version 2 falls
        // back to the unversioned key and keeps the wanted version.
        CasoTabela{"GO", H, "URL-QRCode", 2.0, "sefaz.go.gov.br", 2.0},
        CasoTabela{"GO", H, "URL-ConsultaNFCe", 2.0, "nfce.go.gov.br", 2.0},
        CasoTabela{"SP", P, "NfeAutorizacao", 4.0, "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx", 4.0},
        CasoTabela{"SP", P, "NfeStatusServico", 4.0, "nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx", 4.0},
        CasoTabela{"SP", H, "NfeRetAutorizacao", 4.0, "homologacao.nfce.fazenda.sp.gov.br/ws/NFeRetAutorizacao4", 4.0},
        CasoTabela{"SP", H, "NfeInutilizacao", 4.0, "homologacao.nfce.fazenda.sp.gov.br/ws/NFeInutilizacao4", 4.0},
        CasoTabela{"SP", H, "URL-ConsultaNFCe", 2.0, "homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica", 2.0},
        CasoTabela{"MG", P, "NfeConsultaProtocolo", 4.0, "nfce.fazenda.mg.gov.br/nfce/services/NFeConsultaProtocolo4", 4.0},
        CasoTabela{"MG", H, "NfeAutorizacao", 4.0, "hnfce.fazenda.mg.gov.br/nfce/services/NFeAutorizacao4", 4.0},
        CasoTabela{"AC", P, "NfeAutorizacao", 4.0, "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4.0},
        CasoTabela{"AC", P, "NfeRetAutorizacao", 4.0, "nfce.svrs.rs.gov.br/ws/NfeRetAutorizacao", 4.0},
        CasoTabela{"AC", P, "NfeInutilizacao", 4.0, "nfce.svrs.rs.gov.br/ws/nfeinutilizacao", 4.0},
        CasoTabela{"AC", P, "NfeConsultaProtocolo", 4.0, "nfce.svrs.rs.gov.br/ws/NfeConsulta", 4.0},
        CasoTabela{"AC", P, "NfeStatusServico", 4.0, "nfce.svrs.rs.gov.br/ws/NfeStatusServico", 4.0},
        CasoTabela{"AC", P, "RecepcaoEvento", 4.0, "nfce.svrs.rs.gov.br/ws/recepcaoevento", 1.0},
        CasoTabela{"AC", P, "URL-QRCode", 2.0, "www.sefaznet.ac.gov.br/nfce/qrcode", 2.0},
        CasoTabela{"AC", P, "URL-ConsultaNFCe", 2.0, "www.sefaznet.ac.gov.br/nfce/consulta", 2.0},
        CasoTabela{"AC", H, "NfeAutorizacao", 4.0, "nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao", 4.0},
        CasoTabela{"AC", H, "URL-QRCode", 3.0, "hml.sefaznet.ac.gov.br/nfce/qrcode", 3.0},
        CasoTabela{"BA", P, "NfeAutorizacao", 4.0, "nfce.svrs.rs.gov.br", 4.0},
        CasoTabela{"BA", H, "NfeStatusServico", 4.0, "nfce-homologacao.svrs.rs.gov.br", 4.0},
        CasoTabela{"BA", P, "URL-QRCode", 2.0, "nfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx", 2.0}),
    [](const ::testing::TestParamInfo<CasoTabela> &info) {
        // Builds a readable test name from state, environment and service. Row 6, for example,
        // becomes GO_P_URL_QRCode_6.
        std::string nome = std::string(info.param.uf) + (info.param.amb == P ? "_P_" : "_H_") + info.param.servico;
        // GoogleTest accepts only letters, digits and underscores in these names, so the hyphen of
        // URL-QRCode has to be replaced. The cast matters because isalnum is undefined for
        // negative char values.
        for (char &ch : nome)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        // The zero-based row index keeps names unique even if two rows share state, environment
        // and service; duplicate names are rejected by the framework.
        return nome + "_" + std::to_string(info.index);
    });

// Sweeps 27 states by 2 environments by 8 services, 432 look-ups on one component. It checks only
// that an address exists; the exact addresses are left to the parameterized rows above.
TEST(TabelaServicos, TodasAsUFsTemAutorizacaoQRCodeEConsultaNosDoisAmbientes)
{
    static const char *const ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                      "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    QTemporaryDir dir;
    TComponenteTeste c;
    c.Config().Arquivos().SetIniServicos(dir.filePath(QStringLiteral("nao-existe.ini")));
    for (const char *uf : ufs)
        for (TVUZoTipoAmbiente amb : {P, H})
            for (const char *servico : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo", "NfeStatusServico",
                                        "NfeInutilizacao", "RecepcaoEvento", "URL-QRCode", "URL-ConsultaNFCe"}) {
                // Set again on each pass because the look-up overwrites it. After RecepcaoEvento
                // it may hold 1.0, and the next service would then be asked for at the wrong
                // version.
                double versao = 4.0;
                QString url;
                // A throw is recorded as a failure without ending the loop, so one run lists every
                // gap in the table. The state and service in the message tell which entry is
                // concerned.
                EXPECT_NO_THROW(c.LerServicoDeParams(QStringLiteral("NFCe"), QString::fromLatin1(uf), amb,
                                                     QString::fromLatin1(servico), versao, url))
                    << uf << " " << servico;
                EXPECT_FALSE(url.isEmpty()) << uf << " " << servico;
            }
}

TEST(TabelaServicos, ChavesVersionadasEChaveSemVersao)
{
    // Two versioned keys, one without a version, and one written in lower case, all in the same
    // section. The order of the lines is not the order of preference: the unversioned key is used
    // only when no versioned one fits.
    ComTabela t(QStringLiteral("[NFCe_GO_P]\n"
                               "NfeAutorizacao_3.10=https://a/310\n"
                               "NfeAutorizacao_4.00=https://a/400\n"
                               "NfeAutorizacao=https://a/sem\n"
                               "nfestatusservico_4.00=https://a/status\n"));
    // Only the 4.10 row gets back a version other than the one asked for: 3.10 and 4.00 are both
    // within the limit and the higher one wins. For 3.00 both are too high, which leaves the
    // unversioned key.
    struct {
        double pedida;
        const char *url;
        double achada;
    } casos[] = {
        {4.00, "https://a/400", 4.00},
        {4.10, "https://a/400", 4.00}, // highest not above the wanted one
        {3.10, "https://a/310", 3.10},
        {3.00, "https://a/sem", 3.00}, // none fits: unversioned key, wanted version kept
    };
    for (const auto &caso : casos) {
        double versao = caso.pedida;
        QString url;
        t.c.LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P, QStringLiteral("NfeAutorizacao"),
                               versao, url);
        EXPECT_EQ(url, QString::fromLatin1(caso.url)) << caso.pedida;
        EXPECT_DOUBLE_EQ(versao, caso.achada) << caso.pedida;
    }
    // Keys compare without regard to letter case.
    EXPECT_EQ(t.c.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P, QStringLiteral("NfeStatusServico"), 4.0),
              QStringLiteral("https://a/status"));

    // The single-section look-up reports version 0 for the unversioned key.
    double v = 3.0;
    QString url;
    // Takes the complete section name, whereas LerServicoDeParams receives model, state and
    // environment apart. The same request for 3.00 that gave back 3.00 in the table above gives 0
    // here, so the wanted version is put back at the level of LerServicoDeParams.
    t.c.LerServicoChaveDeParams(QStringLiteral("NFCe_GO_P"), QStringLiteral("NfeAutorizacao"), v, url);
    EXPECT_EQ(url, QStringLiteral("https://a/sem"));
    EXPECT_DOUBLE_EQ(v, 0.0);
    v = 4.0;
    // A missing section is not an error at this level. The address left by the previous call must
    // be cleared, while the version stays as it was passed in.
    t.c.LerServicoChaveDeParams(QStringLiteral("NFCe_XX_P"), QStringLiteral("NfeAutorizacao"), v, url);
    EXPECT_TRUE(url.isEmpty());
    EXPECT_DOUBLE_EQ(v, 4.0);
}

TEST(TabelaServicos, UsarRedirecionaEChavesPropriasVencem)
{
    // The AC section has its own QR-code key and sends everything else to SVRS. WSDL and
    // SoapAction do not hold the values themselves: they name further sections, where the service
    // is looked up again by its versioned key.
    ComTabela t(QStringLiteral("[NFCe_AC_P]\n"
                               "URL-QRCode_2.00=http://ac/qr\n"
                               "Usar=NFCe_SVRS_P\n"
                               "[NFCe_SVRS_P]\n"
                               "NfeAutorizacao_4.00=https://svrs/aut\n"
                               "URL-QRCode_2.00=http://svrs/qr\n"
                               "WSDL=WSDL_SVRS\n"
                               "SoapAction=SOAP_SVRS\n"
                               "[WSDL_SVRS]\n"
                               "NfeAutorizacao_4.00=NFeAutorizacao4\n"
                               "[SOAP_SVRS]\n"
                               "NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote\n"));
    double versao = 4.0;
    QString url, servico, soap;
    // AC has no NfeAutorizacao key, so Usar leads to NFCe_SVRS_P, which gives the address. The
    // WSDL and SoapAction entries of that section, not of AC, then lead to the service name and
    // the SOAP action.
    t.c.LerServicoDeParams(QStringLiteral("NFCe"), QStringLiteral("AC"), P, QStringLiteral("NfeAutorizacao"), versao,
                           url, servico, soap);
    EXPECT_EQ(url, QStringLiteral("https://svrs/aut"));
    EXPECT_EQ(servico, QStringLiteral("NFeAutorizacao4"));
    EXPECT_EQ(soap, QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote"));
    EXPECT_DOUBLE_EQ(versao, 4.0);

    // Both sections have this key. The one in AC wins because Usar is followed only for what the
    // section itself lacks.
    EXPECT_EQ(t.c.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("AC"), P, QStringLiteral("URL-QRCode"), 2.0),
              QStringLiteral("http://ac/qr"));
}

TEST(TabelaServicos, ErrosDeConsulta)
{
    // Each section sets up one failure: AC and BA point at each other, PA points at a section that
    // does not exist, and RR exists but lacks the service asked for. SE is left out altogether.
    ComTabela t(QStringLiteral("[NFCe_AC_H]\nUsar=NFCe_BA_H\n"
                               "[NFCe_BA_H]\nUsar=NFCe_AC_H\n"
                               "[NFCe_PA_H]\nUsar=NFCe_XX_H\n"
                               "[NFCe_RR_H]\nURL-QRCode=http://rr\n"));
    // Asks for NfeAutorizacao 4.0 in homologation with fresh output variables each time, so only
    // the model and the state vary between the checks.
    const auto consultar = [&](const char *modelo, const char *uf) {
        return mensagemDe([&] {
            double v = 4.0;
            QString url;
            t.c.LerServicoDeParams(QString::fromLatin1(modelo), QString::fromLatin1(uf), H,
                                   QStringLiteral("NfeAutorizacao"), v, url);
        });
    };
    // The path is AC, BA, then AC again. Without the check for a section already visited, this
    // pair would be followed without end.
    EXPECT_EQ(consultar("NFCe", "AC"),
              QStringLiteral("Redirecionamento circular detectado: Sessão \"NFCe_AC_H\" no arquivo \"VUZoNFeServicos\""));
    // The message names the target of the redirection, NFCe_XX_H, and not the PA section where the
    // search began.
    EXPECT_EQ(consultar("NFCe", "PA"),
              QStringLiteral("Sessão \"NFCe_XX_H\", não encontrada no arquivo \"VUZoNFeServicos\""));
    EXPECT_EQ(consultar("NFCe", "SE"),
              QStringLiteral("Sessão \"NFCe_SE_H\", não encontrada no arquivo \"VUZoNFeServicos\""));
    // The section is found but has neither the service key nor a Usar line, so the search ends
    // there with a message of its own.
    EXPECT_EQ(consultar("NFCe", "RR"),
              QStringLiteral("URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFCe_RR_H\" no arquivo "
                             "\"VUZoNFeServicos\""));
    // This table has no section for GO, yet the message is about the model: the arguments are
    // checked before any section is looked for.
    EXPECT_EQ(consultar("", "GO"), QStringLiteral("ModeloDFe não pode ser vazio"));
    EXPECT_EQ(consultar("NFCe", ""), QStringLiteral("UF não pode ser vazia"));
}

TEST(TabelaServicos, ArquivoDaTabelaSubstituiOEmbutido)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("VUZoNFeServicos.ini"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The lines end in CR LF, and the address is compared exactly below, so no carriage return may
    // remain in the value read.
    f.write("[NFCe_GO_P]\r\nNfeAutorizacao_4.00=https://127.0.0.1:8443/aut\r\n");
    // Closing flushes the text to disk; the component reads the file by its path and would
    // otherwise risk finding it empty.
    f.close();

    TComponenteTeste c;
    c.Config().Arquivos().SetIniServicos(arquivo);
    EXPECT_EQ(c.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P, QStringLiteral("NfeAutorizacao"), 4.0),
              QStringLiteral("https://127.0.0.1:8443/aut"));

    // Loaded once: a later change of the file is not seen until it is re-read.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // WriteOnly truncates the file on opening, so it now holds port 9443 alone while the component
    // still answers with 8443 from its loaded list.
    f.write("[NFCe_GO_P]\r\nNfeAutorizacao_4.00=https://127.0.0.1:9443/aut\r\n");
    f.close();
    EXPECT_EQ(c.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P, QStringLiteral("NfeAutorizacao"), 4.0),
              QStringLiteral("https://127.0.0.1:8443/aut"));
    // A filled list is what keeps the old table in use. It is emptied first and then loaded again,
    // after which the look-up sees port 9443.
    c.Config().WebServices().Params().clear();
    c.LerParamsIni(false);
    EXPECT_EQ(c.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P, QStringLiteral("NfeAutorizacao"), 4.0),
              QStringLiteral("https://127.0.0.1:9443/aut"));
}

TEST(TabelaServicos, RecursoEmbutidoPorNome)
{
    // Resource names are matched without regard to letter case, and an unknown name gives empty
    // content rather than an exception.
    EXPECT_TRUE(RecursoInterno(QStringLiteral("VUZoNFeServicos")).contains("[NFCe_SVRS_H]"));
    EXPECT_TRUE(RecursoInterno(QStringLiteral("vuzonfeservicos")).contains("[NFCe_GO_P]"));
    EXPECT_TRUE(RecursoInterno(QStringLiteral("VUZoServicos")).isEmpty());
}

// ---------------------------------------------------------------------------

namespace {
// Must return void, because ASSERT_TRUE leaves the function with a plain return. A failure
// therefore ends this helper but not the test that called it.
void criarArquivos(const QString &pasta, const QStringList &nomes)
{
    for (const QString &n : nomes) {
        QFile f(pasta + u'/' + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A minimal schema is enough here: the tests check paths and versions, and those come from
        // the file names.
        f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
    }
}
} // namespace

TEST(LocalizarSchema, ArquivoExatoOuMaiorVersaoNaoAcima)
{
    QTemporaryDir dir;
    // Two versions of consStatServ allow the choice between them to be checked. The remaining
    // names add a base name with digits, one with hyphens, and a file that is not a schema.
    criarArquivos(dir.path(), {QStringLiteral("nfe_v4.00.xsd"), QStringLiteral("consStatServ_v3.10.xsd"),
                               QStringLiteral("consStatServ_v2.00.xsd"), QStringLiteral("e110111_v1.00.xsd"),
                               QStringLiteral("xmldsig-core-schema_v1.01.xsd"), QStringLiteral("leiame.txt")});
    TComponenteTeste c;
    c.Config().Arquivos().SetPathSchemas(dir.path());
    // Read back instead of using dir.path(), because the configured path ends in a slash and the
    // expected results are built by joining it directly to the file name.
    const QString pasta = c.Config().Arquivos().PathSchemas();
    ASSERT_TRUE(pasta.endsWith(u'/'));

    // For consStatServ, 4.00 takes 3.10; 3.00 rules that out and takes 2.00; 1.00 is below both
    // and gives an empty path with version 0. A name without files, such as inutNFe, ends the same
    // way, without an exception, since the folder does hold other schemas.
    struct {
        const char *nome;
        double pedida;
        const char *arquivo;
        double achada;
    } casos[] = {
        {"nfe", 4.00, "nfe_v4.00.xsd", 4.00},
        {"NFe", 4.00, "nfe_v4.00.xsd", 4.00}, // letter case ignored
        {"consStatServ", 4.00, "consStatServ_v3.10.xsd", 3.10},
        {"consStatServ", 3.00, "consStatServ_v2.00.xsd", 2.00},
        {"consStatServ", 1.00, "", 0.0},
        {"inutNFe", 4.00, "", 0.0},
    };
    for (const auto &caso : casos) {
        double v = caso.pedida;
        const QString r = c.LocalizarSchema(QString::fromLatin1(caso.nome), v);
        // The first character of an empty literal is the terminating zero, so rows without a file
        // expect an empty string instead of the bare folder.
        EXPECT_EQ(r, *caso.arquivo ? pasta + QString::fromLatin1(caso.arquivo) : QString()) << caso.nome;
        EXPECT_DOUBLE_EQ(v, caso.achada) << caso.nome << " " << caso.pedida;
    }
    // The version is the text between "_v" and the extension; a name without that part gives an
    // empty string. In the conversions below, 0 stands for no version in both directions: it is
    // written as empty text, and text that is not a number is read as 0.
    EXPECT_EQ(c.NomeSchemaToVersao(QStringLiteral("nfe_v4.00.xsd")), QStringLiteral("4.00"));
    EXPECT_EQ(c.NomeSchemaToVersao(QStringLiteral("nfe.xsd")), QString());
    EXPECT_EQ(c.VersaoSchemaFloatToStr(4), QStringLiteral("4.00"));
    EXPECT_EQ(c.VersaoSchemaFloatToStr(0), QString());
    EXPECT_DOUBLE_EQ(c.VersaoSchemaStrToFloat(QStringLiteral("abc")), 0.0);
}

TEST(LocalizarSchema, PastaSemSchemas)
{
    QTemporaryDir dir;
    TComponenteTeste c;
    c.Config().Arquivos().SetPathSchemas(dir.path());
    double v = 4.0;
    // A folder with no schema at all is an error, unlike a single name that is not found. The
    // message shows the folder with the slash added to it.
    EXPECT_EQ(mensagemDe([&] { c.LocalizarSchema(QStringLiteral("nfe"), v); }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \n") + dir.path() + u'/');

    // A change of folder makes the list be read again.
    QTemporaryDir outra;
    criarArquivos(outra.path(), {QStringLiteral("nfe_v4.00.xsd")});
    c.Config().Arquivos().SetPathSchemas(outra.path());
    // The same variable is used again after the failed call, so the call must have left 4.0 in it;
    // with 0 the 4.00 file would count as too high.
    EXPECT_EQ(c.LocalizarSchema(QStringLiteral("nfe"), v), outra.path() + QStringLiteral("/nfe_v4.00.xsd"));
}

TEST(LocalizarSchema, VersaoDoSchemaPrevaleceNaConsultaDeServico)
{
    ComTabela t(QStringLiteral("[NFCe_GO_P]\nNfeStatusServico_4.00=https://a/status\nNfeAutorizacao_4.00=https://a/aut\n"));
    // Created after the schema path was set but before the first look-up, which is when the list
    // of files is needed. No file is made for enviNFe, the schema of the second service.
    criarArquivos(t.dir.path(), {QStringLiteral("consStatServ_v3.10.xsd"), QStringLiteral("nfe_v4.00.xsd")});
    // Maps a service to the base name of its schema; the look-up uses it to find which files in
    // the folder belong to that service.
    t.c.schemas.insert(QStringLiteral("NfeStatusServico"), QStringLiteral("consStatServ"));
    t.c.schemas.insert(QStringLiteral("NfeAutorizacao"), QStringLiteral("enviNFe"));

    // The key gives 4.00, then the search for consStatServ at 4.00 finds only the 3.10 file, and
    // that version replaces the one from the key.
    EXPECT_DOUBLE_EQ(t.c.LerVersaoDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P,
                                           QStringLiteral("NfeStatusServico"), 4.0),
                     3.10);
    // No schema file for the service: the key's version stands.
    EXPECT_DOUBLE_EQ(t.c.LerVersaoDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), P,
                                           QStringLiteral("NfeAutorizacao"), 4.0),
                     4.00);
}
