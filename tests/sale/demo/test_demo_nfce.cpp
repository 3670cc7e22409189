// The demo shop as `./pdv.sh run` makes it for a new station (pdv.sh's own
// prepare_data: demo database, INI files, schemas, demo certificate and the
// demo's service table), started the way main() starts it. Its first sale
// is an NFC-e in offline contingency, printed as a PDF by the demo's PDF
// printer. The README's steps for a real shop, read from the README itself,
// take a fresh demo to an authorized NFC-e against the loopback authority.
#include "tests/sale/apoio_sefaz.h"
#include "tests/sale/apoio_venda.h"

#include "cash_receivables/register/UAberturaCaixa.h"
#include "core/data/ConfiguraNFCe.h"
#include "core/data/FusoDaLoja.h"
#include "fiscal/document/FusoHorario.h"
#include "core/data/ModeloPaginado.h"
#include "sale/screens/UGerenciarNFCe.h"
#include "tests/fiscal/danfe/test_danfe_apoio.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/ProgramaFixture.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/support/VigiaVisualizacao.h"
#include "tests/support/net/TestServers.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>

using namespace venda_teste;
using namespace sefaz_venda;

namespace {

const QString kDemoCertificado = QStringLiteral("demonstracao-sem-valor-fiscal.pfx");

QString ConteudoDe(const QString &xml, const QString &elemento)
{
    const QRegularExpression re(QStringLiteral("<%1>(.*)</%1>").arg(elemento),
                                QRegularExpression::DotMatchesEverythingOption |
                                    QRegularExpression::InvertedGreedinessOption);
    const QRegularExpressionMatch m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString Desescapa(QString s)
{
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return s;
}

// The statements of the README's SQL block number `bloco` (from 0) of its
// section `titulo`, as a shop would run them: comments dropped, one
// statement per ";".
QStringList PassosSqlDoReadme(const QString &titulo, int bloco = 0)
{
    QFile f(pdv::test::sourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype secao = texto.indexOf(QStringLiteral("## ") + titulo);
    if (secao < 0)
        return {};
    qsizetype inicio = texto.indexOf(QStringLiteral("```sql\n"), secao);
    for (int i = 0; i < bloco && inicio >= 0; ++i)
        inicio = texto.indexOf(QStringLiteral("```sql\n"), inicio + 7);
    const qsizetype proxima = texto.indexOf(QStringLiteral("\n## "), secao + 3);
    if (inicio < 0 || (proxima >= 0 && inicio > proxima))
        return {};
    const qsizetype fim = texto.indexOf(QStringLiteral("```"), inicio + 7);
    QString sql;
    for (const QString &linha : texto.mid(inicio + 7, fim - inicio - 7).split(QLatin1Char('\n')))
        if (!linha.trimmed().startsWith(QLatin1String("--")))
            sql += linha + QLatin1Char('\n');
    QStringList passos;
    for (const QString &s : sql.split(QLatin1Char(';')))
        if (!s.trimmed().isEmpty() && s.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0)
            passos << s.trimmed();
    return passos;
}

class DemoNFCe : public ProgramaFixture {
protected:
    // The data folder made by pdv.sh for a station not set up yet.
    void PreparaComoPdvSh()
    {
        for (const char *ini : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"})
            QFile::remove(home.filePath(QString::fromLatin1(ini)));
        ASSERT_NO_FATAL_FAILURE(PdvSh(QStringLiteral("prepare_data")));
        demo = true;
    }
    // pdv.sh's new shop in the data folder, as `./pdv.sh new-shop
    // data/pdv.fdb` then `./pdv.sh run` make it: the database, then the INI
    // files naming it and the schemas, no demo.
    void PreparaLojaNova()
    {
        for (const char *ini : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"})
            QFile::remove(home.filePath(QString::fromLatin1(ini)));
        ASSERT_NO_FATAL_FAILURE(
            PdvSh(QStringLiteral("create_shop_database"), {home.filePath(QStringLiteral("pdv.fdb")), kSenhaAdmin}));
        ASSERT_NO_FATAL_FAILURE(PdvSh(QStringLiteral("prepare_data")));
        demo = true;
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Certificado/") + kDemoCertificado)));
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("VUZoNFeServicos.ini"))));
    }
    static inline const QString kSenhaAdmin = QStringLiteral("Lj2026");
    // A function of pdv.sh run on the data folder (or on the arguments
    // given).
    void PdvSh(const QString &funcao, QStringList argumentos = {})
    {
        if (argumentos.isEmpty())
            argumentos << home.path();
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PDV_DBTOOL"), QStringLiteral(PDV_DBTOOL));
        bash.setProcessEnvironment(env);
        bash.setProcessChannelMode(QProcess::MergedChannels);
        bash.start(QStringLiteral("bash"),
                   QStringList{QStringLiteral("-c"), QStringLiteral("source \"$1\" && shift && %1 \"$@\"").arg(funcao),
                               QStringLiteral("bash"), pdv::test::sourceDir() + QStringLiteral("/pdv.sh")} +
                       argumentos);
        ASSERT_TRUE(bash.waitForFinished(120000));
        ASSERT_EQ(bash.exitCode(), 0) << bash.readAll().toStdString();
    }
    QString Banco() const { return demo ? home.filePath(QStringLiteral("pdv.fdb")) : base->path(); }
    std::unique_ptr<pdv::db::Database> Conecta() const
    {
        auto d = std::make_unique<pdv::db::Database>(Banco(), pdv::test::embeddedParams());
        d->open();
        return d;
    }
    void ExecutaNoBanco(const QString &sql)
    {
        auto c = Conecta();
        c->executeImmediate(sql);
    }
    QVariant ValorNoBanco(const QString &sql) const
    {
        auto c = Conecta();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }
    VendaGravada Le(int venda) const { return LeVendaGravada(Conecta().get(), venda); }
    QStringList Log(int venda) const { return LogNFCeDaVenda(Conecta().get(), venda); }

    // A first sale with three tax situations of the Simples Nacional: rice
    // (CSOSN 102), a soft drink (500) and tomatoes by weight (400); cash 25,00
    // for 21,00. With `soArroz` (a new shop's one product), rice 2 x 10,50.
    // True in `emitida` when the receipt was issued.
    int Vende(bool &emitida, bool soArroz = false)
    {
        const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
        iCodVendaAtual = venda;
        if (soArroz) {
            EXPECT_TRUE(
                GravaItemVenda(venda, 1, 1, 1, 0, 0, V("2"), V("10.5"), Currency(), "$", false, 0, 0, 0, 0, QString()));
        } else {
            EXPECT_TRUE(
                GravaItemVenda(venda, 1, 1, 1, 0, 0, V("1"), V("10"), Currency(), "$", false, 0, 0, 0, 0, QString()));
            EXPECT_TRUE(
                GravaItemVenda(venda, 21, 2, 1, 0, 0, V("1"), V("8"), Currency(), "$", false, 0, 0, 0, 0, QString()));
            EXPECT_TRUE(
                GravaItemVenda(venda, 42, 3, 1, 0, 0, V("0.5"), V("6"), Currency(), "$", false, 0, 0, 0, 0, QString()));
        }
        FechamentoVenda f;
        f.iCodVenda = venda;
        f.iModelo = iModeloDocumento;
        f.cTotal = V("21");
        f.formas = {{1, V("25")}, {9, V("4")}};
        f.meios = {{QStringLiteral("DINHEIRO"), V("21")}};
        EXPECT_TRUE(GravaFechamentoVenda(f));
        emitida = !FechaCupomFiscal(iModeloDocumento);
        return venda;
    }

    // The PDFs the demo's PDF printer wrote.
    QStringList Impressos() const { return PdfsDaPasta(home.filePath(QStringLiteral("Impressos"))); }

    bool demo = false;
};

} // namespace

TEST_F(DemoNFCe, PrimeiraVendaSaiEmContingenciaOfflineEImpressaEmPDF)
{
    ASSERT_NO_FATAL_FAILURE(PreparaComoPdvSh());
    ASSERT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Certificado/") + kDemoCertificado)));
    ASSERT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("VUZoNFeServicos.ini"))));
    // The database tool kept the engine's locks in the data folder, where the
    // program of that folder keeps them.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("firebird-lock/fb_init"))));
    TFrmPadraoVidODo *j = IniciaCaixa();
    ASSERT_NE(j, nullptr) << Mensagens();
    ASSERT_EQ(iModeloDocumento, MODELO_NFCE) << Mensagens();
    // The demo certificate opened: homologation, no warning about it.
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();

    bool emitida = false;
    const int venda = Vende(emitida);
    EXPECT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    ASSERT_EQ(v.chave.size(), 44) << Mensagens();
    EXPECT_EQ(v.chave.mid(34, 1), "9"); // offline contingency in the key
    EXPECT_EQ(v.numero, 1);
    EXPECT_TRUE(v.contingencia);
    EXPECT_TRUE(v.protocolo.isEmpty());
    EXPECT_EQ(v.statusFiscal, 1);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).join("\n").contains(QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA")))
        << Mensagens();
    // The one attempt went to the demo's closed local port, not to an authority.
    const QStringList log = Log(venda);
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("127.0.0.1"))) << log[0].toStdString();

    // The document: offline contingency of the homologation environment, the
    // company's regime and the products' CSOSN, signed and schema-valid.
    for (const QString &trecho :
         {QStringLiteral("<tpEmis>9</tpEmis>"), QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<CRT>1</CRT>"),
          QStringLiteral("<dhCont>"), QStringLiteral("<xJust>"),
          QStringLiteral("<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"),
          QStringLiteral("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"),
          QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN>"),
          QStringLiteral("<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>"),
          QStringLiteral("<CNPJ>11222333000181</CNPJ>")})
        EXPECT_TRUE(v.xml.contains(trecho)) << trecho.toStdString() << "\n" << v.xml.toStdString();
    EXPECT_GE(ConteudoDe(v.xml, QStringLiteral("xJust")).size(), 15);
    // Signature and schema checked by the tools, against the schemas the
    // program uses (the data folder's, installed by pdv.sh).
    EXPECT_TRUE(
        DocumentoValido(QStringLiteral("demo-contingencia"), v.xml, false, home.filePath(QStringLiteral("Schemas"))));
    const QString qrcode = Desescapa(ConteudoDe(v.xml, QStringLiteral("qrCode")).remove(QStringLiteral("<![CDATA[")).remove(QStringLiteral("]]>")));
    ASSERT_FALSE(qrcode.isEmpty()) << v.xml.toStdString();
    EXPECT_TRUE(qrcode.startsWith(QStringLiteral("https://nfewebhomolog.sefaz.go.gov.br/"))) << qrcode.toStdString();

    // Printed once, as a PDF in Impressos/: the contingency DANFC-e with the
    // offline QR code.
    const QStringList pdfs = Impressos();
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(QLatin1Char(' ')).toStdString() << " " << Mensagens();
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils/zbar-tools não instalados";
    const QString texto = danfe_teste::textoPDF(pdfs[0]).simplified();
    for (const QString &trecho : {QStringLiteral("EMITIDA EM CONTINGÊNCIA"), QStringLiteral("HOMOLOGAÇÃO"),
                                  QStringLiteral("SEM VALOR FISCAL"), QStringLiteral("CNPJ: 11.222.333/0001-81"),
                                  QStringLiteral("REFRIGERANTE COLA 2L"), QStringLiteral("TOMATE KG")})
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString() << " em " << texto.toStdString();
    QTemporaryDir paginas;
    EXPECT_EQ(danfe_teste::qrCodesDoPDF(pdfs[0], paginas.path()), QStringList{qrcode});
    danfe_teste::guardarParaInspecao(pdfs[0], QStringLiteral("demo-primeira-venda.pdf"));

    // The management screen lists it among the receipts not yet authorized.
    j->GerenciarNFCe1->trigger();
    ASSERT_TRUE(frmGerenciarNFCe) << Mensagens();
    QList<int> listadas;
    for (int i = 0; i < frmGerenciarNFCe->Lista()->rowCount(); ++i)
        listadas << frmGerenciarNFCe->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger();
    EXPECT_EQ(listadas, QList<int>{venda});
}

