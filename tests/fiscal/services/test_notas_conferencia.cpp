// The program's reader given an authorized NFC-e and documents derived from
// it, each with one defect: content or signature changed after the
// authorization, a protocol of another content, key or environment, a key
// that disagrees with the document, and values the layout forbids. Each is
// refused naming what is wrong, or read as written where the layout allows
// it; none loads as authorized. A document the program emits with a CNPJ or
// CPF of wrong check digits is refused before it is signed.

#include "test_notas_apoio.h"

#include <QCryptographicHash>

#include <cstdio>
#include <map>

using namespace notas_teste;

namespace leitura_conferida {

// What the collection made of one text.
struct Resultado {
    bool carregou = false;
    bool autorizada = false;
    QString erro;
};

struct Base {
    QString nfe;   // the signed NFC-e, without declaration
    QString chave; // its 44 digits
    QString proc;  // the same, authorized
};

// A sale signed by the program and authorized: the protocol names its key
// and its digest, in homologation as the document.
const Base &base()
{
    static const Base b = [] {
        Componente c;
        c.config().Arquivos().SetSalvar(false);
        NotaFiscal &n = c.notas().Add();
        vendaSimples(n.NFe());
        n.Assinar();
        Base r;
        r.nfe = n.XMLAssinado();
        r.nfe = r.nfe.mid(r.nfe.indexOf(QLatin1String("?>")) + 2);
        r.chave = n.NumID();
        r.proc = envelope(r.nfe, protocolo(r.chave));
        return r;
    }();
    return b;
}

// `texto` with the first `de` replaced; a fragment that is not there fails
// the test, so a case never passes for the wrong reason.
QString troca(QString texto, const QString &de, const QString &para)
{
    const qsizetype i = texto.indexOf(de);
    EXPECT_GE(i, 0) << "trecho ausente: " << de.toStdString();
    if (i >= 0)
        texto.replace(i, de.size(), para);
    return texto;
}

QString entre(const QString &texto, const QString &inicio, const QString &fim)
{
    const qsizetype a = texto.indexOf(inicio);
    const qsizetype b = a < 0 ? -1 : texto.indexOf(fim, a + inicio.size());
    return a < 0 || b < 0 ? QString() : texto.mid(a + inicio.size(), b - a - inicio.size());
}

QString semAssinatura(QString nfe)
{
    const qsizetype a = nfe.indexOf(QLatin1String("<Signature"));
    const qsizetype b = nfe.indexOf(QLatin1String("</Signature>"));
    if (a >= 0 && b > a)
        nfe.remove(a, b + 12 - a);
    return nfe;
}

// An NFe text edited and signed again with the shop's certificate.
QString reassinada(const QString &nfe)
{
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infNFe");
    op.documentElement = QStringLiteral("NFe");
    return xml::signXml(semAssinatura(nfe), escritor_teste::certificado().chave, op);
}

// The authorized envelope of a signed text: the protocol of its Id's key
// and of its digest, as the authority would have given it.
QString autorizada(const QString &nfe)
{
    return envelope(nfe, protocolo(entre(nfe, QStringLiteral("Id=\"NFe"), QStringLiteral("\""))));
}

// The document edited, signed again and authorized again: its one defect is
// the edit.
QString editada(const QString &de, const QString &para)
{
    return autorizada(reassinada(troca(base().nfe, de, para)));
}

// The envelope of the base with its protocol edited.
QString protocoloEditado(const QString &de, const QString &para)
{
    const QString proc = base().proc;
    const qsizetype p = proc.indexOf(QLatin1String("<protNFe"));
    return proc.left(p) + troca(proc.mid(p), de, para);
}

// SHA-1 in base64 of the canonical infNFe of a text: the digest a forger
// recomputes.
QString digestDe(const QString &texto)
{
    const xml::Document d = xml::Document::parse(texto);
    xml::Element nfe = d.root().localName() == QLatin1String("NFe") ? d.root() : d.root().findAnyNs(QStringLiteral("NFe"));
    const QByteArray c14n = d.canonicalize(nfe.findAnyNs(QStringLiteral("infNFe")));
    return QString::fromLatin1(QCryptographicHash::hash(c14n, QCryptographicHash::Sha1).toBase64());
}

Resultado ler(const QString &xml)
{
    Componente c;
    Resultado r;
    try {
        r.carregou = c.notas().LoadFromString(xml) && c.notas().Count() == 1;
        if (r.carregou) {
            const NotaFiscal &n = c.notas()[0];
            r.autorizada = n.Confirmada() && !n.NFe().procNFe.nProt.isEmpty();
        }
    } catch (const std::exception &e) {
        r.erro = mensagemDe([&] { throw; });
    }
    return r;
}

Resultado lerArquivo(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("nfce.xml"));
    escritor_teste::gravarArquivo(arq, bytes);
    Componente c;
    Resultado r;
    try {
        r.carregou = c.notas().LoadFromFile(arq) && c.notas().Count() == 1;
        if (r.carregou)
            r.autorizada = c.notas()[0].Confirmada();
    } catch (const std::exception &e) {
        r.erro = mensagemDe([&] { throw; });
    }
    return r;
}

