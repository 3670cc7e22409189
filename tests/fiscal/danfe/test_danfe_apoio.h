#pragma once
// Helpers of the DANFC-e tests: the printer linked to an NF-e component as
// the checkout sets it up, an output that records what would have gone to
// the printer or the preview, the fixture notes (signed, with their real QR
// code), golden dumps compared field by field, and the PDF read back with
// pdftotext, pdftoppm and zbarimg.

#include "../services/test_notas_apoio.h"
#include "tests/support/Caminhos.h"

#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/services/NotasFiscais.h"
#include "platform/base/DocumentChecks.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace danfe_teste {

using namespace notas_teste;

inline QString pastaGolden() { return pdv::test::sourceDir() + QStringLiteral("/tests/fiscal/danfe/golden/"); }

// What the printer and the preview window would have received.
class SaidaGravada : public TDANFeSaida {
public:
    struct Envio {
        bool visualizacao = false;
        pdv::print::RenderedDocument paginas;
        pdv::print::PrintOptions opcoes;
    };
    QList<Envio> envios;
    QString falha; // when set, printing fails with this message

    bool Imprimir(const pdv::print::RenderedDocument &paginas, const pdv::print::PrintOptions &opcoes,
                  QString *erro) override
    {
        if (!falha.isEmpty()) {
            *erro = falha;
            return false;
        }
        envios.append({false, paginas, opcoes});
        return true;
    }
    void Visualizar(const pdv::print::RenderedDocument &paginas, const pdv::print::PrintOptions &opcoes,
                    TfrxZoomMode) override
    {
        envios.append({true, paginas, opcoes});
    }
};

// The DANFC-e printer as the checkout configures it: 80 mm layout, events
// layout, PDF folder of its own, printing straight to the printer.
struct Impressora {
    Componente comp;
    TVUZoNFeDANFCEFR danfe;
    SaidaGravada saida;

    Impressora()
    {
        danfe.SetVUZoNFe(comp.nfe.get());
        danfe.SetFastFile(QStringLiteral("C:\\ZelkorPaf\\DANFeNFCeSuperCompacto.fr3"));
        danfe.SetFastFileEvento(QStringLiteral("C:\\ZelkorPaf\\EVENTOS.fr3"));
        danfe.SetPathPDF(comp.dir.filePath(QStringLiteral("pdf")));
        danfe.Sistema = QStringLiteral("www.pdv.exemplo - Emissor de NF-e / NFC-e Online");
        danfe.Usuario = QStringLiteral("CAIXA 01");
        danfe.ImprimeItens = true;
        danfe.ImprimeNomeFantasia = true;
        danfe.MostraPreview = false;
        danfe.SetSaida(&saida);
    }
    ~Impressora() { danfe.SetVUZoNFe(nullptr); }

    TVUZoNFeFRClass &motor() { return danfe.Motor(); }
    QString pastaPDF() const { return comp.dir.filePath(QStringLiteral("pdf")) + u'/'; }
};

// ---- fixture notes ------------------------------------------------------------

// An authorization as the authority answers it.
inline void autorizar(TNFe &n, const QString &nProt = QStringLiteral("135260000012345"), int cStat = 100)
{
    n.procNFe.nProt = nProt;
    n.procNFe.cStat = cStat;
    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5));
    n.procNFe.chNFe = SomenteDigitos(n.infNFe.ID);
}

// Two items of a Simples Nacional shop in production, a consumer
// identified by CPF, paid in cash without change.
inline void vendaBase(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtSimplesNacional);
    n.Ide.tpAmb = TVUZoTipoAmbiente::taProducao;
    n.Dest.CNPJCPF = QStringLiteral("52998224725");
    n.Dest.xNome = QStringLiteral("MARIA DA SILVA");
    n.Dest.indIEDest = TindIEDest::inNaoContribuinte;
    TDetCollectionItem &a = novoItem(n, 1, QStringLiteral("1001"), QStringLiteral("CAFÉ TORRADO 500G"), "2", 12.5,
                                     "25.00", QStringLiteral("7891000100103"));
    a.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    a.Imposto.vTotTrib = R("4.15");
    TDetCollectionItem &b = novoItem(n, 2, QStringLiteral("2002"), QStringLiteral("REFRIGERANTE 2L"), "1", 9.9, "9.90");
    b.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    b.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    b.Imposto.vTotTrib = R("2.80");
    TICMSTot &t = n.Total.ICMSTot;
    t.vProd = R("34.90");
    t.vNF = R("34.90");
    t.vTotTrib = R("6.95");
    TpagCollectionItem &p = n.pag.Add();
    p.tPag = TnfeFormaPagamento::fpDinheiro;
    p.vPag = R("34.90");
    n.InfAdic.infCpl = QStringLiteral("Tributos aproximados R$ 6,95 (Fonte: IBPT)");
}

