// Filling of the document datasets from the note being printed.

#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/danfe/NFeFRClass.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/NFeModelo.h"
#include "fiscal/services/DANFeFormatos.h"
#include "fiscal/services/NotasFiscaisComponente.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// Breaks inside addresses, product texts and the consumer block are a lone CR, while messages and
// observations use CRLF.
const QString kCR = QStringLiteral("\r");
const QString kPortalNFe = QStringLiteral("www.nfe.fazenda.gov.br/portal");

// Gives the amount as a number for the dataset, unlike the item fields filled through
// FormatarValorBR, which hold text ready to print.
QVariant Valor(Currency c) { return c.toDouble(); }

QString DataHora(const QDateTime &d)
{
    // An invalid date gives empty text, so a note with no receipt date prints nothing in its
    // place.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// The quantity as the settings print it, with more decimals where it has
// more (1,333 kg is not printed 1,33): the line's quantity x price then
// gives the amount it states.
QString QuantidadeImpressa(TVUZoDFeReport &dono, Currency quantidade)
{
    const QString texto = dono.FormatarQuantidade(quantidade.toDouble(), true);
    // The raw value counts ten-thousandths, so it starts at 4 decimals and drops one for each
    // trailing zero. 1,333 is 13330 raw: one zero goes and 3 decimals remain. The test on casas
    // also ends the loop for a quantity of zero, whose remainder is always 0.
    int casas = 4;
    for (int64_t r = quantidade.raw(); casas > 0 && r % 10 == 0; r /= 10)
        --casas;
    // Whatever follows the comma counts as printed decimals, and no comma means none: "1,33" gives
    // 2.
    const qsizetype virgula = texto.indexOf(u',');
    const int impressas = virgula < 0 ? 0 : int(texto.size() - virgula - 1);
    // Only ever adds decimals. With 3 needed and 2 printed the text is made again as "1,333"; a
    // quantity of 2 needs none, so the text from the settings stays as it is.
    return casas > impressas ? FormatarComMascara(quantidade.toDouble(), MascaraDecimais(casas)) : texto;
}

// Used for the title of the protocol only. The "NFE CANCELADA" warning asks
// TVUZoNFe::CstatCancelada instead, so a code added here does not change that warning.
bool CstatCancelamento(int c) { return c == 101 || c == 151 || c == 155; }
// Decides both the denial warning and the title of the protocol, so a change here moves the two
// together.
bool CstatDenegacao(int c) { return c == 110 || c == 301 || c == 302 || c == 303; }

// Lines of a text, each ending with CRLF (the last one too).
QString NormalizarLinhas(const QString &texto)
{
    QString t = texto;
    // CRLF must be reduced before the lone CR: the other way round, each CRLF would turn into two
    // breaks and add a blank line.
    t.replace(kCRLF, QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    // One final break is dropped, or the split would give an empty last piece and so an extra
    // blank line. "a", CRLF, "b", CRLF thus comes back unchanged, and "a", CR, "b" gives the same
    // result.
    if (t.endsWith(u'\n'))
        t.chop(1);
    QString r;
    for (const QString &linha : t.split(u'\n'))
        r += linha + kCRLF;
    return r;
}

// The address fields the issuer, the recipient and the pick-up and
// delivery places share (the places leave the country code unset).
template <typename Endereco>
void DefinirEndereco(TDanfeDataSet &d, const Endereco &end, bool comPais)
{
    d.Definir(QStringLiteral("XLgr"), end.xLgr);
    d.Definir(QStringLiteral("Nro"), end.nro);
    d.Definir(QStringLiteral("XCpl"), end.xCpl);
    d.Definir(QStringLiteral("XBairro"), end.xBairro);
    d.Definir(QStringLiteral("CMun"), QString::number(end.cMun));
    // City, postal code and phone are stored already formatted. CarregaEmitente and
    // CarregaDestinatario read fields back from the dataset to build their text blocks, so a
    // change of format here shows there too.
    d.Definir(QStringLiteral("XMun"), NormalizarNomeMunicipio(end.xMun));
    d.Definir(QStringLiteral("UF"), end.UF);
    d.Definir(QStringLiteral("CEP"), FormatarCEP(end.CEP));
    if (comPais)
        d.Definir(QStringLiteral("CPais"), QString::number(end.cPais));
    d.Definir(QStringLiteral("XPais"), end.xPais);
    d.Definir(QStringLiteral("Fone"), FormatarFone(end.fone));
}

} // namespace

// Fills the single row of general settings, warnings and protocol texts. It stores defaults first
// and lets the emission type overwrite them, so the defaults have to stay above the switch. It is
// the one loader here that tests m_nfe before reading it, so the settings and the logo can be
// loaded with no note at all.
void TVUZoNFeFRClass::CarregaParametros()
{
    TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    TVUZoNFeDANFCEClass *danfce = DonoDANFCe();
    TDanfeDataSet &p = DataSet(QStringLiteral("Parametros"));
    p.Recriar();
    p.Adicionar();
    QString mensagem0;
    // Puts a CRLF between warnings but not before the first one. A cancelled test note gives "SEM
    // VALOR FISCAL", CRLF, "NFE CANCELADA".
    auto adicionarMensagem0 = [&mensagem0](const QString &linha) {
        if (!mensagem0.isEmpty())
            mensagem0 += kCRLF;
        mensagem0 = (mensagem0 + linha).trimmed();
    };

    p.Definir(QStringLiteral("poscanhoto"), QString());
    p.Definir(QStringLiteral("poscanhotolayout"), QString());
    p.Definir(QStringLiteral("ResumoCanhoto"), QString());
    p.Definir(QStringLiteral("Contingencia_ID"), QString());
    p.Definir(QStringLiteral("ConsultaAutenticidade"), QStringLiteral("Consulta de autenticidade no portal nacional da NF-e")
                                                           + kCR + kPortalNFe
                                                           + QStringLiteral(" ou no site da Sefaz autorizadora"));
    p.Definir(QStringLiteral("ExibeICMSDesoneradoComoDesconto"), dono.ExibeICMSDesoneradoComoDesconto);
    // Without a receipt printer (DonoDANFCe gives null) the copy is labelled as the
    // establishment's.
    p.Definir(QStringLiteral("DescricaoViaEstabelec"), danfce && danfce->ViaConsumidor
                                                           ? QStringLiteral("Via Consumidor")
                                                           : QStringLiteral("Via Estabelecimento"));

    // A note without an ID is treated like no note: no warnings, no protocol fields and no
    // QtdeItens, only the defaults above and the settings below.
    if (m_nfe && !m_nfe->infNFe.ID.isEmpty()) {
        const TNFe &n = *m_nfe;
        const TProcNFe &prot = n.procNFe;
        if (n.Ide.tpAmb == TVUZoTipoAmbiente::taHomologacao)
            adicionarMensagem0(QStringLiteral("SEM VALOR FISCAL"));
        // Either source is enough: the printer's flag marks the print as cancelled even when the
        // status held in the note does not say so.
        if (TVUZoNFe::CstatCancelada(prot.cStat) || dono.Cancelada)
            adicionarMensagem0(QStringLiteral("NFE CANCELADA"));
        if (CstatDenegacao(prot.cStat))
            adicionarMensagem0(QStringLiteral("NFe DENEGADA pelo Fisco"));
        // A protocol set on the printer counts as an authorization, so the warning needs both
        // protocols to be empty.
        if (dono.Protocolo.isEmpty() && prot.nProt.isEmpty())
            adicionarMensagem0(QStringLiteral("Sem Autorização de Uso da SEFAZ"));
        if (n.Ide.tpImp == TVUZoTipoImpressao::tiSimplificado)
            adicionarMensagem0(QStringLiteral("EMISSÃO NORMAL"));

        // With neither protocol nor date this is a single blank, not an empty text, and a pending
        // off-line note stores it as such.
        const QString protocoloRecebido = prot.nProt + u' ' + DataHora(prot.dhRecbto);
        switch (n.Ide.tpEmis) {
        case TVUZoTipoEmissao::teContingencia:
        case TVUZoTipoEmissao::teFSDA: {
            // These two types show a key generated from the note where others show the protocol.
            // The portal text set above is blanked, and nProt and dhRecbto are not written.
            const QString chave = TVUZoNFe::GerarChaveContingencia(n);
            p.Definir(QStringLiteral("ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
            p.Definir(QStringLiteral("Contingencia_ID"), chave);
            p.Definir(QStringLiteral("Contingencia_Descricao"), QStringLiteral("DADOS DA NF-E"));
            p.Definir(QStringLiteral("Contingencia_Valor"), FormatarChaveAcesso(chave));
            p.Definir(QStringLiteral("ConsultaAutenticidade"), QString());
            break;
        }
        case TVUZoTipoEmissao::teDPEC:
            // The note's own protocol wins. Without it the printer's Protocolo is shown as the
            // registration number, and if that is empty too, Contingencia_Valor is not written and
            // only the title remains.
            if (!prot.nProt.isEmpty()) {
                p.Definir(QStringLiteral("Contingencia_Descricao"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
                p.Definir(QStringLiteral("Contingencia_Valor"), protocoloRecebido);
            } else {
                p.Definir(QStringLiteral("Contingencia_Descricao"), QStringLiteral("NÚMERO DE REGISTRO DPEC"));
                if (!dono.Protocolo.isEmpty())
                    p.Definir(QStringLiteral("Contingencia_Valor"), dono.Protocolo);
            }
            break;
        case TVUZoTipoEmissao::teOffLine:
            // Still pending, so no title is written. The break sits inside this test: an off-line
            // note that has a protocol from either source runs on into the default case.
            if (prot.nProt.isEmpty() && dono.Protocolo.isEmpty()) {
                p.Definir(QStringLiteral("Contingencia_Valor"), protocoloRecebido);
                p.Definir(QStringLiteral("nProt"), prot.nProt);
                p.Definir(QStringLiteral("dhRecbto"), prot.dhRecbto);
                break;
            }
            // Authorized since: its protocol prints as any other's.
            [[fallthrough]];
        default: {
            p.Definir(QStringLiteral("ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
            p.Definir(QStringLiteral("Contingencia_ID"), QString());
            QString titulo = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
            // Cancellation is tested before denial, so the printer's Cancelada flag sets the title
            // even over a denied status.
            if (dono.Cancelada || CstatCancelamento(prot.cStat))
                titulo = QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
            else if (CstatDenegacao(prot.cStat))
                titulo = QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO");
            p.Definir(QStringLiteral("Contingencia_Descricao"), titulo);
            // The printer's Protocolo, when set, replaces the note's protocol and date altogether;
            // the two sources are not mixed.
            if (dono.Protocolo.isEmpty()) {
                p.Definir(QStringLiteral("Contingencia_Valor"), prot.nProt.isEmpty()
                                                                     ? QStringLiteral("NFe sem Autorização de Uso da SEFAZ")
                                                                     : protocoloRecebido);
                p.Definir(QStringLiteral("nProt"), prot.nProt);
                p.Definir(QStringLiteral("dhRecbto"), prot.dhRecbto);
            } else {
                p.Definir(QStringLiteral("Contingencia_Valor"), dono.Protocolo);
                // The first hyphen parts number from date. "123 - " followed by a date and time
                // gives nProt "123" and the parsed date. The date pattern uses slashes, so it
                // brings no hyphen of its own. A second part that does not match the pattern gives
                // an invalid date.
                const qsizetype traco = dono.Protocolo.indexOf(u'-');
                if (traco >= 0) {
                    p.Definir(QStringLiteral("nProt"), dono.Protocolo.left(traco).trimmed());
                    p.Definir(QStringLiteral("dhRecbto"),
                              QDateTime::fromString(dono.Protocolo.mid(traco + 1).trimmed(),
                                                    QStringLiteral("dd/MM/yyyy HH:mm:ss")));
                } else {
                    // Without a hyphen the whole text is the number, and the date is stored as an
                    // invalid one.
                    p.Definir(QStringLiteral("nProt"), dono.Protocolo.trimmed());
                    p.Definir(QStringLiteral("dhRecbto"), QDateTime());
                }
            }
            break;
        }
        }
        p.Definir(QStringLiteral("QtdeItens"), n.Det.Count());
    }
    // The closing break goes in last because adicionarMensagem0 trims the text and would strip it.
    // With no warning the text stays empty, without a stray blank line.
    if (!mensagem0.isEmpty())
        mensagem0 += QStringLiteral("\n\r");
    p.Definir(QStringLiteral("Mensagem0"), mensagem0);

    const TCasasDecimais &casas = dono.CasasDecimais;
    p.Definir(QStringLiteral("LogoExpandido"), dono.ExpandeLogoMarca ? QStringLiteral("1") : QStringLiteral("0"));
    p.Definir(QStringLiteral("Sistema"), dono.Sistema.isEmpty() ? kSistemaPadraoDANFe : dono.Sistema);
    // The separator belongs to the user name, so that a print without a user shows no dangling
    // dash after the system's name.
    p.Definir(QStringLiteral("Usuario"), dono.Usuario.isEmpty() ? QString() : QStringLiteral(" - ") + dono.Usuario);
    p.Definir(QStringLiteral("Site"), dono.Site);
    p.Definir(QStringLiteral("Email"), dono.Email);
    p.Definir(QStringLiteral("Desconto"), QStringLiteral("VALOR"));
    p.Definir(QStringLiteral("TotalLiquido"), dono.ImprimeTotalLiquido ? QStringLiteral("LÍQUIDO") : QStringLiteral("TOTAL"));
    p.Definir(QStringLiteral("LinhasPorPagina"), 0);
    p.Definir(QStringLiteral("ExpandirDadosAdicionaisAuto"), QStringLiteral("N"));
    // A pattern for building a mask: by the printf rules a precision of 2 with the value 0 turns
    // it into ",0.00".
    p.Definir(QStringLiteral("sDisplayFormat"), QStringLiteral(",0.%.*d"));
    // 1 when the settings format by mask, otherwise 0. The counts of decimals and the masks are
    // both stored in either case.
    p.Definir(QStringLiteral("iFormato"), casas.Formato == TDetFormato::tdetMascara ? 1 : 0);
    p.Definir(QStringLiteral("Casas_qCom"), casas.qCom());
    p.Definir(QStringLiteral("Casas_vUnCom"), casas.vUnCom());
    p.Definir(QStringLiteral("Mask_qCom"), casas.MaskqCom);
    p.Definir(QStringLiteral("Mask_vUnCom"), casas.MaskvUnCom);
    // These options are stored as the letters "S" and "N", while ImprimeDescAcrescItem is stored
    // as 1 or 0. Without a receipt printer all of them read as off.
    auto sn = [](bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); };
    p.Definir(QStringLiteral("ImprimeEm1Linha"), sn(danfce && danfce->ImprimeEmUmaLinha()));
    p.Definir(QStringLiteral("ImprimeEmDuasLinhas"), sn(danfce && danfce->ImprimeEmDuasLinhas()));
    p.Definir(QStringLiteral("QrCodeLateral"), sn(danfce && danfce->ImprimeQRCodeLateral));
    p.Definir(QStringLiteral("ImprimeDescAcrescItem"), danfce && danfce->ImprimeDescAcrescItem ? 1 : 0);

    // The logo: the bytes of the file it names, or its own text taken as
    // picture data. Bytes that are no picture print no logo at all.
    m_logo = QImage();
    if (!dono.Logo.isEmpty()) {
        p.Definir(QStringLiteral("Imagem"), dono.Logo);
        QByteArray bytes;
        QFile arquivo(dono.Logo);
        // The test for a plain file keeps a folder name from being opened. A file that can't be
        // opened falls to the other branch too, where its name is tried as picture data and one
        // character gives one byte.
        if (QFileInfo(dono.Logo).isFile() && arquivo.open(QIODevice::ReadOnly))
            bytes = arquivo.readAll();
        else
            bytes = dono.Logo.toLatin1();
        m_logo = QImage::fromData(bytes);
        // LogoCarregado gets the original bytes, not a new encoding of the picture, and only if
        // they decode. Imagem is set from the setting either way, so its presence does not prove
        // there is a logo.
        if (!m_logo.isNull())
            p.Definir(QStringLiteral("LogoCarregado"), bytes);
    }
}

// Needs a note in m_nfe, which it reads without a test. It has to run before CarregaDestinatario,
// which takes the model from the Mod_ field written here.
void TVUZoNFeFRClass::CarregaIdentificacao()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("Identificacao"));
    d.Recriar();
    d.Adicionar();
    const TNFe &n = *m_nfe;
    const TIde &ide = n.Ide;
    const QString chave = ChaveDoId(n.infNFe.ID);
    d.Definir(QStringLiteral("Id"), chave);
    d.Definir(QStringLiteral("Versao"), n.infNFe.Versao);
    d.Definir(QStringLiteral("Chave"), FormatarChaveAcesso(chave));
    d.Definir(QStringLiteral("cUF"), QString::number(ide.cUF));
    d.Definir(QStringLiteral("cNF"), QString::number(ide.cNF));
    d.Definir(QStringLiteral("NatOp"), ide.natOp);
    d.Definir(QStringLiteral("IndPag"), IndPagToStr(ide.indPag));
    d.Definir(QStringLiteral("Mod_"), QString::number(ide.modelo));
    d.Definir(QStringLiteral("Serie"), QString::number(ide.serie));
    d.Definir(QStringLiteral("NNF"), QString::number(ide.nNF));
    // The consumer receipt states the time of issue as well; other models print the date alone.
    d.Definir(QStringLiteral("DEmi"), ide.modelo == 65 ? FormatarDataHoraDANFe(ide.dEmi) : FormatarDataDANFe(ide.dEmi));
    d.Definir(QStringLiteral("DSaiEnt"), FormatarDataDANFe(ide.dSaiEnt));
    d.Definir(QStringLiteral("TpNF"), TpNFToStr(ide.tpNF));
    d.Definir(QStringLiteral("CMunFG"), QString::number(ide.cMunFG));
    d.Definir(QStringLiteral("TpImp"), TpImpToStr(ide.tpImp));
    d.Definir(QStringLiteral("TpEmis"), TpEmisToStr(ide.tpEmis));
    d.Definir(QStringLiteral("CDV"), QString::number(ide.cDV));
    d.Definir(QStringLiteral("TpAmb"), TpAmbToStr(ide.tpAmb));
    d.Definir(QStringLiteral("FinNFe"), FinNFeToStr(ide.finNFe));
    d.Definir(QStringLiteral("ProcEmi"), ProcEmiToStr(ide.procEmi));
    d.Definir(QStringLiteral("VerProc"), ide.verProc);
    // Version 2.0 keeps the time of leaving in a field of its own, the others inside dSaiEnt. The
    // exact comparison works because 2.0 has an exact binary form.
    const TDateTime hora = n.infNFe.Versao == 2.0 ? ide.hSaiEnt : ide.dSaiEnt;
    const QTime horaSaida = ToQDateTime(hora).time();
    // Midnight stands for "no time given", since a date alone carries that time. A real leaving
    // time of 00:00:00 therefore prints blank too.
    d.Definir(QStringLiteral("HoraSaida"), hora == 0 || horaSaida == QTime(0, 0) ? QString()
                                                                                 : horaSaida.toString(QStringLiteral("HH:mm:ss")));
    if (ide.modelo == 65) {
        QString mensagem;
        // Covers every emission type but the normal one, until the note has a protocol.
        // MensagemSEFAZ in CarregaInformacoesAdicionais is narrower and looks at off-line emission
        // only.
        if (ide.tpEmis != TVUZoTipoEmissao::teNormal && n.procNFe.nProt.isEmpty())
            mensagem = QStringLiteral("EMITIDA EM CONTINGÊNCIA") + kCRLF + QStringLiteral("Pendente de autorização");
        if (ide.tpAmb == TVUZoTipoAmbiente::taHomologacao)
            mensagem += kCRLF + kCRLF + QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
        // The trim removes the two leading breaks when the test environment text stands alone,
        // with no contingency text before it.
        d.Definir(QStringLiteral("MensagemFiscal"), mensagem.trimmed());
        // The address inside the note wins. Otherwise it is looked up by state, environment and
        // version, which needs a printer linked to its NF-e component; without that link the field
        // stays empty.
        QString url = n.infNFeSupl.urlChave;
        if (url.isEmpty() && DANFEClassOwner().VUZoNFe())
            url = DANFEClassOwner().VUZoNFe()->GetURLConsultaNFCe(ide.cUF, ide.tpAmb, n.infNFe.Versao);
        d.Definir(QStringLiteral("URL"), url);
    } else {
        d.Definir(QStringLiteral("MensagemFiscal"), QString());
        d.Definir(QStringLiteral("URL"), QString());
        d.Definir(QStringLiteral("xPed"), n.compra.xPed);
    }
}

void TVUZoNFeFRClass::CarregaEmitente()
{
    const TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    TDanfeDataSet &d = DataSet(QStringLiteral("Emitente"));
    d.Recriar();
    d.Adicionar();
    const TEmit &e = m_nfe->Emit;
    const TenderEmit &end = e.EnderEmit;
    d.Definir(QStringLiteral("CNPJ"), FormatarCNPJouCPF(e.CNPJCPF));
    // The printed name is chosen by the printer from the legal and the trade name, so XNome may
    // differ from the note's xNome. XFant always holds the trade name.
    d.Definir(QStringLiteral("XNome"), dono.ManterNomeImpresso(e.xNome, e.xFant));
    d.Definir(QStringLiteral("XFant"), e.xFant);
    DefinirEndereco(d, end, true);
    d.Definir(QStringLiteral("IE"), e.IE);
    d.Definir(QStringLiteral("IM"), e.IM);
    d.Definir(QStringLiteral("IEST"), e.IEST);
    d.Definir(QStringLiteral("CRT"), CRTToStr(e.CRT));
    // Items of these two regimes may carry a CSOSN code, so the heading of the column names both
    // codes. It goes together with ManterCst, which picks the code of each item.
    const bool simples = e.CRT == TnfeCRT::crtSimplesNacional || e.CRT == TnfeCRT::crtMEI;
    d.Definir(QStringLiteral("DESCR_CST"), simples ? QStringLiteral("CSOSN / CST") : QStringLiteral("CST"));

    // Reads back what was just stored, so the address block shows the formatted postal code, phone
    // and city. It must stay below DefinirEndereco.
    auto t = [&d](const char *campo) { return d.Texto(QString::fromLatin1(campo)).trimmed(); };
    QString endereco = t("XLgr") + QStringLiteral(", ") + t("Nro");
    if (!t("XCpl").isEmpty())
        endereco += QStringLiteral(", ") + t("XCpl");
    // The separators are fixed here, so an empty district or phone still leaves its dash or label.
    // Only the complement, the site and the e-mail vanish together with their separators.
    endereco += QStringLiteral(" - ") + t("XBairro") + QStringLiteral(" - ") + t("XMun") + QStringLiteral(" - ") + t("UF")
        + QStringLiteral(" - CEP: ") + t("CEP") + kCR + QStringLiteral(" Fone: ") + t("Fone");
    if (!dono.Site.trimmed().isEmpty())
        endereco += kCR + dono.Site.trimmed();
    if (!dono.Email.trimmed().isEmpty())
        endereco += kCR + dono.Email.trimmed();
    d.Definir(QStringLiteral("DADOS_ENDERECO"), endereco);
}

void TVUZoNFeFRClass::CarregaDestinatario()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("Destinatario"));
    d.Recriar();
    d.Adicionar();
    const TDest &dest = m_nfe->Dest;
    const TEnderDest &end = dest.EnderDest;
    const bool estrangeiro = !dest.idEstrangeiro.isEmpty();
    // A foreign document goes in as it is, since it follows neither the CNPJ nor the CPF format.
    d.Definir(QStringLiteral("CNPJCPF"), estrangeiro ? dest.idEstrangeiro : FormatarCNPJouCPF(dest.CNPJCPF));
    d.Definir(QStringLiteral("XNome"), dest.xNome);
    DefinirEndereco(d, end, true);
    d.Definir(QStringLiteral("IE"), dest.IE);

    QString consumidor;
    // Takes the model from the dataset and not from the note, so CarregaIdentificacao must have
    // run for this same note; otherwise the block follows the model left there before.
    if (DataSet(QStringLiteral("Identificacao")).Texto(QStringLiteral("Mod_")) == QLatin1String("65")) {
        auto t = [&d](const char *campo) { return d.Texto(QString::fromLatin1(campo)).trimmed(); };
        // The foreign document is tested first because it shares the CNPJCPF field with the
        // others. CPF and CNPJ are told apart by the length in the note, 11 digits for a CPF: the
        // formatted text would mislead, as a CPF with its dots and dash has 14 characters, the
        // length of a bare CNPJ.
        if (estrangeiro)
            consumidor = QStringLiteral("ESTRANGEIRO: ") + t("CNPJCPF") + u' ' + t("XNome");
        else if (t("CNPJCPF").isEmpty())
            consumidor = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
        else
            consumidor = (dest.CNPJCPF.size() == 11 ? QStringLiteral("CONSUMIDOR CPF: ")
                                                    : QStringLiteral("CONSUMIDOR CNPJ: "))
                + t("CNPJCPF") + u' ' + t("XNome");
        // Each line of the address depends on its leading field alone (street, complement, city),
        // so a buyer known only by document and name gets a single line.
        if (!t("XLgr").isEmpty())
            consumidor += kCR + t("XLgr") + QStringLiteral(", ") + t("Nro");
        if (!t("XCpl").isEmpty())
            consumidor += kCR + t("XCpl");
        if (!t("XMun").isEmpty())
            consumidor += kCR + t("XBairro") + QStringLiteral(" - ") + t("XMun") + u'/' + t("UF");
    }
    d.Definir(QStringLiteral("Consumidor"), consumidor);
}

void TVUZoNFeFRClass::CarregaDadosProdutos()
{
    TDanfeDataSet &parametros = DataSet(QStringLiteral("Parametros"));
    // Lets the items be loaded on their own: the settings are filled here only if no earlier call
    // has opened their dataset.
    if (!parametros.Aberto())
        CarregaParametros();
    TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    const TVUZoNFeDANFCEClass *danfce = DonoDANFCe();
    TDanfeDataSet &d = DataSet(QStringLiteral("DadosProdutos"));
    d.Recriar();
    // Leaves after Recriar, not before, so that with items switched off the dataset is open and
    // has no rows instead of keeping those of an earlier note.
    if (danfce && !danfce->ImprimeItens)
        return;
    const TNFe &n = *m_nfe;
    const QString quebra = dono.CaractereQuebraDeLinha();
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TDetCollectionItem &det = n.Det[i];
        const TProd &p = det.Prod;
        const TICMS &icms = det.Imposto.ICMS;
        d.Adicionar();
        d.Definir(QStringLiteral("CProd"), dono.ManterCodigo(p.cEAN, p.cProd));
        d.Definir(QStringLiteral("cEAN"), p.cEAN);
        QString xProd = p.xProd;
        // An empty marker has to be skipped: QString::replace would match it around every
        // character and put a break at each.
        if (!quebra.isEmpty())
            xProd.replace(quebra, kCR);
        d.Definir(QStringLiteral("XProd"), xProd);
        d.Definir(QStringLiteral("infAdProd"), dono.ManterinfAdProd(n, i));
        d.Definir(QStringLiteral("NCM"), p.NCM);
        d.Definir(QStringLiteral("EXTIPI"), p.EXTIPI);
        d.Definir(QStringLiteral("genero"), QString());
        d.Definir(QStringLiteral("CFOP"), p.CFOP);
        d.Definir(QStringLiteral("UCom"), p.uCom);
        // Quantity and unit price are stored twice: here as the note's values, and further down as
        // the texts Quantidade and ValorUnitario, formatted by the printer's settings.
        d.Definir(QStringLiteral("QCom"), p.qCom.toDouble());
        d.Definir(QStringLiteral("VUnCom"), p.vUnCom);
        // The discount goes along so that the printer can decide how the amount is shown; VProd
        // may therefore differ from the note's vProd.
        d.Definir(QStringLiteral("VProd"), dono.ManterVprod(p.vProd, p.vDesc));
        d.Definir(QStringLiteral("cEANTrib"), p.cEANTrib);
        d.Definir(QStringLiteral("UTrib"), p.uTrib);
        d.Definir(QStringLiteral("QTrib"), p.qTrib.toDouble());
        d.Definir(QStringLiteral("vUnTrib"), p.vUnTrib);
        d.Definir(QStringLiteral("vFrete"), FormatarValorBR(p.vFrete));
        d.Definir(QStringLiteral("vOutro"), FormatarValorBR(p.vOutro));
        d.Definir(QStringLiteral("vSeg"), FormatarValorBR(p.vSeg));
        d.Definir(QStringLiteral("vDesc"), FormatarValorBR(p.vDesc));
        d.Definir(QStringLiteral("ORIGEM"), OrigToStr(icms.orig));
        d.Definir(QStringLiteral("CST"), dono.ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST));
        d.Definir(QStringLiteral("vBC"), FormatarValorBR(icms.vBC));
        d.Definir(QStringLiteral("pICMS"), FormatarValorBR(icms.pICMS));
        d.Definir(QStringLiteral("vICMS"), FormatarValorBR(icms.vICMS));
        d.Definir(QStringLiteral("vIPI"), FormatarValorBR(det.Imposto.IPI.vIPI));
        d.Definir(QStringLiteral("vIPIDevol"), FormatarValorBR(det.vIPIDevol));
        d.Definir(QStringLiteral("pIPI"), FormatarValorBR(det.Imposto.IPI.pIPI));
        d.Definir(QStringLiteral("VTotTrib"), dono.ManterdvTotTrib(det.Imposto.vTotTrib));
        // Holds the ID just as the note has it, while the Id field of Identificacao holds what
        // ChaveDoId makes of it, so the two should not be compared directly.
        d.Definir(QStringLiteral("ChaveNFe"), n.infNFe.ID);
        d.Definir(QStringLiteral("vISSQN"), FormatarValorBR(det.Imposto.ISSQN.vISSQN));
        d.Definir(QStringLiteral("vBcISSQN"), FormatarValorBR(det.Imposto.ISSQN.vBC));
        d.Definir(QStringLiteral("vBcST"), FormatarValorBR(icms.vBCST));
        d.Definir(QStringLiteral("pMVAST"), FormatarValorBR(icms.pMVAST));
        d.Definir(QStringLiteral("pICMSST"), FormatarValorBR(icms.pICMSST));
        d.Definir(QStringLiteral("vICMSST"), FormatarValorBR(icms.vICMSST));
        // From here on come fields worked out for printing. The methods given n and i find the
        // item again by its index, so i has to be the position in n.Det and not the item's number.
        d.Definir(QStringLiteral("DescricaoProduto"), dono.ManterXProd(n, i));
        d.Definir(QStringLiteral("Unidade"), p.uCom);
        d.Definir(QStringLiteral("Quantidade"), QuantidadeImpressa(dono, p.qCom));
        d.Definir(QStringLiteral("ValorUnitario"), dono.FormatarValorUnitario(p.vUnCom));
        d.Definir(QStringLiteral("ValorLiquido"), FormatarValorBR(dono.CalcularValorLiquidoItem(n, i)));
        // Other charges, freight and insurance in one figure: 2,00 + 5,00 + 1,00 prints as 8,00.
        // The discount is kept out and has its own field below.
        d.Definir(QStringLiteral("ValorAcrescimos"), FormatarValorBR(p.vOutro + p.vFrete + p.vSeg));
        d.Definir(QStringLiteral("ValorDescontos"), FormatarValorBR(dono.CalcularValorDescontoItem(n, i)));
        d.Definir(QStringLiteral("xPed"), p.xPed);
        d.Definir(QStringLiteral("nItemPed"), p.nItemPed);
    }
}

