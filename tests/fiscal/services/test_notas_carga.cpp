// Loading stored documents into the collection: several per text, envelopes
// and bare documents mixed, byte-order mark and declaration, older layouts,
// a code the tables refuse, and a protocol of another document.

#include "test_notas_apoio.h"

using namespace notas_teste;

namespace {

// One signed NFC-e text (without declaration) and its key.
struct Assinada {
    QString xml;
    QString chave;
};

Assinada assinar(int nNF)
{
    Componente c;
    c.config().Arquivos().SetSalvar(false);
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.NFe().Ide.nNF = nNF;
    n.Assinar();
    QString t = n.XMLAssinado();
    t = t.mid(t.indexOf(QLatin1String("?>")) + 2);
    return {t, n.NumID()};
}

const Assinada &nota1()
{
    static const Assinada a = assinar(501);
    return a;
}

const Assinada &nota2()
{
    static const Assinada a = assinar(502);
    return a;
}

// A hand-made NFC-e of an older layout (3.10: indPag in ide, dhEmi with
// offset, pag at document level), or an NF-e of layout 2.00 (dEmi).
QString documentoAntigo(const QString &versao, const QString &indPag = QStringLiteral("0"))
{
    const bool v2 = versao == QLatin1String("2.00");
    const QString chave = v2 ? QStringLiteral("35100312345678000195550010000000771000000779")
                             : QStringLiteral("35150312345678000195650010000000771000000770");
    const QString data = v2 ? QStringLiteral("<dEmi>2010-03-15</dEmi>")
                            : QStringLiteral("<dhEmi>2015-03-15T10:30:00-03:00</dhEmi>");
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"%2\">"
               "<ide><cUF>35</cUF><cNF>00000077</cNF><natOp>VENDA</natOp><indPag>%3</indPag><mod>%4</mod>"
               "<serie>1</serie><nNF>77</nNF>%5<tpNF>1</tpNF><cMunFG>3550308</cMunFG><tpImp>4</tpImp>"
               "<tpEmis>1</tpEmis><cDV>%6</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><procEmi>0</procEmi>"
               "<verProc>PDV</verProc></ide>"
               "<emit><CNPJ>12345678000195</CNPJ><xNome>LOJA DEMO LTDA</xNome><enderEmit><xLgr>RUA A</xLgr>"
               "<nro>1</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
               "</enderEmit><IE>111222333444</IE><CRT>1</CRT></emit>"
               "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN></cEAN><xProd>ITEM</xProd><NCM>21069090</NCM>"
               "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>"
               "<cEANTrib></cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib>"
               "<indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN>"
               "</ICMSSN102></ICMS></imposto></det>"
               "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST>"
               "<vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
               "<vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>10.00</vNF>"
               "</ICMSTot></total><transp><modFrete>9</modFrete></transp>"
               "</infNFe></NFe>")
        .arg(chave, versao, indPag, v2 ? QStringLiteral("55") : QStringLiteral("65"), data, chave.right(1));
}

} // namespace

struct CasoCarga {
    const char *nome;
    QString (*texto)();
    int notas;            // notes the text adds
    const char *chaves[2];
};

class NotasCarga : public ::testing::TestWithParam<CasoCarga> {};

