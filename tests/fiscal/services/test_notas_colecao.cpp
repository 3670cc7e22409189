// The note collection on the checkout's road: a new note's start values,
// generate, sign (with the QR code), validate against the official schema,
// save, wrap in nfeProc, reload into a fresh collection and write again.

#include "test_notas_apoio.h"

#include <QDirIterator>

using namespace notas_teste;

namespace {

QString semDeclaracao(const QString &xml)
{
    return xml.startsWith(QLatin1String("<?xml")) ? xml.mid(xml.indexOf(QLatin1String("?>")) + 2) : xml;
}

QStringList arquivosXml(const QString &pasta)
{
    QStringList r;
    QDirIterator it(pasta, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}

class ImpressoraTeste : public TVUZoDFeDANFeReport {
public:
    bool baseUm = false;
    int impressoes = 0;
    TNFe *ultima = reinterpret_cast<TNFe *>(1);
    TVUZoTipoImpressao TipoDANFE() const override { return TVUZoTipoImpressao::tiNFCe; }
    void ImprimirDANFE(TNFe *NFe) override
    {
        ++impressoes;
        ultima = NFe;
    }
    void ImprimirDANFEPDF(TNFe *NFe) override { ultima = NFe; }
    bool IndiceImpressaoBaseUm() const override { return baseUm; }
};

} // namespace

TEST(NotasFiscais, NovaNotaTomaValoresIniciaisDaConfiguracao)
{
    Componente c;
    c.config().Geral().SetFormaEmissao(TVUZoTipoEmissao::teOffLine);
    NotaFiscal &n = c.notas().Add();
    EXPECT_EQ(c.notas().Count(), 1);
    EXPECT_EQ(n.NFe().Ide.modelo, 65);
    EXPECT_EQ(n.NFe().infNFe.Versao, 4.0);
    EXPECT_EQ(n.NFe().Ide.tpNF, TTipoNFe::tnSaida);
    EXPECT_EQ(n.NFe().Ide.indPag, TnfeIndicadorPagamento::ipVista);
    EXPECT_EQ(n.NFe().Ide.verProc, QStringLiteral("VUZoNFe"));
    EXPECT_EQ(n.NFe().Ide.tpAmb, TVUZoTipoAmbiente::taHomologacao);
    EXPECT_EQ(n.NFe().Ide.tpEmis, TVUZoTipoEmissao::teOffLine);
    EXPECT_EQ(n.NFe().Emit.EnderEmit.nro, QStringLiteral("SEM NUMERO"));
    EXPECT_EQ(n.NFe().Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.NFe().Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(n.NumID(), QString());
    EXPECT_EQ(n.Index(), 0);

    // With a receipt printer, the print format comes from it.
    ImpressoraTeste danfe;
    c.nfe->SetDANFE(&danfe);
    EXPECT_EQ(c.notas().Add().NFe().Ide.tpImp, TVUZoTipoImpressao::tiNFCe);
    c.notas().Clear();
    EXPECT_EQ(c.notas().Count(), 0);

    EXPECT_EQ(mensagemDe([] { TNotasFiscais outra(nullptr); }), QStringLiteral("AOwner deve ser do tipo TVUZoNFe"));
}

struct CasoVenda {
    const char *nome;
    void (*montar)(TNFe &);
};

class NotasIdaEVolta : public ::testing::TestWithParam<CasoVenda> {};

// Signed, validated, saved; wrapped in nfeProc; read into a fresh collection
// and written again: the same infNFe and key, and the signature holds.
TEST_P(NotasIdaEVolta, AssinaValidaGravaELeDeNovo)
{
    const CasoVenda caso = GetParam();
    Componente c;
    NotaFiscal &n = c.notas().Add();
    caso.montar(n.NFe());
    c.notas().GerarNFe();
    EXPECT_FALSE(n.XMLOriginal().contains(QLatin1String("<Signature")));
    EXPECT_TRUE(n.XMLOriginal().startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe")));
    EXPECT_EQ(n.Alertas(), QString()) << n.Alertas().toStdString();

    c.notas().Assinar();
    ASSERT_NO_THROW(c.notas().Validar()) << n.ErroValidacaoCompleto().toStdString();
    const QString assinado = n.XMLAssinado();
    const QString chave = n.NumID();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(assinado, n.XMLOriginal());
    EXPECT_EQ(contar(assinado, QStringLiteral("<Signature xmlns")), 1);
    EXPECT_TRUE(assinado.indexOf(QLatin1String("</infNFe><infNFeSupl>")) > 0);
    EXPECT_TRUE(assinado.indexOf(QLatin1String("</infNFeSupl><Signature")) > 0);
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.startsWith(
        QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + chave + QStringLiteral("|2|2|1|")));
    EXPECT_EQ(n.NFe().infNFeSupl.urlChave,
              QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
    EXPECT_EQ(n.NFe().signature.URI, QStringLiteral("#NFe") + chave);
    EXPECT_FALSE(n.NFe().signature.DigestValue.isEmpty());
    QString erro;
    EXPECT_TRUE(c.nfe->SSL().VerificarAssinatura(assinado.toUtf8(), erro)) << erro.toStdString();
    EXPECT_TRUE(AssinaturaConfere(QStringLiteral("notas-%1").arg(QLatin1String(caso.nome)), assinado));

    // Saved on signing, in the NFC-e folder, under the key.
    const QStringList salvos = arquivosXml(c.dir.filePath(QStringLiteral("NFCe")));
    ASSERT_EQ(salvos.size(), 1);
    EXPECT_TRUE(salvos.first().endsWith(QStringLiteral("/NFCe/") + chave + QStringLiteral("-nfe.xml")))
        << salvos.first().toStdString();
    EXPECT_EQ(lerArquivo(salvos.first()), assinado);

    // The saved file loaded and generated again: the very same text.
    Componente c2;
    ASSERT_TRUE(c2.notas().LoadFromFile(salvos.first(), true));
    ASSERT_EQ(c2.notas().Count(), 1);
    EXPECT_EQ(c2.notas()[0].NomeArq(), salvos.first());
    EXPECT_EQ(c2.notas()[0].XMLOriginal().toStdString(), assinado.toStdString());

    // The authorized envelope read into a fresh collection and written again.
    const QString proc = envelope(semDeclaracao(assinado), protocolo(chave));
    ASSERT_FALSE(proc.isEmpty());
    Componente c3;
    ASSERT_TRUE(c3.notas().LoadFromString(proc));
    NotaFiscal &lida = c3.notas()[0];
    EXPECT_EQ(lida.NumID(), chave);
    EXPECT_EQ(lida.cStat(), 100);
    EXPECT_TRUE(lida.Confirmada());
    EXPECT_TRUE(lida.Processada());
    EXPECT_EQ(lida.Msg(), QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_EQ(lida.XMLAssinado(), lida.XMLOriginal());
    const QString regerado = lida.GerarXML();
    EXPECT_EQ(lida.NumID(), chave);
    EXPECT_EQ(textoInfNFe(regerado).toStdString(), textoInfNFe(assinado).toStdString());
    EXPECT_TRUE(regerado.contains(QLatin1String("<nfeProc")));
    EXPECT_EQ(contar(regerado, QStringLiteral("<Signature xmlns")), 1);
    EXPECT_TRUE(AssinaturaConfere(QStringLiteral("notas-%1-proc").arg(QLatin1String(caso.nome)), regerado));
}

INSTANTIATE_TEST_SUITE_P(Vendas, NotasIdaEVolta,
                         ::testing::Values(CasoVenda{"simples", &vendaSimples}, CasoVenda{"normal", &vendaNormal}),
                         [](const auto &i) { return std::string(i.param.nome); });

// Re-signing after a switch to offline contingency: a new key, one fresh
// signature, the offline QR code, and the file under the new key's name.
TEST(NotasFiscais, ReassinarNaoCarregaAssinaturaAntiga)
{
    Componente c;
    c.config().Arquivos().SetSalvar(false);
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.Assinar();
    ASSERT_TRUE(n.GravarXML());
    const QString chaveAntiga = n.NumID();
    const QString arquivoAntigo = n.NomeArq();
    const QString digestAntigo = n.NFe().signature.DigestValue;

    // A change of data outside Assinar: the old signature no longer covers
    // the content, so the text comes out unsigned and without the QR code.
    n.NFe().Ide.tpEmis = TVUZoTipoEmissao::teOffLine;
    const QString alterado = n.GerarXML();
    EXPECT_NE(n.NumID(), chaveAntiga);
    EXPECT_FALSE(alterado.contains(QLatin1String("<Signature")));
    EXPECT_FALSE(alterado.contains(QLatin1String("<infNFeSupl")));
    EXPECT_TRUE(n.NFe().signature.DigestValue.isEmpty());
    EXPECT_EQ(n.NomeArq(), QFileInfo(arquivoAntigo).path() + u'/' + n.NumID() + QStringLiteral("-nfe.xml"));

    n.Assinar();
    const QString assinado = n.XMLAssinado();
    EXPECT_EQ(contar(assinado, QStringLiteral("<Signature xmlns")), 1);
    EXPECT_NE(n.NFe().signature.DigestValue, digestAntigo);
    EXPECT_EQ(n.NumID().mid(34, 1), QStringLiteral("9"));
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.contains(QStringLiteral("|2|2|15|34.90|")));
    EXPECT_TRUE(AssinaturaConfere(QStringLiteral("notas-reassinada"), assinado));
    ASSERT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto().toStdString();

    // Generating again without changes keeps the signature.
    EXPECT_EQ(n.GerarXML(), assinado);
}

TEST(NotasFiscais, CertificadoDeOutraEmpresaNaoAssinaNemGrava)
{
    const TestCertificado outro =
        MakeTestCertificado(QStringLiteral("OUTRA EMPRESA:11222333000181"), QStringLiteral("1234"), 99);
    Componente c(outro);
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    const QString msg = mensagemDe([&] { n.Assinar(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("não pertence à empresa do certificado"))) << msg.toStdString();
    EXPECT_TRUE(n.XMLOriginal().isEmpty());
    EXPECT_TRUE(arquivosXml(c.dir.path()).isEmpty());

    // A before-signing handler takes the check over.
    c.nfe->SetOnAntesDeAssinar([](QByteArray &, const QString &, const QString &, const QString &, const QString &,
                                  const QString &) {});
    EXPECT_NO_THROW(n.Assinar());
    EXPECT_TRUE(XmlEstaAssinado(n.XMLOriginal()));
}

TEST(NotasFiscais, SemCSCNaoHaNFCeAssinadaPelaMetade)
{
    Componente c;
    c.config().Geral().SetCSC(QString());
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    EXPECT_EQ(mensagemDe([&] { n.Assinar(); }),
              QStringLiteral("CSC/IdCSC da NFC-e não configurado: o QR-Code não pode ser gerado."));
    EXPECT_FALSE(n.XMLOriginal().contains(QLatin1String("<Signature")));
    EXPECT_TRUE(n.NFe().signature.DigestValue.isEmpty());
    EXPECT_TRUE(arquivosXml(c.dir.path()).isEmpty());
}

struct CasoValidacao {
    bool exibirErroSchema;
    bool completo;
};

class NotasValidacao : public ::testing::TestWithParam<CasoValidacao> {};

TEST_P(NotasValidacao, FalhaDeSchemaLevantaComTextoDaNota)
{
    Componente c;
    c.config().Geral().SetExibirErroSchema(GetParam().exibirErroSchema);
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.NFe().Ide.natOp.clear(); // required by the layout
    n.Assinar();
    ASSERT_FALSE(n.Alertas().isEmpty());
    const QString msg = mensagemDe([&] { n.Validar(); });
    const QString curta = QStringLiteral("Falha na validação dos dados da nota: 123\r\n") + n.Alertas();
    EXPECT_EQ(n.ErroValidacao(), curta);
    EXPECT_TRUE(n.ErroValidacaoCompleto().startsWith(curta + QStringLiteral("\r\n")));
    EXPECT_TRUE(n.ErroValidacaoCompleto().contains(QLatin1String("natOp"))) << n.ErroValidacaoCompleto().toStdString();
    EXPECT_EQ(msg, GetParam().completo ? n.ErroValidacaoCompleto() : n.ErroValidacao());
}

INSTANTIATE_TEST_SUITE_P(ExibirErroSchema, NotasValidacao,
                         ::testing::Values(CasoValidacao{true, true}, CasoValidacao{false, false}));

// The working SSL service, counting which validation the note asks for and
// keeping each tree it validates in memory.
struct SslContador : TDFeSSLOpenSSL {
    int *textos;
    QList<QByteArray> *arvores;
    SslContador(int *t, QList<QByteArray> *a) : textos(t), arvores(a) {}
    bool Validar(const QByteArray &xml, const QString &schema, QString &msg) override
    {
        ++*textos;
        return TDFeSSLOpenSSL::Validar(xml, schema, msg);
    }
    bool ValidarDocumento(const xml::Document &doc, const QString &schema, QString &msg) override
    {
        arvores->append(doc.canonicalize(doc.root()));
        return TDFeSSLOpenSSL::ValidarDocumento(doc, schema, msg);
    }
};

// A note signed in this run is validated on the tree the signing left in
// memory, its QR-code group put in as the text has it: the signed text is
// not parsed again. A text that came from outside is parsed.
TEST(NotasFiscais, NotaAssinadaValidaNaArvoreEmMemoria)
{
    int textos = 0;
    QList<QByteArray> arvores;
    Componente c(certificado().dados,
                 [&] { return std::unique_ptr<TDFeSSL>(new SslContador(&textos, &arvores)); });
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.Assinar();
    n.Validar();
    EXPECT_EQ(textos, 0);
    ASSERT_EQ(arvores.size(), 1);
    const xml::Document lido = xml::Document::parse(n.XMLAssinado());
    EXPECT_EQ(arvores[0], lido.canonicalize(lido.root())); // the tree is the signed text
    EXPECT_TRUE(arvores[0].contains("<infNFeSupl><qrCode>"));
    EXPECT_TRUE(AssinaturaConfere(QStringLiteral("arvore-em-memoria"), n.XMLAssinado()));

    // The same text set again is the reader's: parsed.
    n.SetXMLOriginal(n.XMLAssinado());
    n.Validar();
    EXPECT_EQ(textos, 1);
    EXPECT_EQ(arvores.size(), 1);

    // Signed again (a new code): the new tree, not the old one.
    n.NFe().Ide.cNF = 0;
    n.Assinar();
    n.Validar();
    ASSERT_EQ(arvores.size(), 2);
    const xml::Document novo = xml::Document::parse(n.XMLAssinado());
    EXPECT_EQ(arvores[1], novo.canonicalize(novo.root()));
    EXPECT_NE(arvores[1], arvores[0]);
}

// The working service signs the writer's tree itself, without a text in
// between: the signed text is byte for byte the one the text signing gives
// (a hook before signing makes the note sign its text), xmlsec1 accepts it,
// it validates on the tree and the saved file is that text. Many items with
// accents and markup characters, online and in offline contingency (whose
// QR code carries the digest).
TEST(NotasFiscais, ArvoreDoEscritorAssinadaComoOTexto)
{
    for (const TVUZoTipoEmissao forma : {TVUZoTipoEmissao::teNormal, TVUZoTipoEmissao::teOffLine}) {
        const QString caso = forma == TVUZoTipoEmissao::teNormal ? QStringLiteral("normal") : QStringLiteral("offline");
        SCOPED_TRACE(caso.toStdString());
        Componente c;
        c.config().Geral().SetFormaEmissao(forma);
        c.config().Geral().SetRetirarAcentos(false); // the accents go into what is signed
        NotaFiscal &n = c.notas().Add();
        vendaSimples(n.NFe());
        for (int i = 3; i <= 120; ++i) {
            TDetCollectionItem &d = novoItem(n.NFe(), i, QString::number(5000 + i),
                                             QStringLiteral("PÃO DE AÇÚCAR & CAFÉ <ESPECIAL> Nº %1 \"ÓTIMO\"").arg(i),
                                             "1", 1.5, "1.50");
            d.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
            d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
            d.infAdProd = QStringLiteral("Observação: maçã, limão e açaí 'frescos' > 2kg");
        }
        n.Assinar();
        const QString arvore = n.XMLAssinado();
        ASSERT_TRUE(XmlEstaAssinado(arvore));
        EXPECT_TRUE(arvore.contains(QStringLiteral("PÃO DE AÇÚCAR &amp; CAFÉ &lt;ESPECIAL&gt; Nº 120")));
        EXPECT_LT(arvore.indexOf(QLatin1String("</infNFeSupl>")), arvore.indexOf(QLatin1String("<Signature")));
        EXPECT_TRUE(AssinaturaConfere(QStringLiteral("arvore-do-escritor-") + caso, arvore));
        QString erro;
        EXPECT_TRUE(xml::verifyXml(arvore, &erro, QStringLiteral("Id"), QStringLiteral("infNFe"))) << erro.toStdString();
        EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto().toStdString();
        const QStringList salvos = arquivosXml(c.dir.path());
        ASSERT_EQ(salvos.size(), 1);
        QFile salvo(salvos.first());
        ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(salvo.readAll()), arvore);

        // The same note signed from its text.
        c.nfe->SetOnAntesDeAssinar([](QByteArray &, const QString &, const QString &, const QString &,
                                      const QString &, const QString &) {});
        n.Assinar();
        EXPECT_EQ(n.XMLAssinado(), arvore);
        EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto().toStdString();
    }
}

// A line or paragraph separator pasted into a name came out as "?" in the
// document (or, with accents kept, as a character the schema refuses).
TEST(NotasFiscais, SeparadoresDeLinhaViramEspaco)
{
    for (const bool semAcentos : {true, false}) {
        Componente c;
        c.config().Geral().SetRetirarAcentos(semAcentos);
        NotaFiscal &n = c.notas().Add();
        vendaSimples(n.NFe());
        n.NFe().Det[1].Prod.xProd = QString::fromUtf16(u"REFRIGERANTE\u20282L");
        n.NFe().InfAdic.infCpl = QString::fromUtf16(u"Tributos aproximados\u2029R$ 6,95 (Fonte: IBPT)");
        n.Assinar();
        EXPECT_NO_THROW(n.Validar()) << semAcentos;
        EXPECT_TRUE(n.XMLAssinado().contains(QStringLiteral("<xProd>REFRIGERANTE 2L</xProd>"))) << semAcentos;
        EXPECT_TRUE(n.XMLAssinado().contains(QStringLiteral("<infCpl>Tributos aproximados R$ 6,95 (Fonte: IBPT)</infCpl>")))
            << semAcentos;
    }
}

TEST(NotasFiscais, TextoSemNFeNaoValida)
{
    Componente c;
    NotaFiscal &n = c.notas().Add();
    n.SetXMLOriginal(QStringLiteral("<outro>nada</outro>"));
    EXPECT_TRUE(mensagemDe([&] { n.Validar(); }).endsWith(QStringLiteral("NFe não encontrada no XML")));
}

TEST(NotasFiscais, NomeDoArquivoEGravacao)
{
    Componente c;
    NotaFiscal &n = c.notas().Add();
    vendaNormal(n.NFe());
    EXPECT_EQ(mensagemDe([&] { n.CalcularNomeArquivoCompleto(); }),
              QStringLiteral("ID Inválido. Impossível Salvar XML"));

    // GravarXML generates first and saves under the key, in the configured folder.
    ASSERT_TRUE(n.GravarXML());
    const QString esperado = c.dir.filePath(QStringLiteral("NFCe/")) + n.NumID() + QStringLiteral("-nfe.xml");
    EXPECT_EQ(n.NomeArq(), esperado);
    EXPECT_EQ(lerArquivo(esperado), n.XMLOriginal());

    // A name with a folder stays as it is; a bare name goes into the path.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(QStringLiteral("/tmp/x/nota.xml"), QStringLiteral("/outra")),
              QStringLiteral("/tmp/x/nota.xml"));
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(QStringLiteral("nota.xml"), QStringLiteral("/outra")),
              QStringLiteral("/outra/nota.xml"));

    // A key change after saving moves the name to the new key, same folder.
    n.NFe().Ide.nNF = 999;
    n.GerarXML();
    EXPECT_EQ(n.NomeArq(), c.dir.filePath(QStringLiteral("NFCe/")) + n.NumID() + QStringLiteral("-nfe.xml"));
}

TEST(NotasFiscais, ImpressoraLigadaNosDoisSentidos)
{
    Componente c;
    NotaFiscal &n = c.notas().Add();
    EXPECT_EQ(mensagemDe([&] { c.notas().Imprimir(); }), QStringLiteral("Componente DANFE não associado."));
    EXPECT_EQ(mensagemDe([&] { n.Imprimir(); }), QStringLiteral("Componente DANFCe não associado."));
    EXPECT_EQ(mensagemDe([&] { n.ImprimirPDF(); }), QStringLiteral("Componente DANFCe não associado."));

    {
        ImpressoraTeste danfe;
        c.nfe->SetDANFE(&danfe);
        EXPECT_EQ(danfe.VUZoNFe(), c.nfe.get());
        c.notas().Add();
        NotaFiscal &segunda = c.notas()[1];
        c.notas().Imprimir();
        EXPECT_EQ(danfe.ultima, nullptr);
        n.Imprimir();
        EXPECT_EQ(danfe.ultima, &n.NFe());
        segunda.ImprimirPDF();
        EXPECT_EQ(danfe.IndexImpressaoIndividual, 1);
        danfe.baseUm = true;
        segunda.ImprimirPDF();
        EXPECT_EQ(danfe.IndexImpressaoIndividual, 2);
        EXPECT_EQ(danfe.ultima, &segunda.NFe());
    }
    // The printer is gone: the link is cleared, not left dangling.
    EXPECT_EQ(c.nfe->DANFE(), nullptr);
}