// The change: the document's, or the printer's when the document has none.
static Currency TrocoDoDocumento(const TNFe &n, const TVUZoNFeDANFCEClass *danfce)
{
    // A change of zero in the document can't be told from a missing one, so the printer's value
    // applies to both. Without a receipt printer the result is zero.
    if (n.pag.vTroco.isZero() && danfce)
        return danfce->vTroco;
    return n.pag.vTroco;
}

void TVUZoNFeFRClass::CarregaCalculoImposto()
{
    const TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    TDanfeDataSet &d = DataSet(QStringLiteral("CalculoImposto"));
    d.Recriar();
    d.Adicionar();
    const TICMSTot &t = m_nfe->Total.ICMSTot;
    d.Definir(QStringLiteral("VBC"), Valor(t.vBC));
    d.Definir(QStringLiteral("VICMS"), Valor(t.vICMS));
    d.Definir(QStringLiteral("VBCST"), Valor(t.vBCST));
    d.Definir(QStringLiteral("VST"), Valor(t.vST));
    d.Definir(QStringLiteral("VProd"), Valor(t.vProd));
    d.Definir(QStringLiteral("VFrete"), Valor(t.vFrete));
    d.Definir(QStringLiteral("VSeg"), Valor(t.vSeg));
    d.Definir(QStringLiteral("VDesc"), Valor(t.vDesc));
    d.Definir(QStringLiteral("vICMSDeson"), Valor(t.vICMSDeson));
    d.Definir(QStringLiteral("VII"), Valor(t.vII));
    d.Definir(QStringLiteral("VIPI"), Valor(t.vIPI));
    d.Definir(QStringLiteral("VPIS"), Valor(t.vPIS));
    d.Definir(QStringLiteral("VCOFINS"), Valor(t.vCOFINS));
    d.Definir(QStringLiteral("VOutro"), Valor(t.vOutro));
    d.Definir(QStringLiteral("VNF"), Valor(t.vNF));
    // The consumer receipt gets the tax total whatever the setting says. Other models get it only
    // with trbNormal; otherwise the field is not written at all.
    if (dono.ImprimeTributos == TnfeTributos::trbNormal || m_nfe->Ide.modelo == 65)
        d.Definir(QStringLiteral("VTotTrib"), Valor(t.vTotTrib));
    if (!dono.FonteTributos.isEmpty())
        d.Definir(QStringLiteral("VTribFonte"), QStringLiteral("(Fonte: ") + dono.FonteTributos + u')');
    const Currency troco = TrocoDoDocumento(*m_nfe, DonoDANFCe());
    // The amount paid is derived, not summed from the payments: a total of 47,50 with 2,50 of
    // change gives 50,00. It uses the same change as CarregaPagamentos, so both places agree.
    d.Definir(QStringLiteral("vTotPago"), Valor(troco + t.vNF));
    d.Definir(QStringLiteral("vTroco"), Valor(troco));
    d.Definir(QStringLiteral("ValorApagar"), Valor(t.vNF));
    d.Definir(QStringLiteral("VFCP"), Valor(t.vFCP));
    d.Definir(QStringLiteral("VFCPST"), Valor(t.vFCPST));
    d.Definir(QStringLiteral("VFCPSTRet"), Valor(t.vFCPSTRet));
    d.Definir(QStringLiteral("VIPIDevol"), Valor(t.vIPIDevol));
}

