#pragma once
// Helpers of the sale tests: the demo shop turned into an NFC-e company
// (certificate, CSC, official schemas in its NFC-e folder), a stand-in for
// the tax authority that keeps what it authorized in a folder (so it
// outlives a killed program), a printer that records, and sales recorded the
// way the screens record them.
#include "core/data/Modulos.h"
#include "tests/support/Caminhos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/SslOpenSSL.h"
#include "platform/db/Query.h"
#include "platform/ui/PromptService.h"
#include "sale/data/DocumentoGuardado.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/ServicosNFCe.h"
#include "sale/data/UECF.h"
#include "tests/core/test_dm_fixture.h"
#include "tests/fiscal/document/test_escritor_apoio.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <unistd.h>

#include <memory>
#include <ostream>

#include <unistd.h>

// Texts in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace venda_teste {

using escritor_teste::lerArquivo;

// The shop's certificate (CNPJ 12.345.678/0001-95), made once per machine
// user and kept: every test runs in a process of its own, and making an RSA
// key each time would cost more than the test.
struct CertificadoLoja {
    QByteArray pfx;
    QString senha = QStringLiteral("1234");
};

inline const CertificadoLoja &certificado()
{
    static const CertificadoLoja c = [] {
        CertificadoLoja r;
        const QString pasta = QDir::tempPath() + QStringLiteral("/pdv-teste-venda-%1").arg(getuid());
        const QString arquivo = pasta + QStringLiteral("/loja.pfx");
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) {
            r.pfx = f.readAll();
            if (!r.pfx.isEmpty())
                return r;
        }
        r.pfx = MakeTestCertificado(QStringLiteral("LOJA DEMO LTDA:12345678000195"), r.senha).pfx;
        QDir().mkpath(pasta);
        // Written aside and renamed: a test running at the same time reads a whole file or none.
        const QString temporario = arquivo + QStringLiteral(".%1").arg(getpid());
        QFile t(temporario);
        if (t.open(QIODevice::WriteOnly)) {
            t.write(r.pfx);
            t.close();
            if (!QFile::rename(temporario, arquivo))
                QFile::remove(temporario);
        }
        return r;
    }();
    return c;
}

// The document (an NFe, or an nfeProc with its protocol) is valid against
// the official schemas of its layout (or those of `pastaSchemas`) and its
// signature verifies (the tools' answers in the message otherwise).
inline ::testing::AssertionResult DocumentoValido(const QString &nome, const QString &xml, bool reforma,
                                                  const QString &pastaSchemas = QString())
{
    const QString arq = escritor_teste::pastaSaida() + QStringLiteral("venda-") + nome + QStringLiteral(".xml");
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ::testing::AssertionFailure() << "não gravou " << arq.toStdString();
    f.write(xml.toUtf8());
    f.close();
    if (!escritor_teste::ferramentasPresentes())
        return ::testing::AssertionFailure() << "xmlsec1/xmllint não instalados";
    QString saida;
    if (!escritor_teste::executar(QStringLiteral("xmlsec1"),
                                  {"--verify", "--insecure", "--enabled-key-data", "x509", "--id-attr:Id",
                                   "http://www.portalfiscal.inf.br/nfe:infNFe", arq},
                                  saida))
        return ::testing::AssertionFailure() << "assinatura: " << saida.toStdString();
    QString schema = pastaSchemas.isEmpty() ? escritor_teste::schemaNFe(reforma)
                                            : pastaSchemas + QStringLiteral("/nfe_v4.00.xsd");
    if (xml.contains(QLatin1String("<nfeProc")))
        schema = QFileInfo(schema).absolutePath() + QStringLiteral("/procNFe_v4.00.xsd");
    if (!escritor_teste::executar(QStringLiteral("xmllint"), {"--noout", "--schema", schema, arq}, saida))
        return ::testing::AssertionFailure() << "schema: " << saida.toStdString();
    return ::testing::AssertionSuccess();
}

inline Currency V(const char *texto)
{
    return *Currency::parse(QString::fromLatin1(texto));
}

inline const QString kCSC = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");

// ---- The authority ---------------------------------------------------------------

// Keeps every document it received and the one it authorized per series and
// number in a folder; refuses a second document for a number as the real
// one does (204 the same key, 539 another key).
class AutoridadeTeste : public IAutorizadorNFCe {
public:
    enum class Modo { Autoriza, Recusa, Inalcancavel, SemResposta, AutorizaSemResponder };

