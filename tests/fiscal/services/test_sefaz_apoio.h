/*
 * Builds the authority's XML answers from fixed templates, where the parameters set only what a
 * test needs to vary, such as the status code. The note and event documents share one access key,
 * so a summary, a full note and its cancellation all speak of the same sale. For the distribution
 * service such a document is compressed by DocZip (or DocZipInflado, for a huge one) and the
 * results are joined by RetDistDFeInt. The fixture gives each test its own loopback authority,
 * save folder and component, and keeps the statuses that the component goes through.
 */
#pragma once
// Answers of the tax authority for the web-service tests, and a fixture
// with an NF-e component made as the program makes it (working SSL
// service), pointed at the loopback authority.

#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/SslOpenSSL.h"
#include "platform/net/Gzip.h"
#include "tests/support/net/TestSefazComponente.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <memory>

#include <zlib.h>

// 44 digits: state 52, year and month 2403, CNPJ 12345678000195, model 65, series 001, number
// 000000123, emission type 1, code 12345678, check digit 0. The builders below repeat the state
// and CNPJ as literals, so a change here must be made there too.
inline const QString kChaveTeste = QStringLiteral("52240312345678000195650010000001231123456780");
inline const QString kNSNFe = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");

inline QString RetConsStatServ(int cStat, const QString &xMotivo = QStringLiteral("Servico em Operacao"),
                               const QString &xObs = QString())
{
    // The text arguments go in unescaped, so they must already be valid XML content. xMotivo and
    // xObs are filled by one arg call, so a "%4" inside the reason is not taken for the
    // observation's place. An empty xObs leaves the whole element out.
    return QStringLiteral("<retConsStatServ versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><cStat>%2</cStat>"
                          "<xMotivo>%3</xMotivo><cUF>52</cUF><dhRecbto>2024-03-10T10:20:30-03:00</dhRecbto><tMed>3</tMed>%4"
                          "</retConsStatServ>")
        .arg(kNSNFe)
        .arg(cStat)
        .arg(xMotivo, xObs.isEmpty() ? QString() : QStringLiteral("<xObs>%1</xObs>").arg(xObs));
}

inline QString ResNFe(int cSitNFe)
{
    return QStringLiteral("<resNFe versao=\"1.01\" %1><chNFe>%2</chNFe><CNPJ>12345678000195</CNPJ><xNome>LOJA DEMO LTDA</xNome>"
                          "<IE>101234567</IE><dhEmi>2024-03-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>15.90</vNF>"
                          "<digVal>abc=</digVal><dhRecbto>2024-03-10T10:00:05-03:00</dhRecbto><nProt>152240000000001</nProt>"
                          "<cSitNFe>%3</cSitNFe></resNFe>")
        .arg(kNSNFe, kChaveTeste)
        .arg(cSitNFe);
}

inline QString ResEvento()
{
    return QStringLiteral("<resEvento versao=\"1.01\" %1><cOrgao>52</cOrgao><CNPJ>12345678000195</CNPJ><chNFe>%2</chNFe>"
                          "<dhEvento>2024-03-10T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<xEvento>Cancelamento</xEvento><dhRecbto>2024-03-10T11:00:05-03:00</dhRecbto>"
                          "<nProt>152240000000009</nProt></resEvento>")
        .arg(kNSNFe, kChaveTeste);
}

inline QString ProcNFe(int cStatProtocolo)
{
    // %2 stands both in the Id, after "NFe", and in the protocol's chNFe, so the protocol belongs
    // to this note. The note carries no signature.
    return QStringLiteral("<nfeProc versao=\"4.00\" %1><NFe><infNFe versao=\"4.00\" Id=\"NFe%2\"><ide><cUF>52</cUF>"
                          "<dhEmi>2024-03-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF></ide><emit><CNPJ>12345678000195</CNPJ>"
                          "<xNome>LOJA DEMO LTDA</xNome><IE>101234567</IE></emit><total><ICMSTot><vNF>15.90</vNF></ICMSTot>"
                          "</total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>%2</chNFe>"
                          "<dhRecbto>2024-03-10T10:00:05-03:00</dhRecbto><nProt>152240000000001</nProt><digVal>abc=</digVal>"
                          "<cStat>%3</cStat><xMotivo>x</xMotivo></infProt></protNFe></nfeProc>")
        .arg(kNSNFe, kChaveTeste)
        .arg(cStatProtocolo);
}

inline QString ProcEventoNFe()
{
    // The Id is "ID", event type 110111, the 44-digit key and sequence 01, 54 characters in all;
    // it must agree with tpEvento and nSeqEvento, which are literals. The nProt inside detEvento
    // is that of the note, as in ProcNFe; the one in retEvento is that of the event, as in
    // ResEvento.
    return QStringLiteral("<procEventoNFe versao=\"1.00\" %1><evento versao=\"1.00\"><infEvento Id=\"%3\">"
                          "<cOrgao>52</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%2</chNFe>"
                          "<dhEvento>2024-03-10T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                          "<nProt>152240000000001</nProt><xJust>venda desfeita pelo cliente</xJust></detEvento></infEvento>"
                          "</evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                          "<cOrgao>52</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>%2</chNFe>"
                          "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<dhRegEvento>2024-03-10T11:00:05-03:00</dhRegEvento><nProt>152240000000009</nProt></infEvento>"
                          "</retEvento></procEventoNFe>")
        .arg(kNSNFe, kChaveTeste, QStringLiteral("ID110111") + kChaveTeste + QStringLiteral("01"));
}

