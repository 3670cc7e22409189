#include "fiscal/services/NFeMensagens.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/MensagensLeiaute.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/services/DFeWebService.h"
#include "fiscal/services/NFeMensagensLeitura.h"

#include <QDateTime>
#include <QFile>

using namespace nfe_leitura;

namespace {

const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kArquivoNaoEncontrado = QStringLiteral("Arquivo não encontrado");

QString elemento(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + valor + QStringLiteral("</") + tag + QLatin1Char('>');
}

QString lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (caminho.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        throw EVUZoException(kArquivoNaoEncontrado);
    QString t = QString::fromUtf8(f.readAll());
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    return t;
}

// Text between the first "<tag" ... ">" and "</tag>" of a text (first occurrence).
QString entre(const QString &texto, const QString &tag) { return ConteudoElemento(texto, tag); }

} // namespace

// ---- writers ----

TConsStatServ::TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                             bool AGerarcUF)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupoMsg(AtagGrupoMsg), m_gerarcUF(AGerarcUF)
{
}

QString TConsStatServ::GerarXML() const
{
    QString x = QStringLiteral("<consStatServ") + m_tagGrupoMsg + QLatin1Char(' ') + m_nameSpace + QStringLiteral(" versao=\"")
        + m_versao + QStringLiteral("\">") + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb));
    if (m_gerarcUF)
        x += elemento(QStringLiteral("cUF"), QString::number(cUF));
    x += QStringLiteral("<xServ>STATUS</xServ></consStatServ") + m_tagGrupoMsg + QLatin1Char('>');
    return x;
}

QString TConsStatServ::ObterNomeArquivo() const { return AgoraArquivo() + QStringLiteral("-ped-sta.xml"); }

TConsReciDFe::TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupoMsg(AtagGrupoMsg)
{
}

bool TConsReciDFe::GerarXML()
{
    Gerador.LimparAlertas();
    Gerador.LimparArquivo();
    Gerador.wTexto(QStringLiteral("<consReci") + m_tagGrupoMsg + QLatin1Char(' ') + m_nameSpace + QStringLiteral(" versao=\"")
                   + m_versao + QStringLiteral("\">"));
    Gerador.wCampoStr(QStringLiteral("BP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                      QStringLiteral("Identificação do Ambiente"));
    Gerador.wCampoStr(QStringLiteral("BP04"), QStringLiteral("nRec"), 15, 15, 1, nRec, QStringLiteral("Numero do recibo"));
    Gerador.wTexto(QStringLiteral("</consReci") + m_tagGrupoMsg + QLatin1Char('>'));
    return Gerador.ListaDeAlertas.isEmpty();
}

QString TConsReciDFe::ObterNomeArquivo() const { return Digitos(nRec) + QStringLiteral("-ped-rec.xml"); }

QString TConsSitNFe::GerarXML() const
{
    return QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\">").arg(QLatin1String(kNamespaceNFe), Versao)
        + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb)) + QStringLiteral("<xServ>CONSULTAR</xServ>")
        + elemento(QStringLiteral("chNFe"), EscaparTextoXml(chNFe)) + QStringLiteral("</consSitNFe>");
}

QString TConsSitNFe::ObterNomeArquivo() const { return Digitos(chNFe) + QStringLiteral("-ped-sit.xml"); }

// ---- readers ----

bool TretEnvDFe::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = AmbienteEstrito(r, QStringLiteral("tpAmb"));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        const xml::Element rec = Filho(r, QStringLiteral("infRec"));
        if (rec) {
            infRec.nRec = Texto(rec, QStringLiteral("nRec"));
            infRec.dhRecbto = DataHora(rec, QStringLiteral("dhRecbto"));
            infRec.tMed = Inteiro(rec, QStringLiteral("tMed"));
        }
        ConferirLeiauteMensagem(r);
    });
}

bool TRetConsStatServ::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = AmbienteEstrito(r, QStringLiteral("tpAmb"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        dhRecbto = DataHora(r, QStringLiteral("dhRecbto"));
        tMed = Inteiro(r, QStringLiteral("tMed"));
        dhRetorno = DataHora(r, QStringLiteral("dhRetorno"));
        xObs = Texto(r, QStringLiteral("xObs"));
        ConferirLeiauteMensagem(r);
    });
}

void TProtDFeCollection::Assign(const TProtDFeCollection &De)
{
    Clear();
    for (const TProtDFeCollectionItem &i : De)
        Add() = i;
}

