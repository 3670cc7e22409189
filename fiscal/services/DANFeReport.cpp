/*
 * Holds what the report classes share: output path and file name, number formats, and the texts
 * and amounts printed for a note. The print operations here only raise a not-implemented error. A
 * report and its TVUZoNFe component point at each other, and attaching, detaching and destruction
 * keep both ends in step. PathPDF works out the folder on each call and can pass it through
 * AjustarPathPDF, which picks a note of the attached component. The text builders return pieces
 * that carry their own separators, so a caller can simply append them.
 */
#include "fiscal/services/DANFeReport.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeModelo.h"
#include "fiscal/services/DANFeFormatos.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/Format.h"
#include "platform/paths/AppPaths.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

qsizetype UltimoSeparador(const QString &caminho)
{
    // Accepts both kinds of separator, whatever the platform; -1 when there is none, so that sep +
    // 1 is then the start of the text.
    return std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
}

// The separator the path already uses; "/" when it has none.
QChar SeparadorDe(const QString &caminho)
{
    return caminho.contains(u'\\') && !caminho.contains(u'/') ? u'\\' : u'/';
}

QString ComSeparadorFinal(const QString &caminho)
{
    // An empty path stays empty; adding a separator would turn it into the root folder.
    if (caminho.isEmpty() || caminho.endsWith(u'/') || caminho.endsWith(u'\\'))
        return caminho;
    return caminho + SeparadorDe(caminho);
}

bool TemExtensao(const QString &caminho)
{
    const qsizetype ponto = caminho.lastIndexOf(u'.');
    // The dot must lie in the last part and have something after it. In dir.v1/nota the dot is at
    // 3 and the separator at 6, so there is no extension; a name ending in a dot has none either.
    return ponto > UltimoSeparador(caminho) && ponto < caminho.size() - 1;
}

bool IndiceValido(const TNFe &n, int i) { return i >= 0 && i < n.Det.Count(); }

} // namespace

// ------------------------------------------------------------ TCasasDecimais

void TCasasDecimais::SetqCom(int v) { m_qCom = std::clamp(v, 0, 4); }
// Values out of range are moved to the nearest limit, not refused: 12 is stored as 10. The result
// becomes the number of zeros in the mask.
void TCasasDecimais::SetvUnCom(int v) { m_vUnCom = std::clamp(v, 0, 10); }
void TCasasDecimais::SetAliquota(int v) { m_aliquota = std::clamp(v, 0, 4); }

// ------------------------------------------------------------ TVUZoDFeReport

void TVUZoDFeReport::SetNumCopias(int v)
{
    // A negative number is ignored and the former value stays; zero is accepted.
    if (v >= 0)
        m_numCopias = v;
}

void TVUZoDFeReport::SetNomeDocumento(const QString &AValue)
{
    if (AValue == m_nomeDocumento)
        return;
    QString nome = AValue.trimmed();
    const qsizetype sep = UltimoSeparador(nome);
    if (sep >= 0) {
        // The folder is passed on with its final separator, so SetPathPDF finds no extension in it
        // and does not call back here. The two setters call each other and rely on this to end.
        SetPathPDF(nome.left(sep + 1));
        nome = nome.mid(sep + 1);
    }
    // A value that is only a folder, such as /out/, leaves the name empty, and no bare extension
    // is made of it.
    if (!nome.isEmpty() && !TemExtensao(nome))
        nome += QStringLiteral(".pdf");
    m_nomeDocumento = nome;
}

void TVUZoDFeReport::SetPathPDF(const QString &AValue)
{
    if (AValue == m_pathPDF)
        return;
    QString pasta = AValue.trimmed();
    // A last part with an extension is taken as a file name: /out/nota.pdf sets the name nota.pdf
    // and the folder /out/. The name passed on holds no separator, so SetNomeDocumento does not
    // come back here.
    if (TemExtensao(pasta)) {
        const qsizetype sep = UltimoSeparador(pasta);
        SetNomeDocumento(pasta.mid(sep + 1));
        pasta = sep >= 0 ? pasta.left(sep + 1) : QString();
        if (pasta.isEmpty())
            return; // a bare file name changes only the name
    }
    m_pathPDF = ComSeparadorFinal(pasta);
}

QString TVUZoDFeReport::PathPDF()
{
    QString pasta = m_pathPDF.trimmed();
    // The default is worked out here and not stored, so m_pathPDF stays empty.
    if (pasta.isEmpty())
        pasta = AppPaths::programFolder() + QStringLiteral("/pdf/");
    if (UsaSeparadorPathPDF)
        pasta = ComSeparadorFinal(AjustarPathPDF(pasta));
    return pasta;
}

