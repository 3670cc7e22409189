#pragma once
// Helpers of the note-collection tests: an NF-e component with the working
// SSL service, a throw-away certificate, the official schemas and folders
// of its own; sale-shaped NFC-e documents; the xmlsec1 check.

#include "../document/test_escritor_apoio.h"

#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/SslOpenSSL.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace notas_teste {

using namespace escritor_teste;

inline const QString kCSC = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");

inline QString pastaSchemas(bool reforma = false)
{
    return QFileInfo(schemaNFe(reforma)).absolutePath() + u'/';
}

// The NF-e component as the checkout configures it for an NFC-e in São
// Paulo, homologation, with the test certificate and folders in a
// temporary directory.
struct Componente {
    QTemporaryDir dir;
    std::unique_ptr<TVUZoNFe> nfe;

    // `ssl` makes the component's SSL service (the working one when empty).
    explicit Componente(const TestCertificado &cert = certificado().dados,
                        std::function<std::unique_ptr<TDFeSSL>()> ssl = {})
    {
        DefinirFabricaDFeSSL(ssl ? std::move(ssl) : [] { return std::unique_ptr<TDFeSSL>(new TDFeSSLOpenSSL()); });
        nfe = std::make_unique<TVUZoNFe>();
        DefinirFabricaDFeSSL(nullptr);
        TConfiguracoesNFe &c = nfe->Configuracoes();
        c.Geral().SetModeloDF(TnfeModeloDF::moNFCe);
        c.Geral().SetVersaoDF(TnfeVersaoDF::ve400);
        c.Geral().SetIdCSC(QStringLiteral("000001"));
        c.Geral().SetCSC(kCSC);
        c.WebServices().SetUF(QStringLiteral("SP"));
        c.WebServices().SetAmbiente(TVUZoTipoAmbiente::taHomologacao);
        c.WebServices().TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
        c.Arquivos().SetIniServicos(dir.filePath(QStringLiteral("nao-existe.ini")));
        c.Arquivos().SetPathSalvar(dir.filePath(QStringLiteral("Docs")));
        c.Arquivos().SetPathNFe(dir.filePath(QStringLiteral("NFCe")));
        c.Arquivos().SetPathSchemas(pastaSchemas());
        c.Certificados().SetDadosPFX(cert.pfx);
        c.Certificados().SetSenha(cert.password.toUtf8());
    }
    ~Componente() { nfe.reset(); }

    TNotasFiscais &notas() const { return nfe->NotasFiscais(); }
    TConfiguracoesNFe &config() const { return nfe->Configuracoes(); }
};

// A Simples Nacional sale: two items, a consumer identified by CPF, cash
// and card.
inline void vendaSimples(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtSimplesNacional);
    n.Dest.CNPJCPF = QStringLiteral("52998224725");
    n.Dest.xNome = QStringLiteral("MARIA DA SILVA");
    n.Dest.indIEDest = TindIEDest::inNaoContribuinte;
    TDetCollectionItem &a = novoItem(n, 1, QStringLiteral("1001"), QStringLiteral("CAFÉ TORRADO 500G"), "2", 12.5,
                                     "25.00", QStringLiteral("7891000100103"));
    a.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    a.Imposto.vTotTrib = R("4.15");
    TDetCollectionItem &b = novoItem(n, 2, QStringLiteral("2002"), QStringLiteral("REFRIGERANTE 2L"), "1", 9.9,
                                     "9.90");
    b.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    b.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    b.Imposto.vTotTrib = R("2.80");
    TICMSTot &t = n.Total.ICMSTot;
    t.vProd = R("34.90");
    t.vNF = R("34.90");
    t.vTotTrib = R("6.95");
    preencherPagamentos(n, R("20.00"), R("14.90"), R("0"));
    n.InfAdic.infCpl = QStringLiteral("Tributos aproximados R$ 6,95 (Fonte: IBPT)");
}