bool TRetConsReciDFe::LerXML()
{
    return LerSeguro(MsgErro, [&] {
        const QString grupo = QStringLiteral("retConsReci") + m_tagGrupoMsg;
        const QString texto = ElementoCompleto(Leitor.Arquivo, grupo);
        if (texto.isEmpty())
            throw ErroLeitura(QStringLiteral("Elemento %1 não encontrado na resposta").arg(grupo));
        const xml::Document doc = Carregar(Leitor.Arquivo);
        const xml::Element g = Descendente(doc.root(), grupo);
        versao = Atributo(g, QStringLiteral("versao"));
        tpAmb = Ambiente(g, QStringLiteral("tpAmb"));
        verAplic = Texto(g, QStringLiteral("verAplic"));
        nRec = Texto(g, QStringLiteral("nRec"));
        cStat = Inteiro(g, QStringLiteral("cStat"));
        xMotivo = Texto(g, QStringLiteral("xMotivo"));
        cUF = Inteiro(g, QStringLiteral("cUF"));
        cMsg = Inteiro(g, QStringLiteral("cMsg"));
        xMsg = Texto(g, QStringLiteral("xMsg"));
        ProtDFe.Clear();
        if (cStat != 104) {
            ConferirLeiauteMensagem(g);
            return;
        }
        const QString nomeProt = QStringLiteral("prot") + m_tagGrupoMsg;
        qsizetype pos = 0;
        for (const xml::Element &p : g.findAllAnyNs(nomeProt)) {
            TProtDFeCollectionItem &item = ProtDFe.Add();
            qsizetype fim = 0;
            item.XMLprotDFe = ElementoCompleto(Leitor.Arquivo, nomeProt, pos, &fim);
            pos = fim;
            const xml::Element inf = Filho(p, QStringLiteral("infProt"));
            item.Id = Atributo(inf, QStringLiteral("Id"));
            item.tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
            item.verAplic = Texto(inf, QStringLiteral("verAplic"));
            item.chDFe = Texto(inf, QStringLiteral("ch") + m_tagGrupoMsg);
            item.dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
            item.nProt = Texto(inf, QStringLiteral("nProt"));
            item.digVal = Digest(inf, QStringLiteral("digVal"));
            item.cStat = Inteiro(inf, QStringLiteral("cStat"));
            item.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
            item.cMsg = Inteiro(inf, QStringLiteral("cMsg"));
            item.xMsg = Texto(inf, QStringLiteral("xMsg"));
        }
        ConferirLeiauteMensagem(g);
    });
}

// ---- nfeProc ----

TProcDFe::TProcDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupo, const QString &AtagDFe)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupo(AtagGrupo), m_tagDFe(AtagDFe)
{
}

void TProcDFe::Assign(const TProcDFe &De)
{
    PathDFe = De.PathDFe;
    PathRetConsReciDFe = De.PathRetConsReciDFe;
    PathRetConsSitDFe = De.PathRetConsSitDFe;
    Id = De.Id;
    tpAmb = De.tpAmb;
    verAplic = De.verAplic;
    chDFe = De.chDFe;
    dhRecbto = De.dhRecbto;
    nProt = De.nProt;
    digVal = De.digVal;
    cStat = De.cStat;
    xMotivo = De.xMotivo;
    cMsg = De.cMsg;
    xMsg = De.xMsg;
    XML_DFe = De.XML_DFe;
    XML_prot = De.XML_prot;
}

QString TProcDFe::ProtocoloDosValores() const
{
    // A version beginning with "SV" is a shared authority: the state is the key's.
    QString uf = verAplic.left(2).toUpper();
    if (uf == QLatin1String("SV") || OffsetUTCdaUF(uf).isEmpty())
        uf = UFdoCodigoIBGE(chDFe.left(2).toInt());
    QString data;
    if (dhRecbto != 0) {
        const QString offset = OffsetUTCdaUF(uf);
        data = ToQDateTime(dhRecbto).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
            + (offset.isEmpty() ? QStringLiteral("-03:00") : offset);
    }
    return QStringLiteral("<prot%1 versao=\"%2\"><infProt Id=\"ID%3\">").arg(m_tagDFe, m_versao, nProt)
        + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb)) + elemento(QStringLiteral("verAplic"), EscaparTextoXml(verAplic))
        + elemento(QStringLiteral("ch") + m_tagDFe, EscaparTextoXml(chDFe)) + elemento(QStringLiteral("dhRecbto"), data)
        + elemento(QStringLiteral("nProt"), nProt) + elemento(QStringLiteral("digVal"), EscaparTextoXml(digVal))
        + elemento(QStringLiteral("cStat"), QString::number(cStat))
        + elemento(QStringLiteral("xMotivo"), EscaparTextoXml(xMotivo)) + elemento(QStringLiteral("cMsg"), QString::number(cMsg))
        + elemento(QStringLiteral("xMsg"), EscaparTextoXml(xMsg)) + QStringLiteral("</infProt></prot") + m_tagDFe
        + QLatin1Char('>');
}