// The register's opening voucher: in the demo, shown in its preview as its
// settings ask (visualizarrelatorios), printed from the preview's button; in
// a new shop, printed at once. Both straight to the register's printer (the
// demo's PDF printer, which the README's step 7 names for the shop too),
// without a print dialog.
class AberturaImpressa : public DemoNFCe, public ::testing::WithParamInterface<bool> {};

TEST_P(AberturaImpressa, ComprovanteVaiParaImpressosComVisualizacaoSoNaDemo)
{
    const bool lojaNova = GetParam();
    TFrmPadraoVidODo *janela = nullptr;
    if (lojaNova) {
        ASSERT_NO_FATAL_FAILURE(PreparaLojaNova());
        ExecutaNoBanco(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'IMPRESSORA PDF' WHERE COD_CAI = 1"));
        janela = IniciaComo(QStringLiteral("ADMIN"), kSenhaAdmin);
    } else {
        ASSERT_NO_FATAL_FAILURE(PreparaComoPdvSh());
        janela = IniciaAdmin();
    }
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_EQ(iIdCaixa, 0);

    // The opening screen, then the voucher (its preview: its print button,
    // then closed). Any other dialog (a print dialog) is noted and closed.
    bool abriu = false;
    VigiaVisualizacao vigia([&](QWidget *w) {
        auto *f = qobject_cast<TFrmAberturaCaixa *>(w);
        if (f && !abriu && !f->EdtData->text().remove('/').trimmed().isEmpty()) {
            abriu = true;
            f->EdtSuprimento->setText(QStringLiteral("150"));
            // Clicked from the event loop: the watch goes on while the
            // opening runs.
            QTimer::singleShot(0, f->BtnOk, &QPushButton::click);
        }
        return f != nullptr;
    });
    prompt.respondeSim(); // Deseja abrir o Caixa?
    prompt.respondeSim(); // Deseja Imprimir a Abertura de Caixa
    prompt.respondeSim(); // Confirma que foi feito a impressão?
    janela->L001Click();
    vigia.para();
    EXPECT_GT(iIdCaixa, 0) << Mensagens();
    EXPECT_EQ(vigia.visualizacoes, lojaNova ? 0 : 1);
    EXPECT_EQ(vigia.erros, lojaNova ? QStringList() : QStringList{QString()});
    EXPECT_TRUE(vigia.dialogos.isEmpty()) << vigia.dialogos.join(' ').toStdString();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();

    const QStringList pdfs = Impressos();
    ASSERT_EQ(pdfs.size(), 1) << Mensagens();
    EXPECT_TRUE(pdfs[0].endsWith(QStringLiteral(" ppRelGerencial.pdf"))) << pdfs[0].toStdString();
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QString texto = danfe_teste::textoPDF(pdfs[0]);
    for (const QString &trecho : {QStringLiteral("ABERTURA DE CAIXA"), QStringLiteral("Valor Suprimento: 150,00"),
                                  QStringLiteral("Usuario: 1 - ADMIN"), QStringLiteral("Tentativas [1]"),
                                  QStringLiteral("NÃO É DOCUMENTO FISCAL")})
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString() << " em " << texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Demo, AberturaImpressa, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &i) {
    return std::string(i.param ? "LojaNovaDoPdvSh" : "DemoDoPdvSh");
});

