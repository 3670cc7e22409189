// Frame of the NF-e writer: key, root, infNFe in layout order, QR-code
// group, signature and protocol; then identification and the parties.

#include "fiscal/document/NFeXmlWriter.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/VUZoException.h"
#include "platform/base/DocumentChecks.h"

#include <QTimeZone>

using T = TVUZoTipoCampo;

namespace {

// Builds the XML tree of an NF-e from the NFe object. GerarXml computes the access key first,
// because the Id, the check digit and the signature reference come from it, and then appends each
// group in layout order. Most problems with a value are collected as alerts while the element is
// still written; ConferirCNPJCPF is apart from that path and throws instead. Generation also
// writes back into the NFe object, for example the Id, cNF, the signature URI and the recipient's
// name in the test environment. The layout version selects elements, positions and decimal formats
// throughout.
const QString kInvalido = QStringLiteral("Conteúdo inválido");
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
// Text that GerarDest puts in place of the recipient's name when tpAmb is taHomologacao.
const QString kHomologacaoDest = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// All three parts must be filled. Together with SemAssinatura this leaves a middle state: a
// signature with only some parts satisfies neither test, so both conditional settings in GerarXml
// leave the group out.
bool Assinada(const TSignature &s)
{
    return !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
}

bool SemAssinatura(const TSignature &s)
{
    return s.DigestValue.isEmpty() && s.SignatureValue.isEmpty() && s.X509Certificate.isEmpty();
}

} // namespace

// Gives two decimals with a point whatever the system's locale, as the versao attribute needs: 4
// becomes "4.00" and 3.1 becomes "3.10".
QString FormatarVersaoNFe(double versao)
{
    return QString::number(versao, 'f', 2);
}

// Checks the digits of the CNPJ and CPF fields across the document and throws at the first one
// that fails, naming the field. Unlike the alerts, this stops the caller, and GerarXml does not
// call it, so it has to be called before signing.
void ConferirCNPJCPF(const TNFe &n)
{
    // The layout checks only the form of a number: one whose check digits
    // fail would be signed, accepted and name a taxpayer who does not exist.
    // `cpf` is the field's name when it may hold a CPF.
    const auto conferir = [](const QString &cnpj, const QString &cpf, const QString &numero) {
        QString limpo;
        // Punctuation is dropped and letters are kept in upper case, because a CNPJ may be
        // alphanumeric: "12.345.678/0001-95" becomes the 14 characters "12345678000195".
        for (const QChar c : numero)
            if (c.isLetterOrNumber())
                limpo += c.toUpper();
        // An empty field counts as not informed and passes. Whether the field is mandatory is left
        // to the tags that write it.
        if (limpo.isEmpty())
            return;
        // Length decides between the two when the field may hold either: up to 11 characters is a
        // CPF, more is a CNPJ. Zeros lost on the left are restored before the check, so the ten
        // digits "1234567890" are tested as "01234567890".
        const bool ehCPF = !cpf.isEmpty() && limpo.size() <= 11;
        const bool valido = ehCPF ? ValidarCPF(limpo.rightJustified(11, QLatin1Char('0')))
                                  : ValidarCNPJ(limpo.rightJustified(14, QLatin1Char('0')));
        // The message shows the number as the user typed it, not the padded one. The three texts
        // go in one arg() call, so a "%3" inside the number is not taken for a placeholder.
        if (!valido)
            throw EVUZoException(QStringLiteral("A NF-e não foi assinada: o campo %1 (%2) não é um %3 válido; os seus "
                                                "dígitos verificadores não conferem.")
                                     .arg(ehCPF ? cpf : cnpj, numero.trimmed(),
                                          ehCPF ? QStringLiteral("CPF") : QStringLiteral("CNPJ")));
    };
    // For fields that may hold either number: the group "emit" is reported as "emit/CNPJ" or
    // "emit/CPF", according to what the number was tested as.
    const auto par = [&conferir](const char *grupo, const QString &numero) {
        conferir(QLatin1String(grupo) + QStringLiteral("/CNPJ"), QLatin1String(grupo) + QStringLiteral("/CPF"), numero);
    };
    // For fields that hold only a CNPJ. The empty CPF name makes conferir pad even a short number
    // to 14 characters and test it as a CNPJ.
    const auto so = [&conferir](const char *campo, const QString &numero) {
        conferir(QLatin1String(campo), QString(), numero);
    };

    par("emit", n.Emit.CNPJCPF);
    so("avulsa/CNPJ", n.Avulsa.CNPJ);
    for (int i = 0; i < n.Ide.NFref.Count(); ++i) {
        so("refNF/CNPJ", n.Ide.NFref[i].RefNF.CNPJ);
        par("refNFP", n.Ide.NFref[i].RefNFP.CNPJCPF);
    }
    par("dest", n.Dest.CNPJCPF);
    par("retirada", n.Retirada.CNPJCPF);
    par("entrega", n.Entrega.CNPJCPF);
    for (int i = 0; i < n.autXML.Count(); ++i)
        par("autXML", n.autXML[i].CNPJCPF);
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TDetCollectionItem &d = n.Det[i];
        so("prod/CNPJFab", d.Prod.CNPJFab);
        // The member is called CNPJ but is checked as either kind, so 11 digits here are tested as
        // a CPF.
        for (int j = 0; j < d.Prod.DI.Count(); ++j)
            par("DI", d.Prod.DI[j].CNPJ);
        so("IPI/CNPJProd", d.Imposto.IPI.CNPJProd);
    }
    par("transporta", n.Transp.Transporta.CNPJCPF);
    for (int i = 0; i < n.pag.Count(); ++i) {
        so("detPag/CNPJPag", n.pag[i].CNPJPag);
        so("card/CNPJ", n.pag[i].CNPJ);
        so("card/CNPJReceb", n.pag[i].CNPJReceb);
    }
    so("infIntermed/CNPJ", n.infIntermed.CNPJ);
    so("infRespTec/CNPJ", n.infRespTec.CNPJ);
    // The field has a name of its own and not the group/CPF pattern, so neither helper fits and
    // the label is passed directly.
    for (int i = 0; i < n.agropecuario.defensivo.Count(); ++i)
        conferir(QString(), QStringLiteral("defensivo/CPFRespTec"), n.agropecuario.defensivo[i].CPFRespTec);
}

TNFeXmlWriter::TNFeXmlWriter(TNFe *AOwner) : NFe(AOwner)
{
    Opcoes(); // options with the defaults of TNFeXmlWriterOptions
}

TNFeXmlWriter::~TNFeXmlWriter() = default;

// Supplies the NF-e options type, which holds the settings read through Opcoes() in this class,
// such as FusoHorario, ValidadorIE and NormatizarMunicipios.
std::unique_ptr<TVUZoXmlWriterOptions> TNFeXmlWriter::CriarOpcoes() const
{
    return std::make_unique<TNFeXmlWriterOptions>();
}