    explicit AutoridadeTeste(const QString &pasta) : m_pasta(pasta)
    {
        QDir().mkpath(m_pasta + QStringLiteral("/recebidas"));
        QDir().mkpath(m_pasta + QStringLiteral("/autorizadas"));
    }

    Modo modo = Modo::Autoriza;
    bool consultaAlcancavel = true;
    int cStatRecusa = 778;
    QString motivoRecusa = QStringLiteral("Rejeição: Informado NCM inexistente");
    QString erroRede = QStringLiteral("Não foi possível conectar ao servidor da SEFAZ (tempo esgotado)");
    QStringList chamadas;
    // Run when a document arrives, and when it has just been authorized
    // (before the answer goes back).
    std::function<void()> aoReceber, aoAutorizar;

    RespostaSefaz Autoriza(const QString &xml, const QString &chave, const std::function<void()> &antesDeSair) override
    {
        chamadas << QStringLiteral("Autoriza(%1)").arg(chave);
        if (aoReceber)
            aoReceber();
        if (modo == Modo::Inalcancavel)
            return SemRede(RespostaSefaz::Tipo::NaoAlcancada);
        // Connected: the note leaves only once the station has said so.
        if (antesDeSair) {
            try {
                antesDeSair();
            } catch (const std::exception &e) {
                RespostaSefaz r = SemRede(RespostaSefaz::Tipo::NaoAlcancada);
                r.erro = QString::fromUtf8(e.what());
                return r;
            }
        }
        escritor_teste::gravarArquivo(m_pasta + QStringLiteral("/recebidas/%1-%2.xml").arg(recebidas().size() + 1, 3, 10, QLatin1Char('0')).arg(chave),
                                      xml.toUtf8());
        if (modo == Modo::SemResposta)
            return SemRede(RespostaSefaz::Tipo::SemResposta);
        if (modo == Modo::Recusa)
            return Resposta(cStatRecusa, motivoRecusa);
        const QString arq = Arquivo(chave);
        if (QFile::exists(arq)) {
            const QString outra = lerArquivo(arq).section(QLatin1Char('|'), 0, 0);
            return outra == chave ? Resposta(204, QStringLiteral("Rejeição: Duplicidade de NF-e"))
                                  : Resposta(539, QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave "
                                                                 "de Acesso [chNFe:%1]").arg(outra));
        }
        const QString nProt = QStringLiteral("152260%1").arg(autorizadas().size() + 1, 9, 10, QLatin1Char('0'));
        // The protocol carries the digest of the content it authorizes.
        const QString digest = Digest(xml);
        escritor_teste::gravarArquivo(arq, (chave + QLatin1Char('|') + nProt + QLatin1Char('|') + digest).toUtf8());
        if (aoAutorizar)
            aoAutorizar();
        if (modo == Modo::AutorizaSemResponder)
            return SemRede(RespostaSefaz::Tipo::SemResposta);
        return Autorizada(chave, nProt, digest);
    }

    RespostaSefaz Consulta(const QString &chave) override
    {
        chamadas << QStringLiteral("Consulta(%1)").arg(chave);
        if (!consultaAlcancavel)
            return SemRede(RespostaSefaz::Tipo::NaoAlcancada);
        const QString arq = Arquivo(chave);
        if (QFile::exists(arq)) {
            const QStringList partes = lerArquivo(arq).split(QLatin1Char('|'));
            if (partes.value(0) == chave)
                return Autorizada(chave, partes.value(1), partes.value(2));
        }
        return Resposta(217, QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ"));
    }

    QStringList recebidas() const
    {
        QStringList r;
        for (const QFileInfo &f : QDir(m_pasta + QStringLiteral("/recebidas")).entryInfoList(QDir::Files, QDir::Name))
            r << f.absoluteFilePath();
        return r;
    }
    QStringList autorizadas() const
    {
        return QDir(m_pasta + QStringLiteral("/autorizadas")).entryList(QDir::Files, QDir::Name);
    }

    // The signature's digest of a signed document.
    static QString Digest(const QString &xml)
    {
        const qsizetype i = xml.indexOf(QLatin1String("<DigestValue>"));
        const qsizetype f = xml.indexOf(QLatin1String("</DigestValue>"), i);
        return i < 0 || f < 0 ? QString() : xml.mid(i + 13, f - i - 13);
    }
    static QString ProtNFe(const QString &chave, const QString &nProt, const QString &digest)
    {
        return QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                              "<chNFe>%1</chNFe><dhRecbto>2026-03-10T09:30:05-03:00</dhRecbto><nProt>%2</nProt>"
                              "<digVal>%3</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                              "</infProt></protNFe>")
            .arg(chave, nProt, digest);
    }

private:
    // One document per series and number.
    QString Arquivo(const QString &chave) const
    {
        return m_pasta + QStringLiteral("/autorizadas/%1-%2.txt").arg(chave.mid(22, 3), chave.mid(25, 9));
    }
    RespostaSefaz SemRede(RespostaSefaz::Tipo tipo) const
    {
        RespostaSefaz r;
        r.tipo = tipo;
        r.erro = erroRede;
        return r;
    }
    static RespostaSefaz Resposta(int cStat, const QString &motivo)
    {
        RespostaSefaz r;
        r.tipo = RespostaSefaz::Tipo::Respondida;
        r.cStat = cStat;
        r.xMotivo = motivo;
        return r;
    }
    static RespostaSefaz Autorizada(const QString &chave, const QString &nProt, const QString &digest)
    {
        RespostaSefaz r = Resposta(100, QStringLiteral("Autorizado o uso da NF-e"));
        r.nProt = nProt;
        r.dhRecbto = QDateTime(QDate(2026, 3, 10), QTime(9, 30, 5));
        r.xmlProtocolo = ProtNFe(chave, nProt, digest);
        return r;
    }

    QString m_pasta;
};