// The demo pdv.sh makes on a machine whose day is not the shop's (its zone
// far from the shop's -03:00): the budgets, the pre-sale and the promotion
// it dates "today" are dated by the shop's day, the program's today.
TEST_F(DemoNFCe, DemoDoPdvShDataPeloDiaDaLoja)
{
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const bool tardeNaLoja = utc.addSecs(-3 * 3600).time().hour() >= 12;
    // 14 hours ahead of the shop after its noon, 12 behind before it: another day.
    FusoDaMaquina maquina(tardeNaLoja ? "<+11>-11" : "<-15>15");
    ASSERT_NO_FATAL_FAILURE(PreparaComoPdvSh());
    const QDate diaDaLoja = utc.addSecs(FusoEmSegundos(FusoDaLoja(*Conecta(), 1))).date();
    ASSERT_NE(QDateTime::currentDateTime().date(), diaDaLoja) << "the machine's zone gives the shop's day";
    const QString dia = diaDaLoja.toString(Qt::ISODate);
    for (const char *sql : {"SELECT MIN(DATA) || ' ' || MAX(DATA) FROM ORCAMENTO",
                            "SELECT MIN(DATA_ENVIA_CAIXA) || ' ' || MAX(DATA_ENVIA_CAIXA) FROM ORCAMENTO",
                            "SELECT MIN(DATA_PRE) || ' ' || MAX(DATA_PRE) FROM PRE_VENDA",
                            "SELECT MIN(DATA_INI_PP) || ' ' || MAX(DATA_INI_PP) FROM PRODUTO_PROMOCAO_QTD"})
        EXPECT_EQ(ValorNoBanco(QString::fromLatin1(sql)).toString(), dia + QLatin1Char(' ') + dia) << sql;
}