// Creates one element and appends it to pai, so the order of the calls is the order in the XML.
// The limits are narrowed to 16 bits and must fit in them. With ocorrencias 1 the element is
// mandatory, with 0 it is optional.
void TNFeXmlWriter::Tag(xml::Element &pai, TVUZoTipoCampo tipo, const QString &ID, const QString &TAG, int minimo,
                        int maximo, int ocorrencias, const TVUZoValor &valor, const QString &descricao, bool filtrar)
{
    pai.appendChild(AdicionarTag(tipo, ID, TAG, int16_t(minimo), int16_t(maximo), int16_t(ocorrencias), valor,
                                 descricao, filtrar));
}

// Only records that a list is too long. The items past the limit are still written.
void TNFeXmlWriter::AlertaLimite(const QString &ID, const QString &TAG, const QString &descricao, int limite)
{
    AdicionarAlerta(ID, TAG, descricao,
                    QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ")
                        + QString::number(limite));
}

// Alert about one item, with i counted from zero. The label uses the item's own number when it has
// one and otherwise its position: i = 0 with nItem = 0 gives "Item 1".
void TNFeXmlWriter::AlertaItem(int i, const QString &ID, const QString &TAG, const QString &mensagem)
{
    const TProd &p = NFe->Det[i].Prod;
    AdicionarAlerta(ID, TAG,
                    QStringLiteral("Item %1 - %2 %3").arg(p.nItem > 0 ? p.nItem : i + 1).arg(p.cProd, p.xProd).trimmed(),
                    mensagem);
}

double TNFeXmlWriter::Versao() const
{
    return NFe->infNFe.Versao;
}

// Chooses the UTC offset for a time that has none. A manual offset comes first, then that of the
// system, then that of the issuer's state in ide.cUF. A manual setting with a blank text does not
// fail but falls through to the state.
QString TNFeXmlWriter::FusoDe(const QDateTime &dataHora) const
{
    const TNFeXmlWriterOptions &o = Opcoes();
    if (o.FusoHorario == TNFeFusoHorario::fhManual && !o.FusoHorarioManual.trimmed().isEmpty())
        return o.FusoHorarioManual.trimmed();
    // The offset is asked for the given date and not for today, so a time in a daylight saving
    // period gets the offset in force then.
    if (o.FusoHorario == TNFeFusoHorario::fhSistema)
        return FormatarFuso(QTimeZone::systemTimeZone().offsetFromUtc(dataHora));
    const QString fuso = OffsetUTCdaUF(UFdoCodigoIBGE(NFe->Ide.cUF));
    // An unknown state code (already an alert of cUF) falls back to Brasília.
    return fuso.isEmpty() ? QStringLiteral("-03:00") : fuso;
}

// Writes date, time and offset as one text, or an empty text for an unset date. An offset already
// held by the value is preferred to the one from FusoDe.
QString TNFeXmlWriter::DataHoraComFuso(const QDateTime &dataHora) const
{
    // An unset date must not become "1899-12-30T00:00:00": the element is
    // then written empty and draws the "no value" alert.
    if (!dataHora.isValid() || dataHora.date() <= QDate(1899, 12, 30))
        return {};
    // A time read with its offset (the authority's receipt) keeps it.
    const QString fuso = dataHora.timeSpec() == Qt::OffsetFromUTC ? FormatarFuso(dataHora.offsetFromUtc())
                                                                  : FusoDe(dataHora);
    // The result has 25 characters, 19 for date and time and 6 for the offset, as in
    // "2024-03-05T14:30:00-03:00". The tags that take it ask for exactly 25.
    return dataHora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fuso;
}

// Zero is the unset value of TDateTime, whose day zero is 1899-12-30, so it gives an empty text
// and not that date.
QString TNFeXmlWriter::DataHoraComFuso(TDateTime dataHora) const
{
    if (dataHora == 0)
        return {};
    return DataHoraComFuso(ToQDateTime(dataHora));
}

// Prefers the offset that lido gives for this very time. If it gives none, or the date is unset,
// the overload without lido decides, which covers both the configured offset and the empty result.
QString TNFeXmlWriter::DataHoraComFuso(TDateTime dataHora, const TFusoLido &lido) const
{
    const QString fuso = lido.Para(dataHora);
    const QDateTime d = ToQDateTime(dataHora);
    if (fuso.isEmpty() || !d.isValid() || d.date() <= QDate(1899, 12, 30))
        return DataHoraComFuso(dataHora);
    return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fuso;
}