QString TVUZoDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais)
{
    double inteira = 0;
    // modf returns the fraction. With qCom at 2, 2.5 gives 2,50, while 2 goes through FloatToStr
    // without decimals unless dForcarDecimais is set.
    if (std::modf(dValor, &inteira) > 0 || dForcarDecimais) {
        if (CasasDecimais.Formato == TDetFormato::tdetMascara)
            return FormatarComMascara(dValor, CasasDecimais.MaskqCom);
        return FormatarComMascara(dValor, MascaraDecimais(CasasDecimais.qCom()));
    }
    return FloatToStr(dValor);
}

QString TVUZoDFeReport::FormatarValorUnitario(double dValor)
{
    // An empty MaskvUnCom still prints two decimals, because FormatarComMascara replaces an empty
    // mask with the money mask.
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return FormatarComMascara(dValor, CasasDecimais.MaskvUnCom);
    return FormatarComMascara(dValor, MascaraDecimais(CasasDecimais.vUnCom()));
}

QString TVUZoDFeReport::FormatarAliquota(double dValor)
{
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return FormatarComMascara(dValor, CasasDecimais.MaskAliquota);
    return FormatarComMascara(dValor, MascaraDecimais(CasasDecimais.Aliquota()));
}

void TVUZoDFeReport::GerarErroNaoImplementado(const QString &AOperacao) const
{
    throw EVUZoNFeException(AOperacao + QStringLiteral(" não implementado em: ") + NomeClasse());
}

// ------------------------------------------------------ TVUZoDFeDANFeReport

TVUZoDFeDANFeReport::~TVUZoDFeDANFeReport()
{
    // The component is asked whether it still points here, so that another report attached since
    // then is not detached.
    if (m_vuzoNFe && m_vuzoNFe->DANFE() == this)
        m_vuzoNFe->SetDANFE(nullptr);
}

void TVUZoDFeDANFeReport::SetVUZoNFe(TVUZoComponente *AValue)
{
    auto *nfe = dynamic_cast<TVUZoNFe *>(AValue);
    // The cast gives null both for a null AValue and for a wrong type. Only the wrong type is an
    // error; null is the way to detach.
    if (AValue && !nfe)
        throw EVUZoNFeException(QStringLiteral("VUZoDANFE.NFE deve ser do tipo TVUZoNFe"));
    if (nfe == m_vuzoNFe)
        return;
    // The old component is released before the new one is attached, so it does not keep pointing
    // at this report.
    if (m_vuzoNFe && m_vuzoNFe->DANFE() == this)
        m_vuzoNFe->SetDANFE(nullptr);
    m_vuzoNFe = nullptr;
    // This method never stores nfe itself, so m_vuzoNFe remains null unless SetDANFE fills it in.
    if (nfe)
        nfe->SetDANFE(this);
}

void TVUZoDFeDANFeReport::Notification(TVUZoComponente *AComponent)
{
    TVUZoDFeReport::Notification(AComponent);
    // Forgets a component that is going away; otherwise the destructor and the text methods would
    // use a dangling pointer. The upcast makes both sides the same pointer type.
    if (m_vuzoNFe && static_cast<TVUZoComponente *>(m_vuzoNFe) == AComponent)
        m_vuzoNFe = nullptr;
}

// Like the other print operations below, it ignores its arguments and raises EVUZoNFeException
// with the name of the operation and of the class.
void TVUZoDFeDANFeReport::ImprimirDANFE(TNFe *) { GerarErroNaoImplementado(QStringLiteral("ImprimirDANFE")); }