TEST_P(NotasCarga, CadaDocumentoDoTextoViraUmaNota)
{
    const CasoCarga caso = GetParam();
    Componente c;
    const bool ok = c.notas().LoadFromString(caso.texto());
    EXPECT_EQ(ok, caso.notas > 0);
    ASSERT_EQ(c.notas().Count(), caso.notas);
    for (int i = 0; i < caso.notas; ++i) {
        const QString esperada = QString::fromLatin1(caso.chaves[i]) == QLatin1String("1") ? nota1().chave
                                                                                            : nota2().chave;
        EXPECT_EQ(c.notas()[i].NumID(), esperada) << i;
        EXPECT_EQ(c.notas()[i].XMLAssinado(), c.notas()[i].XMLOriginal());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Textos, NotasCarga,
    ::testing::Values(
        CasoCarga{"DoisEnvelopes",
                  [] {
                      return envelope(nota1().xml, protocolo(nota1().chave)) + QStringLiteral("\r\n")
                          + envelope(nota2().xml, protocolo(nota2().chave, QStringLiteral("135260000099999")));
                  },
                  2, {"1", "2"}},
        // A bare document before an envelope is a document of its own.
        CasoCarga{"NFeAntesDeEnvelope",
                  [] { return nota1().xml + QStringLiteral("\n") + envelope(nota2().xml, protocolo(nota2().chave)); },
                  2, {"1", "2"}},
        CasoCarga{"EnvelopeAntesDeNFe",
                  [] { return envelope(nota1().xml, protocolo(nota1().chave)) + nota2().xml; }, 2, {"1", "2"}},
        CasoCarga{"ComBOMEDeclaracao",
                  [] { return QString(QChar(0xFEFF)) + QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nota1().xml; },
                  1, {"1", ""}},
        CasoCarga{"ProcNFeAntigo",
                  [] {
                      QString e = envelope(nota2().xml, protocolo(nota2().chave));
                      e.replace(QLatin1String("nfeProc"), QLatin1String("procNFe"));
                      return e;
                  },
                  1, {"2", ""}},
        CasoCarga{"NenhumDocumento", [] { return QStringLiteral("<retConsSitNFe><cStat>217</cStat></retConsSitNFe>"); },
                  0, {"", ""}}),
    [](const auto &i) { return std::string(i.param.nome); });

// Loading nothing is not success, even when the collection already holds notes.
TEST(NotasFiscaisCarga, NadaCarregadoNaoESucesso)
{
    Componente c;
    c.notas().Add();
    EXPECT_FALSE(c.notas().LoadFromString(QStringLiteral("<nada/>")));
    EXPECT_FALSE(c.notas().LoadFromString(QString()));
    EXPECT_EQ(c.notas().Count(), 1);

    QTemporaryDir dir;
    const QString vazio = dir.filePath(QStringLiteral("vazio.xml"));
    gravarArquivo(vazio, "<?xml version=\"1.0\"?><resposta/>");
    EXPECT_FALSE(c.notas().LoadFromFile(vazio));
    EXPECT_TRUE(mensagemDe([&] { c.notas().LoadFromFile(dir.filePath(QStringLiteral("falta.xml"))); })
                    .startsWith(QStringLiteral("Não foi possível abrir o arquivo: ")));
    EXPECT_EQ(c.notas().Count(), 1);
}

TEST(NotasFiscaisCarga, ArquivoComBOMSemDeclaracao)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("nota.xml"));
    gravarArquivo(arq, QByteArray("\xEF\xBB\xBF") + envelope(nota1().xml, protocolo(nota1().chave)).toUtf8());
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromFile(arq));
    ASSERT_EQ(c.notas().Count(), 1);
    EXPECT_EQ(c.notas()[0].NomeArq(), arq);
    EXPECT_EQ(c.notas()[0].NFe().Dest.CNPJCPF, QStringLiteral("52998224725"));
    EXPECT_EQ(c.notas()[0].NFe().Ide.nNF, 501);
    EXPECT_EQ(c.notas()[0].NFe().Det[0].Prod.cProd, QStringLiteral("1001"));
    EXPECT_TRUE(c.notas()[0].XMLOriginal().startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
}