void TVUZoNFeFRClass::CarregaTransportador()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("Transportador"));
    d.Recriar();
    d.Adicionar();
    const TTransp &tr = m_nfe->Transp;
    bool ok = false;
    TnfeVersaoDF versao = DblToVersaoDF(ok, m_nfe->infNFe.Versao);
    // The wording of the freight mode depends on the layout version. A version number that is not
    // recognized is read as 4.00, so a text is still found.
    if (!ok)
        versao = TnfeVersaoDF::ve400;
    d.Definir(QStringLiteral("ModFrete"), ModFreteToDesStr(tr.modFrete, versao));
    d.Definir(QStringLiteral("CNPJCPF"), FormatarCNPJouCPF(tr.Transporta.CNPJCPF));
    d.Definir(QStringLiteral("XNome"), tr.Transporta.xNome);
    d.Definir(QStringLiteral("IE"), tr.Transporta.IE);
    d.Definir(QStringLiteral("XEnder"), tr.Transporta.xEnder);
    d.Definir(QStringLiteral("XMun"), NormalizarNomeMunicipio(tr.Transporta.xMun));
    d.Definir(QStringLiteral("UF"), tr.Transporta.UF);
}

void TVUZoNFeFRClass::CarregaVeiculo()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("Veiculo"));
    d.Recriar();
    // The row is added even when the note names no vehicle, so the fields exist and are blank.
    // Volumes and payments differ: they get rows only for what the note holds.
    d.Adicionar();
    const TveicTransp &v = m_nfe->Transp.veicTransp;
    d.Definir(QStringLiteral("PLACA"), v.placa);
    d.Definir(QStringLiteral("UF"), v.UF);
    d.Definir(QStringLiteral("RNTC"), v.RNTC);
}

