// Configuration groups: defaults, setter rules, what reaches the SSL
// service, the scrambled password, the NF-e settings and the INI round trip.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ComponenteTeste.h"
#include "fiscal/services/VUZoIni.h"

// Built without an owner, so these are the values the groups set by themselves. Other tests here
// lean on them, for instance when a refused value must leave the default in place.
TEST(ConfigGrupos, ValoresIniciais)
{
    TConfiguracoes c;
    EXPECT_EQ(c.WebServices().UF(), QStringLiteral("SP"));
    // UFCodigo follows the state: SP gives 35, and the setter test below gets 52 for GO and 31 for
    // MG.
    EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    EXPECT_EQ(c.WebServices().Ambiente(), TVUZoTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(c.WebServices().TimeOut(), 5000);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000u);
    EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(c.WebServices().QuebradeLinha(), QStringLiteral("|"));
    EXPECT_EQ(c.WebServices().ResourceName(), QStringLiteral("VUZoServicos"));
    EXPECT_TRUE(c.Geral().Salvar());
    // The Salvar flags of the groups are independent settings with different defaults: on in Geral
    // and Arquivos, off in WebServices.
    EXPECT_FALSE(c.WebServices().Salvar());
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_EQ(c.Geral().FormatoAlerta(), QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    EXPECT_TRUE(c.Certificados().VerificarValidade());
    EXPECT_TRUE(c.Arquivos().Salvar());
    EXPECT_TRUE(c.SessaoIni().isEmpty());
    // Without a component there is no program folder to default to.
    EXPECT_TRUE(c.Arquivos().PathSalvar().isEmpty());

    // The NF-e configuration changes what the base one answers: it has an INI section of its own
    // and another resource name, and its Geral group adds model, version and QR code settings.
    TConfiguracoesNFe n;
    EXPECT_EQ(n.SessaoIni(), QStringLiteral("NFe"));
    EXPECT_EQ(n.WebServices().ResourceName(), QStringLiteral("VUZoNFeServicos"));
    EXPECT_EQ(n.Geral().ModeloDF(), TnfeModeloDF::moNFe);
    EXPECT_EQ(n.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(n.Geral().VersaoDF(), TnfeVersaoDF::ve400);
    EXPECT_EQ(n.Geral().VersaoQRCode(), TnfeVersaoQrCode::veqr200);
    EXPECT_TRUE(n.Geral().CamposFatObrigatorios());
}

TEST(ConfigGrupos, DonoPrecisaSerComponenteFiscal)
{
    TVUZoComponente outro;
    try {
        // The owner's type is checked during construction, so a general component is turned down
        // before a configuration object exists.
        TConfiguracoes c(&outro);
        FAIL();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Owner de TConfiguracoes deve ser do tipo TVUZoDFe"));
    }
}

TEST(ConfigGrupos, RegrasDosSetters)
{
    TComponenteTeste comp;
    QStringList log;
    // Collects the log so that the refusal of an unknown state can be checked. The hook does not
    // mark messages as handled.
    comp.OnGerarLog = [&](const QString &linha, bool &) { log << linha; };
    TConfiguracoesNFe &c = comp.Config();
    TWebServicesConf &ws = c.WebServices();

    ws.SetUF(QStringLiteral("GO"));
    EXPECT_EQ(ws.UFCodigo(), 52);
    // A lower-case state is that state, not a reason to stay on another one.
    ws.SetUF(QStringLiteral(" mg "));
    EXPECT_EQ(ws.UF(), QStringLiteral("MG"));
    EXPECT_EQ(ws.UFCodigo(), 31);
    // An unknown state leaves MG in force and writes one log line naming the refused value. The
    // size of 1 also shows that the two accepted states before it logged nothing.
    ws.SetUF(QStringLiteral("XX"));
    EXPECT_EQ(ws.UF(), QStringLiteral("MG"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains(QStringLiteral("XX")));

    // 500 is below what the setter accepts, and the interval remains 1000. The round trip further
    // down uses 2000, which is kept.
    ws.SetIntervaloTentativas(500);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
    // Zero and negative counts leave the 5 attempts in place, so there is no way to switch off
    // trying altogether through this setter.
    ws.SetTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.SetTentativas(-3);
    EXPECT_EQ(ws.Tentativas(), 5);

    TGeralConf &g = c.Geral();
    // SSLLib works as a preset: choosing OpenSSL fills in the three separate choices for
    // cryptography, HTTP and XML signing.
    g.SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    // It also works backwards. Changing one of the three parts breaks the OpenSSL combination, so
    // SSLLib turns to libCustom by itself.
    g.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    g.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    // With WinINet still set from above, this last part completes the Capicom combination, and
    // SSLLib changes from libCustom to libCapicom without being set directly.
    g.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCapicom);
    EXPECT_EQ(comp.SSL().SSLHttpLib, TSSLHttpLib::httpWinINet);

    // A format without any of the marks would lose the message, so it is replaced by the default.
    // "%MSG%!" is accepted, which shows that the other marks are optional.
    g.SetFormatoAlerta(QStringLiteral("sem marcas"));
    EXPECT_EQ(g.FormatoAlerta(), TGeralConf::FormatoAlertaPadrao());
    g.SetFormatoAlerta(QStringLiteral("%MSG%!"));
    EXPECT_EQ(g.FormatoAlerta(), QStringLiteral("%MSG%!"));

    // Spaces are removed inside the text as well as at its ends, and letters become capitals: " 0a
    // 1b " gives "0A1B". The SSL service must receive this cleaned form, not the raw one.
    c.Certificados().SetNumeroSerie(QStringLiteral(" 0a 1b "));
    EXPECT_EQ(c.Certificados().NumeroSerie(), QStringLiteral("0A1B"));
    EXPECT_EQ(comp.SSL().NumeroSerie, QStringLiteral("0A1B"));

    TArquivosConf &a = c.Arquivos();
    // A folder per day presupposes one per month, so turning the day on turns the month on, and
    // turning the month off takes the day with it.
    a.SetSepararPorDia(true);
    EXPECT_TRUE(a.SepararPorMes());
    a.SetSepararPorMes(false);
    EXPECT_FALSE(a.SepararPorDia());

    TGeralConfNFe &n = c.Geral();
    // The identifier is kept as six digits: "1" becomes "000001", and text that is not a number
    // counts as zero.
    n.SetIdCSC(QStringLiteral("1"));
    EXPECT_EQ(n.IdCSC(), QStringLiteral("000001"));
    n.SetIdCSC(QStringLiteral("abc"));
    EXPECT_EQ(n.IdCSC(), QStringLiteral("000000"));
    n.SetCSC(QStringLiteral(" abc "));
    EXPECT_EQ(n.CSC(), QStringLiteral("abc"));
    n.SetModeloDF(TnfeModeloDF::moNFCe);
    EXPECT_EQ(n.ModeloDFCodigo(), 65);

    TConfiguracoesNFe copia;
    // The copy has no component behind it. The checks cover a base group and the NF-e additions,
    // so an Assign that copied just the base part would fail on model or CSC.
    copia.Assign(c);
    EXPECT_EQ(copia.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(copia.Geral().CSC(), QStringLiteral("abc"));
    EXPECT_EQ(copia.WebServices().UF(), QStringLiteral("MG"));
}

TEST(ConfigGrupos, ConfiguracaoChegaAoServicoSSL)
{
    TComponenteTeste comp;
    TConfiguracoesNFe &c = comp.Config();
    c.WebServices().SetTimeOut(30000);
    c.WebServices().SetProxyHost(QStringLiteral("proxy.loja"));
    c.WebServices().SetProxyPass(QStringLiteral("segredo"));
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_3);
    c.Certificados().SetArquivoPFX(QStringLiteral("/certs/loja.pfx"));
    c.Certificados().SetSenha("1234");
    // A reference to the component's own service, read after the setters ran. No separate step
    // applies the configuration: the setters must have passed the values on.
    const TDFeSSL &ssl = comp.SSL();
    EXPECT_EQ(ssl.TimeOut, 30000);
    EXPECT_EQ(ssl.ProxyHost, QStringLiteral("proxy.loja"));
    EXPECT_EQ(ssl.ProxyPass, QStringLiteral("segredo"));
    EXPECT_EQ(ssl.SSLType, TSSLType::LT_TLSv1_3);
    EXPECT_EQ(ssl.ArquivoPFX, QStringLiteral("/certs/loja.pfx"));
    EXPECT_EQ(ssl.Senha, QByteArray("1234"));
    // No setter above touches the namespace, so it has to come with the NF-e component itself.
    EXPECT_EQ(ssl.NameSpaceURI, QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
}

TEST(ConfigGrupos, SenhaEmbaralhadaNaMemoria)
{
    TConfiguracoes c;
    c.Certificados().SetSenha("minha senha");
    const QByteArray chave = c.Certificados().ChaveSenha();
    // The password is held scrambled with this 9-byte key, and Senha turns it back into clear
    // text.
    EXPECT_EQ(chave.size(), 9);
    c.Certificados().SetSenha("minha senha");
    // Setting the password again must reuse the key, not draw a new one.
    EXPECT_EQ(c.Certificados().ChaveSenha(), chave);
    EXPECT_EQ(c.Certificados().Senha(), QByteArray("minha senha"));

    // The same function scrambles and restores: applying it twice with the same key gives back the
    // original text.
    EXPECT_EQ(EncodeDecodeSenha(EncodeDecodeSenha("abc123", "k3y"), "k3y"), QByteArray("abc123"));
    // An empty key has no bytes to scramble with, so the text passes through unchanged.
    EXPECT_EQ(EncodeDecodeSenha("abc", ""), QByteArray("abc"));
    // A byte equal to its key byte stays as it is.
    EXPECT_EQ(EncodeDecodeSenha("a", "a"), QByteArray("a"));
}

namespace {

// Fills the groups with values that conferir checks one by one. Many differ from the defaults,
// such as a timeout of 30000 against 5000, so a setting lost on the way shows up. A new setting
// needs a line in both functions.
void preencher(TConfiguracoesNFe &c)
{
    TGeralConfNFe &g = c.Geral();
    g.SetSSLLib(TSSLLib::libOpenSSL);
    g.SetFormaEmissao(TVUZoTipoEmissao::teOffLine);
    g.SetSalvar(false);
    g.SetExibirErroSchema(false);
    g.SetFormatoAlerta(QStringLiteral("%TAG%: %MSG%"));
    g.SetRetirarAcentos(false);
    g.SetRetirarEspacos(false);
    g.SetIdentarXML(true);
    g.SetValidarDigest(false);
    g.SetModeloDF(TnfeModeloDF::moNFCe);
    g.SetVersaoDF(TnfeVersaoDF::ve310);
    g.SetAtualizarXMLCancelado(true);
    // Given unpadded on purpose; conferir expects the setter's "000002".
    g.SetIdCSC(QStringLiteral("2"));
    g.SetCSC(QStringLiteral("CSC-SEGREDO-123"));
    g.SetVersaoQRCode(TnfeVersaoQrCode::veqr300);
    g.SetCamposFatObrigatorios(false);
    g.SetForcarGerarTagRejeicao938(TForcarGeracaoTag::fgtSomenteProducao);
    g.SetForcarGerarTagRejeicao906(TForcarGeracaoTag::fgtSempre);

    TWebServicesConf &w = c.WebServices();
    w.SetUF(QStringLiteral("GO"));
    w.SetAmbiente(TVUZoTipoAmbiente::taProducao);
    w.SetVisualizar(true);
    w.SetSalvar(true);
    w.SetTimeOut(30000);
    w.SetTimeOutPorThread(true);
    w.SetAguardarConsultaRet(30);
    w.SetAjustaAguardaConsultaRet(true);
    w.SetTentativas(7);
    w.SetIntervaloTentativas(2000);
    w.SetSSLType(TSSLType::LT_TLSv1_3);
    w.SetQuebradeLinha(QStringLiteral(";"));
    w.SetProxyHost(QStringLiteral("proxy.loja"));
    w.SetProxyPort(QStringLiteral("3128"));
    w.SetProxyUser(QStringLiteral("caixa"));
    // The equals sign is deliberate: it also separates key and value in an INI line, so the
    // password has to survive being stored there.
    w.SetProxyPass(QStringLiteral("pr0xy=senha"));
    w.TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
    w.TimeZoneConf().TimeZoneStr = QStringLiteral("-03:00");

    TCertificadosConf &k = c.Certificados();
    k.SetURLPFX(QStringLiteral("https://certs/loja.pfx"));
    k.SetArquivoPFX(QStringLiteral("/certs/loja.pfx"));
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop. Four escaped bytes plus "PFX" make 7. The zero and 0xff also show that the data is
    // treated as binary, not as text.
    k.SetDadosPFX(QByteArray("\x30\x82\x00\xffPFX", 7));
    k.SetNumeroSerie(QStringLiteral("0a1b"));
    k.SetSenha("s3nh@ cert");
    k.SetVerificarValidade(false);

    TArquivosConfNFe &a = c.Arquivos();
    // Set without a final slash; conferir expects PathSalvar and PathSchemas to end in one, while
    // the NF-e folders set below come back exactly as given.
    a.SetPathSalvar(QStringLiteral("/dados/Docs"));
    a.SetPathSchemas(QStringLiteral("/dados/Schemas"));
    a.SetIniServicos(QStringLiteral("/dados/servicos.ini"));
    a.SetSalvar(false);
    a.SetAdicionarLiteral(true);
    a.SetSepararPorCNPJ(true);
    a.SetSepararPorIE(true);
    a.SetSepararPorModelo(true);
    a.SetSepararPorAno(true);
    // The month is not set here, yet conferir expects it to be on, because the day setting brings
    // it along.
    a.SetSepararPorDia(true);
    a.DownloadDFe().PathDownload = QStringLiteral("/dados/Down");
    a.DownloadDFe().SepararPorNome = true;
    a.SetEmissaoPathNFe(true);
    a.SetSalvarEvento(true);
    a.SetSalvarApenasNFeProcessadas(true);
    a.SetNormatizarMunicipios(true);
    a.SetPathNFe(QStringLiteral("/dados/NFCe"));
    a.SetPathInu(QStringLiteral("/dados/Inu"));
    a.SetPathEvento(QStringLiteral("/dados/Evento"));
    a.SetPathArquivoMunicipios(QStringLiteral("/dados/municipios.txt"));

    c.RespTec().SetIdCSRT(3);
    c.RespTec().SetCSRT(QStringLiteral("CSRT-XYZ"));
}

// Uses EXPECT throughout, so one run reports all the settings that differ instead of stopping at
// the first. It expects the values as the setters normalise them, not always as preencher wrote
// them.
void conferir(const TConfiguracoesNFe &c)
{
    const TGeralConfNFe &g = c.Geral();
    EXPECT_EQ(g.SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_EQ(g.FormaEmissao(), TVUZoTipoEmissao::teOffLine);
    EXPECT_FALSE(g.Salvar());
    EXPECT_FALSE(g.ExibirErroSchema());
    EXPECT_EQ(g.FormatoAlerta(), QStringLiteral("%TAG%: %MSG%"));
    EXPECT_FALSE(g.RetirarAcentos());
    EXPECT_FALSE(g.RetirarEspacos());
    EXPECT_TRUE(g.IdentarXML());
    EXPECT_FALSE(g.ValidarDigest());
    EXPECT_EQ(g.ModeloDF(), TnfeModeloDF::moNFCe);
    EXPECT_EQ(g.ModeloDFCodigo(), 65);
    EXPECT_EQ(g.VersaoDF(), TnfeVersaoDF::ve310);
    EXPECT_TRUE(g.AtualizarXMLCancelado());
    EXPECT_EQ(g.IdCSC(), QStringLiteral("000002"));
    EXPECT_EQ(g.CSC(), QStringLiteral("CSC-SEGREDO-123"));
    EXPECT_EQ(g.VersaoQRCode(), TnfeVersaoQrCode::veqr300);
    EXPECT_FALSE(g.CamposFatObrigatorios());
    EXPECT_EQ(g.ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtSomenteProducao);
    EXPECT_EQ(g.ForcarGerarTagRejeicao906(), TForcarGeracaoTag::fgtSempre);

    const TWebServicesConf &w = c.WebServices();
    EXPECT_EQ(w.UF(), QStringLiteral("GO"));
    EXPECT_EQ(w.UFCodigo(), 52);
    EXPECT_EQ(w.Ambiente(), TVUZoTipoAmbiente::taProducao);
    EXPECT_TRUE(w.Visualizar());
    EXPECT_TRUE(w.Salvar());
    EXPECT_EQ(w.TimeOut(), 30000);
    EXPECT_TRUE(w.TimeOutPorThread());
    EXPECT_EQ(w.AguardarConsultaRet(), 30u);
    EXPECT_TRUE(w.AjustaAguardaConsultaRet());
    EXPECT_EQ(w.Tentativas(), 7);
    EXPECT_EQ(w.IntervaloTentativas(), 2000u);
    EXPECT_EQ(w.SSLType(), TSSLType::LT_TLSv1_3);
    EXPECT_EQ(w.QuebradeLinha(), QStringLiteral(";"));
    EXPECT_EQ(w.ProxyHost(), QStringLiteral("proxy.loja"));
    EXPECT_EQ(w.ProxyPort(), QStringLiteral("3128"));
    EXPECT_EQ(w.ProxyUser(), QStringLiteral("caixa"));
    EXPECT_EQ(w.ProxyPass(), QStringLiteral("pr0xy=senha"));
    EXPECT_EQ(w.TimeZoneConf().ModoDeteccao, TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(w.TimeZoneConf().TimeZoneStr, QStringLiteral("-03:00"));

    const TCertificadosConf &k = c.Certificados();
    EXPECT_EQ(k.URLPFX(), QStringLiteral("https://certs/loja.pfx"));
    EXPECT_EQ(k.ArquivoPFX(), QStringLiteral("/certs/loja.pfx"));
    EXPECT_EQ(k.DadosPFX(), QByteArray("\x30\x82\x00\xffPFX", 7));
    EXPECT_EQ(k.NumeroSerie(), QStringLiteral("0A1B"));
    EXPECT_EQ(k.Senha(), QByteArray("s3nh@ cert"));
    EXPECT_FALSE(k.VerificarValidade());

    const TArquivosConfNFe &a = c.Arquivos();
    EXPECT_EQ(a.PathSalvar(), QStringLiteral("/dados/Docs/"));
    EXPECT_EQ(a.PathSchemas(), QStringLiteral("/dados/Schemas/"));
    EXPECT_EQ(a.IniServicos(), QStringLiteral("/dados/servicos.ini"));
    EXPECT_FALSE(a.Salvar());
    EXPECT_TRUE(a.AdicionarLiteral());
    EXPECT_TRUE(a.SepararPorCNPJ());
    EXPECT_TRUE(a.SepararPorIE());
    EXPECT_TRUE(a.SepararPorModelo());
    EXPECT_TRUE(a.SepararPorAno());
    // Follows from the day setting, since preencher does not set the month.
    EXPECT_TRUE(a.SepararPorMes());
    EXPECT_TRUE(a.SepararPorDia());
    EXPECT_EQ(a.DownloadDFe().PathDownload, QStringLiteral("/dados/Down"));
    EXPECT_TRUE(a.DownloadDFe().SepararPorNome);
    EXPECT_TRUE(a.EmissaoPathNFe());
    EXPECT_TRUE(a.SalvarEvento());
    EXPECT_TRUE(a.SalvarApenasNFeProcessadas());
    EXPECT_TRUE(a.NormatizarMunicipios());
    EXPECT_EQ(a.PathNFe(), QStringLiteral("/dados/NFCe"));
    EXPECT_EQ(a.PathInu(), QStringLiteral("/dados/Inu"));
    EXPECT_EQ(a.PathEvento(), QStringLiteral("/dados/Evento"));
    EXPECT_EQ(a.PathArquivoMunicipios(), QStringLiteral("/dados/municipios.txt"));

    EXPECT_EQ(c.RespTec().IdCSRT(), 3);
    EXPECT_EQ(c.RespTec().CSRT(), QStringLiteral("CSRT-XYZ"));
}

} // namespace

TEST(ConfigIni, IdaEVoltaEmMemoriaComESemChave)
{
    // Runs the same trip without and with an encryption key, as the secrets are stored differently
    // in the two cases.
    for (const QByteArray &chave : {QByteArray(), QByteArray("chave-da-loja")}) {
        TConfiguracoesNFe origem;
        // The key has to be in place before GravarIni, and the reading side needs the same one
        // before LerIni, or the secrets would not come back.
        origem.SetChaveCryptINI(chave);
        preencher(origem);
        TVUZoMemIni ini;
        origem.GravarIni(ini);

        // Passwords never appear in clear text.
        EXPECT_FALSE(ini.Text().contains(QStringLiteral("s3nh@")));
        EXPECT_FALSE(ini.Text().contains(QStringLiteral("pr0xy")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("TagNT2018005"), QString()), QStringLiteral("1"));
        // Enumerations are stored as numbers: ve310 is written as "2", not as "3.10". Reordering
        // the enumeration would change the meaning of files already saved.
        EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("VersaoDF"), QString()), QStringLiteral("2"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("DFe"), QStringLiteral("UF"), QString()), QStringLiteral("GO"));
        // Without a key the password is stored as plain Base64 of its clear bytes, not of the form
        // scrambled in memory, so the file can be read by an object whose memory key differs.
        if (chave.isEmpty())
            EXPECT_EQ(ini.ReadString(QStringLiteral("DFe"), QStringLiteral("Senha"), QString()),
                      QString::fromLatin1(QByteArray("s3nh@ cert").toBase64()));

        TConfiguracoesNFe destino;
        destino.SetChaveCryptINI(chave);
        destino.LerIni(ini);
        conferir(destino);

        // Read back through a text, as a file would carry it.
        TVUZoMemIni copia;
        // Parsing the text again catches values that survive in the memory object but would be
        // damaged by line breaks, separators or escaping.
        copia.SetText(ini.Text());
        TConfiguracoesNFe outra;
        outra.SetChaveCryptINI(chave);
        outra.LerIni(copia);
        conferir(outra);
    }
}

TEST(ConfigIni, IdaEVoltaEmArquivo)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("nfe.ini"));
    {
        // The inner block closes the file, so its content is on disk before the INI object opens
        // it.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with a comment and a section foreign to the configuration. Saving must
        // merge into it, and the check on [Outra] below shows that the section is kept.
        f.write("; configuração da loja\r\n[Outra]\r\nChave=valor\r\n");
    }
    TConfiguracoesNFe origem;
    preencher(origem);
    {
        TVUZoIniArquivo ini(arquivo);
        origem.GravarIni(ini);
        // GravarIni fills the INI object; UpdateFile is the step that puts the content on disk, so
        // it has to come before the file is read again.
        ini.UpdateFile();
    }
    // The file holds passwords, so neither the group nor others may have read permission: masking
    // those two bits must leave nothing.
    EXPECT_EQ(QFile::permissions(arquivo) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    TVUZoIniArquivo ini(arquivo);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Outra"), QStringLiteral("Chave"), QString()), QStringLiteral("valor"));
    TConfiguracoesNFe destino;
    destino.LerIni(ini);
    conferir(destino);
}

TEST(ConfigIni, IniSemAsChavesNaoMudaNada)
{
    TConfiguracoesNFe c;
    preencher(c);
    TVUZoMemIni vazio;
    // For ordinary settings the current value serves as the default when the key is missing, so
    // reading an empty INI leaves them alone.
    c.LerIni(vazio);
    // Except the secrets: a missing key reads as empty.
    EXPECT_TRUE(c.Certificados().Senha().isEmpty());
    EXPECT_TRUE(c.Certificados().DadosPFX().isEmpty());
    EXPECT_TRUE(c.WebServices().ProxyPass().isEmpty());
    // Puts back the three secrets that the empty INI cleared, so conferir can prove that
    // everything else it checks stayed, the CSC and CSRT codes included.
    c.Certificados().SetSenha("s3nh@ cert");
    c.Certificados().SetDadosPFX(QByteArray("\x30\x82\x00\xffPFX", 7));
    c.WebServices().SetProxyPass(QStringLiteral("pr0xy=senha"));
    conferir(c);
}

TEST(ConfigIni, SemSessaoGravaSoDFeEProxy)
{
    // The base configuration has an empty SessaoIni, so there is no section for document settings
    // and just the two shared ones are written.
    TConfiguracoes c;
    TVUZoMemIni ini;
    c.GravarIni(ini);
    TVUZoMemIni esperado;
    QStringList secoes;
    // INI text uses CRLF line ends; the lines that open with a bracket are collected in file
    // order, so the comparison checks the order of the sections too.
    for (const QString &linha : ini.Text().split(QStringLiteral("\r\n")))
        if (linha.startsWith(u'['))
            secoes << linha;
    EXPECT_EQ(secoes, (QStringList{QStringLiteral("[DFe]"), QStringLiteral("[Proxy]")}));
}

TEST(ConfigIni, OrdinalForaDaEnumeracaoEIgnorado)
{
    TConfiguracoesNFe c;
    TVUZoMemIni ini;
    // 9 and 200 are numbers without an enumerator, and "abc" is no number at all. Casting them
    // unchecked would leave the settings with values that no code expects.
    ini.SetText(QStringLiteral("[NFe]\r\nModeloDF=9\r\nSSLType=200\r\nAmbiente=abc\r\n"));
    c.LerIni(ini);
    // The object was fresh, so leaving bad values out means that the defaults remain.
    EXPECT_EQ(c.Geral().ModeloDF(), TnfeModeloDF::moNFe);
    EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(c.WebServices().Ambiente(), TVUZoTipoAmbiente::taHomologacao);
}