void TProcDFe::LerDosArquivos()
{
    nProt = Digitos(nProt);
    const QString documento = lerArquivo(PathDFe);
    const QString marca = QStringLiteral("Id=\"") + m_tagDFe;
    const qsizetype a = documento.indexOf(marca);
    if (a >= 0) {
        const qsizetype inicio = a + marca.size();
        chDFe = documento.mid(inicio, documento.indexOf(QLatin1Char('"'), inicio) - inicio);
    } else {
        chDFe.clear();
    }
    if (chDFe.isEmpty())
        throw EVUZoException(QStringLiteral("Numero da chave da DFe: ") + kNenhumValor);

    QString protocolo;
    const QString prot = QStringLiteral("prot") + m_tagDFe;
    const QString ch = QStringLiteral("ch") + m_tagDFe;
    if (PathRetConsReciDFe.isEmpty() && PathRetConsSitDFe.isEmpty()) {
        if (chDFe.isEmpty() && nProt.isEmpty())
            throw EVUZoException(kArquivoNaoEncontrado);
        protocolo = ProtocoloDosValores();
    } else if (PathRetConsSitDFe.isEmpty()) {
        const QString resposta = lerArquivo(PathRetConsReciDFe);
        qsizetype pos = 0;
        for (;;) {
            qsizetype fim = 0;
            const QString grupo = ElementoCompleto(resposta, prot, pos, &fim);
            if (grupo.isEmpty())
                break;
            pos = fim;
            if (entre(grupo, ch).trimmed() != chDFe)
                continue;
            nProt = entre(grupo, QStringLiteral("nProt")).trimmed();
            if (nProt.isEmpty())
                throw EVUZoException(kNenhumValor);
            protocolo = grupo;
            if (!protocolo.contains(QLatin1String("infProt Id")))
                protocolo.replace(QLatin1String("<infProt>"), QStringLiteral("<infProt Id=\"ID%1\">").arg(nProt));
            break;
        }
        // No protocol of this document in the answer: never another one's.
        if (protocolo.isEmpty())
            throw EVUZoException(kNenhumValor);
    } else if (PathRetConsReciDFe.isEmpty()) {
        const QString resposta = lerArquivo(PathRetConsSitDFe);
        const QString situacao = entre(resposta, QStringLiteral("cStat")).trimmed();
        const bool cancelada = situacao == QLatin1String("101") || situacao == QLatin1String("151")
            || situacao == QLatin1String("155");
        const QString parte = entre(resposta, cancelada ? QStringLiteral("infCanc") : QStringLiteral("infProt"));
        nProt = entre(parte, QStringLiteral("nProt")).trimmed();
        auto doArquivo = [&](const QString &tag) { return elemento(tag, entre(resposta, tag)); };
        auto daParte = [&](const QString &tag) { return elemento(tag, entre(parte, tag)); };
        protocolo = QStringLiteral("<%1 versao=\"%2\"><infProt Id=\"ID%3\">").arg(prot, m_versao, nProt)
            + doArquivo(QStringLiteral("tpAmb")) + doArquivo(QStringLiteral("verAplic")) + doArquivo(ch)
            + daParte(QStringLiteral("dhRecbto")) + daParte(QStringLiteral("nProt")) + doArquivo(QStringLiteral("digVal"))
            + doArquivo(QStringLiteral("cStat")) + doArquivo(QStringLiteral("xMotivo")) + doArquivo(QStringLiteral("cMsg"))
            + doArquivo(QStringLiteral("xMsg")) + QStringLiteral("</infProt></") + prot + QLatin1Char('>');
    }
    XML_DFe = documento;
    XML_prot = protocolo;
}