void TVUZoDFeDANFeReport::ImprimirDANFECancelado(TNFe *ANFe)
{
    // ImprimirDANFE takes no argument for the cancelled state, so it travels in this member for
    // the length of the call. It ends as false on both paths, whatever it was before, and an
    // exception is passed on unchanged.
    Cancelada = true;
    try {
        ImprimirDANFE(ANFe);
    } catch (...) {
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void TVUZoDFeDANFeReport::ImprimirDANFEResumido(TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirDANFEResumido"));
}

void TVUZoDFeDANFeReport::ImprimirDANFEPDF(TNFe *) { GerarErroNaoImplementado(QStringLiteral("ImprimirDANFEPDF")); }

void TVUZoDFeDANFeReport::ImprimirDANFEPDF(QIODevice *, TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirDANFEPDF"));
}

void TVUZoDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirDANFEResumidoPDF"));
}

void TVUZoDFeDANFeReport::ImprimirDANFEResumidoPDF(QIODevice *, TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirDANFEResumidoPDF"));
}

void TVUZoDFeDANFeReport::ImprimirEVENTO(TNFe *) { GerarErroNaoImplementado(QStringLiteral("ImprimirEVENTO")); }

void TVUZoDFeDANFeReport::ImprimirEVENTOPDF(TNFe *) { GerarErroNaoImplementado(QStringLiteral("ImprimirEVENTOPDF")); }

void TVUZoDFeDANFeReport::ImprimirEVENTOPDF(QIODevice *, TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirEVENTOPDF"));
}

void TVUZoDFeDANFeReport::ImprimirINUTILIZACAO(TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirINUTILIZACAO"));
}

void TVUZoDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirINUTILIZACAOPDF"));
}

void TVUZoDFeDANFeReport::ImprimirINUTILIZACAOPDF(QIODevice *, TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirINUTILIZACAOPDF"));
}

void TVUZoDFeDANFeReport::ImprimirCupomVerde(const QString &, const QString &, TNFe *)
{
    GerarErroNaoImplementado(QStringLiteral("ImprimirCupomVerde"));
}

// ---- texts

QString TVUZoDFeDANFeReport::CaractereQuebraDeLinha() const
{
    // The marker comes from the attached component's configuration; a report used alone falls back
    // to the pipe.
    if (m_vuzoNFe)
        return m_vuzoNFe->Configuracoes().WebServices().QuebradeLinha();
    return QStringLiteral("|");
}

QString TVUZoDFeDANFeReport::SeparadorDetalhamentos() const
{
    return QuebraLinhaEmDetalhamentos ? kCRLF : QStringLiteral(" - ");
}

QString TVUZoDFeDANFeReport::ManterCodigo(const QString &scEAN, const QString &scProd) const
{
    const QString ean = scEAN.trimmed();
    // SEM GTIN is what the NF-e layout carries for a product without a barcode, so the product
    // code is printed instead.
    if (ImprimeCodigoEan && !ean.isEmpty() && ean != QLatin1String("SEM GTIN"))
        return ean;
    return scProd.trimmed();
}

QString TVUZoDFeDANFeReport::ManterNomeImpresso(const QString &sXNome, const QString &sXFant) const
{
    return ImprimeNomeFantasia && !sXFant.trimmed().isEmpty() ? sXFant : sXNome;
}

QString TVUZoDFeDANFeReport::ManterUnidades(const QString &sUCom, const QString &sUTrib) const
{
    QString r = sUCom.trimmed();
    // The taxable unit goes on a second line, as do the second values of ManterQuantidades and
    // ManterValoresUnitarios. Each tests its own argument, so the columns stay level only when
    // unit, quantity and price are all given or all left out.
    if (!sUTrib.trimmed().isEmpty())
        r += kCRLF + sUTrib.trimmed();
    return r;
}

QString TVUZoDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib)
{
    // Decimals are forced so that whole quantities look like the others: 3 with qCom at 2 gives
    // 3,00.
    QString r = FormatarQuantidade(dQCom, true);
    if (dQTrib > 0)
        r += kCRLF + FormatarQuantidade(dQTrib, true);
    return r;
}

QString TVUZoDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib)
{
    QString r = FormatarValorUnitario(dVCom);
    if (dVTrib > 0)
        r += kCRLF + FormatarValorUnitario(dVTrib);
    return r;
}

QString TVUZoDFeDANFeReport::ManterVprod(Currency dVProd, Currency dvDesc) const
{
    return FormatarValorBR(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd);
}

QString TVUZoDFeDANFeReport::ManterdvTotTrib(Currency dvTotTrib) const
{
    // With the option off this prints 0,00, not a blank.
    return FormatarValorBR(ExibeTotalTributosItem ? dvTotTrib : Currency());
}

