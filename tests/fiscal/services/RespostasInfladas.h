#pragma once
// The answers the five readers of the authority's services take (the
// consultation, the synchronous authorization, the receipt query, the event
// batch and the distribution) in their real form, and the same answers
// swollen in one shape: attributes on the message's root, on one element or
// spread over many, namespace declarations on the root; for the
// distribution also its documents' elements and text. For the tests and the
// benchmark of the readers' bounds.

#include "fiscal/document/EventoRetorno.h"
#include "fiscal/services/NFeMensagens.h"
#include "fiscal/services/NFeMensagensDistribuicao.h"
#include "platform/net/Gzip.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace respostas_infladas {

enum class Leitor { Consulta, Sincrona, Recibo, Evento, Distribuicao };
enum class Forma { Real, AtributosNaRaiz, AtributosNumElemento, AtributosEspalhados, Namespaces };

inline const char *NomeDoLeitor(Leitor l)
{
    switch (l) {
    case Leitor::Consulta: return "consulta";
    case Leitor::Sincrona: return "sincrona";
    case Leitor::Recibo: return "recibo";
    case Leitor::Evento: return "evento";
    case Leitor::Distribuicao: return "distribuicao";
    }
    return "";
}

inline const char *NomeDaForma(Forma f)
{
    switch (f) {
    case Forma::Real: return "real";
    case Forma::AtributosNaRaiz: return "atributos_na_raiz";
    case Forma::AtributosNumElemento: return "atributos_num_elemento";
    case Forma::AtributosEspalhados: return "atributos_espalhados";
    case Forma::Namespaces: return "namespaces";
    }
    return "";
}

inline const QString kChave = QStringLiteral("52240312345678000195650010000001231123456780");
inline const QString kNS = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
inline const QString kQuando = QStringLiteral("2024-03-10T10:20:30-03:00");

inline QString Protocolo()
{
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID152240000000001\"><tpAmb>2</tpAmb><verAplic>GO4.0"
                          "</verAplic><chNFe>%1</chNFe><dhRecbto>%2</dhRecbto><nProt>152240000000001</nProt><digVal>abc="
                          "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
        .arg(kChave, kQuando);
}

inline QString ResumoNFe(const QString &nome = QStringLiteral("LOJA DEMO LTDA"), const QString &dentro = QString())
{
    return QStringLiteral("<resNFe versao=\"1.01\" %1><chNFe>%2</chNFe><CNPJ>12345678000195</CNPJ><xNome>%3</xNome>"
                          "<IE>101234567</IE><dhEmi>2024-03-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>15.90</vNF>"
                          "<digVal>abc=</digVal><dhRecbto>2024-03-10T10:00:05-03:00</dhRecbto><nProt>152240000000001"
                          "</nProt><cSitNFe>1</cSitNFe>%4</resNFe>")
        .arg(kNS, kChave, nome, dentro);
}

inline QString DocZip(int nsu, const QByteArray &documento)
{
    return QStringLiteral("<docZip NSU=\"%1\" schema=\"resNFe_v1.01.xsd\">%2</docZip>")
        .arg(nsu, 15, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(pdv::net::gzipCompress(documento).toBase64()));
}

inline QString Distribuicao(const QStringList &docZips)
{
    return QStringLiteral("<retDistDFeInt versao=\"1.01\" %1><tpAmb>2</tpAmb><verAplic>1.5.0</verAplic><cStat>138</cStat>"
                          "<xMotivo>Documento localizado</xMotivo><dhResp>2024-03-10T12:00:00-03:00</dhResp><ultNSU>%2"
                          "</ultNSU><maxNSU>000000000000099</maxNSU><loteDistDFeInt>%3</loteDistDFeInt></retDistDFeInt>")
        .arg(kNS)
        .arg(docZips.size(), 15, 10, QLatin1Char('0'))
        .arg(docZips.join(QString()));
}

// The answer as an authority writes it: a note authorized (consultation,
// synchronous answer, receipt), a cancellation registered (event), one
// summary of a note (distribution).
inline QString Real(Leitor l)
{
    switch (l) {
    case Leitor::Consulta:
        return QStringLiteral("<retConsSitNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><cStat>100"
                              "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>52</cUF><dhRecbto>%2</dhRecbto>"
                              "<chNFe>%3</chNFe>%4</retConsSitNFe>")
            .arg(kNS, kQuando, kChave, Protocolo());
    case Leitor::Sincrona:
        return QStringLiteral("<retEnviNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><cStat>104</cStat>"
                              "<xMotivo>Lote processado</xMotivo><cUF>52</cUF><dhRecbto>%2</dhRecbto>%3</retEnviNFe>")
            .arg(kNS, kQuando, Protocolo());
    case Leitor::Recibo:
        return QStringLiteral("<retConsReciNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><nRec>"
                              "521000012345678</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>52</cUF>"
                              "<dhRecbto>%2</dhRecbto>%3</retConsReciNFe>")
            .arg(kNS, kQuando, Protocolo());
    case Leitor::Evento:
        return QStringLiteral("<retEnvEvento versao=\"1.00\" %1><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                              "<cOrgao>52</cOrgao><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>"
                              "<retEvento versao=\"1.00\"><infEvento Id=\"ID152240000000009\"><tpAmb>2</tpAmb><verAplic>"
                              "GO4.0</verAplic><cOrgao>52</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
                              "vinculado a NF-e</xMotivo><chNFe>%2</chNFe><tpEvento>110111</tpEvento><xEvento>"
                              "Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>%3</dhRegEvento>"
                              "<nProt>152240000000009</nProt></infEvento></retEvento></retEnvEvento>")
            .arg(kNS, kChave, kQuando);
    case Leitor::Distribuicao:
        return Distribuicao({DocZip(1, ResumoNFe().toUtf8())});
    }
    return {};
}