// An envelope never takes another document's protocol: on reading it is
// refused, and a document whose key changed loses its old protocol.
TEST(NotasFiscaisCarga, ProtocoloDeOutraNotaRecusado)
{
    Componente c;
    // Built here, never by the envelope writer: it refuses such a pair.
    EXPECT_TRUE(envelope(nota1().xml, protocolo(nota2().chave)).isEmpty());
    const QString trocado = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">")
        + nota1().xml + protocolo(nota2().chave) + QStringLiteral("</nfeProc>");
    const QString msg = mensagemDe([&] { c.notas().LoadFromString(trocado); });
    EXPECT_EQ(msg, QStringLiteral("A NF-e autorizada (nfeProc) de chave %1 não confere com a sua autorização: o protocolo "
                                  "é da chave %2 (chNFe).")
                       .arg(nota1().chave, nota2().chave));
    EXPECT_EQ(c.notas().Count(), 0);

    ASSERT_TRUE(c.notas().LoadFromString(envelope(nota1().xml, protocolo(nota1().chave))));
    NotaFiscal &n = c.notas()[0];
    EXPECT_TRUE(n.GerarXML().contains(QLatin1String("<nfeProc")));
    n.NFe().Ide.nNF = 777;
    const QString novo = n.GerarXML();
    EXPECT_FALSE(novo.contains(QLatin1String("<nfeProc")));
    EXPECT_FALSE(novo.contains(QLatin1String("<protNFe")));
    EXPECT_FALSE(novo.contains(QLatin1String("<Signature")));
    EXPECT_EQ(n.cStat(), 0);
    EXPECT_FALSE(n.Confirmada());
}

// Hand-made older layouts go through the version gates of reader and writer.
TEST(NotasFiscaisCarga, LeiautesAntigos)
{
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(documentoAntigo(QStringLiteral("3.10"))));
    NotaFiscal &n310 = c.notas()[0];
    EXPECT_DOUBLE_EQ(n310.NFe().infNFe.Versao, 3.10);
    EXPECT_EQ(n310.NFe().Ide.modelo, 65);
    EXPECT_FALSE(XmlEstaAssinado(n310.XMLOriginal()));
    const QString t310 = n310.GerarXML();
    EXPECT_TRUE(t310.contains(QLatin1String("<indPag>0</indPag>")));
    EXPECT_TRUE(t310.contains(QLatin1String("<dhEmi>2015-03-15T10:30:00-03:00</dhEmi>")));
    EXPECT_TRUE(t310.contains(QLatin1String("versao=\"3.10\"")));
    // Layout 3.10 always gets the version-1 QR code.
    EXPECT_TRUE(c.nfe->GetURLQRCode(n310.NFe()).contains(QLatin1String("&nVersao=100&")));

    ASSERT_TRUE(c.notas().LoadFromString(documentoAntigo(QStringLiteral("2.00"))));
    NotaFiscal &n200 = c.notas()[1];
    EXPECT_DOUBLE_EQ(n200.NFe().infNFe.Versao, 2.00);
    EXPECT_EQ(n200.NFe().Ide.modelo, 55);
    const QString t200 = n200.GerarXML();
    EXPECT_TRUE(t200.contains(QLatin1String("<dEmi>2010-03-15</dEmi>")));
    EXPECT_FALSE(t200.contains(QLatin1String("<dhEmi>")));
}