// Normal regime: one item with CST 00, no recipient, cash with change.
inline void vendaNormal(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtRegimeNormal);
    n.Ide.nNF = 124;
    n.Ide.cNF = 55667788;
    TDetCollectionItem &d = novoItem(n, 1, QStringLiteral("3001"), QStringLiteral("PRODUTO TRIBUTADO"), "1", 100,
                                     "100.00");
    TICMS &c = d.Imposto.ICMS;
    c.orig = TOrigemMercadoria::oeNacional;
    c.CST = TCSTIcms::cst00;
    c.modBC = TnfeDeterminacaoBaseIcms::dbiValorOperacao;
    c.vBC = R("100.00");
    c.pICMS = R("18");
    c.vICMS = R("18.00");
    TICMSTot &t = n.Total.ICMSTot;
    t.vBC = R("100.00");
    t.vICMS = R("18.00");
    t.vProd = R("100.00");
    t.vNF = R("100.00");
    preencherPagamentos(n, R("120.00"), R("0"), R("20.00"));
}

// xmlsec1 accepts the signature of the text (skipped when not installed).
inline ::testing::AssertionResult AssinaturaConfere(const QString &nome, const QString &xml)
{
    const QString arq = pastaSaida() + nome + QStringLiteral(".xml");
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ::testing::AssertionFailure() << "não gravou " << arq.toStdString();
    f.write(xml.toUtf8());
    f.close();
    if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty())
        return ::testing::AssertionSuccess();
    QString saida;
    if (executar(QStringLiteral("xmlsec1"),
                 {"--verify", "--insecure", "--enabled-key-data", "x509", "--id-attr:Id",
                  "http://www.portalfiscal.inf.br/nfe:infNFe", arq},
                 saida))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << saida.toStdString();
}

inline QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EVUZoException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nenhuma exceção>");
}

inline int contar(const QString &texto, const QString &trecho)
{
    return int(texto.count(trecho));
}

// A protNFe answer for a key, as the authority returns it.
inline QString protocolo(const QString &chave, const QString &nProt = QStringLiteral("135260000012345"))
{
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<chNFe>%1</chNFe><dhRecbto>2026-03-15T10:30:05-03:00</dhRecbto><nProt>%2</nProt>"
                          "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                          "</infProt></protNFe>")
        .arg(chave, nProt);
}

// The authorized envelope of a signed text. The protocol's digVal becomes
// the digest of that text, as in the authority's answer to it.
inline QString envelope(const QString &assinado, const QString &prot)
{
    TProcNFe p;
    p.XML_NFe = assinado;
    p.XML_prot = prot;
    const qsizetype a = assinado.indexOf(QLatin1String("<DigestValue>"));
    const qsizetype b = assinado.indexOf(QLatin1String("</DigestValue>"));
    if (a >= 0 && b > a)
        p.XML_prot.replace(QLatin1String("<digVal>abc=</digVal>"),
                           QStringLiteral("<digVal>") + assinado.mid(a + 13, b - a - 13) + QStringLiteral("</digVal>"));
    p.Versao = QStringLiteral("4.00");
    if (!p.GerarXML())
        return {};
    return p.Gerador.ArquivoFormatoXML;
}

// The part of an answer (protNFe, retEvento, retInutNFe) signed by the
// authority on its element `assinado` (infProt, infEvento, infInut), as it
// stands alone in the layout's namespace; a part that takes the namespace
// from the answer around it is given back so again.
inline QString AssinadoPelaSefaz(QString parte, const QString &assinado)
{
    const qsizetype fimNome = parte.indexOf(QRegularExpression(QStringLiteral("[ >]")));
    const QString raiz = parte.mid(1, fimNome - 1);
    const QString declaracao = QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    const bool herda = !parte.left(parte.indexOf(QLatin1Char('>'))).contains(QLatin1String("xmlns="));
    if (herda)
        parte.insert(fimNome, declaracao);
    xml::SignOptions op;
    op.signedElement = assinado;
    op.documentElement = raiz;
    QString assinada = xml::signXml(parte, certificado().chave, op);
    if (herda)
        assinada.remove(assinada.indexOf(declaracao), declaracao.size());
    return assinada;
}

} // namespace notas_teste