inline QString NomeDaRaiz(Leitor l)
{
    static const char *const nomes[] = {"retConsSitNFe", "retEnviNFe", "retConsReciNFe", "retEnvEvento",
                                        "retDistDFeInt"};
    return QString::fromLatin1(nomes[int(l)]);
}

// `n` attributes (` a0="1" a1="1" ...`), made once for each `n`; or `n`
// namespace declarations.
inline QString Atributos(qsizetype n)
{
    static QHash<qsizetype, QString> feitos;
    QString &s = feitos[n];
    if (s.isEmpty() && n > 0) {
        s.reserve(n * 12);
        for (qsizetype i = 0; i < n; ++i)
            s += QStringLiteral(" a%1=\"1\"").arg(i);
    }
    return s;
}

inline QString Namespaces(qsizetype n)
{
    QString s;
    s.reserve(n * 24);
    for (qsizetype i = 0; i < n; ++i)
        s += QStringLiteral(" xmlns:p%1=\"urn:p%1\"").arg(i);
    return s;
}

// `extra` put into the start tag of the first element of that name.
inline QString NaMarca(QString texto, const QString &elemento, const QString &extra)
{
    const qsizetype i = texto.indexOf(QLatin1Char('<') + elemento);
    if (i >= 0)
        texto.insert(i + 1 + elemento.size(), extra);
    return texto;
}

// The real answer of the reader with `n` of that shape: on the message's
// root, on its xMotivo, spread over elements of 10 attributes each (before
// the root's end), or `n` namespace declarations on the root.
inline QString Inflada(Leitor l, Forma f, qsizetype n)
{
    const QString real = Real(l);
    const QString raiz = NomeDaRaiz(l);
    switch (f) {
    case Forma::Real: return real;
    case Forma::AtributosNaRaiz: return NaMarca(real, raiz, Atributos(n));
    case Forma::AtributosNumElemento: return NaMarca(real, QStringLiteral("xMotivo"), Atributos(n));
    case Forma::AtributosEspalhados: {
        const QString muitos = (QStringLiteral("<xObs") + Atributos(10) + QStringLiteral("/>")).repeated(n / 10)
            + QStringLiteral("<xObs") + Atributos(n % 10) + QStringLiteral("/>");
        QString texto = real;
        texto.insert(texto.lastIndexOf(QStringLiteral("</")), muitos);
        return texto;
    }
    case Forma::Namespaces: return NaMarca(real, raiz, Namespaces(n));
    }
    return real;
}

// A distribution of `documentos` summaries, each holding `elementos` more
// empty elements, or a name of `texto` characters.
inline QString DistribuicaoGrande(int documentos, qsizetype elementos, qsizetype texto = 0)
{
    const QByteArray documento =
        ResumoNFe(texto > 0 ? QString(texto, QLatin1Char('A')) : QStringLiteral("LOJA DEMO LTDA"),
                  QStringLiteral("<x/>").repeated(elementos))
            .toUtf8();
    QStringList docs;
    for (int i = 0; i < documentos; ++i)
        docs << DocZip(i + 1, documento);
    return Distribuicao(docs);
}

// The worst a reader takes within its bounds: as many elements, attributes
// and namespace declarations as they allow, the declarations nested as deep
// as they may go (each element and attribute after them is looked up among
// all of them), and text up to the bytes allowed. Read or refused for what
// it says, it passes every bound.
inline QString PiorQuePassa(Leitor l, const LimitesDaResposta &b)
{
    const QString real = Real(l);
    const qsizetype folga = 64; // the real answer's own elements and attributes
    const int porElemento = b.atributosPorElemento;
    const int niveis = b.profundidade - 8;
    // Nested wrappers, each with as many declarations as a tag may hold.
    QString abre, fecha;
    qsizetype declaracoes = 0, elementos = 0, atributos = 0;
    for (int n = 0; n < niveis && declaracoes + porElemento <= b.namespaces - folga; ++n) {
        abre += QStringLiteral("<xObs");
        for (int i = 0; i < porElemento; ++i)
            abre += QStringLiteral(" xmlns:p%1=\"urn:p%1\"").arg(declaracoes++);
        abre += QLatin1Char('>');
        fecha.prepend(QStringLiteral("</xObs>"));
        ++elementos;
        atributos += porElemento;
    }
    // Then elements named by the outermost prefix, one attribute each, and
    // text in runs as long as one may be, up to the bytes allowed.
    const QString elemento = QStringLiteral("<p0:x p0:a=\"1\"/>");
    const QString corrida = QStringLiteral("<xObs>") + QString(b.texto - 1, QLatin1Char('t')) + QStringLiteral("</xObs>");
    qsizetype quantos = std::min(b.elementos - folga - elementos, b.atributos - folga - atributos);
    qsizetype corridas = 0;
    const qsizetype bytes = b.bytes - real.size() - abre.size() - fecha.size() - 4096;
    while ((corridas + 1) * corrida.size() + quantos * elemento.size() < bytes && quantos > 0) {
        ++corridas;
        --quantos;
    }
    quantos = std::min(quantos, (bytes - corridas * corrida.size()) / elemento.size());
    const QString corpo = elemento.repeated(quantos);
    const QString texto = corrida.repeated(corridas);
    QString resposta = real;
    resposta.insert(resposta.lastIndexOf(QStringLiteral("</")), abre + corpo + fecha + texto);
    return resposta;
}