struct Caso {
    const char *classe;
    const char *nome;
    std::function<Resultado()> ler;
    // What the refusal names; empty: the document reads, as written.
    QStringList recusa;
};

Caso doc(const char *classe, const char *nome, std::function<QString()> xml, QStringList recusa)
{
    return {classe, nome, [xml] { return ler(xml()); }, std::move(recusa)};
}

// Per class, how many cases loaded, loaded as authorized, were refused.
struct Contagem {
    int casos = 0, carregados = 0, autorizados = 0, recusados = 0;
};

void conferir(const std::vector<Caso> &casos)
{
    std::map<std::string, Contagem> resumo;
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.classe) + ": " + c.nome);
        const Resultado r = c.ler();
        Contagem &k = resumo[c.classe];
        ++k.casos;
        k.carregados += r.carregou ? 1 : 0;
        k.autorizados += r.autorizada ? 1 : 0;
        k.recusados += r.erro.isEmpty() ? 0 : 1;
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(r.carregou) << r.erro.toStdString();
            continue;
        }
        EXPECT_FALSE(r.carregou);
        EXPECT_FALSE(r.autorizada);
        for (const QString &trecho : c.recusa)
            EXPECT_TRUE(r.erro.contains(trecho)) << "falta \"" << trecho.toStdString() << "\" em: "
                                                 << r.erro.toStdString();
    }
    for (const auto &[classe, k] : resumo)
        std::printf("[conferência] %s: %d casos, %d carregados (%d como autorizados), %d recusados\n", classe.c_str(),
                    k.casos, k.carregados, k.autorizados, k.recusados);
}

} // namespace leitura_conferida

using namespace leitura_conferida;