struct Fixture {
    const char *nome;
    std::function<void(TNFe &)> preencher;   // before signing
    std::function<void(TNFe &)> depois = {}; // after signing (protocol)
};

// The notes of the golden dumps, each a variation of the base sale.
inline const QList<Fixture> &fixtures()
{
    static const QList<Fixture> lista = {
        {"normal",
         [](TNFe &n) {
             vendaBase(n);
             n.Dest.EnderDest.xLgr = QStringLiteral("RUA DAS PALMEIRAS");
             n.Dest.EnderDest.nro = QStringLiteral("45");
             n.Dest.EnderDest.xCpl = QStringLiteral("APTO 12");
             n.Dest.EnderDest.xBairro = QStringLiteral("JARDIM");
             n.Dest.EnderDest.cMun = 3550308;
             n.Dest.EnderDest.xMun = QStringLiteral("São Paulo");
             n.Dest.EnderDest.UF = QStringLiteral("SP");
             n.Dest.EnderDest.CEP = 1310100;
         },
         [](TNFe &n) { autorizar(n); }},
        {"homologacao",
         [](TNFe &n) {
             vendaBase(n);
             n.Ide.tpAmb = TVUZoTipoAmbiente::taHomologacao;
         },
         [](TNFe &n) { autorizar(n); }},
        {"contingencia_offline",
         [](TNFe &n) {
             vendaBase(n);
             n.Ide.tpEmis = TVUZoTipoEmissao::teOffLine;
             n.Ide.dhCont = escritor_teste::Data(2026, 3, 15, 10, 29, 0);
             n.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
         }},
        {"cancelada", [](TNFe &n) { vendaBase(n); },
         [](TNFe &n) { autorizar(n, QStringLiteral("135260000012345"), 135); }},
        {"consumidor_estrangeiro",
         [](TNFe &n) {
             vendaBase(n);
             n.Dest.CNPJCPF.clear();
             n.Dest.idEstrangeiro = QStringLiteral("AB1234567");
             n.Dest.xNome = QStringLiteral("JOHN SMITH");
             n.Dest.EnderDest.xLgr = QStringLiteral("AV. BRASIL");
             n.Dest.EnderDest.nro = QStringLiteral("10");
             n.Dest.EnderDest.xBairro = QStringLiteral("CENTRO");
             n.Dest.EnderDest.cMun = 5219753;
             n.Dest.EnderDest.xMun = QStringLiteral("São João d'Aliança");
             n.Dest.EnderDest.UF = QStringLiteral("GO");
             n.Dest.EnderDest.CEP = 73760;
         },
         [](TNFe &n) { autorizar(n); }},
        {"consumidor_nao_identificado",
         [](TNFe &n) {
             vendaBase(n);
             n.Dest = TDest();
         },
         [](TNFe &n) { autorizar(n); }},
        {"cartao_sem_cnpj",
         [](TNFe &n) {
             vendaBase(n);
             n.pag.Clear();
             TpagCollectionItem &p = n.pag.Add();
             p.indPag = TnfeIndicadorPagamento::ipVista;
             p.tPag = TnfeFormaPagamento::fpCartaoDebito;
             p.vPag = R("34.90");
             p.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
             p.tBand = TnfeBandeiraCartao::bcMasterCard;
             p.cAut = QStringLiteral("998877");
         },
         [](TNFe &n) { autorizar(n); }},
        {"dinheiro_com_troco",
         [](TNFe &n) {
             vendaBase(n);
             n.pag[0].vPag = R("50.00");
             n.pag.vTroco = R("15.10");
         },
         [](TNFe &n) { autorizar(n); }},
        {"item_informacao_adicional",
         [](TNFe &n) {
             vendaBase(n);
             TDetCollectionItem &a = n.Det[0];
             a.infAdProd = QStringLiteral("LOTE 123|VALIDADE 12/2026");
             a.Prod.xPed = QStringLiteral("PED-77");
             a.Prod.nItemPed = QStringLiteral("3");
             a.Prod.vDesc = R("2.50");
             TDetCollectionItem &b = n.Det[1];
             b.Prod.vOutro = R("1.00");
             TICMSTot &t = n.Total.ICMSTot;
             t.vDesc = R("2.50");
             t.vOutro = R("1.00");
             t.vNF = R("33.40");
             n.pag[0].vPag = R("33.40");
             TobsContCollectionItem &o = n.InfAdic.obsCont.New();
             o.xCampo = QStringLiteral("VENDEDOR");
             o.xTexto = QStringLiteral("JOAO");
             TprocRefCollectionItem &p1 = n.InfAdic.procRef.New();
             p1.nProc = QStringLiteral("123/2025");
             p1.indProc = TnfeIndicadorProcesso::ipSEFAZ;
             TprocRefCollectionItem &p2 = n.InfAdic.procRef.New();
             p2.nProc = QStringLiteral("456/2025");
             p2.indProc = TnfeIndicadorProcesso::ipJusticaFederal;
         },
         [](TNFe &n) { autorizar(n); }},
    };
    return lista;
}