// The README's steps for a real shop, on a fresh demo database (the one
// pdv.sh makes, and the tests' demo database where NFC-e was never on), and
// on a new shop made by pdv.sh from an empty database, with the README's
// product.
enum class Origem { DemoDoPdvSh, DemoDosTestes, LojaNova };

class PassosDoReadme : public DemoNFCe, public ::testing::WithParamInterface<Origem> {
protected:
    // The codes of AUTORIZACOES in a database, and those USUARIO 1 holds.
    QStringList Codigos(pdv::db::Database *banco, bool doUsuario1) const
    {
        pdv::db::Transaction tr(banco);
        pdv::db::Query q(banco, &tr);
        q.setSQL(doUsuario1 ? QStringLiteral("SELECT A.APELIDO_AUTORIZACAO FROM AUTORIZACOES A JOIN USUARIO_AUTORIZACOES "
                                             "U ON U.COD_AUTORIZACAO = A.COD_AUTORIZACAO WHERE U.COD_USU = 1 ORDER BY 1")
                            : QStringLiteral("SELECT APELIDO_AUTORIZACAO FROM AUTORIZACOES ORDER BY 1"));
        q.open();
        QStringList r;
        for (; !q.eof(); q.next())
            r << q.field(0).asString().trimmed();
        return r;
    }
};

