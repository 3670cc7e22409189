/*
 * Builds the request that voids a range of document numbers and reads the authority's answer to
 * it. GerarXML settles the justification and the Id, then writes the unsigned text. LerXml goes
 * the other way: it finds the answer, fills the members from it, then checks layout, range and
 * signature. Where the request stands beside the answer, lerPedido verifies that request and
 * RespostaDeOutraInutilizacao compares the two. Refusals during a reading are raised by recusar,
 * and LerXml reports them as false with the reason in MsgErro.
 */
#include "fiscal/document/InutNFe.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/MensagensLeiaute.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/NFeXmlReaderCampos.h"
#include "fiscal/document/XmlGerador.h"
#include "fiscal/document/XmlReaderBase.h"
#include "fiscal/document/XmlWriterBase.h"
#include "platform/base/DocumentChecks.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlSign.h"

namespace {

// Decimal, zero-padded to the width; a longer number keeps its first digits.
QString numeroFixo(qint64 valor, int largura)
{
    return QStringLiteral("%1").arg(valor, largura, 10, QLatin1Char('0')).left(largura);
}

// The value goes in as given, so free text must pass through EscaparTextoXml first, as xJust does
// in GerarXML.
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
    // The CPF form needs both state 51 and 11 characters; any other document is written under
    // CNPJ. In the Id a CPF gets 000 in front, which brings it to the 14 positions a CNPJ takes,
    // but the CPF element itself carries the plain 11.
    const bool cpf = cUF == 51 && documento.size() == 11;
    const QString documentoId = cpf ? QStringLiteral("000") + documento : documento;

    // State 35, year 2025, model 55, series 1 and numbers 10 to 12 give "ID", 35, 25, the 14
    // characters of the CNPJ, 55, 001, 000000010 and 000000012: 43 characters. lerPedido rebuilds
    // the same sequence to check a request, so the two must change together.
    ID = QStringLiteral("ID") + numeroFixo(cUF, 2) + numeroFixo(ano, 4).right(2) + documentoId
        + numeroFixo(modelo, 2) + numeroFixo(serie, 3) + numeroFixo(nNFIni, 9) + numeroFixo(nNFFin, 9);
    // The Id above takes the last two digits of either form, so 2025 and 25 give the same one, and
    // a second call that finds the year already cut to 25 repeats it.
    if (ano > 2000)
        ano -= 2000;