inline const Fixture &fixture(const char *nome)
{
    for (const Fixture &f : fixtures())
        if (qstrcmp(f.nome, nome) == 0)
            return f;
    throw std::out_of_range(nome);
}

// A new note of the component, filled, signed (with its QR code) and given
// its protocol. A number other than the fixtures' 123 gives another key.
inline NotaFiscal &novaNota(Impressora &imp, const Fixture &f, int nNF = 0)
{
    NotaFiscal &nota = imp.comp.notas().Add();
    f.preencher(nota.NFe());
    if (nNF > 0)
        nota.NFe().Ide.nNF = nNF;
    nota.Assinar();
    if (f.depois)
        f.depois(nota.NFe());
    return nota;
}

// ---- comparisons ----------------------------------------------------------------

// The dump against the reviewed text in golden/, line by line (one field per
// line); PDV_ATUALIZAR_GOLDEN=1 rewrites it.
inline void conferirGoldenPorCampo(const QString &nome, const QString &texto)
{
    const QString arq = pastaGolden() + nome;
    if (qEnvironmentVariableIntValue("PDV_ATUALIZAR_GOLDEN") == 1)
        gravarArquivo(arq, texto.toUtf8());
    ASSERT_TRUE(QFileInfo::exists(arq)) << "falta o arquivo " << arq.toStdString();
    const QStringList esperadas = lerArquivo(arq).split(u'\n');
    const QStringList obtidas = texto.split(u'\n');
    for (int i = 0; i < std::min(esperadas.size(), obtidas.size()); ++i)
        EXPECT_EQ(obtidas[i].toStdString(), esperadas[i].toStdString()) << nome.toStdString() << " linha " << i + 1;
    EXPECT_EQ(obtidas.size(), esperadas.size()) << nome.toStdString();
}

inline QString rodar(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of a PDF as pdftotext lays it out.
inline QString textoPDF(const QString &arquivo)
{
    return rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
}

inline int paginasPDF(const QString &arquivo)
{
    const QString info = rodar(QStringLiteral("pdfinfo"), {arquivo});
    for (const QString &linha : info.split(u'\n'))
        if (linha.startsWith(QLatin1String("Pages:")))
            return linha.mid(6).trimmed().toInt();
    return 0;
}

// The QR codes zbarimg reads from each page of the PDF rendered at 300 dpi
// (one entry per code found, in page order).
inline QStringList qrCodesDoPDF(const QString &arquivo, const QString &pasta)
{
    const QString prefixo = pasta + QStringLiteral("/pagina");
    rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), arquivo, prefixo});
    QStringList codigos;
    QDir d(pasta);
    for (const QString &png : d.entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name)) {
        const QString saida = rodar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), d.filePath(png)});
        for (const QString &linha : saida.split(u'\n', Qt::SkipEmptyParts))
            codigos << linha;
    }
    return codigos;
}

// Leaves a copy of a PDF in test-output/danfe/ of the build folder, for a
// look at the receipts the tests printed.
inline void guardarParaInspecao(const QString &arquivo, const QString &nome)
{
    const QString pasta = QDir(pastaSaida()).absoluteFilePath(QStringLiteral("../danfe/"));
    QDir().mkpath(pasta);
    QFile::remove(pasta + u'/' + nome);
    QFile::copy(arquivo, pasta + u'/' + nome);
}

inline bool ferramentasPDF()
{
    for (const char *p : {"pdftotext", "pdftoppm", "pdfinfo", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            return false;
    return true;
}

}