void TVUZoNFeFRClass::CarregaVolumes()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("Volumes"));
    // A note without volumes leaves this dataset open with no rows.
    d.Recriar();
    for (const TVolCollectionItem &v : m_nfe->Transp.Vol) {
        d.Adicionar();
        d.Definir(QStringLiteral("QVol"), double(v.qVol));
        d.Definir(QStringLiteral("Esp"), v.esp);
        d.Definir(QStringLiteral("Marca"), v.marca);
        d.Definir(QStringLiteral("NVol"), v.nVol);
        d.Definir(QStringLiteral("PesoL"), Valor(v.pesoL));
        d.Definir(QStringLiteral("PesoB"), Valor(v.pesoB));
    }
}

void TVUZoNFeFRClass::CarregaISSQN()
{
    TDanfeDataSet &d = DataSet(QStringLiteral("ISSQN"));
    d.Recriar();
    // One row in any case: a note without services shows the totals it holds, normally zeros.
    d.Adicionar();
    const TISSQNtot &t = m_nfe->Total.ISSQNtot;
    d.Definir(QStringLiteral("vSERV"), Valor(t.vServ));
    d.Definir(QStringLiteral("vBC"), Valor(t.vBC));
    d.Definir(QStringLiteral("vISS"), Valor(t.vISS));
    d.Definir(QStringLiteral("vDescIncond"), Valor(t.vDescIncond));
    d.Definir(QStringLiteral("vISSRet"), Valor(t.vISSRet));
}