TEST_P(PassosDoReadme, LevamANFCeAutorizadaPelaAutoridade)
{
    const Origem origem = GetParam();
    if (origem == Origem::DemoDoPdvSh) {
        ASSERT_NO_FATAL_FAILURE(PreparaComoPdvSh());
    } else if (origem == Origem::LojaNova) {
        ASSERT_NO_FATAL_FAILURE(PreparaLojaNova());
        // The first user holds every code the program asks for: all the
        // demo defines.
        auto demoDosTestes = base->connect();
        const QStringList daDemo = Codigos(demoDosTestes.get(), false);
        ASSERT_FALSE(daDemo.isEmpty());
        auto loja = Conecta();
        EXPECT_EQ(Codigos(loja.get(), false), daDemo);
        EXPECT_EQ(Codigos(loja.get(), true), daDemo);
    }
    const QStringList passos = PassosSqlDoReadme(QStringLiteral("Issuing NFC-e in a real shop"));
    ASSERT_GE(passos.size(), 4) << "README sem o bloco SQL da seção";

    // The files: the shop's certificate in Certificado/, the authority's
    // chain, the demo's certificate and service table gone; then, as an
    // override, a service table naming the loopback authority.
    pdv::testnet::TestSefaz sefaz;
    const auto &certs = pdv::testnet::TestCertificates::get();
    QDir().mkpath(home.filePath(QStringLiteral("Certificado")));
    ASSERT_TRUE(QFile::copy(certs.clientPfx, home.filePath(QStringLiteral("Certificado/loja.pfx"))));
    ASSERT_TRUE(QFile::copy(certs.caCert, home.filePath(QStringLiteral("Certificado/") + kArquivoCadeiaSefaz)));
    QFile::remove(home.filePath(QStringLiteral("Certificado/") + kDemoCertificado));
    QFile::remove(home.filePath(QStringLiteral("VUZoNFeServicos.ini")));
    escritor_teste::gravarArquivo(home.filePath(QStringLiteral("VUZoNFeServicos.ini")),
                                  sefaz.tabelaServicos().join(QStringLiteral("\r\n")).toUtf8());
    if (origem == Origem::DemoDosTestes) {
        ASSERT_NO_FATAL_FAILURE(PdvSh(QStringLiteral("install_schemas")));
    }
    for (QString passo : passos) {
        passo.replace(QStringLiteral("'senha-do-certificado'"), QLatin1Char('\'') + certs.pfxPassword + QLatin1Char('\''));
        ASSERT_NO_THROW(ExecutaNoBanco(passo)) << passo.toStdString();
    }
    if (origem == Origem::LojaNova) {
        const QStringList produto = PassosSqlDoReadme(QStringLiteral("Issuing NFC-e in a real shop"), 1);
        ASSERT_EQ(produto.size(), 1) << "README sem o produto de uma loja nova";
        ASSERT_NO_THROW(ExecutaNoBanco(produto[0])) << produto[0].toStdString();
    }

    RespondeOProximoEnvio(sefaz);
    if (origem == Origem::LojaNova) {
        // The password given to new-shop, the only one ADMIN has.
        EXPECT_EQ(ValorNoBanco(QStringLiteral("SELECT SENHA_USU FROM USUARIO WHERE COD_USU = 1")).toString(), kSenhaAdmin);
        ASSERT_NE(IniciaComo(QStringLiteral("ADMIN"), kSenhaAdmin), nullptr) << Mensagens();
    } else {
        ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    }
    ASSERT_EQ(iModeloDocumento, MODELO_NFCE) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida, origem == Origem::LojaNova);
    EXPECT_TRUE(emitida) << Mensagens();
    const VendaGravada v = Le(venda);
    ASSERT_EQ(v.chave.size(), 44) << Mensagens();
    EXPECT_EQ(v.chave.mid(34, 1), "1");
    EXPECT_EQ(v.protocolo, kProtocolo) << Mensagens();
    EXPECT_EQ(v.etapa, "F");
    EXPECT_FALSE(v.contingencia);
    ASSERT_EQ(sefaz.quantidade(kAutorizacao), 1);
    EXPECT_EQ(sefaz.ultima(kAutorizacao).certificadoCliente, certs.clientSubject);
    EXPECT_EQ(ChaveDoEnvio(sefaz.ultima(kAutorizacao)), v.chave);
    EXPECT_TRUE(
        DocumentoValido(QStringLiteral("readme-autorizada"), v.xml, false, home.filePath(QStringLiteral("Schemas"))));
    for (const QString &trecho : {QStringLiteral("<xNome>MERCADINHO DEMONSTRACAO LTDA</xNome>"),
                                  QStringLiteral("<xLgr>RUA DAS FLORES</xLgr>"), QStringLiteral("<xMun>GOIANIA</xMun>")})
        EXPECT_TRUE(v.xml.contains(trecho)) << trecho.toStdString() << "\n" << v.xml.toStdString();

    const QStringList pdfs = Impressos();
    ASSERT_EQ(pdfs.size(), 1) << Mensagens();
    if (!danfe_teste::ferramentasPDF())
        GTEST_SKIP() << "poppler-utils não instalado";
    const QString texto = danfe_teste::textoPDF(pdfs[0]).simplified();
    EXPECT_TRUE(texto.contains(kProtocolo)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CONTINGÊNCIA"))) << texto.toStdString();
    if (origem == Origem::LojaNova)
        EXPECT_TRUE(texto.contains(QStringLiteral("2,00 UN x 10,50 21,00"))) << texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Demo, PassosDoReadme,
                         ::testing::Values(Origem::DemoDoPdvSh, Origem::DemoDosTestes, Origem::LojaNova),
                         [](const ::testing::TestParamInfo<Origem> &i) {
                             switch (i.param) {
                             case Origem::DemoDoPdvSh: return std::string("FeitoPeloPdvSh");
                             case Origem::DemoDosTestes: return std::string("BancoDemoDosTestes");
                             case Origem::LojaNova: break;
                             }
                             return std::string("LojaNovaDoPdvSh");
                         });