// A program of the crash tests (ProgramaInterrompido.<teste> in this test
// binary) started on the database and data folder, with its variables.
inline void IniciaProgramaInterrompido(QProcess &p, const QString &teste, const QString &banco, const QString &home,
                                       const QList<QPair<QString, QString>> &variaveis)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_QUEDA_BANCO"), banco);
    env.insert(QStringLiteral("PDV_HOME"), home);
    for (const auto &[nome, valor] : variaveis)
        env.insert(nome, valor);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProgramaInterrompido.") + teste});
}

// The program that sells until it is killed at `etapa` (ProgramaInterrompido.Vende).
// With `servicosDoPrograma` it reaches the authority and printer the
// start-up installs, otherwise a stand-in authority in the data folder's
// "sefaz" folder.
inline void IniciaVendaInterrompida(QProcess &p, const QString &etapa, const QString &banco, const QString &home,
                                    bool servicosDoPrograma)
{
    IniciaProgramaInterrompido(
        p, QStringLiteral("Vende"), banco, home,
        {{QStringLiteral("PDV_QUEDA_ETAPA"), etapa},
         {QStringLiteral("PDV_QUEDA_SERVICOS"), servicosDoPrograma ? QStringLiteral("programa") : QString()}});
}

// The killed program's own side: the central data module on the crash
// test's database, company, register and user 1, an NFC-e register without
// connectivity probes.
inline std::unique_ptr<TDM> AbreModuloInterrompido()
{
    TDFeSSLOpenSSL::Instalar();
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
        b->setDatabaseName(qEnvironmentVariable("PDV_QUEDA_BANCO"));
        b->setParams(pdv::test::embeddedParams());
        b->open();
    }
    iCodEmpresa = iCodCaixa = iCodUsuario = 1;
    iModeloDocumento = MODELO_NFCE;
    iStatusInternet = 0;
    bOnline = true;
    return dm;
}