bool TNFeXmlWriter::IEValida(const QString &IE, const QString &UF) const
{
    // The word for an exempt taxpayer is accepted in any case and with spaces around it, before a
    // validator sees it, because it has no digits to check.
    if (IE.trimmed().compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return true;
    // The injected validator returns an error text, so empty means valid. Without one, only the
    // basic check is made, which does not look at the state.
    if (Opcoes().ValidadorIE)
        return Opcoes().ValidadorIE(IE.trimmed(), UF.trimmed().toUpper()).isEmpty();
    return ValidarIEBasica(IE);
}

// Decides which municipality code, name and state an address is written with, leaving the source
// address unchanged. Issuer, recipient, pickup and delivery share it, and each validates the
// values it returns and not the original ones.
void TNFeXmlWriter::AplicarRegraEndereco(int cMun, const QString &xMun, const QString &UF, int cPais, int &cMunOut,
                                         QString &xMunOut, QString &UFOut)
{
    // A country left out (0, the start value of retirada and entrega and what
    // the reader gives when cPais is absent) is Brazil: turning such a
    // Brazilian address into "EXTERIOR" would discard its municipality and
    // state.
    if (cPais == 1058 || cPais == 0) {
        cMunOut = cMun;
        xMunOut = xMun;
        UFOut = UF;
    } else {
        cMunOut = 9999999;
        xMunOut = QStringLiteral("EXTERIOR");
        UFOut = QStringLiteral("EX");
    }
    // Filling in missing data is optional. A foreign address passes through it unchanged, since
    // its code is 9999999 and its name is not empty.
    const TNFeXmlWriterOptions &o = Opcoes();
    if (!o.NormatizarMunicipios)
        return;
    // At most one lookup runs. A zero code is searched by name and state; only when the code is
    // known is an empty name searched by code. Each lookup is skipped if its function was not set,
    // and the value then stays as it was.
    if (cMunOut == 0 && xMunOut != QLatin1String("EXTERIOR")) {
        if (o.ObterCodigoMunicipio)
            cMunOut = o.ObterCodigoMunicipio(xMunOut, UFOut, o.PathArquivoMunicipios);
    } else if (xMunOut.isEmpty() && cMunOut != 9999999) {
        if (o.ObterMunicipioPorCodigo)
            xMunOut = o.ObterMunicipioPorCodigo(cMunOut, UFOut, o.PathArquivoMunicipios);
    }
}

// ------------------------------------------------------------------ frame

bool TNFeXmlWriter::GerarXml()
{
    // State of an earlier run is reset first; otherwise its alerts would mix with those of this
    // document.
    FpGerarGrupoIBSCBSTot = false;
    ListaDeAlertas.clear();

    const double v = Versao();
    // From 3.10 on FormatoValor4ou2 is tcDe4 and before that tcDe2; FormatoValor10ou4 changes at
    // 2.00 already. A 3.00 document therefore combines tcDe2 with tcDe10.
    FpUsar_tcDe4 = v >= 3.10;
    FormatoValor4ou2 = FpUsar_tcDe4 ? T::tcDe4 : T::tcDe2;
    FormatoValor10ou4 = v >= 2.00 ? T::tcDe10 : T::tcDe4;

    TIde &ide = NFe->Ide;
    // In a document issued through the avulsa group, the CNPJ of that group takes the issuer's
    // place in the key.
    const QString emitente = NFe->Avulsa.CNPJ.isEmpty() ? NFe->Emit.CNPJCPF : NFe->Avulsa.CNPJ;
    // The 44 characters are state 2, year and month 4, CNPJ 14, model 2, series 3, number 9,
    // emission type 1, cNF 8 and check digit 1. The parts before cNF add up to 35, which is the
    // position where it is read back below. The emission type goes in as its layout code and not
    // as the enum's ordinal.
    const QString chave = GerarChaveAcesso(ide.cUF, ide.dEmi, emitente, ide.serie, ide.nNF,
                                           TpEmisToStr(ide.tpEmis).toInt(), ide.cNF, ide.modelo);
    FpChaveNFe = chave;
    NFe->infNFe.ID = QStringLiteral("NFe") + chave;
    // Taken from the finished Id, so that the cDV element written later agrees with the key.
    ide.cDV = ExtrairDigitoChave(NFe->infNFe.ID);
    // The key is always built with an 8-digit cNF; reading it back by the
    // rules of another model (66 keeps 7) would change the next key. A code
    // kept as zero (below -1) stays so: as 0 the next key would draw one.
    if (ide.cNF >= -1)
        ide.cNF = chave.mid(35, 8).toInt();

    // The document is reused between runs, so the old tree is cleared before the new root is
    // created.
    xml::Document &doc = Document();
    doc.clear();
    xml::Element nfe = doc.createElement(QStringLiteral("NFe"), QString::fromLatin1(kNamespaceNFe));
    // A protocol number is what marks the document as authorized. It changes the root: nfeProc
    // then wraps NFe and protNFe, while without it NFe is the root itself.
    const bool comProtocolo = !NFe->procNFe.nProt.isEmpty();
    // Elements act as handles to the same node: raiz and nfe are one node here, and children added
    // to nfe after setRoot still land in the document.
    xml::Element raiz = nfe;
    if (comProtocolo) {
        raiz = doc.createElement(QStringLiteral("nfeProc"), QString::fromLatin1(kNamespaceNFe));
        raiz.setAttribute(QStringLiteral("versao"), FormatarVersaoNFe(v));
        raiz.appendChild(nfe);
    }
    doc.setRoot(raiz);

    nfe.appendChild(GerarInfNFe());

    // The layout places this group between infNFe and Signature, so it has to be appended before
    // the signature.
    if (!NFe->infNFeSupl.qrCode.isEmpty())
        nfe.appendChild(GerarInfNFeSupl());

    // taSempre writes the group even with empty values, as a frame. The two conditional settings
    // look at what the NFe object already holds.
    bool assinar = false;
    switch (Opcoes().GerarTagAssinatura) {
    case TVUZoTagAssinatura::taSempre: assinar = true; break;
    case TVUZoTagAssinatura::taNunca: assinar = false; break;
    case TVUZoTagAssinatura::taSomenteSeAssinada: assinar = Assinada(NFe->signature); break;
    case TVUZoTagAssinatura::taSomenteParaNaoAssinada: assinar = SemAssinatura(NFe->signature); break;
    }
    // The URI must be set before GerarSignature runs, because the group is built from
    // NFe->signature and has to point to the Id of infNFe.
    if (assinar) {
        // The Id as written, letters of an alphanumeric CNPJ included.
        NFe->signature.URI = QLatin1Char('#') + NFe->infNFe.ID;
        nfe.appendChild(GerarSignature(NFe->signature));
    }

    // protNFe is a sibling of NFe under nfeProc, so it is appended to raiz and comes after the
    // complete NFe.
    if (comProtocolo)
        raiz.appendChild(GerarProtNFe());
    return false;
}

// Builds the group with the QR-code text. GerarXml and InfNFeSuplXml both use it, so the group
// comes out the same either way, and both make sure beforehand that the QR code is not empty.
xml::Element TNFeXmlWriter::GerarInfNFeSupl()
{
    const QString qr = NFe->infNFeSupl.qrCode;
    xml::Element supl = CriarElemento(QStringLiteral("infNFeSupl"));
    const QString desc = QStringLiteral("Texto com o QR-Code impresso no DANFE NFC-e.");
    // The version-1 QR code carries "&" parameters and goes as CDATA;
    // this is the one place where the writer produces CDATA.
    if (!qr.contains(QLatin1String("?p=")))
        supl.appendChild(AdicionarTagCDATA(QStringLiteral("ZX02"), QStringLiteral("qrCode"), 60, 1000, 1, qr, desc));
    else
        Tag(supl, T::tcStr, "ZX02", "qrCode", 60, 1000, 1, qr, desc, false);
    // The consultation address joined this group with layout 4.00; an older document carries the
    // QR code alone.
    if (Versao() >= 4.00)
        Tag(supl, T::tcStr, "ZX03", "urlChave", 21, 85, 1, NFe->infNFeSupl.urlChave,
            "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    return supl;
}

// Returns only the infNFeSupl group as text, taken from the document in memory, which therefore
// must already hold an NFe. Without an NFe or without a QR code the result is empty. The call
// changes the tree, since the new group stays attached to it.
QString TNFeXmlWriter::InfNFeSuplXml()
{
    xml::Document &doc = Document();
    xml::Element raiz = doc.root();
    // The root may be NFe or the nfeProc around it, in which case NFe is searched for below. A
    // null root is passed on and caught by the next test.
    xml::Element nfe = raiz.isNull() || raiz.localName() == QLatin1String("NFe") ? raiz
                                                                                 : raiz.findAnyNs(QStringLiteral("NFe"));
    if (nfe.isNull() || NFe->infNFeSupl.qrCode.isEmpty())
        return {};
    // Attached to the document's NFe, so that it is written in its namespace
    // without a declaration of its own, as the whole document writes it.
    xml::Element supl = GerarInfNFeSupl();
    nfe.appendChild(supl);
    // Written with the same options as the whole document, so that this piece does not differ from
    // it in form.
    return doc.elementToXml(supl, OpcoesDeGravacao());
}

// Assembles infNFe. The schema prescribes a sequence, so the order of the calls below must not
// change. A group with nothing to write comes back as a null element, as from GerarAvulsa or
// GerarRetirada, and is handed to appendChild all the same.
xml::Element TNFeXmlWriter::GerarInfNFe()
{
    const double v = Versao();
    xml::Element inf = CriarElemento(QStringLiteral("infNFe"));
    inf.setAttribute(QStringLiteral("Id"), NFe->infNFe.ID);
    inf.setAttribute(QStringLiteral("versao"), FormatarVersaoNFe(v));

    inf.appendChild(GerarIde());
    inf.appendChild(GerarEmit());
    inf.appendChild(GerarAvulsa());
    // An NFC-e may be sold to an unnamed buyer. The group is left out only if there is no CNPJ or
    // CPF, no foreign document and no state "EX"; a model 65 document with just a recipient's name
    // is therefore written without dest.
    const bool semDest = NFe->Ide.modelo == 65 && NFe->Dest.CNPJCPF.isEmpty() && NFe->Dest.idEstrangeiro.isEmpty()
        && NFe->Dest.EnderDest.UF != QLatin1String("EX");
    if (!semDest)
        inf.appendChild(GerarDest());
    inf.appendChild(GerarRetirada());
    inf.appendChild(GerarEntrega());
    for (const xml::Element &e : GerarAutXML())
        inf.appendChild(e);
    for (const xml::Element &e : GerarDet())
        inf.appendChild(e);
    inf.appendChild(GerarTotal());
    inf.appendChild(GerarTransp());
    inf.appendChild(GerarCobr());
    // Payments exist for every model from 4.00 on, but in 3.x only outside model 55: a 3.10 NF-e
    // has none, a 3.10 NFC-e has them.
    if ((v >= 3.00 && NFe->Ide.modelo != 55) || v >= 4.00) {
        const Nos pags = GerarPag();
        // Layout 4.00 allows one pag, so the first node alone is used. In 3.x each payment is a
        // pag of its own and all of them are appended, which is the shape LerCobrEPag expects when
        // reading.
        if (v >= 4.00) {
            if (!pags.isEmpty())
                inf.appendChild(pags.first());
        } else {
            for (const xml::Element &e : pags)
                inf.appendChild(e);
        }
    }
    inf.appendChild(GerarInfIntermed());
    inf.appendChild(GerarInfAdic());
    inf.appendChild(GerarExporta());
    inf.appendChild(GerarCompra());
    inf.appendChild(GerarCana());
    // The technical responsible belongs to layout 4.00, so data filled in for an older version is
    // not written.
    if (v >= 4.00)
        inf.appendChild(GerarInfRespTec());
    inf.appendChild(GerarAgropecuario());
    return inf;
}

// Writes the authority's receipt from NFe->procNFe. The values are set directly and not through
// Tag, so they get no length check and raise no alert, and a field without a value still gives an
// empty element.
xml::Element TNFeXmlWriter::GerarProtNFe()
{
    const TProcNFe &p = NFe->procNFe;
    xml::Element prot = CriarElemento(QStringLiteral("protNFe"));
    prot.setAttribute(QStringLiteral("versao"), FormatarVersaoNFe(Versao()));
    xml::Element inf = CriarElemento(QStringLiteral("infProt"));
    // The Id of the receipt is optional, so the attribute is left out and not written empty.
    if (!p.Id.isEmpty())
        inf.setAttribute(QStringLiteral("Id"), p.Id);
    prot.appendChild(inf);
    auto texto = [&](const char *nome, const QString &valor) {
        xml::Element e = CriarElemento(QString::fromLatin1(nome));
        e.setText(valor);
        inf.appendChild(e);
    };
    // Stays empty when the date is unset. From 3.10 on the time carries its offset; before that it
    // is written plain, as in "2013-05-06T10:20:30".
    QString recebimento;
    if (p.dhRecbto.isValid() && p.dhRecbto.date() > QDate(1899, 12, 30))
        recebimento = Versao() >= 3.10 ? DataHoraComFuso(p.dhRecbto)
                                       : p.dhRecbto.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    texto("tpAmb", TpAmbToStr(p.tpAmb));
    texto("verAplic", p.verAplic);
    texto("chNFe", p.chNFe);
    texto("dhRecbto", recebimento);
    texto("nProt", p.nProt);
    texto("digVal", p.digVal);
    texto("cStat", QString::number(p.cStat));
    texto("xMotivo", p.xMotivo);
    return prot;
}

// --------------------------------------------------------- identification

xml::Element TNFeXmlWriter::GerarIde()
{
    // The children follow the sequence of the layout, which is not always that of the ID codes.
    // The IDs serve to locate a field in an alert, and several of them repeat.
    const double v = Versao();
    TIde &ide = NFe->Ide;
    xml::Element e = CriarElemento(QStringLiteral("ide"));
    Tag(e, T::tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF");
    // Tag receives the limits of the field, while this checks the code itself. The element has
    // already been appended, so the alert does not remove it.
    if (!ValidarCodigoUF(ide.cUF))
        AdicionarAlerta("B02", "cUF", "Código IBGE da UF", kInvalido);
    Tag(e, T::tcInt, "B03", "cNF", 8, 8, 1, ide.cNF, "Código do Documento Fiscal");
    Tag(e, T::tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    // Up to 3.x the payment indicator is one field for the whole document. From 4.00 on each
    // payment has its own, which is where LerDetPag reads it.
    if (v < 4.00)
        Tag(e, T::tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoToStr(ide.indPag),
            "Indicador da forma de pagamento");
    Tag(e, T::tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo do Documento Fiscal");
    if (ide.modelo != 55 && ide.modelo != 65)
        AdicionarAlerta("B06", "mod", "Modelo do Documento Fiscal",
                        QStringLiteral("Modelo %1 não é NF-e (55) nem NFC-e (65)").arg(ide.modelo));
    Tag(e, T::tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    Tag(e, T::tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal");
    // Catches a date that is set but not after 1899-12-30, such as -1 for the day before, which
    // DataHoraComFuso would turn into an empty text. Zero is left out, since the mandatory tag
    // below already reports a missing date.
    if (ide.dEmi != 0 && ToQDate(ide.dEmi) <= QDate(1899, 12, 30))
        AdicionarAlerta("B09", v >= 3.00 ? "dhEmi" : "dEmi", "Data de emissão",
                        QStringLiteral("Data anterior a 31/12/1899: a emissão fica sem data"));
    // From 3.00 on date, time and offset share one element. Before that the date stands alone, and
    // only departure has a separate time.
    if (v >= 3.00) {
        Tag(e, T::tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi, ide.FusodhEmi), "Data de emissão");
        // Departure time applies to model 55 only; a value set on an NFC-e is not written.
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            Tag(e, T::tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraComFuso(ide.dSaiEnt, ide.FusodhSaiEnt),
                "Data de saída ou entrada da mercadoria/produto");
    } else {
        Tag(e, T::tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão");
        Tag(e, T::tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt, "Data de saída ou entrada da mercadoria/produto");
        // The time means nothing without its date, so it is written only when the date was given.
        if (ide.dSaiEnt > 0)
            Tag(e, T::tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt, "Hora de saída ou entrada da mercadoria/produto");
    }
    Tag(e, T::tcDat, "B09", "dPrevEntrega", 10, 10, 0, ide.dPrevEntrega, "Data de previsão de entrega");
    Tag(e, T::tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeToStr(ide.tpNF), "Tipo do Documento Fiscal");
    if (v >= 3.00)
        Tag(e, T::tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
    Tag(e, T::tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
    if (!ValidarCodigoMunicipio(ide.cMunFG))
        AdicionarAlerta("B12", "cMunFG", "Código do Município FG", kInvalido);
    // Zero means that no separate municipality was given, so neither the element nor an alert is
    // produced.
    if (ide.cMunFGIBS > 0) {
        const QString d = QStringLiteral("Código do Município de consumo, fato gerador do IBS / CBS");
        Tag(e, T::tcInt, "B12a", "cMunFGIBS", 7, 7, 0, ide.cMunFGIBS, d);
        if (!ValidarCodigoMunicipio(ide.cMunFGIBS))
            AdicionarAlerta("B12a", "cMunFGIBS", d, kInvalido);
    }
    // References stand here, before tpImp, in layouts below 3.00, and at the end of ide from 3.00
    // on. The conditions exclude each other, so GerarNFref runs once and its alerts are not
    // doubled.
    if (v < 3.00)
        for (const xml::Element &r : GerarNFref())
            e.appendChild(r);
    Tag(e, T::tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoToStr(ide.tpImp), "Formato de Impressão do Documento Auxiliar");
    Tag(e, T::tcStr, "B22", "tpEmis", 1, 1, 1, TpEmisToStr(ide.tpEmis), "Tipo de Emissão");
    Tag(e, T::tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    Tag(e, T::tcStr, "B24", "tpAmb", 1, 1, 1, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
    Tag(e, T::tcStr, "B25", "finNFe", 1, 1, 1, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
    // The debit or credit type is written only with the matching finNFe, so a value left over from
    // another purpose does not reach the XML.
    if (v >= 4.00 && ide.finNFe == TnfeFinalidadeNFe::fnDebito)
        Tag(e, T::tcStr, "B25a", "tpNFDebito", 2, 2, 0, tpNFDebitoToStr(ide.tpNFDebito), "Tipo de Nota de Débito");
    if (v >= 4.00 && ide.finNFe == TnfeFinalidadeNFe::fnCredito)
        Tag(e, T::tcStr, "B25b", "tpNFCredito", 2, 2, 0, tpNFCreditoToStr(ide.tpNFCredito), "Tipo de Nota de Crédito");
    if (v >= 3.00) {
        Tag(e, T::tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
            "Indicador de Operação com Consumidor Final");
        Tag(e, T::tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
            "Indicador de Presença do Consumidor Final");
    }
    if (v >= 4.00)
        Tag(e, T::tcStr, "B25b", "indIntermed", 1, 1, 0, indIntermedToStr(ide.indIntermed),
            "Indicador de Intermediador/marketplace");
    Tag(e, T::tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoToStr(ide.procEmi), "Processo de emissão do DF-e");
    Tag(e, T::tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão");
    // Date and reason of contingency belong together. If either is present, both are written as
    // mandatory, so that the missing one draws an alert.
    if (ide.dhCont > 0 || !ide.xJust.isEmpty()) {
        const QString d = QStringLiteral("Data e Hora da entrada em contingência");
        // The newer form has 25 characters with the offset, the older one 19 without it, as in
        // "2012-01-02T03:04:05".
        if (v >= 3.00)
            Tag(e, T::tcStr, "B28", "dhCont", 25, 25, 1, DataHoraComFuso(ide.dhCont, ide.FusodhCont), d);
        else
            Tag(e, T::tcStr, "B28", "dhCont", 19, 19, 1,
                ide.dhCont > 0 ? ToQDateTime(ide.dhCont).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString(), d);
        Tag(e, T::tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência");
    }
    if (v >= 3.00)
        for (const xml::Element &r : GerarNFref())
            e.appendChild(r);
    e.appendChild(GerarGCompraGov());
    e.appendChild(GerarGPagAntecipado());
    return e;
}

// Gives one NFref for each entry of the list. The kind of reference is found from which fields are
// filled: a key for electronic documents, a number above zero for paper ones, and a COO text for a
// fiscal printer.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarNFref()
{
    Nos nos;
    const TNFrefCollection &refs = NFe->Ide.NFref;
    for (int i = 0; i < refs.Count(); ++i) {
        const TNFrefCollectionItem &r = refs[i];
        xml::Element e = CriarElemento(QStringLiteral("NFref"));
        if (!r.refNFe.isEmpty() || !r.refNFeSig.isEmpty())
            e.appendChild(GerarRefNFe(i));
        if (r.RefNF.nNF > 0)
            e.appendChild(GerarRefNF(i));
        if (r.RefNFP.nNF > 0)
            e.appendChild(GerarRefNFP(i));
        if (!r.refCTe.isEmpty())
            e.appendChild(GerarRefCTe(i));
        if (!r.RefECF.nCOO.isEmpty())
            e.appendChild(GerarRefECF(i));
        nos << e;
    }
    // All references are returned even past 999, so the alert is the only sign that the limit was
    // exceeded.
    if (refs.Count() > 999)
        AlertaLimite("B12a", "NFref", "Quantidade de Documento Fiscal", 999);
    return nos;
}

// An ordinary key has priority: refNFeSig is written only when refNFe is empty. Only the ordinary
// key is also put through ValidarChave.
xml::Element TNFeXmlWriter::GerarRefNFe(int i)
{
    const TNFrefCollectionItem &r = NFe->Ide.NFref[i];
    const QString d = QStringLiteral("Chave de acesso das NF-e referenciadas");
    if (!r.refNFe.isEmpty()) {
        // Cleaned by CaracteresChaveAcesso and not by SomenteDigitos, as a key may contain the
        // letters of an alphanumeric CNPJ.
        xml::Element e = AdicionarTag(T::tcEsp, "B13", "refNFe", 44, 44, 1, CaracteresChaveAcesso(r.refNFe), d);
        if (!ValidarChave(r.refNFe))
            AdicionarAlerta("B13", "refNFe", d, kInvalido);
        return e;
    }
    return AdicionarTag(T::tcEsp, "B13", "refNFeSig", 44, 44, 1, SomenteDigitos(r.refNFeSig), d);
}

xml::Element TNFeXmlWriter::GerarRefNF(int i)
{
    const TRefNF &r = NFe->Ide.NFref[i].RefNF;
    xml::Element e = CriarElemento(QStringLiteral("refNF"));
    Tag(e, T::tcInt, "B15", "cUF", 2, 2, 1, r.cUF, "Código IBGE da UF");
    if (!ValidarCodigoUF(r.cUF))
        AdicionarAlerta("B15", "cUF", "Código IBGE da UF", kInvalido);
    Tag(e, T::tcEsp, "B16", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês");
    // AAMM is year and month in two digits each, so March 2024 is 2403. A length of four alone
    // would let a month 13 through, hence the separate check.
    if (!ValidarAAMM(r.AAMM))
        AdicionarAlerta("B16", "AAMM", "Ano e Mês", QStringLiteral("Periodo inválido"));
    e.appendChild(AdicionarTagCNPJ("B17", r.CNPJ, 1058, true));
    Tag(e, T::tcInt, "B18", "mod", 2, 2, 1, r.modelo, "Modelo do Documento Fiscal");
    // Which models may be referenced depends on the layout, so the version is passed along with
    // the model.
    if (!ValidarModeloNFRef(r.modelo, Versao()))
        AdicionarAlerta("B18", "mod", "Modelo do Documento Fiscal", QStringLiteral("Modelo de documento inválido"));
    Tag(e, T::tcInt, "B19", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
    Tag(e, T::tcInt, "B20", "nNF", 1, 9, 1, r.nNF, "Numero do Documento Fiscal");
    return e;
}

xml::Element TNFeXmlWriter::GerarRefNFP(int i)
{
    const TRefNFP &r = NFe->Ide.NFref[i].RefNFP;
    xml::Element e = CriarElemento(QStringLiteral("refNFP"));
    Tag(e, T::tcInt, "B20b", "cUF", 2, 2, 1, r.cUF, "Código IBGE da UF");
    if (!ValidarCodigoUF(r.cUF))
        AdicionarAlerta("B20b", "cUF", "Código IBGE da UF", kInvalido);
    Tag(e, T::tcEsp, "B20c", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês");
    if (!ValidarAAMM(r.AAMM))
        AdicionarAlerta("B20c", "AAMM", "Ano e Mês", QStringLiteral("Periodo inválido"));
    // A rural producer may be a person or a company, so either number is accepted. The first ID is
    // used for a CNPJ and the second for a CPF.
    e.appendChild(AdicionarTagCNPJCPF("B20d", "B20e", r.CNPJCPF, true, true));
    Tag(e, T::tcStr, "B20f", "IE", 1, 14, 1, r.IE, "Inscrição Estadual");
    Tag(e, T::tcInt, "B20f", "mod", 2, 2, 1, r.modelo, "Modelo do Documento Fiscal");
    Tag(e, T::tcInt, "B20g", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
    Tag(e, T::tcInt, "B20h", "nNF", 1, 9, 1, r.nNF, "Numero do Documento Fiscal");
    return e;
}

xml::Element TNFeXmlWriter::GerarRefCTe(int i)
{
    const QString chave = NFe->Ide.NFref[i].refCTe;
    const QString d = QStringLiteral("Chave de acesso do CT-e referenciado");
    xml::Element e = AdicionarTag(T::tcEsp, "B20i", "refCTe", 44, 44, 1, SomenteDigitos(chave), d);
    if (!ValidarChave(chave))
        AdicionarAlerta("B20i", "refCTe", d, kInvalido);
    return e;
}

xml::Element TNFeXmlWriter::GerarRefECF(int i)
{
    const TRefECF &r = NFe->Ide.NFref[i].RefECF;
    xml::Element e = CriarElemento(QStringLiteral("refECF"));
    Tag(e, T::tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(r.modelo), "Modelo do Documento Fiscal");
    Tag(e, T::tcInt, "B20l", "nECF", 3, 3, 1, r.nECF, "Número de ordem seqüencial do ECF");
    Tag(e, T::tcInt, "B20m", "nCOO", 6, 6, 1, r.nCOO, "Número do Contador de Ordem de Operação - COO");
    return e;
}

// ----------------------------------------------------------------- issuer

xml::Element TNFeXmlWriter::GerarEmit()
{
    const TEmit &em = NFe->Emit;
    xml::Element e = CriarElemento(QStringLiteral("emit"));
    e.appendChild(AdicionarTagCNPJCPF("C02", "C02a", em.CNPJCPF, true, true));
    Tag(e, T::tcStr, "C03", "xNome", 2, 60, 1, em.xNome, "Razão social ou Nome");
    Tag(e, T::tcStr, "C04", "xFant", 1, 60, 0, em.xFant, "Nome fantasia");
    e.appendChild(GerarEnderEmit());
    const QString ie = em.IE == QLatin1String("ISENTO") ? em.IE : SomenteDigitos(em.IE);
    Tag(e, T::tcStr, "C17", "IE", 0, 14, 1, ie, "Inscrição Estadual");
    // This check is optional and is skipped for documents that the tax authority issues on its
    // own. The number is tested for the state in ide.cUF, not for the one in the address, and an
    // empty number gets a different message from an invalid one.
    if (Opcoes().ValidarInscricoes && NFe->Ide.procEmi != TVUZoProcessoEmissao::peAvulsaFisco) {
        if (em.IE.isEmpty())
            AdicionarAlerta("C17", "IE", "Inscrição Estadual", kNenhumValor);
        else if (!IEValida(em.IE, CodigoUFToUF(NFe->Ide.cUF)))
            AdicionarAlerta("C17", "IE", "Inscrição Estadual", kInvalido);
    }
    Tag(e, T::tcStr, "C18", "IEST", 2, 14, 0, em.IEST, "Inscrição Estadual do Substituto tributário");
    Tag(e, T::tcStr, "C19", "IM", 1, 15, 0, em.IM, "Inscrição Municipal");
    // The layout accepts CNAE only together with the municipal registration, so a CNAE without IM
    // is not written.
    if (!em.IM.isEmpty())
        Tag(e, T::tcStr, "C20", "CNAE", 7, 7, 0, em.CNAE, "Classificação Nacional de Atividades Econômicas");
    if (Versao() >= 2.00)
        Tag(e, T::tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(em.CRT), "Código de Regime Tributário");
    return e;
}

xml::Element TNFeXmlWriter::GerarEnderEmit()
{
    const TenderEmit &en = NFe->Emit.EnderEmit;
    int cMun = 0;
    QString xMun, UF;
    // The issuer is treated as Brazilian whatever its address says: the fixed 1058 keeps the
    // foreign branch from applying, and the same number is written as cPais below.
    AplicarRegraEndereco(en.cMun, en.xMun, en.UF, 1058, cMun, xMun, UF);
    xml::Element e = CriarElemento(QStringLiteral("enderEmit"));
    Tag(e, T::tcStr, "C06", "xLgr", 2, 60, 1, en.xLgr, "Logradouro");
    Tag(e, T::tcStr, "C07", "nro", 1, 60, 1, AjustarNumeroLogradouro(Opcoes().AjustarTagNro, en.nro),
        "Número do Logradouro");
    Tag(e, T::tcStr, "C08", "xCpl", 1, 60, 0, en.xCpl, "Complemento");
    Tag(e, T::tcStr, "C09", "xBairro", 2, 60, 1, en.xBairro, "Bairro");
    Tag(e, T::tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código IBGE do município");
    // Tests the code returned by the address rule, so one that was found by lookup counts and the
    // original zero does not.
    if (!ValidarCodigoMunicipio(cMun))
        AdicionarAlerta("C10", "cMun", "Código IBGE do município", kInvalido);
    Tag(e, T::tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do município");
    Tag(e, T::tcStr, "C12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!ValidarUF(UF))
        AdicionarAlerta("C12", "UF", "Sigla da UF", kInvalido);
    Tag(e, T::tcInt, "C13", "CEP", 8, 8, 1, en.CEP, "CEP");
    Tag(e, T::tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
    Tag(e, T::tcStr, "C15", "xPais", 1, 60, 0, en.xPais, "Nome do País");
    Tag(e, T::tcStr, "C16", "fone", 6, 14, 0, SomenteDigitos(en.fone), "Telefone");
    return e;
}

// Gives a null element when the CNPJ is blank, which is the only sign that the group is in use.
// The other fields are then ignored even if filled.
xml::Element TNFeXmlWriter::GerarAvulsa()
{
    const TAvulsa &a = NFe->Avulsa;
    if (a.CNPJ.trimmed().isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("avulsa"));
    Tag(e, T::tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
    Tag(e, T::tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
    Tag(e, T::tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
    Tag(e, T::tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
    Tag(e, T::tcStr, "D06", "fone", 6, 14, 0, SomenteDigitos(a.fone), "Telefone");
    Tag(e, T::tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!ValidarUF(a.UF))
        AdicionarAlerta("D07", "UF", "Sigla da UF", kInvalido);
    Tag(e, T::tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
    Tag(e, T::tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
    Tag(e, T::tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR, "Valor total constante no Documento de arrecadação de Receita");
    Tag(e, T::tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
    Tag(e, T::tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação");
    return e;
}

// -------------------------------------------------------------- recipient

xml::Element TNFeXmlWriter::GerarDest()
{
    const double v = Versao();
    // Held as a non-const reference because the name and indIEDest may be changed in the NFe
    // object itself, not only in the XML.
    TDest &d = NFe->Dest;
    const int modelo = NFe->Ide.modelo;
    xml::Element e = CriarElemento(QStringLiteral("dest"));
    const int cPais = d.EnderDest.cPais;
    // A foreign recipient is known by its document or by a country other than 0 and 1058.
    // idEstrangeiro may then be empty, as its minimum length is 0. Everyone else goes by CNPJ or
    // CPF, which is mandatory in model 55 only.
    if (v >= 3.00 && (!d.idEstrangeiro.isEmpty() || (cPais != 0 && cPais != 1058)))
        Tag(e, T::tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro, "Documento de Identificação do Estrangeiro");
    else
        e.appendChild(AdicionarTagCNPJCPF("E02", "E03", d.CNPJCPF, modelo == 55, true));

    // The tax authority requires this text as the recipient's name in its test environment. It
    // replaces the real name in the object too, so that name is gone after generation.
    if (NFe->Ide.tpAmb == TVUZoTipoAmbiente::taHomologacao)
        d.xNome = kHomologacaoDest;
    Tag(e, T::tcStr, "E04", "xNome", 2, 60, modelo == 55 ? 1 : 0, d.xNome, "Razão social ou Nome");

    // Filled by GerarEnderDest with the state actually written, and used further down to check the
    // state registration. It stays empty for an NFC-e whose address has no street.
    QString UF;
    if (modelo == 55 || !d.EnderDest.xLgr.isEmpty())
        e.appendChild(GerarEnderDest(UF));

    // Layouts before 3.10 have no indIEDest. The value is set to inContribuinte so that a leftover
    // inIsento does not suppress the IE block below.
    if (v < 3.10)
        d.indIEDest = TindIEDest::inContribuinte;
    else
        Tag(e, T::tcStr, "E16a", "indIEDest", 1, 1, 1, indIEDestToStr(d.indIEDest), "Indicador da IE do Destinatário");

    // An exempt recipient gets no IE at all. For the others, an empty IE is written only before
    // 3.00, the word ISENTO goes out as it is, and a number is reduced to its digits. tratado
    // records that an element was written, so an IE that was left out is not validated.
    if (d.indIEDest != TindIEDest::inIsento) {
        bool tratado = false;
        if (d.IE.isEmpty()) {
            if (v < 3.00) {
                Tag(e, T::tcStr, "E17", "IE", 0, 14, 1, d.IE, "Inscrição Estadual");
                tratado = true;
            }
        } else if (d.IE == QLatin1String("ISENTO")) {
            Tag(e, T::tcStr, "E17", "IE", 0, 14, 1, d.IE, "Inscrição Estadual");
            tratado = true;
        } else if (!(modelo == 65 && d.IE.trimmed().isEmpty())) {
            Tag(e, T::tcStr, "E17", "IE", 0, 14, 1, SomenteDigitos(d.IE), "Inscrição Estadual");
            tratado = true;
        }
        if (tratado && Opcoes().ValidarInscricoes && !d.IE.isEmpty() && d.IE != QLatin1String("ISENTO")
            && !IEValida(d.IE, UF))
            AdicionarAlerta("E17", "IE", "Inscrição Estadual", kInvalido);
    }
    Tag(e, T::tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
    if (Opcoes().ValidarInscricoes && !d.ISUF.isEmpty() && !ValidarSUFRAMA(d.ISUF))
        AdicionarAlerta("E18", "ISUF", "Inscrição na SUFRAMA", kInvalido);
    Tag(e, T::tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal");
    Tag(e, T::tcStr, "E19", "email", 1, 60, 0, d.Email, "Endereço de E-mail");
    return e;
}

// Writes the recipient's address and hands back in UF the state after the address rule, so "EX"
// for a foreign country. GerarDest needs it for the IE check, which is why the address is
// generated first.
xml::Element TNFeXmlWriter::GerarEnderDest(QString &UF)
{
    const TEnderDest &en = NFe->Dest.EnderDest;
    int cMun = 0;
    QString xMun;
    AplicarRegraEndereco(en.cMun, en.xMun, en.UF, en.cPais, cMun, xMun, UF);
    xml::Element e = CriarElemento(QStringLiteral("enderDest"));
    Tag(e, T::tcStr, "E06", "xLgr", 2, 60, 1, en.xLgr, "Logradouro");
    Tag(e, T::tcStr, "E07", "nro", 1, 60, 1, AjustarNumeroLogradouro(Opcoes().AjustarTagNro, en.nro),
        "Número do Logradouro");
    Tag(e, T::tcStr, "E08", "xCpl", 1, 60, 0, en.xCpl, "Complemento");
    Tag(e, T::tcStr, "E09", "xBairro", 1, 60, 1, en.xBairro, "Bairro");
    Tag(e, T::tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código IBGE do município");
    if (!ValidarCodigoMunicipio(cMun))
        AdicionarAlerta("E10", "cMun", "Código IBGE do município", kInvalido);
    Tag(e, T::tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do município");
    Tag(e, T::tcStr, "E12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!ValidarUF(UF))
        AdicionarAlerta("E12", "UF", "Sigla da UF", kInvalido);
    // Optional here, though mandatory for the issuer, since a foreign address has no Brazilian
    // postal code.
    Tag(e, T::tcInt, "E13", "CEP", 8, 8, 0, en.CEP, "CEP");
    // The country is written as given, including 0 for one left out, while the address rule above
    // has already treated that 0 as Brazil.
    Tag(e, T::tcInt, "E14", "cPais", 2, 4, 0, en.cPais, "Código do País");
    if (ValidarCodigoPais(en.cPais) == -1)
        AdicionarAlerta("E14", "cPais", "Código do País", kInvalido);
    Tag(e, T::tcStr, "E15", "xPais", 2, 60, 0, en.xPais, "Nome do País");
    Tag(e, T::tcStr, "E16", "fone", 6, 14, 0, SomenteDigitos(en.fone), "Telefone");
    return e;
}

namespace {

// retirada and entrega are twins: the same children with F.. or G.. IDs.
template <typename L>
xml::Element GerarLocal(TNFeXmlWriter &w, const L &l, const QString &nome, QChar letra,
                        const std::function<void(xml::Element &, TVUZoTipoCampo, const QString &, const QString &, int,
                                                 int, int, const TVUZoValor &, const QString &)> &tag,
                        const std::function<void(int, const QString &, const QString &, int, int &, QString &,
                                                 QString &)> &regra,
                        bool ajustarNro)
{
    // The street decides whether the group exists. If it is blank nothing is written, even when
    // other fields are filled.
    if (l.xLgr.trimmed().isEmpty())
        return {};
    // Joins the group's letter and the field number: with F, "02a" becomes "F02a", and with G it
    // becomes "G02a".
    auto id = [&](const char *n) { return QString(letra) + QLatin1String(n); };
    xml::Element e = w.CriarElemento(nome);
    if (!l.CNPJCPF.isEmpty())
        e.appendChild(w.AdicionarTagCNPJCPF(id("02"), id("02a"), l.CNPJCPF, true, false));
    int cMun = 0;
    QString xMun, UF;
    // As for the recipient, the code, name and state written below are the ones returned by the
    // rule, while the country stays that of the source.
    regra(l.cMun, l.xMun, l.UF, l.cPais, cMun, xMun, UF);
    tag(e, T::tcStr, id("02b"), "xNome", 2, 60, 0, l.xNome, "Razão social ou Nome");
    tag(e, T::tcStr, id("03"), "xLgr", 2, 60, 1, l.xLgr, "Logradouro");
    tag(e, T::tcStr, id("04"), "nro", 1, 60, 1, AjustarNumeroLogradouro(ajustarNro, l.nro),
        "Número do Logradouro");
    tag(e, T::tcStr, id("05"), "xCpl", 1, 60, 0, l.xCpl, "Complemento");
    tag(e, T::tcStr, id("06"), "xBairro", 1, 60, 1, l.xBairro, "Bairro");
    tag(e, T::tcInt, id("07"), "cMun", 1, 7, 1, cMun, "Código IBGE do município");
    if (!ValidarCodigoMunicipio(cMun))
        w.AdicionarAlerta(id("07"), "cMun", "Código IBGE do município", kInvalido);
    tag(e, T::tcStr, id("08"), "xMun", 2, 60, 1, xMun, "Nome do município");
    tag(e, T::tcStr, id("09"), "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!ValidarUF(UF))
        w.AdicionarAlerta(id("09"), "UF", "Sigla da UF", kInvalido);
    tag(e, T::tcInt, id("10"), "CEP", 8, 8, 0, l.CEP, "CEP");
    tag(e, T::tcInt, id("11"), "cPais", 2, 4, 0, l.cPais, "Código do País");
    if (ValidarCodigoPais(l.cPais) == -1)
        w.AdicionarAlerta(id("11"), "cPais", "Código do País", kInvalido);
    tag(e, T::tcStr, id("12"), "xPais", 2, 60, 0, l.xPais, "Nome do País");
    tag(e, T::tcStr, id("13"), "fone", 6, 14, 0, SomenteDigitos(l.fone), "Telefone");
    tag(e, T::tcStr, id("14"), "email", 1, 60, 0, l.Email, "Endereço de E-mail");
    tag(e, T::tcStr, id("15"), "IE", 2, 14, 0, SomenteDigitos(l.IE), "Inscrição Estadual");
    return e;
}

} // namespace

// Passes the pickup place to the shared template. The two lambdas let that free function reach Tag
// and AplicarRegraEndereco of this writer, and the letter F selects the IDs.
xml::Element TNFeXmlWriter::GerarRetirada()
{
    auto tag = [this](xml::Element &p, TVUZoTipoCampo t, const QString &id, const QString &n, int mi, int ma, int o,
                      const TVUZoValor &v, const QString &d) { Tag(p, t, id, n, mi, ma, o, v, d); };
    auto regra = [this](int c, const QString &x, const QString &u, int p, int &co, QString &xo, QString &uo) {
        AplicarRegraEndereco(c, x, u, p, co, xo, uo);
    };
    return GerarLocal(*this, NFe->Retirada, QStringLiteral("retirada"), QLatin1Char('F'), tag, regra,
                      Opcoes().AjustarTagNro);
}

// Same path as GerarRetirada, with the delivery place and the letter G. A field added to one group
// through the template appears in the other as well.
xml::Element TNFeXmlWriter::GerarEntrega()
{
    auto tag = [this](xml::Element &p, TVUZoTipoCampo t, const QString &id, const QString &n, int mi, int ma, int o,
                      const TVUZoValor &v, const QString &d) { Tag(p, t, id, n, mi, ma, o, v, d); };
    auto regra = [this](int c, const QString &x, const QString &u, int p, int &co, QString &xo, QString &uo) {
        AplicarRegraEndereco(c, x, u, p, co, xo, uo);
    };
    return GerarLocal(*this, NFe->Entrega, QStringLiteral("entrega"), QLatin1Char('G'), tag, regra,
                      Opcoes().AjustarTagNro);
}

xml::Element TNFeXmlWriter::GerarAgropecuario()
{
    const Tagropecuario &a = NFe->agropecuario;
    // The group holds either pesticides or a transit permit, not both. Pesticides come first, so a
    // permit filled in beside them is not written.
    if (a.defensivo.Count() > 0) {
        xml::Element e = CriarElemento(QStringLiteral("agropecuario"));
        for (const xml::Element &d : GerarDefensivo())
            e.appendChild(d);
        if (a.defensivo.Count() > 20)
            AlertaLimite("ZF02", "defensivo", QString(), 20);
        return e;
    }
    // tpgNenhum marks the permit as not informed, and with no pesticides either the whole
    // agropecuario group is left out.
    if (a.guiaTransito.tpGuia == TtpGuia::tpgNenhum)
        return {};
    const TguiaTransito &g = a.guiaTransito;
    xml::Element e = CriarElemento(QStringLiteral("agropecuario"));
    xml::Element gt = CriarElemento(QStringLiteral("guiaTransito"));
    e.appendChild(gt);
    Tag(gt, T::tcStr, "ZF06", "tpGuia", 0, 1, 1, tpGuiaToStr(g.tpGuia));
    Tag(gt, T::tcStr, "ZF05", "UFGuia", 0, 2, 1, g.UFGuia);
    Tag(gt, T::tcStr, "ZF07", "serieGuia", 1, 9, 0, g.serieGuia);
    Tag(gt, T::tcInt, "ZF08", "nGuia", 1, 9, 1, g.nGuia);
    return e;
}

TNFeXmlWriter::Nos TNFeXmlWriter::GerarDefensivo()
{
    Nos nos;
    for (const TdefensivoCollectionItem &d : NFe->agropecuario.defensivo) {
        xml::Element e = CriarElemento(QStringLiteral("defensivo"));
        Tag(e, T::tcStr, "ZF03", "nReceituario", 1, 30, 1, d.nReceituario);
        // Only the length limits are given here; the check digits of this CPF are tested in
        // ConferirCNPJCPF.
        Tag(e, T::tcStr, "ZF03a", "CPFRespTec", 1, 11, 1, d.CPFRespTec);
        nos << e;
    }
    return nos;
}

// Gives one autXML for each person or company allowed to fetch the document. The elements come
// back as a list because they stand directly under infNFe without a wrapper.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarAutXML()
{
    Nos nos;
    for (const TautXMLCollectionItem &a : NFe->autXML) {
        xml::Element e = CriarElemento(QStringLiteral("autXML"));
        e.appendChild(AdicionarTagCNPJCPF("G51", "G52", a.CNPJCPF, true, true));
        nos << e;
    }
    // More than ten entries raise an alert, but all of them are still returned and written.
    if (NFe->autXML.Count() > 10)
        AlertaLimite("G50", "autXML", QString(), 10);
    return nos;
}