QString TVUZoDFeDANFeReport::ManterCst(TnfeCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const
{
    // Issuers over the Simples revenue limit count as normal regime here and print the CST.
    const bool regimeNormal = dCRT == TnfeCRT::crtSimplesExcessoReceita || dCRT == TnfeCRT::crtRegimeNormal;
    // These four codes print as CST even for a Simples issuer: cst61 gives the CST text, while a
    // code outside the list gives the CSOSN.
    const bool monofasico = dCST == TCSTIcms::cst02 || dCST == TCSTIcms::cst15 || dCST == TCSTIcms::cst53
        || dCST == TCSTIcms::cst61;
    return regimeNormal || monofasico ? CSTICMSToStr(dCST) : CSOSNIcmsToStr(dCSOSN);
}

QString TVUZoDFeDANFeReport::ManterinfAdProd(const TNFe &aNFE, int inItem) const
{
    if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || !IndiceValido(aNFE, inItem))
        return QString();
    QString r = aNFE.Det[inItem].infAdProd.trimmed();
    const QString quebra = CaractereQuebraDeLinha();
    // Replacing an empty text would make Qt insert the separator between the characters.
    if (!quebra.isEmpty())
        r.replace(quebra, SeparadorDetalhamentos(), Qt::CaseInsensitive);
    // The leading separator lets ManterXProd append the result directly. With the pipe as marker
    // and line breaks off, "Lote 1|Val 2" gives " - Lote 1 - Val 2"; an empty text gets no
    // separator.
    return r.isEmpty() ? r : SeparadorDetalhamentos() + r;
}

QString TVUZoDFeDANFeReport::ManterXPedNItemPed(const TNFe &aNFE, int inItem) const
{
    if (!ImprimeXPedNItemPed || !IndiceValido(aNFE, inItem))
        return QString();
    const TProd &p = aNFE.Det[inItem].Prod;
    if (p.xPed.isEmpty() && p.nItemPed.isEmpty())
        return QString();
    QString r = QStringLiteral(";N.Pedido = ") + p.xPed + QStringLiteral("  N.Item = ") + p.nItemPed;
    // The semicolon at the start becomes the separator: order 10, item 2 gives " - N.Pedido = 10
    // N.Item = 2" when line breaks are off. Semicolons inside the order number are replaced too.
    r.replace(u';', SeparadorDetalhamentos());
    return r;
}

QString TVUZoDFeDANFeReport::ManterXProd(const TNFe &aNFE, int inItem) const
{
    if (!IndiceValido(aNFE, inItem))
        return QString();
    return aNFE.Det[inItem].Prod.xProd + ManterinfAdProd(aNFE, inItem) + ManterXPedNItemPed(aNFE, inItem);
}

QString TVUZoDFeDANFeReport::TrataDocumento(const QString &sCNPJCPF) const
{
    if (sCNPJCPF.isEmpty())
        return QString();
    // The label depends on the raw length, so the number is expected without punctuation.
    return (sCNPJCPF.size() == 14 ? QStringLiteral(" CNPJ: ") : QStringLiteral(" CPF: ")) + FormatarCNPJouCPF(sCNPJCPF);
}

QString TVUZoDFeDANFeReport::ManterInfAdFisco(const TNFe &ANFe) const
{
    QString r = ANFe.InfAdic.infAdFisco;
    // One final CRLF is removed, so that the configured marker can take its place below.
    if (r.endsWith(kCRLF))
        r.chop(2);
    const TInfAdic &i = ANFe.InfAdic;
    const bool segue = !i.infCpl.isEmpty() || i.obsFisco.Count() > 0 || i.procRef.Count() > 0 || i.obsCont.Count() > 0;
    const QString quebra = CaractereQuebraDeLinha();
    // The marker is added only when other additional information follows and the text does not
    // already end with it. An empty marker adds nothing, since every text ends with an empty one.
    if (!r.isEmpty() && segue && !r.endsWith(quebra))
        r += quebra;
    return r;
}

// Shared by the tax authority's and the taxpayer's remarks, whose items both offer xCampo and
// xTexto.
template <typename Lista>
static QString CamposObservacao(const Lista &lista, const QString &quebra)
{
    if (lista.Count() == 0)
        return QString();
    QStringList linhas;
    for (const auto &o : lista)
        linhas << o.xCampo + QStringLiteral(": ") + o.xTexto;
    // Ends with a marker and a blank so that the next block starts apart: A: 1 and B: 2 with the
    // pipe give "A: 1|B: 2| ".
    return linhas.join(quebra) + quebra + u' ';
}

QString TVUZoDFeDANFeReport::ManterObsFisco(const TNFe &ANFe) const
{
    return CamposObservacao(ANFe.InfAdic.obsFisco, CaractereQuebraDeLinha());
}