// The consumer receipt lists no instalments nor invoice.
void TVUZoNFeFRClass::CarregaDuplicatas() { DataSet(QStringLiteral("Duplicatas")).Recriar(); }

// Recreated without adding a row, so that nothing of an earlier note stays behind.
void TVUZoNFeFRClass::CarregaFatura() { DataSet(QStringLiteral("Fatura")).Recriar(); }

template <typename Local>
static void CarregarLocal(TDanfeDataSet &d, const Local &l)
{
    d.Recriar();
    // The street decides whether the place exists. Without one the dataset has no rows, even if a
    // name or document is filled in.
    if (l.xLgr.isEmpty())
        return;
    d.Adicionar();
    d.Definir(QStringLiteral("CNPJ"), FormatarCNPJouCPF(l.CNPJCPF));
    d.Definir(QStringLiteral("XNome"), l.xNome);
    DefinirEndereco(d, l, false);
    d.Definir(QStringLiteral("IE"), l.IE);
}

void TVUZoNFeFRClass::CarregaLocalRetirada() { CarregarLocal(DataSet(QStringLiteral("LocalRetirada")), m_nfe->Retirada); }

void TVUZoNFeFRClass::CarregaLocalEntrega() { CarregarLocal(DataSet(QStringLiteral("LocalEntrega")), m_nfe->Entrega); }