// The README's words on the demo's users name every password the demo data
// holds: each user's own, a master password (which the special-password
// window takes in place of the user's), the pre-sales' closing passwords.
TEST(DemoReadme, SenhasDaDemoSaoAsQueOReadmeNomeia)
{
    QFile f(pdv::test::sourceDir() + QStringLiteral("/README.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype inicio = texto.indexOf(QStringLiteral("- Demo users:"));
    ASSERT_GE(inicio, 0) << "README sem os usuários da demo";
    const QString usuarios = texto.mid(inicio, texto.indexOf(QStringLiteral("\n- "), inicio + 1) - inicio).simplified();

    const pdv::test::TempDatabase demo(true);
    auto banco = demo.connect();
    pdv::db::Transaction tr(banco.get());
    pdv::db::Query q(banco.get(), &tr);
    q.setSQL(QStringLiteral("SELECT NOME_USU, SENHA_USU, SENHA_MASTER_USU FROM USUARIO ORDER BY COD_USU"));
    q.open();
    int n = 0;
    for (; !q.eof(); q.next(), ++n) {
        const QString nome = q.field(0).asString().trimmed();
        EXPECT_TRUE(usuarios.contains(QLatin1Char('`') + nome + QLatin1Char('`'))) << nome.toStdString();
        EXPECT_TRUE(usuarios.contains(QStringLiteral("password `%1`").arg(q.field(1).asString().trimmed())))
            << nome.toStdString();
        const QString master = q.field(2).asString().trimmed();
        if (!master.isEmpty())
            EXPECT_TRUE(usuarios.contains(QStringLiteral("`%1` also has a master password, `%2`").arg(nome, master)))
                << nome.toStdString() << " " << usuarios.toStdString();
    }
    EXPECT_GE(n, 2);
    q.close();
    q.setSQL(QStringLiteral("SELECT DISTINCT SENHA_FECHAR_VENDA FROM PRE_VENDA WHERE SENHA_FECHAR_VENDA IS NOT NULL"));
    q.open();
    for (; !q.eof(); q.next())
        EXPECT_TRUE(usuarios.contains(QStringLiteral("`%1`").arg(q.field(0).asString().trimmed())))
            << q.field(0).asString().toStdString();
}

// The README's step for a shop that started from the demo's database, run as
// written: the master password removed with its UPDATE, ADMIN's and CAIXA's
// passwords set by pdv-dbtool. The demo's passwords open nothing afterwards.
TEST_F(DemoNFCe, LojaQueComecouNaDemoTiraAsSenhasDaDemo)
{
    ASSERT_NO_FATAL_FAILURE(PreparaComoPdvSh());
    QFile f(pdv::test::sourceDir() + QStringLiteral("/README.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype inicio = texto.indexOf(QStringLiteral("**A shop that started from the demo's database**"));
    ASSERT_GE(inicio, 0) << "README sem o passo da loja que começou na demo";
    const QString passo = texto.mid(inicio, texto.indexOf(QStringLiteral("\n\n"), inicio) - inicio).simplified();
    const QRegularExpressionMatch update =
        QRegularExpression(QStringLiteral("`(UPDATE USUARIO SET SENHA_MASTER_USU = NULL[^`;]*);`")).match(passo);
    ASSERT_TRUE(update.hasMatch()) << passo.toStdString();
    const QRegularExpressionMatch dbtool =
        QRegularExpression(QStringLiteral("`build/bin/pdv-dbtool password data/pdv\\.fdb (\\w+)`, then `(\\w+)`"))
            .match(passo);
    ASSERT_TRUE(dbtool.hasMatch()) << passo.toStdString();

    ASSERT_NO_THROW(ExecutaNoBanco(update.captured(1)));
    const QStringList usuarios{dbtool.captured(1), dbtool.captured(2)};
    const QStringList senhas{QStringLiteral("Adm77"), QStringLiteral("Cx88")};
    for (int i = 0; i < usuarios.size(); ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("password"), Banco(), usuarios[i]});
        ASSERT_TRUE(p.waitForStarted());
        p.write((senhas[i] + QLatin1Char('\n')).toUtf8());
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    EXPECT_EQ(ValorNoBanco(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE SENHA_MASTER_USU IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(ValorNoBanco(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE SENHA_USU = '1234'")).toInt(), 0);
    EXPECT_EQ(ValorNoBanco(QStringLiteral("SELECT SENHA_USU FROM USUARIO WHERE NOME_USU = 'CAIXA'")).toString(), senhas[1]);
    ASSERT_NE(IniciaComo(QStringLiteral("ADMIN"), senhas[0]), nullptr) << Mensagens();
}