// A code outside a converter's table raises with the converter's text; the
// collection keeps no half-read note.
TEST(NotasFiscaisCarga, CodigoForaDaTabelaLevanta)
{
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(nota1().xml));
    const QString msg = mensagemDe([&] { c.notas().LoadFromString(documentoAntigo(QStringLiteral("3.10"), QStringLiteral("7"))); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Valor string inválido para "))) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QStringLiteral(": 7"))) << msg.toStdString();
    EXPECT_EQ(c.notas().Count(), 1);
}

// Fault: an authorized file cut after </NFe> or inside protNFe loaded as a
// plain NF-e, its authorization gone without a word.
TEST(NotasFiscaisCarga, ArquivoAutorizadoCortadoEhErro)
{
    const QString inteiro = envelope(nota1().xml, protocolo(nota1().chave));
    ASSERT_FALSE(inteiro.isEmpty());
    const QString cortes[] = {
        inteiro.left(inteiro.indexOf(QLatin1String("</NFe>")) + 6),
        inteiro.left(inteiro.indexOf(QLatin1String("<nProt>"))),
        inteiro.left(inteiro.size() - 3),
    };
    QTemporaryDir dir;
    for (const QString &cortado : cortes) {
        Componente c;
        const QString msg = mensagemDe([&] { c.notas().LoadFromString(cortado); });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("O XML está incompleto ou danificado e nada foi carregado. XML mal formado: ")))
            << msg.toStdString();
        EXPECT_EQ(c.notas().Count(), 0);

        const QString arq = dir.filePath(QStringLiteral("cortado.xml"));
        gravarArquivo(arq, cortado.toUtf8());
        EXPECT_TRUE(mensagemDe([&] { c.notas().LoadFromFile(arq); }).startsWith(QStringLiteral("O XML está incompleto")));
        EXPECT_EQ(c.notas().Count(), 0);
    }
}

// Fault: a file declared UTF-8 holding Windows-1252 bytes loaded with
// replacement characters in names and addresses.
TEST(NotasFiscaisCarga, ArquivoUTF8ComBytesWindows1252Recusado)
{
    const QByteArray utf8 = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nota1().xml.toUtf8();
    const qsizetype nome = utf8.indexOf("<xNome>") + 7;
    ASSERT_GT(nome, 7);
    QByteArray ruim = utf8;
    ruim.insert(nome, "JO\xC3O "); // "JOÃO" in Windows-1252

    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("cp1252.xml"));
    gravarArquivo(arq, ruim);
    Componente c;
    const QString msg = mensagemDe([&] { c.notas().LoadFromFile(arq); });
    EXPECT_EQ(msg, QStringLiteral("Não foi possível ler o arquivo %1: O arquivo declara a codificação UTF-8, mas contém "
                                  "bytes que não são UTF-8 (byte 0xC3 na posição %2); ele foi gravado em outra "
                                  "codificação, como Windows-1252, e não pode ser lido sem trocar caracteres.")
                       .arg(arq)
                       .arg(nome + 2));
    EXPECT_EQ(c.notas().Count(), 0);

    // The same bytes declared as what they are read right.
    const QString arqCerto = dir.filePath(QStringLiteral("latin1.xml"));
    QByteArray declarado = ruim;
    declarado.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    gravarArquivo(arqCerto, declarado);
    // The signature no longer covers the changed name: the text reads, and
    // the document is refused by its signature.
    EXPECT_TRUE(mensagemDe([&] { c.notas().LoadFromFile(arqCerto); })
                    .startsWith(QStringLiteral("A assinatura da NF-e de chave %1 não confere").arg(nota1().chave)));
    EXPECT_EQ(c.notas().Count(), 0);
    // Unsigned, it loads with the name as written.
    const qsizetype a = declarado.indexOf("<Signature");
    declarado.remove(a, declarado.indexOf("</Signature>") + 12 - a);
    gravarArquivo(arqCerto, declarado);
    const QString msgCerto = mensagemDe([&] { c.notas().LoadFromFile(arqCerto); });
    EXPECT_EQ(msgCerto, QStringLiteral("<nenhuma exceção>"));
    ASSERT_EQ(c.notas().Count(), 1);
    EXPECT_TRUE(c.notas()[0].NFe().Emit.xNome.startsWith(QStringLiteral("JOÃO "))) << c.notas()[0].NFe().Emit.xNome.toStdString();
}