void TVUZoNFeFRClass::CarregaPagamentos()
{
    const TVUZoNFeDANFCEClass *danfce = DonoDANFCe();
    TDanfeDataSet &d = DataSet(QStringLiteral("Pagamento"));
    d.Recriar();
    for (const TpagCollectionItem &pg : m_nfe->pag) {
        d.Adicionar();
        // The receipt printer words the payment by its DescricaoPagamentos setting. With another
        // printer it is the plain description of the payment type, without brand or authorization.
        d.Definir(QStringLiteral("tPag"), danfce ? danfce->ManterDescricaoPagamentos(pg)
                                                 : FormaPagamentoToDescricao(pg.tPag, pg.xPag));
        d.Definir(QStringLiteral("vPag"), Valor(pg.vPag));
        d.Definir(QStringLiteral("CNPJ"), FormatarCNPJ(pg.CNPJ));
        d.Definir(QStringLiteral("tBand"), BandeiraCartaoToDescStr(pg.tBand));
        d.Definir(QStringLiteral("cAut"), pg.cAut);
    }
    const Currency troco = TrocoDoDocumento(*m_nfe, danfce);
    // The change becomes one more row after the payments, and a zero or negative one adds none. A
    // sum of vPag over the rows would count it as a payment: 50,00 in cash with 2,50 of change
    // would give 52,50.
    if (troco > Currency()) {
        d.Adicionar();
        d.Definir(QStringLiteral("tPag"), QStringLiteral("Troco R$"));
        d.Definir(QStringLiteral("vPag"), Valor(troco));
    }
}