    // The signature refers to infInut by this Id, so the text is signed after this call and must
    // not change afterwards.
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

namespace {

[[noreturn]] void recusar(const QString &motivo) { throw EVUZoException(motivo); }

// The signed request of a ProcInutNFe, read and checked: its layout, its
// signature and its Id.
void lerPedido(const xml::Element &inut, TinutNFe &p)
{
    using namespace leitura_nfe;
    // The layout comes first, so the values read below have already met it. The fields are then
    // read before the signature is checked, because the refusals name the request by its Id.
    ConferirLeiauteMensagem(inut);
    const xml::Element inf = filho(inut, "infInut");
    if (inf.isNull())
        recusar(QStringLiteral("Arquivo xml incorreto: o pedido de inutilização (inutNFe) não contém infInut."));
    p.tpAmb = codigo(inf, "tpAmb", StrToTpAmb);
    p.cUF = inteiro(inf, "cUF");
    p.ano = inteiro(inf, "ano");
    p.CNPJ = ObterCNPJCPFTag(inf);
    p.modelo = inteiro(inf, "mod");
    p.serie = inteiro(inf, "serie");
    p.nNFIni = inteiro(inf, "nNFIni");
    p.nNFFin = inteiro(inf, "nNFFin");
    p.xJust = texto(inf, "xJust");
    p.ID = ObterConteudoAtributo(inf, QStringLiteral("Id"));
    // A request with no signature gets its own message, apart from one whose signature does not
    // verify.
    if (unico(inut, "Signature", NamespaceAssinatura()).isNull())
        recusar(QStringLiteral("O pedido de inutilização %1 não está assinado (falta o elemento Signature).").arg(p.ID));
    QString erro;
    if (!xml::verifyElement(inut, &erro, QStringLiteral("Id"), QStringLiteral("infInut")))
        recusar(QStringLiteral("A assinatura do pedido de inutilização %1 não confere com o pedido como ele está: %2.")
                    .arg(p.ID, erro));
    const QString documento = DigitosELetras(p.CNPJ);
    // Rebuilds the Id in the way GerarXML composes it: the year is reduced to two digits (25 stays
    // 25) and an 11-character document gets 000 in front.
    const QString esperado = QStringLiteral("ID") + numeroFixo(p.cUF, 2) + numeroFixo(p.ano % 100, 2)
        + (documento.size() == 11 ? QStringLiteral("000") + documento : documento) + numeroFixo(p.modelo, 2)
        + numeroFixo(p.serie, 3) + numeroFixo(p.nNFIni, 9) + numeroFixo(p.nNFFin, 9);
    // A signature that verifies shows the request is unchanged, not that its Id describes it,
    // hence this separate comparison. The Id found is cut to 60 characters to keep the message
    // short whatever the text holds.
    if (p.ID != esperado)
        recusar(QStringLiteral("Arquivo xml incorreto: o Id do pedido de inutilização é %1, e o pedido é da série %2, "
                               "números %3 a %4 (nNFIni, nNFFin), do modelo %5, do ano %6 e do estado %7, cujo Id é %8.")
                    .arg(p.ID.left(60))
                    .arg(p.serie)
                    .arg(p.nNFIni)
                    .arg(p.nNFFin)
                    .arg(p.modelo)
                    .arg(p.ano % 100, 2, 10, QLatin1Char('0'))
                    .arg(p.cUF)
                    .arg(esperado));
}

} // namespace

QString RespostaDeOutraInutilizacao(const TinutNFe &p, const TRetInutNFe &r)
{
    if (r.tpAmb != p.tpAmb)
        return QStringLiteral("a resposta é do ambiente de %1 e o pedido, do ambiente de %2.")
            .arg(AmbienteDescrito(r.tpAmb), AmbienteDescrito(p.tpAmb));
    // These two codes make a missing field count. With cStat 102 and no nNFFin, the reason
    // returned says the answer registers the voiding without giving nNFFin; with a rejection code
    // the same gap is passed over.
    const bool registrada = r.cStat == 102 || r.cStat == 563;
    struct Campo {
        const char *nome;
        QString daResposta, doPedido;
    };
    const QString documento = DigitosELetras(p.CNPJ);
    // Both sides are brought to one form before they are compared: years 2025 and 25 both become
    // 25, and the issuer goes through DigitosELetras on each side. The order matters to the user,
    // since the first field that is missing from a registration or differs is the one named.
    const Campo campos[] = {
        {"cUF", QString::number(r.cUF), QString::number(p.cUF)},
        {"ano", QString::number(r.ano % 100), QString::number(p.ano % 100)},
        {documento.size() == 11 ? "CPF" : "CNPJ", DigitosELetras(r.CNPJ), documento},
        {"mod", QString::number(r.Modelo), QString::number(p.modelo)},
        {"serie", QString::number(r.Serie), QString::number(p.serie)},
        {"nNFIni", QString::number(r.nNFIni), QString::number(p.nNFIni)},
        {"nNFFin", QString::number(r.nNFFin), QString::number(p.nNFFin)},
    };
    for (const Campo &c : campos) {
        const QString nome = QString::fromLatin1(c.nome);
        // The answer's CNPJ member is filled from either tag, so either name in Campos counts as
        // the issuer having been given.
        const bool presente = r.Campos.contains(nome)
            || (nome == QLatin1String("CNPJ") && r.Campos.contains(QStringLiteral("CPF")))
            || (nome == QLatin1String("CPF") && r.Campos.contains(QStringLiteral("CNPJ")));
        if (!presente) {
            if (registrada)
                return QStringLiteral("a resposta registra a inutilização sem dizer %1.").arg(nome);
            continue;
        }
        if (c.daResposta != c.doPedido)
            return QStringLiteral("a resposta é de %1 %2 e o pedido, de %1 %3.").arg(nome, c.daResposta, c.doPedido);
    }
    return {};
}

// XmlRetorno must be set before the call. Members are assigned as they are read, so after a false
// result they may hold values of an answer that a later check refused, or values of an earlier
// reading; rely on them only after true.
bool TRetInutNFe::LerXml()
{
    MsgErro.clear();
    Recusada = false;
    if (XmlRetorno.isEmpty()) {
        MsgErro = QStringLiteral("Resposta vazia");
        return false;
    }
    return LerComMotivo(MsgErro, QStringLiteral("Resposta de inutilização ilegível"), [&] {
        using namespace leitura_nfe;
        xml::Document doc;
        CarregarResposta(doc, XmlRetorno, limites_resposta::Outras, Recusada);
        const xml::Element raiz = doc.root();
        // The answer is the root, a direct child of it (ProcInutNFe) or the
        // content of a SOAP body; any other text was not understood.
        xml::Element ret = LocalizarResposta(raiz, {QStringLiteral("retInutNFe")});
        if (ret.isNull())
            ret = filho(raiz, "retInutNFe");
        if (ret.isNull() || ret.namespaceUri() != NamespaceNFe())
            recusar(QStringLiteral("o texto não é uma resposta de inutilização (retInutNFe) no namespace da NF-e"));
        // Before anything is looked up by name: an element of another
        // namespace is named as such, never taken nor missed.
        ConferirNamespaces(ret, NamespaceNFe());
        const xml::Element inf = filho(ret, "infInut");
        if (inf.isNull())
            recusar(QStringLiteral("Arquivo xml incorreto: a resposta de inutilização (retInutNFe) não contém infInut."));
        versao = ObterConteudoAtributo(ret, QStringLiteral("versao"));
        Id = ObterConteudoAtributo(inf, QStringLiteral("Id"));
        tpAmb = codigo(inf, "tpAmb", StrToTpAmb);
        verAplic = texto(inf, "verAplic");
        cStat = codigoSituacao(inf);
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
        // Rebuilt at each reading that gets this far, from the direct children of infInut.
        // RespostaDeOutraInutilizacao needs it to tell a field the answer gave from one it left
        // out, which the numeric members alone do not show.
        Campos.clear();
        for (const xml::Element &c : inf.children())
            if (c.namespaceUri() == NamespaceNFe())
                Campos << c.localName();
        ConferirLeiauteMensagem(ret);
        // Compared only when the answer gives both ends, since one that registers nothing may omit
        // them. A range of one number is accepted: 10 to 10 passes, 10 to 9 is refused.
        if (Campos.contains(QStringLiteral("nNFIni")) && Campos.contains(QStringLiteral("nNFFin")) && nNFIni > nNFFin)
            recusar(QStringLiteral("Arquivo xml incorreto: a faixa inutilizada começa em %1 (nNFIni) e termina antes, "
                                   "em %2 (nNFFin).")
                        .arg(nNFIni)
                        .arg(nNFFin));
        // Where the authority signed its answer, the signature holds for it
        // as it stands.
        if (!unico(ret, "Signature", NamespaceAssinatura()).isNull()) {
            QString erro;
            // Recusada is set before recusar raises, so the caller can tell a signature that does
            // not hold from a text that was not understood.
            Recusada = !xml::verifyElement(ret, &erro, QStringLiteral("Id"), QStringLiteral("infInut"));
            if (Recusada)
                recusar(QStringLiteral("A assinatura da SEFAZ na resposta de inutilização (retInutNFe) não confere com a "
                                       "resposta como ela está: %1.")
                            .arg(erro));
        }
        // Beside its request the answer must be about it.
        const xml::Element pedido = ret.parent().isNull() ? xml::Element() : filho(ret.parent(), "inutNFe");
        if (!pedido.isNull()) {
            TinutNFe p;
            lerPedido(pedido, p);
            // This comes last because it needs the answer's members and Campos filled, and a
            // request whose signature and Id lerPedido has already checked.
            const QString motivo = RespostaDeOutraInutilizacao(p, *this);
            if (!motivo.isEmpty())
                recusar(QStringLiteral("A resposta (retInutNFe) do pedido de inutilização %1 não é sobre ele: %2")
                            .arg(p.ID, motivo));
        }
        return true;
    });
}