// An authorized file whose protocol says 100 and then 110, or whose model is
// no NF-e's: refused naming the field, and the collection keeps only what it
// held.
TEST(NotasFiscaisCarga, AutorizadoAmbiguoOuForaDoDominioNadaCarrega)
{
    const QString inteiro = envelope(nota1().xml, protocolo(nota1().chave));
    ASSERT_FALSE(inteiro.isEmpty());
    const struct {
        const char *caso;
        QString texto;
        QString mensagem;
    } casos[] = {
        {"cStat 100 e depois 110", QString(inteiro).replace("<cStat>100</cStat>", "<cStat>100</cStat><cStat>110</cStat>"),
         QStringLiteral("Arquivo xml incorreto: o elemento infProt contém 2 elementos cStat; só um é aceito.")},
        {"modelo 57", QString(inteiro).replace("<mod>65</mod>", "<mod>57</mod>"),
         QStringLiteral("Valor inválido no campo ide/mod: \"57\" não é o modelo da NF-e (55) nem o da NFC-e (65)")},
    };
    for (const auto &c : casos) {
        Componente comp;
        ASSERT_TRUE(comp.notas().LoadFromString(nota2().xml));
        EXPECT_EQ(mensagemDe([&] { comp.notas().LoadFromString(c.texto); }), c.mensagem) << c.caso;
        ASSERT_EQ(comp.notas().Count(), 1) << c.caso;
        EXPECT_EQ(comp.notas()[0].NFe().Ide.nNF, 502) << c.caso;
    }
}

// Fault: when the second document of a text failed, the first one stayed in
// the collection although the load raised.
TEST(NotasFiscaisCarga, CargaTudoOuNada)
{
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(nota2().xml));
    const QString texto = envelope(nota1().xml, protocolo(nota1().chave)) + QStringLiteral("\n")
        + documentoAntigo(QStringLiteral("3.10"), QStringLiteral("7"));
    EXPECT_FALSE(mensagemDe([&] { c.notas().LoadFromString(texto); }).isEmpty());
    ASSERT_EQ(c.notas().Count(), 1);
    EXPECT_EQ(c.notas()[0].NFe().Ide.nNF, 502);

    // Another kind of document among the notes was not understood either.
    const QString misturado = nota1().xml + QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>");
    EXPECT_TRUE(mensagemDe([&] { c.notas().LoadFromString(misturado); })
                    .startsWith(QStringLiteral("Arquivo xml incorreto: o elemento raiz retConsSitNFe")));
    EXPECT_EQ(c.notas().Count(), 1);
}

// Fault: the text was cut at the first "</NFe>" found, so a comment holding
// it broke loading; the documents are now parsed (the envelope after the
// comment opens with its own declaration).
TEST(NotasFiscaisCarga, ComentarioComFimDeNFeNaoCortaOTexto)
{
    Componente c;
    const QString texto = QStringLiteral("<!-- lote: <NFe> ... </NFe> -->\n") + nota1().xml
        + QStringLiteral("\n<!-- </NFe></nfeProc> -->\n")
        + envelope(nota2().xml, protocolo(nota2().chave));
    ASSERT_TRUE(c.notas().LoadFromString(texto));
    ASSERT_EQ(c.notas().Count(), 2);
    EXPECT_EQ(c.notas()[0].NFe().Ide.nNF, 501);
    EXPECT_EQ(c.notas()[1].NFe().Ide.nNF, 502);
    EXPECT_EQ(c.notas()[1].cStat(), 100);
    // Each note keeps the exact text of its document.
    EXPECT_TRUE(c.notas()[0].XMLOriginal().endsWith(nota1().xml));
    EXPECT_TRUE(AssinaturaConfere(QStringLiteral("comentario"), c.notas()[0].XMLOriginal()));
}

