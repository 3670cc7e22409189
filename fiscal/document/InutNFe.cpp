#include "fiscal/document/InutNFe.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/NFeXmlReaderCampos.h"
#include "fiscal/document/XmlGerador.h"
#include "fiscal/document/XmlReaderBase.h"
#include "fiscal/document/XmlWriterBase.h"
#include "platform/base/DocumentChecks.h"
#include "platform/xml/XmlDom.h"

namespace {

// Decimal, zero-padded to the width; a longer number keeps its first digits.
QString numeroFixo(qint64 valor, int largura)
{
    return QStringLiteral("%1").arg(valor, largura, 10, QLatin1Char('0')).left(largura);
}

QString tag(const QString &nome, const QString &valor)
{
    return QLatin1Char('<') + nome + QLatin1Char('>') + valor + QStringLiteral("</") + nome + QLatin1Char('>');
}

} // namespace

QString TinutNFe::GerarXML()
{
    // Refused here, before anything changes, rather than sent and rejected
    // by the schema.
    xJust = NormalizarJustificativa(xJust, QStringLiteral("da inutilização"));
    const QString documento = DigitosELetras(CNPJ);
    const bool cpf = cUF == 51 && documento.size() == 11;
    const QString documentoId = cpf ? QStringLiteral("000") + documento : documento;

    ID = QStringLiteral("ID") + numeroFixo(cUF, 2) + numeroFixo(ano, 4).right(2) + documentoId
        + numeroFixo(modelo, 2) + numeroFixo(serie, 3) + numeroFixo(nNFIni, 9) + numeroFixo(nNFFin, 9);
    if (ano > 2000)
        ano -= 2000;

    return QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"%2\">").arg(QLatin1String(kNamespaceNFe), EscaparTextoXml(Versao))
        + QStringLiteral("<infInut Id=\"%1\">").arg(EscaparTextoXml(ID))
        + tag(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb))
        + tag(QStringLiteral("xServ"), QStringLiteral("INUTILIZAR"))
        + tag(QStringLiteral("cUF"), QString::number(cUF))
        + tag(QStringLiteral("ano"), QStringLiteral("%1").arg(ano, 2, 10, QLatin1Char('0')))
        + tag(cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), documento)
        + tag(QStringLiteral("mod"), QString::number(modelo))
        + tag(QStringLiteral("serie"), QString::number(serie))
        + tag(QStringLiteral("nNFIni"), QString::number(nNFIni))
        + tag(QStringLiteral("nNFFin"), QString::number(nNFFin))
        + tag(QStringLiteral("xJust"), EscaparTextoXml(xJust))
        + QStringLiteral("</infInut></inutNFe>");
}

bool TRetInutNFe::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        using namespace leitura_nfe;
        xml::Document doc;
        doc.loadFromXml(XmlRetorno);
        const xml::Element raiz = doc.root();
        // The answer is the root, a direct child of it (procInutNFe) or the
        // content of a SOAP body; any other text was not understood.
        xml::Element ret = LocalizarResposta(raiz, {QStringLiteral("retInutNFe")});
        if (ret.isNull())
            ret = filho(raiz, "retInutNFe");
        if (ret.isNull() || ret.namespaceUri() != NamespaceNFe())
            return false;
        const xml::Element inf = filho(ret, "infInut");
        if (inf.isNull())
            return false;
        versao = ObterConteudoAtributo(ret, QStringLiteral("versao"));
        Id = ObterConteudoAtributo(inf, QStringLiteral("Id"));
        tpAmb = codigo(inf, "tpAmb", StrToTpAmb);
        verAplic = texto(inf, "verAplic");
        cStat = inteiro(inf, "cStat");
        xMotivo = texto(inf, "xMotivo");
        cUF = inteiro(inf, "cUF");
        ano = inteiro(inf, "ano");
        CNPJ = ObterCNPJCPFTag(inf);
        Modelo = inteiro(inf, "mod");
        Serie = inteiro(inf, "serie");
        nNFIni = inteiro(inf, "nNFIni");
        nNFFin = inteiro(inf, "nNFFin");
        dhRecbto = conteudo(inf, "dhRecbto", T::tcDatHor).toDateTime();
        nProt = texto(inf, "nProt");
        xJust = texto(inf, "xJust");
        return true;
    } catch (...) {
        return false;
    }
}