QString TVUZoDFeDANFeReport::ManterInfContr(const TNFe &ANFe) const
{
    if (!ImprimeInfContr)
        return QString();
    return CamposObservacao(ANFe.InfAdic.obsCont, CaractereQuebraDeLinha());
}

QString TVUZoDFeDANFeReport::ManterProcreferenciado(const TNFe &ANFe) const
{
    if (ANFe.InfAdic.procRef.Count() == 0)
        return QString();
    const QString quebra = CaractereQuebraDeLinha();
    QStringList linhas;
    for (const TprocRefCollectionItem &p : ANFe.InfAdic.procRef)
        linhas << QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: ") + p.nProc + QStringLiteral(" - ORIGEM: ")
                + IndProcToDescStr(p.indProc);
    return linhas.join(quebra) + quebra + u' ';
}

// Returned as stored; line break markers inside it are not replaced here.
QString TVUZoDFeDANFeReport::ManterInfCompl(const TNFe &ANFe) const { return ANFe.InfAdic.infCpl; }

// ---- values

Currency TVUZoDFeDANFeReport::CalcularValorDescontoItem(const TNFe &ANFE, int ANItem) const
{
    // An index outside the note gives zero, not an error.
    if (!IndiceValido(ANFE, ANItem))
        return {};
    const TDetCollectionItem &d = ANFE.Det[ANItem];
    Currency r = d.Prod.vDesc;
    if (ExibeICMSDesoneradoComoDesconto)
        r += d.Imposto.ICMS.vICMSDeson;
    return r;
}

Currency TVUZoDFeDANFeReport::CalcularValorDescontoTotal(const TNFe &ANFE) const
{
    Currency r = ANFE.Total.ICMSTot.vDesc;
    // Follows the same option as CalcularValorDescontoItem, so items and total treat the relieved
    // ICMS alike. The base is the note's own total, not a sum over its items.
    if (ExibeICMSDesoneradoComoDesconto)
        r += ANFE.Total.ICMSTot.vICMSDeson;
    return r;
}

Currency TVUZoDFeDANFeReport::CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem, unsigned ATipoCalculo) const
{
    if (!IndiceValido(ANFE, ANItem))
        return {};
    const TProd &p = ANFE.Det[ANItem].Prod;
    Currency r = p.vProd;
    // ATipoCalculo is a set of bits, each tested on its own: 100 with a discount of 10 and other
    // costs of 5 gives 95 when TVLDesconto and TVLOutros are set.
    if (ATipoCalculo & TVLDesconto)
        r -= CalcularValorDescontoItem(ANFE, ANItem);
    if (ATipoCalculo & TVLOutros)
        r += p.vOutro;
    if (ATipoCalculo & (TVLFrete | TVLSeguros))
        r += p.vFrete + p.vSeg;
    return r;
}

QString TVUZoDFeDANFeReport::AjustarPathPDF(const QString &APath)
{
    // Without a component or a loaded note there is nothing to derive a folder from, so the path
    // comes back unchanged.
    if (!m_vuzoNFe || m_vuzoNFe->NotasFiscais().Count() == 0)
        return APath;
    int indice = IndexImpressaoIndividual;
    if (IndiceImpressaoBaseUm()) {
        // An index below 1 is raised in the member itself and stays so after the call: 0 becomes 1
        // and selects the note at position 0.
        if (IndexImpressaoIndividual < 1)
            IndexImpressaoIndividual = 1;
        indice = IndexImpressaoIndividual - 1;
    }
    if (indice < 0 || indice >= m_vuzoNFe->NotasFiscais().Count())
        return APath;
    const TNFe &n = m_vuzoNFe->NotasFiscais().Items(indice).NFe();
    TConfiguracoesNFe &config = m_vuzoNFe->Configuracoes();
    // The folder date is the note's issue date or the present time, depending on EmissaoPathNFe.
    const QDateTime data = config.Arquivos().EmissaoPathNFe() ? ToQDateTime(n.Ide.dEmi) : QDateTime::currentDateTime();
    QString modelo;
    if (n.Ide.modelo == 55)
        modelo = QStringLiteral("NFe");
    else if (n.Ide.modelo == 65)
        modelo = QStringLiteral("NFCe");
    else if (n.Ide.modelo == 0)
        modelo = m_vuzoNFe->GetNomeModeloDFe();
    const QString literal = config.Arquivos().AdicionarLiteral() ? modelo : QString();
    return config.Arquivos().GetPath(APath, literal, n.Emit.CNPJCPF, n.Emit.IE, data, modelo);
}