TEST(NotasConferencia, AutorizadaSoQuandoAssinaturaEProtocoloConferem)
{
    ASSERT_FALSE(base().proc.isEmpty());
    const Resultado boa = ler(base().proc);
    ASSERT_TRUE(boa.autorizada) << boa.erro.toStdString();

    const char *k = "autorização";
    const QString vNF = QStringLiteral("<vNF>34.90</vNF>");
    std::vector<Caso> casos{
        doc(k, "vNF alterado depois da assinatura", [=] { return troca(base().proc, vNF, "<vNF>134.90</vNF>"); },
            {"assinatura"}),
        doc(k, "xProd alterado depois da assinatura",
            [] { return troca(base().proc, "<xProd>REFRIGERANTE 2L</xProd>", "<xProd>REFRIGERANTE 3L</xProd>"); },
            {"assinatura"}),
        doc(k, "SignatureValue alterado",
            [] {
                const QString valor = entre(base().proc, "<SignatureValue>", "</SignatureValue>");
                QString outro = valor;
                outro[10] = outro[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
                return troca(base().proc, valor, outro);
            },
            {"assinatura"}),
        doc(k, "digest e digVal refeitos para o conteúdo alterado",
            [=] {
                QString t = troca(base().proc, vNF, "<vNF>134.90</vNF>");
                const QString antigo = entre(t, "<DigestValue>", "</DigestValue>");
                const QString novo = digestDe(t);
                t.replace(QStringLiteral("<DigestValue>") + antigo, QStringLiteral("<DigestValue>") + novo);
                return t.replace(QStringLiteral("<digVal>") + antigo, QStringLiteral("<digVal>") + novo);
            },
            {"assinatura"}),
        doc(k, "reassinada depois da autorização",
            [=] {
                const QString nova = reassinada(troca(base().nfe, vNF, "<vNF>134.90</vNF>"));
                const QString proc = base().proc;
                return proc.left(proc.indexOf(QLatin1String("<NFe"))) + nova
                    + proc.mid(proc.indexOf(QLatin1String("<protNFe")));
            },
            {"digVal"}),
        doc(k, "digVal de outro documento",
            [] {
                return protocoloEditado("<digVal>" + entre(base().proc, "<digVal>", "</digVal>"),
                                        "<digVal>QUJDREVGR0hJSktMTU5PUFFSU1Q=");
            },
            {"digVal"}),
        doc(k, "protocolo sem digVal",
            [] {
                return protocoloEditado("<digVal>" + entre(base().proc, "<digVal>", "</digVal>") + "</digVal>", "");
            },
            {"digVal"}),
        doc(k, "protocolo do outro ambiente", [] { return protocoloEditado("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); },
            {"ambiente", "tpAmb"}),
        doc(k, "protocolo de outra chave",
            [] {
                const QString outra = base().chave.left(25) + "000000999" + base().chave.mid(34);
                return protocoloEditado("<chNFe>" + base().chave, "<chNFe>" + outra);
            },
            {"chNFe"}),
        doc(k, "NF-e sem assinatura",
            [] {
                const QString proc = base().proc;
                const qsizetype a = proc.indexOf(QLatin1String("<Signature"));
                const qsizetype b = proc.indexOf(QLatin1String("</Signature>"));
                return proc.left(a) + proc.mid(b + 12);
            },
            {"Signature"}),
    };
    conferir(casos);
}

// The signature sits where the layout puts it, in NFe after infNFe and
// infNFeSupl: moved inside infNFe (or one of its groups) the enveloped
// transform still lets its digest pass, and the document was read as
// unsigned; now it is refused, bare or authorized, and so is anything else
// NFe holds.
TEST(NotasConferencia, AssinaturaSoNoLugarDoLeiaute)
{
    const QString nfe = base().nfe;
    const qsizetype a = nfe.indexOf(QLatin1String("<Signature"));
    const qsizetype b = nfe.indexOf(QLatin1String("</Signature>")) + 12;
    const QString assinatura = nfe.mid(a, b - a);
    const QString semElas = nfe.left(a) + nfe.mid(b);
    const auto poe = [&](const QString &antesDe) { return troca(semElas, antesDe, assinatura + antesDe); };
    ASSERT_TRUE(nfe.contains(QLatin1String("<infNFeSupl>")));
    const char *k = "assinatura";
    std::vector<Caso> casos{
        doc(k, "no lugar do leiaute", [=] { return nfe; }, {}),
        doc(k, "dentro de infNFe", [=] { return poe(QStringLiteral("</infNFe>")); }, {"Signature", "dentro de infNFe"}),
        doc(k, "dentro de um grupo de infNFe", [=] { return poe(QStringLiteral("</ide>")); }, {"Signature", "infNFe/ide"}),
        doc(k, "dentro de infNFe, na NF-e autorizada", [=] { return autorizada(poe(QStringLiteral("</infNFe>"))); },
            {"Signature", "dentro de infNFe"}),
        doc(k, "antes de infNFeSupl", [=] { return poe(QStringLiteral("<infNFeSupl>")); }, {"Signature", "fora do lugar"}),
        doc(k, "outro elemento em NFe", [=] { return troca(nfe, "</NFe>", "<obsNFe>x</obsNFe></NFe>"); },
            {"obsNFe", "não é previsto"}),
    };
    conferir(casos);
}

TEST(NotasConferencia, ChaveDoIdConfereComODocumento)
{
    const QString chave = base().chave;
    ASSERT_EQ(chave.size(), 44);
    const char *k = "chave de acesso";
    const auto parte = [](const char *nome, const char *de, const char *para, QStringList recusa) {
        return doc("chave de acesso", nome, [=] { return editada(de, para); }, std::move(recusa));
    };
    const QChar dv = chave.at(43);
    const QString outroDv = QString::number((dv.digitValue() + 1) % 10);
    std::vector<Caso> casos{
        doc(k, "dígito verificador do Id",
            [=] { return editada("Id=\"NFe" + chave, "Id=\"NFe" + chave.left(43) + outroDv); },
            {"dígito verificador"}),
        parte("cUF", "<cUF>35</cUF>", "<cUF>41</cUF>", {"cUF"}),
        parte("AAMM de dhEmi", "<dhEmi>2026-03-15", "<dhEmi>2026-04-15", {"dhEmi"}),
        parte("CNPJ do emitente", "<emit><CNPJ>12345678000195</CNPJ>", "<emit><CNPJ>11222333000181</CNPJ>",
              {"emit/CNPJ"}),
        parte("mod", "<mod>65</mod>", "<mod>55</mod>", {"mod"}),
        parte("serie", "<serie>1</serie>", "<serie>2</serie>", {"serie"}),
        parte("nNF", "<nNF>123</nNF>", "<nNF>124</nNF>", {"nNF"}),
        parte("tpEmis", "<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>", {"tpEmis"}),
        parte("cNF", "<cNF>10293847</cNF>", "<cNF>10293848</cNF>", {"cNF"}),
        doc(k, "cDV", [=] { return editada("<cDV>" + QString(dv) + "</cDV>", "<cDV>" + outroDv + "</cDV>"); },
            {"cDV"}),
    };
    conferir(casos);

    // A loaded document keeps its key: written again, it is the same
    // authorized, signed document.
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(base().proc));
    NotaFiscal &n = c.notas()[0];
    const QString regerado = n.GerarXML();
    EXPECT_EQ(n.NumID(), chave);
    EXPECT_EQ(n.NFe().procNFe.nProt, QStringLiteral("135260000012345"));
    EXPECT_TRUE(regerado.contains(QLatin1String("<nfeProc")));
    EXPECT_EQ(contar(regerado, QStringLiteral("<Signature xmlns")), 1);
    EXPECT_TRUE(AssinaturaConfere(QStringLiteral("conferencia-regerada"), regerado));
}

TEST(NotasConferencia, ValoresQueOLeiauteNaoPrevePararamNaLeitura)
{
    const char *k = "valores do leiaute";
    const QString dhEmi = QStringLiteral("<dhEmi>2026-03-15T10:30:00-03:00</dhEmi>");
    const auto caso = [k](const char *nome, QString de, QString para, QStringList recusa) {
        return doc(k, nome, [=] { return editada(de, para); }, std::move(recusa));
    };
    std::vector<Caso> casos{
        caso("vNF com 3 decimais", "<vNF>34.90</vNF>", "<vNF>34.900</vNF>", {"ICMSTot/vNF", "34.900"}),
        caso("qCom com 5 decimais", "<qCom>2.0000</qCom>", "<qCom>2.00000</qCom>", {"prod/qCom"}),
        caso("vUnCom com 11 decimais", "<vUnCom>12.5000000000</vUnCom>", "<vUnCom>12.50000000000</vUnCom>",
             {"prod/vUnCom"}),
        caso("vPag negativo", "<vPag>20.00</vPag>", "<vPag>-20.00</vPag>", {"detPag/vPag"}),
        caso("valor sem a parte inteira", "<vPag>20.00</vPag>", "<vPag>.50</vPag>", {"detPag/vPag"}),
        caso("vNF com xsi:nil", "<vNF>34.90</vNF>",
             "<vNF xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"></vNF>",
             {"ICMSTot/vNF", "xsi:nil"}),
        caso("atributo nos totais", "<ICMSTot>", "<ICMSTot moeda=\"USD\">", {"ICMSTot", "moeda"}),
        caso("elemento desconhecido nos totais", "<vNF>34.90</vNF>", "<vNF>34.90</vNF><vNFOriginal>9.90</vNFOriginal>",
             {"vNFOriginal"}),
        caso("texto solto nos totais", "<ICMSTot>", "<ICMSTot>R$ 134,90", {"ICMSTot", "R$ 134,90"}),
        caso("nItem repetido", "<det nItem=\"2\">", "<det nItem=\"1\">", {"nItem"}),
        caso("nItem fora de ordem", "<det nItem=\"1\">", "<det nItem=\"3\">", {"nItem"}),
        caso("nItem acima de 990", "<det nItem=\"2\">", "<det nItem=\"991\">", {"nItem", "991"}),
        caso("dhEmi com fração de segundo", dhEmi, "<dhEmi>2026-03-15T10:30:00.5-03:00</dhEmi>", {"ide/dhEmi"}),
        caso("dhEmi em UTC (Z)", dhEmi, "<dhEmi>2026-03-15T13:30:00Z</dhEmi>", {"ide/dhEmi"}),
        {k, "US-ASCII com bytes UTF-8",
         [] {
             QString proc = editada("<xMun>SAO PAULO</xMun>", "<xMun>SÃO PAULO</xMun>");
             proc = proc.mid(proc.indexOf(QLatin1String("?>")) + 2);
             return lerArquivo("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + proc.toUtf8());
         },
         {"US-ASCII"}},
        // What the layout allows reads as written.
        caso("itens com lacuna na numeração", "<det nItem=\"2\">", "<det nItem=\"7\">", {}),
        caso("valor inteiro sem decimais", "<vPag>20.00</vPag>", "<vPag>20</vPag>", {}),
        caso("dhEmi em outro fuso", dhEmi, "<dhEmi>2026-03-15T09:30:00-04:00</dhEmi>", {}),
    };
    conferir(casos);

    // The values as written, where the layout lets them be.
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(editada("<det nItem=\"2\">", "<det nItem=\"7\">")));
    EXPECT_EQ(c.notas()[0].NFe().Det[1].Prod.nItem, 7);
    EXPECT_TRUE(c.notas()[0].Confirmada());
}

TEST(NotasConferencia, CNPJeCPFInvalidosRecusadosAntesDeAssinar)
{
    struct Emissao {
        const char *nome;
        std::function<void(TNFe &)> altera;
        const char *campo;
    };
    const std::vector<Emissao> casos{
        {"CPF do destinatário com dígito errado", [](TNFe &n) { n.Dest.CNPJCPF = "52998224724"; }, "dest/CPF"},
        {"CPF de dígitos repetidos", [](TNFe &n) { n.Dest.CNPJCPF = "111.111.111-11"; }, "dest/CPF"},
        {"CNPJ do destinatário com dígito errado", [](TNFe &n) { n.Dest.CNPJCPF = "33000167000102"; }, "dest/CNPJ"},
        {"CNPJ do responsável técnico", [](TNFe &n) { n.infRespTec.CNPJ = "11222333000182"; }, "infRespTec/CNPJ"},
        {"CNPJ da credenciadora do cartão", [](TNFe &n) { n.pag[1].CNPJ = "11222333000180"; }, "card/CNPJ"},
        {"CPF do contador autorizado a obter o XML", [](TNFe &n) { n.autXML.New().CNPJCPF = "12345678900"; },
         "autXML/CPF"},
    };
    int assinadas = 0;
    for (const Emissao &e : casos) {
        SCOPED_TRACE(e.nome);
        Componente c;
        c.config().Arquivos().SetSalvar(false);
        NotaFiscal &n = c.notas().Add();
        vendaSimples(n.NFe());
        e.altera(n.NFe());
        const QString msg = mensagemDe([&] {
            n.Assinar();
            n.Validar();
        });
        if (msg == QStringLiteral("<nenhuma exceção>"))
            ++assinadas;
        EXPECT_TRUE(msg.contains(QLatin1String(e.campo))) << msg.toStdString();
        EXPECT_FALSE(n.XMLOriginal().contains(QLatin1String("<Signature")));
    }
    std::printf("[conferência] emissão: %d casos, %d assinados e validados\n", int(casos.size()), assinadas);
}