// A distribution at its bounds: 50 documents that take together all the
// elements, attributes and unpacked bytes its documents may hold.
inline QString DistribuicaoNoLimite()
{
    const int documentos = int(limites_resposta::Distribuicao.partes);
    const qsizetype porDocumento = limites_resposta::DocumentosElementos / documentos - 20;
    const qsizetype bytes = limites_resposta::DocumentosBytes / documentos - 2048;
    const qsizetype texto = std::max<qsizetype>(0, (bytes - 400) / porDocumento - 16);
    const QString x = QStringLiteral("<x a=\"1\">") + QString(texto, QLatin1Char('t')) + QStringLiteral("</x>");
    QString dentro;
    dentro.reserve(porDocumento * x.size());
    for (qsizetype i = 0; i < porDocumento; ++i)
        dentro += x;
    const QByteArray documento = ResumoNFe(QStringLiteral("LOJA DEMO LTDA"), dentro).toUtf8();
    QStringList docs;
    for (int i = 0; i < documentos; ++i)
        docs << DocZip(i + 1, documento);
    return Distribuicao(docs);
}

// A distribution whose envelope is as large as it may be: documents that
// pack no smaller than their text, each docZip near its longest text.
inline QString DistribuicaoEnvelopeNoLimite()
{
    const qsizetype envelope = limites_resposta::Distribuicao.bytes - 64 * 1024;
    const qsizetype base64 = limites_resposta::Distribuicao.texto - 1024;
    // Text that gzip hardly packs (6 bits of every byte drawn).
    quint32 semente = 12345;
    const auto corrida = [&](qsizetype n) {
        QString t(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i) {
            semente = semente * 1103515245u + 12345u;
            t[i] = QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(semente >> 16) & 63]);
        }
        return t;
    };
    QStringList docs;
    qsizetype total = 0;
    for (int i = 0; total + base64 < envelope && i < limites_resposta::Distribuicao.partes; ++i) {
        QString dentro;
        while (dentro.size() * 3 / 4 * 4 / 3 < base64 * 3 / 4 * 3 / 4)
            dentro += QStringLiteral("<x>") + corrida(limites_resposta::Documento.texto - 1) + QStringLiteral("</x>");
        docs << DocZip(i + 1, ResumoNFe(QStringLiteral("LOJA DEMO LTDA"), dentro).toUtf8());
        total += docs.last().size();
    }
    return Distribuicao(docs);
}

// What a reader made of an answer.
struct Leitura {
    bool lida = false;
    bool recusada = false; // read and refused for what it holds
    QString mensagem;
};

// The synchronous answer as the authorization service reads it: as a
// consultation's answer, its own name changed; the receipt's number from
// the batch's answer.
inline Leitura LeSincrona(const QString &texto)
{
    TRetConsSitNFe r;
    Leitura l{LerRespostaSincrona(texto, r), r.Recusada, r.MsgErro};
    if (l.lida && r.nRec.isEmpty()) {
        TretEnvDFe envio;
        envio.XmlRetorno = texto;
        envio.LerXml();
    }
    return l;
}

inline Leitura Le(Leitor leitor, const QString &texto)
{
    switch (leitor) {
    case Leitor::Consulta: {
        TRetConsSitNFe r;
        r.XmlRetorno = texto;
        return {r.LerXml(), r.Recusada, r.MsgErro};
    }
    case Leitor::Sincrona: return LeSincrona(texto);
    case Leitor::Recibo: {
        TRetConsReciDFe r;
        r.Leitor.Arquivo = texto;
        return {r.LerXML(), r.Recusada, r.MsgErro};
    }
    case Leitor::Evento: {
        TRetEventoNFe r;
        r.XmlRetorno = texto;
        return {r.LerXml(), r.Recusado, r.MsgErro};
    }
    case Leitor::Distribuicao: {
        TRetDistDFeInt r(nullptr, QStringLiteral("NFe"));
        r.XmlRetorno = texto;
        return {r.LerXml(), r.Recusada, r.MsgErro};
    }
    }
    return {};
}

} // namespace respostas_infladas