inline QString DocZip(int nsu, const QString &schema, const QString &documento)
{
    // The NSU is padded with zeros to 15 digits: 7 becomes 000000000000007. The schema name is
    // written as given and not compared with the document.
    return QStringLiteral("<docZip NSU=\"%1\" schema=\"%2\">%3</docZip>")
        .arg(nsu, 15, 10, QLatin1Char('0'))
        .arg(schema, QString::fromLatin1(pdv::net::gzipCompress(documento.toUtf8()).toBase64()));
}

// `antes`, `brancos` blanks and `depois` in one gzip stream, packed as the
// blanks are made (never all held): megabytes in a few kilobytes. With
// `entre`, the blanks come in runs of 60 KB with it after each.
inline QByteArray GzipComBrancos(const QByteArray &antes, qsizetype brancos, const QByteArray &depois,
                                 const QByteArray &entre = {})
{
    // Zeroed so that zlib finds null allocator pointers and uses its own.
    z_stream z{};
    // 15 asks for the largest window, and the added 16 for a gzip header and trailer instead of
    // zlib's.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray saida;
    char buffer[65536];
    // Feeds one piece to the stream and drains what comes out. A full buffer means more output may
    // be waiting, so it goes on until deflate leaves room in it.
    const auto compacta = [&](const QByteArray &dados, int modo) {
        // next_in may be declared without const, hence the cast; deflate only reads the input.
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
        z.avail_in = uInt(dados.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, modo);
            saida.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    compacta(antes, Z_NO_FLUSH);
    const QByteArray pedaco = entre.isEmpty() ? QByteArray(1024 * 1024, ' ') : QByteArray(60 * 1024, ' ') + entre;
    // The bytes of `entre` count towards `brancos`, and the last piece is cut to fit. With "<x/>"
    // a piece has 61444 bytes, so 100000 gives one whole piece and then 38556 blanks.
    for (qsizetype feito = 0; feito < brancos; feito += pedaco.size())
        compacta(pedaco.left(brancos - feito), Z_NO_FLUSH);
    // Z_FINISH writes out all that is pending and the gzip trailer, so this must be the last
    // piece, even when `depois` is empty.
    compacta(depois, Z_FINISH);
    deflateEnd(&z);
    return saida;
}

// A docZip whose document unpacks to `tamanho` bytes and the few hundred of
// the rest of its summary: a resNFe whose end is preceded by runs of blanks
// between empty elements (each run well under the longest text a document
// may hold), packed as it is made (never held whole), as small as gzip makes
// it (300 MB in about 300 KB).
inline QString DocZipInflado(int nsu, qsizetype tamanho)
{
    const QString resumo = ResNFe(1);
    // Cutting before the closing tag keeps the filling inside the root element, so the unpacked
    // document stays well formed.
    const qsizetype fim = resumo.indexOf(QLatin1String("</resNFe>"));
    const QByteArray saida = GzipComBrancos(resumo.left(fim).toUtf8(), tamanho, resumo.mid(fim).toUtf8(), "<x/>");
    return QStringLiteral("<docZip NSU=\"%1\" schema=\"resNFe_v1.01.xsd\">%2</docZip>")
        .arg(nsu, 15, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(saida.toBase64()));
}

// How much the process's peak resident memory grew while `f` ran, in MB
// (Linux: the peak is reset by writing 5 to clear_refs); -1 where the
// system does not tell.
inline qsizetype CrescimentoDaMemoriaMB(const std::function<void()> &f)
{
    // Reads one field of the status file, given in kB, as whole MB: "VmHWM: 204800 kB" gives 200.
    // It is -1 when the file or the field is missing.
    const auto campo = [](const char *nome) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qsizetype(-1);
        for (const QByteArray &linha : status.readAll().split('\n'))
            if (linha.startsWith(nome))
                return qsizetype(linha.mid(qstrlen(nome)).trimmed().split(' ').value(0).toLongLong() / 1024);
        return qsizetype(-1);
    };
    QFile zera(QStringLiteral("/proc/self/clear_refs"));
    const bool zerado = zera.open(QIODevice::WriteOnly) && zera.write("5") == 1;
    // The write is buffered and reaches the kernel by this close, so it must come before the first
    // measurement.
    zera.close();
    // Resident memory now, after the reset, is the base from which the peak is counted.
    const qsizetype antes = campo("VmRSS:");
    f();
    const qsizetype pico = campo("VmHWM:");
    return zerado && antes >= 0 && pico >= 0 ? pico - antes : -1;
}