QString TProcDFe::GerarXML()
{
    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        LerDosArquivos();
    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        return QString();
    const QString abre = QLatin1Char('<') + m_tagDFe + QStringLiteral(" xmlns");
    const QString fecha = QStringLiteral("</") + m_tagDFe + QLatin1Char('>');
    const qsizetype inicio = XML_DFe.indexOf(abre);
    const qsizetype fim = inicio < 0 ? -1 : XML_DFe.indexOf(fecha, inicio);
    if (inicio < 0 || fim < 0)
        return QString();
    return QLatin1Char('<') + m_tagGrupo + QLatin1Char(' ') + m_nameSpace + QStringLiteral(" versao=\"") + m_versao
        + QStringLiteral("\">") + XML_DFe.mid(inicio, fim + fecha.size() - inicio) + XML_prot + QStringLiteral("</")
        + m_tagGrupo + QLatin1Char('>');
}

// ---- consultation answer ----

TRetConsSitNFe::TRetConsSitNFe(const QString &AVersao)
    : m_protNFe(std::make_unique<TProcDFe>(AVersao, QStringLiteral("xmlns=\"%1\"").arg(QLatin1String(kNamespaceNFe)),
                                           QStringLiteral("nfeProc"), QStringLiteral("NFe")))
{
}

bool TRetConsSitNFe::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        versao = Atributo(r, QStringLiteral("versao"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        tpAmb = Ambiente(r, QStringLiteral("tpAmb"));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        nRec = Texto(r, QStringLiteral("nRec"));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        dhRecbto = DataHora(r, QStringLiteral("dhRecbto"));
        chNfe = Texto(r, QStringLiteral("chNFe"));

        static const QList<int> comProtocolo{100, 101, 104, 150, 151, 155};
        const xml::Element prot = Filho(r, QStringLiteral("protNFe"));
        if (comProtocolo.contains(cStat) && prot) {
            XMLprotNFe = ElementoCompleto(XmlRetorno, QStringLiteral("protNFe"));
            const xml::Element inf = Filho(prot, QStringLiteral("infProt"));
            TProcDFe &p = *m_protNFe;
            p.tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
            p.verAplic = Texto(inf, QStringLiteral("verAplic"));
            p.chDFe = Texto(inf, QStringLiteral("chNFe"));
            p.dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
            p.nProt = Texto(inf, QStringLiteral("nProt"));
            p.digVal = Digest(inf, QStringLiteral("digVal"));
            p.cStat = Inteiro(inf, QStringLiteral("cStat"));
            p.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
            p.cMsg = Inteiro(inf, QStringLiteral("cMsg"));
            p.xMsg = Texto(inf, QStringLiteral("xMsg"));
        }

        m_retCancNFe.cStat = 0;
        const xml::Element inf = Filho(Filho(r, QStringLiteral("retCancNFe")), QStringLiteral("infCanc"));
        if ((cStat == 101 || cStat == 151 || cStat == 155) && inf) {
            m_retCancNFe.versao = Atributo(Filho(r, QStringLiteral("retCancNFe")), QStringLiteral("versao"));
            m_retCancNFe.tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
            m_retCancNFe.verAplic = Texto(inf, QStringLiteral("verAplic"));
            m_retCancNFe.cStat = Inteiro(inf, QStringLiteral("cStat"));
            m_retCancNFe.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
            m_retCancNFe.cUF = Inteiro(inf, QStringLiteral("cUF"));
            m_retCancNFe.chNFE = Texto(inf, QStringLiteral("chNFe"));
            m_retCancNFe.dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
            m_retCancNFe.nProt = Texto(inf, QStringLiteral("nProt"));
        }

        m_procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        qsizetype pos = 0;
        for (int i = 0, n = int(r.findAllAnyNs(QStringLiteral("procEventoNFe")).size()); i < n; ++i) {
            qsizetype fim = 0;
            const QString texto = ElementoCompleto(XmlRetorno, QStringLiteral("procEventoNFe"), pos, &fim);
            pos = fim;
            TRetEventoNFe &ev = m_procEventoNFe->New().RetEventoNFe;
            ev.XmlRetorno = texto;
            if (!ev.LerXml())
                throw ErroLeitura(QStringLiteral("Evento %1 da consulta ilegível: %2").arg(i + 1).arg(ev.MsgErro));
        }
        ConferirLeiauteMensagem(r);
    });
}