void TVUZoNFeFRClass::CarregaInformacoesAdicionais()
{
    const TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    TDanfeDataSet &d = DataSet(QStringLiteral("InformacoesAdicionais"));
    d.Recriar();
    d.Adicionar();
    const TNFe &n = *m_nfe;
    // The five texts are joined with nothing between them, so any break between two of them has to
    // come from the methods themselves.
    QString texto = dono.ManterInfAdFisco(n) + dono.ManterObsFisco(n) + dono.ManterProcreferenciado(n)
        + dono.ManterInfContr(n) + dono.ManterInfCompl(n);
    if (!texto.trimmed().isEmpty()) {
        const QString quebra = dono.CaractereQuebraDeLinha();
        // The marker is replaced before NormalizarLinhas runs, so breaks made from it and breaks
        // already in the text all end up as CRLF.
        if (!quebra.isEmpty())
            texto.replace(quebra, kCRLF);
        d.Definir(QStringLiteral("OBS"), NormalizarLinhas(texto));
        // A flag and not a count: 1 when there is any text, however many lines it has, and 0 when
        // there is none.
        d.Definir(QStringLiteral("LinhasOBS"), 1);
    } else {
        d.Definir(QStringLiteral("OBS"), QString());
        d.Definir(QStringLiteral("LinhasOBS"), 0);
    }
    QString mensagem = n.procNFe.xMsg;
    // Added only when the printer is a TVUZoNFeDANFCEFR; its base class alone, which is enough for
    // the other receipt settings, does not qualify. The text follows whatever message the note's
    // protocol already holds.
    if (dynamic_cast<const TVUZoNFeDANFCEFR *>(&dono) && n.Ide.tpEmis == TVUZoTipoEmissao::teOffLine
        && n.procNFe.nProt.isEmpty())
        mensagem += kCRLF + QStringLiteral("<b>EMITIDA EM CONTINGÊNCIA</b>") + kCRLF
            + QStringLiteral("Pendente de Autorização");
    d.Definir(QStringLiteral("MensagemSEFAZ"), mensagem);
}

// Fills all the datasets for the note in m_nfe, which must be set, as most of the steps read it
// without a test. Two places in the order matter: the settings come first, so that
// CarregaDadosProdutos finds them open and of this note, and the identification comes before the
// recipient, which reads the model from it.
void TVUZoNFeFRClass::CarregaDadosNFe()
{
    CarregaParametros();
    CarregaIdentificacao();
    CarregaEmitente();
    CarregaDestinatario();
    CarregaDadosProdutos();
    CarregaCalculoImposto();
    CarregaTransportador();
    CarregaVeiculo();
    CarregaVolumes();
    CarregaDuplicatas();
    CarregaISSQN();
    CarregaLocalRetirada();
    CarregaLocalEntrega();
    CarregaFatura();
    CarregaPagamentos();
    CarregaInformacoesAdicionais();
}