// Fault: an infNFe placed before the signed one was read while the
// signature (covering the other) still verified.
TEST(NotasFiscaisCarga, InfNFeForjadoAntesDoAssinado)
{
    const QString original = nota1().xml;
    const qsizetype ini = original.indexOf(QLatin1String("<infNFe"));
    const qsizetype fim = original.indexOf(QLatin1String("</infNFe>")) + 9;
    for (const bool mesmoId : {false, true}) {
        QString forjado = original.mid(ini, fim - ini);
        forjado.replace(QLatin1String("<nNF>501</nNF>"), QLatin1String("<nNF>999</nNF>"));
        if (!mesmoId)
            forjado.replace(QStringLiteral("Id=\"NFe%1\"").arg(nota1().chave), QStringLiteral("Id=\"NFe%1\"").arg(nota2().chave));
        QString texto = original;
        texto.insert(ini, forjado);

        Componente c;
        EXPECT_EQ(mensagemDe([&] { c.notas().LoadFromString(texto); }),
                  QStringLiteral("Arquivo xml incorreto: o elemento NFe contém 2 elementos infNFe; só um é aceito."));
        EXPECT_EQ(c.notas().Count(), 0);

        QString erro;
        EXPECT_FALSE(c.nfe->SSL().VerificarAssinatura(texto.toUtf8(), erro, QStringLiteral("infNFe"))) << mesmoId;
        EXPECT_FALSE(erro.isEmpty());
    }
    // A signature that names another element than the infNFe read.
    QString outraReferencia = original;
    outraReferencia.replace(QStringLiteral("URI=\"#NFe%1\"").arg(nota1().chave), QStringLiteral("URI=\"#NFe%1\"").arg(nota2().chave));
    Componente c;
    EXPECT_TRUE(mensagemDe([&] { c.notas().LoadFromString(outraReferencia); })
                    .startsWith(QStringLiteral("A assinatura do XML não se refere ao infNFe lido")));
    QString erro;
    EXPECT_FALSE(c.nfe->SSL().VerificarAssinatura(outraReferencia.toUtf8(), erro, QStringLiteral("infNFe")));
    // The untouched document verifies.
    EXPECT_TRUE(c.nfe->SSL().VerificarAssinatura(original.toUtf8(), erro, QStringLiteral("infNFe"))) << erro.toStdString();
}

// A text field of 50 MB in a signed document took minutes and half a
// gigabyte before a bare parser error. It is refused at once by the
// loader's own message, naming the field, and nothing is loaded.
TEST(NotasFiscaisCarga, CampoDeTextoEnormeRecusado)
{
    QString texto = nota1().xml;
    const qsizetype campo = texto.indexOf(QLatin1String("<xNome>")) + 7;
    ASSERT_GT(campo, 7);
    texto.insert(campo, QString(50 * 1024 * 1024, QLatin1Char('A')));
    Componente c;
    try {
        c.notas().LoadFromString(texto);
        ADD_FAILURE() << "carregado";
    } catch (const EVUZoNFeException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("O XML está incompleto ou danificado e nada foi carregado. XML "
                                                          "mal formado: o texto do elemento xNome (linha 1, coluna ")))
            << e.message().left(300).toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(") tem mais de 4 MB; nenhum campo de um documento fiscal chega a "
                                                        "esse tamanho")))
            << e.message().left(300).toStdString();
    }
    EXPECT_EQ(c.notas().Count(), 0);

    // From a file it is refused as it is read: the message names the field
    // where it began.
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("enorme.xml"));
    QByteArray bytes = nota1().xml.toUtf8();
    const qsizetype infCpl = bytes.indexOf("<infCpl>") + 8;
    ASSERT_GT(infCpl, 8);
    const int coluna = int(QString::fromUtf8(bytes.left(infCpl)).size()) + 1;
    bytes.insert(infCpl, QByteArray(50 * 1024 * 1024, 'A'));
    gravarArquivo(arq, bytes);
    EXPECT_EQ(mensagemDe([&] { c.notas().LoadFromFile(arq); }),
              QStringLiteral("O XML está incompleto ou danificado e nada foi carregado. XML mal formado: o texto do "
                             "elemento infCpl (linha 1, coluna %1) tem mais de 4 MB; nenhum campo de um documento fiscal "
                             "chega a esse tamanho")
                  .arg(coluna));
    EXPECT_EQ(c.notas().Count(), 0);
}