// Gone at once, as in a power cut.
[[noreturn]] inline void MorreAgora()
{
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

// Records what it was asked to print; fails on request.
class ImpressoraTeste : public IImpressoraDANFCe {
public:
    QStringList impressos;
    bool falha = false;
    void Imprime(const TNFe &nfe, const TDANFCeConfig &config) override
    {
        if (falha)
            throw std::runtime_error("Impressora não encontrada: EPSON TM-T20");
        impressos << QStringLiteral("%1|%2|%3").arg(nfe.infNFe.ID.mid(3), nfe.procNFe.nProt).arg(config.NumCopias);
    }
    QString ImprimePDF(const TNFe &nfe, const TDANFCeConfig &config) override
    {
        impressos << QStringLiteral("PDF|%1").arg(nfe.infNFe.ID.mid(3));
        return config.PathPDF + QLatin1Char('/') + nfe.infNFe.ID.mid(3) + QStringLiteral("-nfe.pdf");
    }
};

// ---- The NFC-e company -------------------------------------------------------------

// The NFC-e folder of the data folder with the official schemas (the IBS/CBS
// package or the classic one) and the certificate in its Certificado folder.
inline void PreparaPastas(const QString &home, bool reforma)
{
    QDir().mkpath(home + QStringLiteral("/ZelkorPaf"));
    QFile::remove(home + QStringLiteral("/ZelkorPaf/Schemas"));
    const QString pacote = pdv::test::schemasDir() + QLatin1Char('/') +
                           (reforma ? QStringLiteral("PL_010_V1.30") : QStringLiteral("PL_009_V4"));
    ASSERT_TRUE(QFile::link(pacote, home + QStringLiteral("/ZelkorPaf/Schemas")));
    escritor_teste::gravarArquivo(home + QStringLiteral("/Certificado/loja.pfx"), certificado().pfx);
}

// The demo company issuing NFC-e in Goiás, homologation, regime normal,
// send mode `forma`; its products taxed as the demo sets them.
inline void PreparaEmpresa(pdv::db::Database &c, const QString &forma = QStringLiteral("N"))
{
    const QStringList sql = {
        "UPDATE EMPRESA SET NFCE = 'S', CNPJ_EMP = '12.345.678/0001-95', CRT_EMP = 3 WHERE COD_EMP = 1",
        QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = '%1', NFCE_AMBIENTE = 1, ESTADO_NFE = 'GO', "
                       "NFCE_ID_CSC_HOMOLOG = '1', NFCE_CSC_HOMOLOG = '%2', CAMINHO_CERTIFICADO = 'loja.pfx', "
                       "SENHA_CERTIFICADO = '%3', NFCE_PASTA_TRANSMITIDAS = 'c:\\ZelkorPaf\\NFCe' WHERE COD_EMP = 1")
            .arg(forma, kCSC, certificado().senha),
        "UPDATE CAIXA SET NFCE_MODELO = 0, NFCE_QTD_IMPRESSAO = 1 WHERE COD_CAI = 1",
    };
    for (const QString &s : sql)
        c.executeImmediate(s);
}

// ---- The 3-item sale of the emission tests ------------------------------------------

// Opened and its items recorded as the sale screen records them: 1 x 10.00,
// 2 x 10.00 and 1 x 30.00; the sale becomes the current one.
inline int GravaVendaTresItens()
{
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    iCodVendaAtual = venda;
    GravaItemVenda(venda, 1, 1, 1, 0, 0, V("1"), V("10"), Currency(), "$", false, 0, 0, 0, 0, QString());
    GravaItemVenda(venda, 2, 2, 1, 0, 0, V("2"), V("10"), Currency(), "$", false, 0, 0, 0, 0, QString());
    GravaItemVenda(venda, 3, 3, 1, 0, 0, V("1"), V("30"), Currency(), "$", false, 0, 0, 0, 0, QString());
    return venda;
}

// Its closing: a discount of 1.00 on 60.00, cash 60.00 with 1.00 change.
inline FechamentoVenda FechamentoTresItens(int venda, int modelo)
{
    FechamentoVenda f;
    f.iCodVenda = venda;
    f.iModelo = modelo;
    f.cDesconto = V("1");
    f.cTotal = V("59");
    f.formas = {{1, V("60")}, {9, V("1")}};
    f.meios = {{QStringLiteral("DINHEIRO"), V("59")}};
    return f;
}

// ---- The sale row as stored ---------------------------------------------------------

// The NFC-e fields of a sale row.
struct VendaGravada {
    QString chave, protocolo, etapa, xml, qrcode;
    int statusFiscal = 0, numero = 0;
    bool contingencia = false;
};