inline QString RetDistDFeInt(int cStat, const QStringList &docs)
{
    QString lote;
    // With no documents the batch element is left out altogether, not sent empty.
    if (!docs.isEmpty())
        lote = QStringLiteral("<loteDistDFeInt>") + docs.join(QString()) + QStringLiteral("</loteDistDFeInt>");
    // ultNSU is the number of documents, not the NSU of the last one: two give 000000000000002. It
    // agrees with the docZips only if the caller numbers them from 1. maxNSU stays at 9, so fewer
    // than nine documents tell of more to fetch.
    return QStringLiteral("<retDistDFeInt versao=\"1.01\" %1><tpAmb>2</tpAmb><verAplic>1.5.0</verAplic><cStat>%2</cStat>"
                          "<xMotivo>%3</xMotivo><dhResp>2024-03-10T12:00:00-03:00</dhResp><ultNSU>%4</ultNSU>"
                          "<maxNSU>000000000000009</maxNSU>%5</retDistDFeInt>")
        .arg(kNSNFe)
        .arg(cStat)
        .arg(cStat == 138 ? QStringLiteral("Documento localizado") : QStringLiteral("Nenhum documento localizado"))
        .arg(docs.size(), 15, 10, QLatin1Char('0'))
        .arg(lote);
}

inline QString RetConsCad(int cStat)
{
    // The CNPJ has 12 digits and the CPF 9, short of the full 14 and 11; padded with zeros they
    // would be 00345678000195 and 00123456789. The registration is present whatever the cStat.
    return QStringLiteral("<retConsCad versao=\"2.00\" %1><infCons><verAplic>GO</verAplic><cStat>%2</cStat>"
                          "<xMotivo>Consulta cadastro com uma ocorrencia</xMotivo><UF>GO</UF><CNPJ>345678000195</CNPJ>"
                          "<dhCons>2024-03-10T12:00:00-03:00</dhCons><cUF>52</cUF><infCad><IE>101234567</IE>"
                          "<CPF>123456789</CPF><UF>GO</UF><cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>"
                          "<xNome>LOJA DEMO LTDA</xNome><CNAE>4712100</CNAE><dIniAtiv>2010-01-02</dIniAtiv>"
                          "<ender><xLgr>RUA 1</xLgr><nro>10</nro><xBairro>CENTRO</xBairro><cMun>5208707</cMun>"
                          "<xMun>GOIANIA</xMun><CEP>74000000</CEP></ender></infCad></infCons></retConsCad>")
        .arg(kNSNFe)
        .arg(cStat);
}

inline QString RetAdmCsc(int cStat)
{
    // Two dadosCsc groups, so a reader has to collect a repeated element and keep each id with its
    // own code.
    return QStringLiteral("<retAdmCscNFCe versao=\"1.00\" %1><tpAmb>2</tpAmb><indOp>2</indOp><cStat>%2</cStat>"
                          "<xMotivo>CSC gerado</xMotivo><dadosCsc><idCsc>000001</idCsc><codigoCsc>CSC-UM</codigoCsc>"
                          "</dadosCsc><dadosCsc><idCsc>000002</idCsc><codigoCsc>CSC-DOIS</codigoCsc></dadosCsc>"
                          "</retAdmCscNFCe>")
        .arg(kNSNFe)
        .arg(cStat);
}

// An NF-e component made after the program's SSL service was installed,
// pointed at its own loopback authority, saving into a temporary folder,
// with every status change recorded.
class SefazTeste : public ::testing::Test {
protected:
    // Runs once before the suite's first test. A derived fixture that declares its own
    // SetUpTestSuite hides this one and must call it.
    static void SetUpTestSuite() { TDFeSSLOpenSSL::Instalar(); }

    void SetUp() override
    {
        // A failure here ends SetUp with nfe still null; GoogleTest then skips the test body.
        ASSERT_TRUE(pasta.isValid());
        nfe = std::make_unique<TVUZoNFe>();
        ConfigurarParaTestSefaz(*nfe, sefaz, pasta.path());
        // Set after the configuration, so this handler records only what the test itself causes. A
        // call that goes to status 2 and back to 0 adds 2, 0.
        nfe->OnStatusChange = [this](TVUZoComponente *) { estados << int(nfe->Status()); };
    }

    // Files of the save folder whose names end with the suffix.
    QStringList Arquivos(const QString &sufixo) const
    {
        // Bare names in name order, so a test can compare the whole list or pass one to Ler.
        QStringList l;
        for (const QString &n : QDir(pasta.path()).entryList(QDir::Files, QDir::Name))
            if (n.endsWith(sufixo))
                l << n;
        return l;
    }
    QString Ler(const QString &caminho) const
    {
        // A relative path is taken from the save folder. A file that cannot be opened reads as
        // empty, just like an empty one.
        QFile f(QDir(pasta.path()).filePath(caminho));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Declared before nfe, as the folder is, so that the component is destroyed while both still
    // exist.
    pdv::testnet::TestSefaz sefaz;
    QTemporaryDir pasta;
    std::unique_ptr<TVUZoNFe> nfe;
    QList<int> estados;
};