// The PDFs a "pdf:" printer wrote into `pasta`, by name (printing time first).
inline QStringList PdfsDaPasta(const QString &pasta)
{
    QDir d(pasta);
    QStringList r;
    for (const QString &f : d.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        r << d.filePath(f);
    return r;
}

inline VendaGravada LeVendaGravada(pdv::db::Database *c, int venda)
{
    pdv::db::Transaction tr(c);
    pdv::db::Query q(c, &tr);
    q.setSQL(QStringLiteral("SELECT NFCE_CHAVE, NFCE_PROTOCOLO, NFCE_ETAPA, NFCE_XML, NFCE_QRCODE, STATUS_FISCAL, "
                            "NFCE_NUM, NFCE_DH_CONTINGENCIA, NFCE_XML_GZ FROM VENDAS WHERE COD_VEN = :V"));
    q.paramByName(QStringLiteral("V")).setInteger(venda);
    q.open();
    VendaGravada v;
    v.chave = q.field(0).asString().trimmed();
    v.protocolo = q.field(1).asString().trimmed();
    v.etapa = q.field(2).asString().trimmed();
    v.xml = DocumentoGuardado(q.field(3).asString(), q.field(8).asBytes());
    v.qrcode = q.field(4).asString();
    v.statusFiscal = q.field(5).asInteger();
    v.numero = q.field(6).asInteger();
    v.contingencia = !q.field(7).isNull();
    return v;
}

inline VendaGravada LeVendaGravada(const pdv::test::TempDatabase &base, int venda)
{
    return LeVendaGravada(base.connect().get(), venda);
}

// The sale's NFC-e log messages, oldest first.
inline QStringList LogNFCeDaVenda(pdv::db::Database *c, int venda)
{
    pdv::db::Transaction tr(c);
    pdv::db::Query q(c, &tr);
    q.setSQL(QStringLiteral("SELECT MENSAGEM FROM VENDAS_NFCE_LOG WHERE COD_VEN = :V ORDER BY CODIGO"));
    q.paramByName(QStringLiteral("V")).setInteger(venda);
    q.open();
    QStringList r;
    for (; !q.eof(); q.next())
        r << q.field(0).asString();
    return r;
}

inline QStringList LogNFCeDaVenda(const pdv::test::TempDatabase &base, int venda)
{
    return LogNFCeDaVenda(base.connect().get(), venda);
}

// ---- A central data module on a demo database --------------------------------------

class VendaNFCe : public DmDemo {
protected:
    void SetUp() override
    {
        TDFeSSLOpenSSL::Instalar();
        DmDemo::SetUp();
        {
            auto c = base->connect();
            PreparaEmpresa(*c, forma());
        }
        PreparaPastas(home.path(), reforma());
        iModeloDocumento = MODELO_NFCE;
        iStatusInternet = 0; // no connectivity probes
        bOnline = true;
        autoridade = std::make_shared<AutoridadeTeste>(home.path() + QStringLiteral("/sefaz"));
        impressora = std::make_shared<ImpressoraTeste>();
        DefineAutorizadorNFCe(autoridade);
        DefineImpressoraDANFCe(impressora);
    }
    void TearDown() override
    {
        DefineAutorizadorNFCe(nullptr);
        DefineImpressoraDANFCe(nullptr);
        DefineObservadorEmissao(nullptr);
        iCodVendaAtual = 0;
        DmDemo::TearDown();
    }
    virtual QString forma() const { return QStringLiteral("N"); }
    virtual bool reforma() const { return false; }

    QVariant Valor(const QString &sql)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }
    QString Texto(const QString &sql) { return Valor(sql).toString(); }

    struct Item {
        int produto;
        const char *quantidade;
        const char *preco;
    };
    // A sale recorded as the screens record it: opened, its items written,
    // its closing recorded (cash unless forms are given).
    int RegistraVenda(const QList<Item> &itens, const char *desconto = "0",
                      QList<FormaPagamentoVenda> formas = {}, int cliente = 1)
    {
        const int venda = IniciaVenda(0, 0, 0, cliente, 1, 1, 0, 0, QString());
        iCodVendaAtual = venda;
        int ordem = 0;
        Currency bruto;
        for (const Item &i : itens) {
            GravaItemVenda(venda, i.produto, ++ordem, 1, 0, 0, V(i.quantidade), V(i.preco), Currency(), "$", false, 0,
                           0, 0, 0, QString());
            bruto += V(i.quantidade) * V(i.preco);
        }
        FechamentoVenda f;
        f.iCodVenda = venda;
        f.iModelo = MODELO_NFCE;
        f.cDesconto = V(desconto);
        f.cTotal = bruto - f.cDesconto;
        f.formas = formas.isEmpty() ? QList<FormaPagamentoVenda>{{1, f.cTotal}} : formas;
        for (const FormaPagamentoVenda &p : f.formas)
            if (p.iCodForma != 9) // the change is no payment means
                f.meios << MeioPagamentoVenda{QStringLiteral("Forma %1").arg(p.iCodForma), p.cValor};
        EXPECT_TRUE(GravaFechamentoVenda(f));
        return venda;
    }

    // The recorded 3-item sale with a discount of 1.00 on 60.00, paid 60.00 in cash.
    int VendaTresItens()
    {
        return RegistraVenda({{1, "1", "10"}, {2, "2", "10"}, {3, "1", "30"}}, "1", {{1, V("60")}, {9, V("1")}});
    }

    QStringList LogNFCe(int venda) { return LogNFCeDaVenda(*base, venda); }

    std::shared_ptr<AutoridadeTeste> autoridade;
    std::shared_ptr<ImpressoraTeste> impressora;
};

class VendaNFCeReforma : public VendaNFCe {
protected:
    bool reforma() const override { return true; }
};

} // namespace venda_teste
