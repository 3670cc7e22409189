/*
 * Sends batches of fiscal notes to the authority, queries the receipts of batches still in
 * processing and writes the protocols received into the notes they name. Both services take
 * version, state and model from the first loaded note, build the request, then read and check the
 * answer before copying it into their fields. A synchronous answer and a polled receipt meet in
 * AplicarProtocolo, which finds the note by key, compares digests, builds nfeProc and saves. The
 * notes belong to the caller and are held by reference, so they must outlive the services. Clear
 * sets the services up and replaces the answer readers.
 */
#include "fiscal/services/NFeServicosAutorizacao.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"
#include "platform/net/Gzip.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// Equals 500 * 1024, the limit named in the error text of DefinirDadosMsg. It is compared with
// QString::size(), which counts UTF-16 units and not UTF-8 bytes.
const int kTamanhoMaximoDados = 512000;

QString nameSpaceNFe() { return QStringLiteral("xmlns=\"%1\"").arg(QLatin1String(kNamespaceNFe)); }

// Blocks the calling thread. Zero returns at once, so a configuration without a wait adds no
// delay.
void dormir(unsigned ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Aplicado means the protocol's values went into the note, which also happens for a status that is
// not CstatProcessado. SemNota and Recusado both leave the notes unchanged and come with a reason
// in motivo.
enum class Aplicacao { Aplicado, SemNota, Recusado };

// Gives the protocol to the note of its key. An authorized note is wrapped
// into nfeProc (its signed text with the authority's protNFe as received)
// and saved; a protocol of another content of the note is refused and the
// note stays as it was.
Aplicacao AplicarProtocolo(TVUZoNFe &nfe, TNotasFiscais &notas, const TProcNFe &p, const QString &versao,
                           const TDFeWebService &servico, QString &motivo)
{
    NotaFiscal *nota = NotaDaChave(notas, p.chNFe);
    if (!nota) {
        motivo = QStringLiteral("O protocolo recebido é da chave %1, que não é de nenhuma nota enviada.")
                     .arg(SomenteDigitos(p.chNFe));
        return Aplicacao::SemNota;
    }
    // The same mismatch has two outcomes: with ValidarDigest on it raises and stops the caller,
    // otherwise it is reported as Recusado and the caller goes on.
    if (!DigestConfere(*nota, p.digVal)) {
        if (nfe.Configuracoes().Geral().ValidarDigest())
            throw EVUZoNFeException(QStringLiteral("DigestValue do documento ") + nota->NumID()
                                    + QStringLiteral(" não confere."));
        motivo = QStringLiteral("O protocolo da chave %1 foi dado a outro conteúdo do documento (digVal %2).")
                     .arg(nota->NumID(), p.digVal);
        return Aplicacao::Recusado;
    }

    // The envelope is built before the note is touched, so a failure in EnvelopeDaNota returns
    // with the old protocol and XML still in place. It stays empty for a status outside
    // CstatProcessado: the note then gets the status and reason, but its XML is neither replaced
    // nor saved.
    QString envelope;
    if (TVUZoNFe::CstatProcessado(p.cStat)) {
        envelope = EnvelopeDaNota(*nota, nota->XMLAssinado(), p.XML_prot, versao, servico, motivo);
        if (envelope.isEmpty())
            return Aplicacao::Recusado;
    }

    AtribuirProtocolo(p, nota->NFe().procNFe);
    if (!envelope.isEmpty()) {
        nota->SetXMLOriginal(envelope);
        GravarNotaComProtocolo(*nota, nfe);
    }
    return Aplicacao::Aplicado;
}

// Named entities of accented letters that some authorities put into their
// answers; XML knows only its own five and the numeric ones.
QString DecodificarEntidades(QString texto)
{
    static const struct {
        const char *nome;
        char16_t letra;
    } kEntidades[] = {
        {"aacute", u'á'}, {"eacute", u'é'}, {"iacute", u'í'}, {"oacute", u'ó'}, {"uacute", u'ú'},
        {"Aacute", u'Á'}, {"Eacute", u'É'}, {"Iacute", u'Í'}, {"Oacute", u'Ó'}, {"Uacute", u'Ú'},
        {"agrave", u'à'}, {"Agrave", u'À'}, {"acirc", u'â'}, {"ecirc", u'ê'}, {"ocirc", u'ô'},
        {"Acirc", u'Â'}, {"Ecirc", u'Ê'}, {"Ocirc", u'Ô'}, {"atilde", u'ã'}, {"otilde", u'õ'},
        {"Atilde", u'Ã'}, {"Otilde", u'Õ'}, {"ccedil", u'ç'}, {"Ccedil", u'Ç'}, {"uuml", u'ü'},
        {"Uuml", u'Ü'},
    };
    if (!texto.contains(QLatin1Char('&')))
        return texto;
    // Matching is case-sensitive, which keeps aacute and Aacute apart. The ampersand and semicolon
    // are part of the match, so "&ccedil;" becomes ç while "&amp;ccedil;" stays as it is, because
    // no ampersand stands directly before ccedil there.
    for (const auto &e : kEntidades)
        texto.replace(QLatin1Char('&') + QLatin1String(e.nome) + QLatin1Char(';'), QChar(e.letra));
    return texto;
}

} // namespace

// ---------------------------------------------------------------- shared

NotaFiscal *NotaDaChave(TNotasFiscais &ANotas, const QString &AChave)
{
    const QString chave = SomenteDigitos(AChave);
    // Without this exit an empty or digitless key would match a note whose NumID is empty.
    if (chave.isEmpty())
        return nullptr;
    for (int i = 0; i < ANotas.Count(); ++i)
        if (ANotas[i].NumID() == chave)
            return &ANotas[i];
    return nullptr;
}

// Copies field by field on purpose: Versao, XML_NFe and the Gerador options of the target survive,
// which a plain assignment of the whole object would overwrite. A new protocol field has to be
// added here and, when it comes from an answer, in CopiarProtocolo too.
void AtribuirProtocolo(const TProcNFe &De, TProcNFe &Para)
{
    Para.tpAmb = De.tpAmb;
    Para.verAplic = De.verAplic;
    Para.chNFe = De.chNFe;
    Para.dhRecbto = De.dhRecbto;
    Para.nProt = De.nProt;
    Para.digVal = De.digVal;
    Para.cStat = De.cStat;
    Para.xMotivo = De.xMotivo;
    Para.cMsg = De.cMsg;
    Para.xMsg = De.xMsg;
    Para.XML_prot = De.XML_prot;
}

QString EnvelopeDaNota(const NotaFiscal &ANota, const QString &ADocumento, const QString &AProtocolo,
                       const QString &AVersao, const TDFeWebService &AServico, QString &AMotivo)
{
    TProcNFe proc;
    AServico.CopiarOpcoesGerador(proc.Gerador);
    // An XML declaration may stand only at the very start of a document, so it has to go before
    // the note is nested inside nfeProc.
    proc.XML_NFe = RemoverDeclaracaoXML(ADocumento);
    proc.XML_prot = AProtocolo;
    proc.Versao = AVersao;
    if (proc.GerarXML())
        return proc.Gerador.ArquivoFormatoXML;
    AMotivo = QStringLiteral("O protocolo da chave %1 não pôde ser juntado à nota: %2")
                  .arg(ANota.NumID(), proc.Gerador.ListaDeAlertas.join(QStringLiteral("; ")));
    return {};
}

bool DigestConfere(const NotaFiscal &ANota, const QString &ADigVal)
{
    // Only outer blanks are ignored; the rest is compared exactly, as upper and lower case differ
    // in Base64.
    const QString digest = ANota.NFe().signature.DigestValue.trimmed();
    return ADigVal.trimmed().isEmpty() || digest.isEmpty() || digest == ADigVal.trimmed();
}

// Expects the protocol and the new XMLOriginal to be in the note already, since it writes that
// text as it stands. With Salvar off nothing is written. The loaded file is replaced only if it
// still exists, and the name comparison at the end avoids writing the same file twice when it
// already has its standard name.
void GravarNotaComProtocolo(NotaFiscal &ANota, TVUZoNFe &ANFe)
{
    const TArquivosConfNFe &arq = ANFe.Configuracoes().Arquivos();
    if (!arq.Salvar() || (arq.SalvarApenasNFeProcessadas() && !ANota.Processada()))
        return;
    const QString nome = ANota.NomeArq();
    if (!nome.isEmpty() && QFile::exists(nome))
        ANFe.Gravar(nome, ANota.XMLOriginal());
    if (nome != ANota.CalcularNomeArquivoCompleto())
        ANota.GravarXML();
}

// Starts from the configured model and state and lets the first note override them; an empty list
// keeps the configuration. A model that StrToModeloDF does not recognise also leaves the
// configured one. ACUF and AModelo are pure outputs: whatever the caller put there is overwritten.
void TNFeWebService::DefinirURLDasNotas(TNotasFiscais &ANotas, TnfeVersaoDF AVersao, TLayOut AAutorizacao,
                                        TLayOut ARecepcao, int &ACUF, TnfeModeloDF &AModelo)
{
    const TConfiguracoesNFe &c = ConfiguracoesNFe();
    AModelo = c.Geral().ModeloDF();
    ACUF = c.WebServices().UFCodigo();
    if (ANotas.Count() > 0) {
        const TNFe &n = ANotas[0].NFe();
        bool ok = false;
        const TnfeModeloDF modelo = StrToModeloDF(ok, QString::number(n.Ide.modelo));
        if (ok)
            AModelo = modelo;
        ACUF = n.Ide.cUF;
        if (n.Ide.tpAmb != c.WebServices().Ambiente())
            throw EVUZoNFeException(QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                                   "(Configuracoes.WebServices.Ambiente)"));
    }
    // The layout chosen here is read again by DefinirServicoEAction, which picks the service name
    // from it for versions before 4.00, so this has to run first.
    FPLayout = TVUZoNFe::EhAutorizacao(AVersao, AModelo, ACUF) ? AAutorizacao : ARecepcao;
    LerServicoDaUF(ModeloDFToPrefixo(AModelo), UFDoServico(ACUF), AVersao);
}

// ---------------------------------------------------------------- authorization

TNFeRecepcao::TNFeRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
    TNFeRecepcao::Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

// Resets the outcome of the last call but not the request: Lote, Sincrono and Zipado keep what the
// caller set.
void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    FPArqEnv = QStringLiteral("env-lot");
    FPArqResp = QStringLiteral("rec");
    m_versao.clear();
    m_TMed = 0;
    m_verAplic.clear();
    m_cStat = 0;
    m_xMotivo.clear();
    m_recibo.clear();
    m_dhRecbto = 0;
    m_protocolo.clear();
    m_respondeu = false;
    m_emProcessamento = false;
    m_protocoloAplicado = false;
    if (FPConfiguracoesNFe) {
        m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        m_cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    // Both readers are replaced, so a reference taken earlier from NFeRetornoSincrono or
    // NFeRetorno dangles after Clear.
    m_retornoSincrono = std::make_unique<TRetConsSitNFe>(FPVersaoServico.isEmpty() ? QStringLiteral("4.00")
                                                                                   : FPVersaoServico);
    m_retorno = std::make_unique<TretEnvDFe>();
}

bool TNFeRecepcao::Assincrono() const
{
    const bool nfeAntiga = FPConfiguracoesNFe->Geral().ModeloDF() == TnfeModeloDF::moNFe
        && (m_versaoDF == TnfeVersaoDF::ve200 || m_versaoDF == TnfeVersaoDF::ve300);
    return !Sincrono || nfeAntiga;
}

void TNFeRecepcao::PrepararServico()
{
    const int quantidade = m_notasFiscais.Count();
    if (FPConfiguracoesNFe->Geral().ModeloDF() == TnfeModeloDF::moNFCe) {
        // The authority takes an NFC-e alone and answers it at once.
        Sincrono = true;
        if (quantidade > 1)
            DispararErro(QStringLiteral("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. "
                                        "Quantidade atual: ")
                         + QString::number(quantidade));
    } else if (quantidade > 50) {
        DispararErro(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: ")
                     + QString::number(quantidade));
    }
    bool ok = false;
    // DefinirURL, DefinirServicoEAction, DefinirDadosMsg and Assincrono all read m_versaoDF, so it
    // is settled before the base class goes on. The first note stands for the whole batch.
    m_versaoDF = quantidade > 0 ? DblToVersaoDF(ok, m_notasFiscais[0].NFe().infNFe.Versao)
                                : FPConfiguracoesNFe->Geral().VersaoDF();
    m_tipoEmissao = quantidade > 0 ? m_notasFiscais[0].NFe().Ide.tpEmis : FPConfiguracoesNFe->Geral().FormaEmissao();
    TNFeWebService::PrepararServico();
    FPHeaderElement = m_versaoDF < TnfeVersaoDF::ve400 ? FOldHeaderElement : QString();
}

void TNFeRecepcao::DefinirURL()
{
    TnfeModeloDF modelo = TnfeModeloDF::moNFe;
    DefinirURLDasNotas(m_notasFiscais, m_versaoDF, TLayOut::LayNfeAutorizacao, TLayOut::LayNfeRecepcao, m_cUF, modelo);
    // This becomes the environment TratarResposta expects in the answer. It is read anew because
    // the previous answer may have overwritten the field.
    m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
}

void TNFeRecepcao::DefinirServicoEAction()
{
    const bool antes400 = m_versaoDF < TnfeVersaoDF::ve400;
    if (antes400) {
        FPServico = MontarNameSpaceWsdl()
            + (FPLayout == TLayOut::LayNfeAutorizacao ? QStringLiteral("NfeAutorizacao") : QStringLiteral("NfeRecepcao2"));
        FPSoapAction = FPServico;
    } else {
        DefinirNomesServico4(QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"));
    }
    // The suffix is appended to the action, so this must follow the branch that sets it. Before
    // 4.00 an action ending in NfeAutorizacao then ends in NfeAutorizacaoLoteZip. FPServico keeps
    // the unzipped name.
    if (Zipado) {
        FPSoapAction += antes400 ? QStringLiteral("LoteZip") : QStringLiteral("ZIP");
        FPBodyElement = QStringLiteral("nfeDadosMsgZip");
    } else {
        FPBodyElement = QStringLiteral("nfeDadosMsg");
    }
}

void TNFeRecepcao::DefinirDadosMsg()
{
    const bool nfce = m_notasFiscais.Count() > 0 ? m_notasFiscais[0].NFe().Ide.modelo == 65
                                                 : FPConfiguracoesNFe->Geral().ModeloDF() == TnfeModeloDF::moNFCe;
    QString indicador;
    // The element is left out only when none of the three conditions holds, for instance a model
    // 55 batch of version 2.00 on the LayNfeRecepcao layout.
    if (FPLayout == TLayOut::LayNfeAutorizacao || nfce || m_versaoDF >= TnfeVersaoDF::ve310)
        indicador = QStringLiteral("<indSinc>") + (Sincrono ? QLatin1Char('1') : QLatin1Char('0'))
            + QStringLiteral("</indSinc>");

    QString notas;
    for (int i = 0; i < m_notasFiscais.Count(); ++i) {
        NotaFiscal &nota = m_notasFiscais[i];
        const QString assinado = nota.XMLAssinado();
        // The signed text is cut out and copied unchanged, because rebuilding it could break the
        // signature. The search is case-sensitive, so a surrounding "<nfeProc" is passed over and
        // dropped along with any declaration. When the start is missing, fim becomes -1 too, and
        // the one test below covers both cases.
        const qsizetype inicio = assinado.indexOf(QLatin1String("<NFe"));
        const qsizetype fim = inicio < 0 ? -1 : assinado.indexOf(QLatin1String("</NFe>"), inicio);
        if (fim < 0)
            DispararErro(QStringLiteral("NF-e não encontrada no XML assinado da nota ") + QString::number(nota.NFe().Ide.nNF));
        // The 6 is the length of "</NFe>". With inicio 38 and fim 5000 the piece is 4968
        // characters long and includes the closing tag.
        notas += assinado.mid(inicio, fim + 6 - inicio);
    }

    // The batch number and the notes are joined with + and not passed through arg, so a text such
    // as "%1" inside a note is not taken for a placeholder.
    FPDadosMsg = QStringLiteral("<enviNFe %1 versao=\"%2\"><idLote>").arg(nameSpaceNFe(), FPVersaoServico) + m_lote
        + QStringLiteral("</idLote>") + indicador + notas + QStringLiteral("</enviNFe>");
    // The compressed form carries its own XML declaration, put in front before the UTF-8 text is
    // packed and turned into Base64. The size check that follows therefore measures the Base64
    // text when Zipado is on.
    if (Zipado)
        FPDadosMsg = QString::fromLatin1(pdv::net::gzipCompress((kDeclaracao + FPDadosMsg).toUtf8()).toBase64());
    if (FPDadosMsg.size() > kTamanhoMaximoDados)
        DispararErro(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: %1 Kbytes")
                         .arg(FPDadosMsg.size() / 1024));
    // Drops the receipt of an earlier call; otherwise MontarPrefixoArquivo would name the files of
    // a synchronous sending after it.
    m_recibo.clear();
}

// Also switches FPArqResp, so its result depends on when it is called: a synchronous call uses the
// batch number until an answer has brought a receipt, and the receipt after that. The asynchronous
// case leaves the "rec" set by Clear.
QString TNFeRecepcao::MontarPrefixoArquivo()
{
    if (Assincrono())
        return Lote();
    if (!Recibo().isEmpty()) {
        FPArqResp = QStringLiteral("pro-rec");
        return Recibo();
    }
    FPArqResp = QStringLiteral("pro-lot");
    return Lote();
}

bool TNFeRecepcao::TratarResposta()
{
    ExtrairRetWS({QStringLiteral("nfeAutorizacaoLoteResult"), QStringLiteral("nfeAutorizacaoResult"),
                  QStringLiteral("nfeAutorizacaoLoteZipResult"), QStringLiteral("nfeResultMsg"),
                  QStringLiteral("nfeResultMsgZip"), QStringLiteral("nfeRecepcao2Result"),
                  QStringLiteral("nfeRecepcaoLote2Result")});
    if (!Assincrono())
        return TratarRespostaSincrona();

    TretEnvDFe &ret = *m_retorno;
    ret.XmlRetorno = FPRetWS;
    const bool lido = ret.LerXml();
    if (!ConferirResposta(lido, ret.MsgErro, ret.cStat))
        return false;
    // The environment is compared before m_respondeu is set and before m_tpAmb takes the answer's
    // value; afterwards there would be nothing left to compare.
    ConferirAmbiente(ret.tpAmb, m_tpAmb, QStringLiteral("O envio"));
    m_respondeu = true;
    m_versao = ret.versao;
    m_tpAmb = ret.tpAmb;
    m_verAplic = ret.verAplic;
    m_cStat = ret.cStat;
    m_xMotivo = ret.xMotivo;
    m_cUF = ret.cUF;
    m_dhRecbto = ret.infRec.dhRecbto;
    m_TMed = ret.infRec.tMed;
    m_recibo = ret.infRec.nRec;
    FPMsg = m_xMotivo;
    m_emProcessamento = m_cStat == 103 || m_cStat == 105;
    // Only 103 counts as success. A 105 returns false, yet EmProcessamento is true, so callers
    // need both to tell waiting from refusal.
    return m_cStat == 103;
}

bool TNFeRecepcao::TratarRespostaSincrona()
{
    TRetConsSitNFe &ret = *m_retornoSincrono;
    const bool lido = LerRespostaSincrona(FPRetWS, ret);
    if (!ConferirResposta(lido, ret.MsgErro, ret.cStat, ret.Recusada))
        return false;
    const TProcDFe &prot = ret.protNFe();
    // A protocol of another key or environment authorizes nothing that was
    // sent.
    const QString envio = QStringLiteral("O envio");
    ConferirAmbiente(ret.tpAmb, m_tpAmb, envio);
    if (!ret.XMLprotNFe.isEmpty()) {
        if (!NotaDaChave(m_notasFiscais, prot.chDFe))
            ConferirPedido(QStringLiteral("protNFe/infProt/chNFe"), QStringLiteral("da chave ") + prot.chDFe,
                           QStringLiteral("da chave ")
                               + (m_notasFiscais.Count() > 0 ? m_notasFiscais[0].NumID() : QStringLiteral("nenhuma")),
                           envio);
        ConferirAmbiente(prot.tpAmb, m_tpAmb, envio, QStringLiteral("protNFe/infProt/tpAmb"));
    }
    m_respondeu = true;

    m_versao = ret.versao;
    m_tpAmb = ret.tpAmb;
    m_verAplic = ret.verAplic;
    m_dhRecbto = ret.dhRecbto;
    m_recibo = ret.nRec;
    m_cUF = ret.cUF;
    // The protocol's status wins over the batch's: batch 104 with protocol 100 gives 100, and an
    // answer without a protocol keeps its own status. That is why the processing test below reads
    // ret.cStat and not m_cStat.
    m_cStat = prot.cStat > 0 ? prot.cStat : ret.cStat;
    m_xMotivo = prot.xMotivo.isEmpty() ? ret.xMotivo : prot.xMotivo;
    FPMsg = m_xMotivo;
    m_emProcessamento = ret.cStat == 103 || ret.cStat == 105;
    // The same answer text is read a second time by the other reader. The date found first is kept
    // and replaced only when it is 0.
    if (m_recibo.isEmpty()) {
        // retEnviNFe keeps its receipt inside infRec.
        TretEnvDFe envio;
        envio.XmlRetorno = FPRetWS;
        if (envio.LerXml()) {
            m_recibo = envio.infRec.nRec;
            if (m_dhRecbto == 0)
                m_dhRecbto = envio.infRec.dhRecbto;
            m_TMed = envio.infRec.tMed;
        }
    }
    // Needs a processed batch and a final protocol. A rejected note ends here with its status and
    // reason already in the fields, and the loaded note is not changed.
    if (ret.cStat != 104 || !TVUZoNFe::CstatProcessado(prot.cStat))
        return false;

    m_protocolo = prot.nProt;
    TProcNFe p;
    CopiarProtocolo(prot, p);
    // CopiarProtocolo does not carry the protocol's XML, and EnvelopeDaNota needs it. Environment
    // and application version are taken from the answer itself, over those of the protocol.
    p.tpAmb = ret.tpAmb;
    p.verAplic = ret.verAplic;
    p.XML_prot = ret.XMLprotNFe;
    QString motivo;
    // On failure m_cStat and m_protocolo still show what the authority answered, so
    // ProtocoloAplicado is what tells whether a loaded note holds the protocol.
    if (AplicarProtocolo(NFe(), m_notasFiscais, p, FPVersaoServico, *this, motivo) != Aplicacao::Aplicado) {
        // An authorization nobody holds is no authorization of the sale.
        FPMsg = motivo;
        return false;
    }
    m_protocoloAplicado = true;
    return true;
}

void TNFeRecepcao::AssumirResultado(const TNFeRetRecepcao &ARetorno, bool AConfirmada)
{
    // A cStat of 0 means the receipt query read no answer. The status and reason of the sending
    // are then kept, as is the protocol when the query brought none.
    if (ARetorno.cStat() != 0) {
        m_cStat = ARetorno.cStat();
        m_xMotivo = ARetorno.xMotivo();
    }
    if (!ARetorno.Protocolo.isEmpty())
        m_protocolo = ARetorno.Protocolo;
    m_emProcessamento = ARetorno.EmProcessamento();
    m_protocoloAplicado = AConfirmada;
}

// FormatarLog gets its values in the order of the %s marks, eight for a synchronous call and nine
// otherwise, so text and list must change together.
QString TNFeRecepcao::MontarMsgLog()
{
    if (!Assincrono())
        return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                          "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"
                                          "dhRecbto: %s \r\nchNFe: %s \r\n"),
                           {m_versao, TpAmbToStr(m_tpAmb), m_verAplic, QString::number(m_cStat), m_xMotivo,
                            CodigoUFToUF(m_cUF), DataHoraLog(m_dhRecbto), m_retornoSincrono->chNfe});
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                      "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\nRecibo: %s \r\n"
                                      "Recebimento: %s \r\nTempo Médio: %s \r\n"),
                       {m_versao, TpAmbToStr(m_tpAmb), m_verAplic, QString::number(m_cStat), m_xMotivo,
                        CodigoUFToUF(m_cUF), Recibo(), DataHoraLog(m_dhRecbto), QString::number(m_TMed)});
}

// ---------------------------------------------------------------- receipt queries

TNFeConsultaRecibo::TNFeConsultaRecibo(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), m_notasFiscais(ANotasFiscais)
{
}

TNFeConsultaRecibo::~TNFeConsultaRecibo() = default;

// Recibo is not touched, so the same receipt can be queried again. The base constructor creates no
// reader: a derived class must call this from its own constructor before NFeRetorno is used.
// References taken from NFeRetorno earlier dangle afterwards.
void TNFeConsultaRecibo::LimparResposta()
{
    m_versao.clear();
    m_verAplic.clear();
    m_cStat = 0;
    m_xMotivo.clear();
    m_cMsg = 0;
    m_xMsg.clear();
    if (FPConfiguracoesNFe) {
        m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        m_cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    m_nfeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

void TNFeConsultaRecibo::PrepararServico()
{
    bool ok = false;
    m_versaoDF = m_notasFiscais.Count() > 0 ? DblToVersaoDF(ok, m_notasFiscais[0].NFe().infNFe.Versao)
                                            : FPConfiguracoesNFe->Geral().VersaoDF();
    TNFeWebService::PrepararServico();
    FPHeaderElement = m_versaoDF < TnfeVersaoDF::ve400 ? FOldHeaderElement : QString();
}

void TNFeConsultaRecibo::DefinirURL()
{
    // Required by the shared helper as an output and not used further here; the layout and m_cUF
    // are what this service keeps.
    TnfeModeloDF modelo = TnfeModeloDF::moNFe;
    DefinirURLDasNotas(m_notasFiscais, m_versaoDF, TLayOut::LayNfeRetAutorizacao, TLayOut::LayNfeRetRecepcao, m_cUF,
                       modelo);
}

void TNFeConsultaRecibo::DefinirServicoEAction()
{
    if (m_versaoDF < TnfeVersaoDF::ve400) {
        FPServico = MontarNameSpaceWsdl()
            + (FPLayout == TLayOut::LayNfeRetAutorizacao ? QStringLiteral("NfeRetAutorizacao")
                                                          : QStringLiteral("NfeRetRecepcao2"));
        FPSoapAction = FPServico;
        return;
    }
    DefinirNomesServico4(QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("nfeRetAutorizacaoLote"));
}

void TNFeConsultaRecibo::DefinirDadosMsg()
{
    TConsReciDFe cons(FPVersaoServico, nameSpaceNFe(), QStringLiteral("NFe"));
    CopiarOpcoesGerador(cons.Gerador);
    cons.tpAmb = m_tpAmb;
    cons.nRec = Recibo;
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

bool TNFeConsultaRecibo::LerResposta()
{
    ExtrairRetWS({QStringLiteral("nfeRetAutorizacaoResult"), QStringLiteral("nfeRetAutorizacaoLoteResult"),
                  QStringLiteral("nfeResultMsg"), QStringLiteral("nfeRetRecepcao2Result")});
    TRetConsReciDFe &ret = *m_nfeRetorno;
    // Entities are replaced before parsing, because a name such as ccedil is undefined in plain
    // XML and would make the answer unreadable.
    ret.Leitor.Arquivo = DecodificarEntidades(FPRetWS);
    const bool lido = ret.LerXML();
    if (!ConferirResposta(lido, ret.MsgErro, ret.cStat, ret.Recusada))
        return false;
    const QString consulta = QStringLiteral("A consulta do recibo");
    ConferirAmbiente(ret.tpAmb, m_tpAmb, consulta);
    // The receipt is compared only when the answer names one. All checks come before the fields
    // are filled, and m_tpAmb still holds the expected environment at this point.
    if (!ret.nRec.isEmpty())
        ConferirPedido(QStringLiteral("nRec"), QStringLiteral("do recibo ") + ret.nRec,
                       QStringLiteral("do recibo ") + Recibo.trimmed(), consulta);
    for (const TProtDFeCollectionItem &p : ret.ProtDFe)
        ConferirAmbiente(p.tpAmb, m_tpAmb, consulta, QStringLiteral("protNFe/infProt/tpAmb"));
    m_versao = ret.versao;
    m_tpAmb = ret.tpAmb;
    m_verAplic = ret.verAplic;
    m_cStat = ret.cStat;
    m_cUF = ret.cUF;
    m_xMotivo = ret.xMotivo;
    m_cMsg = ret.cMsg;
    m_xMsg = ret.xMsg;
    FPMsg = m_xMotivo;
    // True says only that the answer was read and its fields filled; each derived class judges the
    // status itself.
    return true;
}

TNFeRetRecepcao::TNFeRetRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais)
{
    TNFeRetRecepcao::Clear();
}

void TNFeRetRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeRetRecepcao;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FPArqEnv = QStringLiteral("ped-rec");
    FPArqResp = QStringLiteral("pro-rec");
    // The protocols of the answer being replaced leave their notes: the
    // next answer says anew what became of them.
    if (m_nfeRetorno)
        for (const TProtDFeCollectionItem &p : m_nfeRetorno->ProtDFe)
            if (NotaFiscal *nota = NotaDaChave(m_notasFiscais, p.chDFe))
                LimparProtocolo(nota->NFe().procNFe);
    LimparResposta();
}

// The first wait comes from AguardarConsultaRet, the later ones last at least 1000 ms even if a
// shorter interval is configured. With Tentativas at 3 the counter goes from 0 to 3 and up to four
// queries are sent, since the query runs before the counter is compared.
bool TNFeRetRecepcao::Executar()
{
    TVUZoNFe &nfe = NFe();
    const TWebServicesConf &ws = ConfiguracoesNFe().WebServices();
    nfe.SetStatus(TStatusVUZoNFe::stNFeRetRecepcao);
    try {
        dormir(ws.AguardarConsultaRet());
        const unsigned intervalo = std::max(1000u, ws.IntervaloTentativas());
        int tentativas = 0;
        for (;;) {
            // True while the batch is still in processing.
            if (TDFeWebService::Executar() && ws.Tentativas() > tentativas) {
                ++tentativas;
                dormir(intervalo);
                continue;
            }
            break;
        }
    } catch (...) {
        nfe.SetStatus(TStatusVUZoNFe::stIdle);
        throw;
    }
    nfe.SetStatus(TStatusVUZoNFe::stIdle);
    // If the attempts run out on 103 or 105 no protocol is applied; the result is false and
    // EmProcessamento stays true.
    return m_cStat == 104 && AplicarProtocolos();
}

// True here means "ask again" to the loop in Executar, not success. A 104, a refusal or an
// unreadable answer gives false and ends the polling.
bool TNFeRetRecepcao::TratarResposta() { return LerResposta() && (m_cStat == 105 || m_cStat == 103); }

void TNFeRetRecepcao::ConcluirServico()
{
    // The status stays on the receipt query until the polling ends.
    NFe().SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
}

bool TNFeRetRecepcao::AplicarProtocolos()
{
    const TProtDFeCollection &prots = m_nfeRetorno->ProtDFe;
    if (prots.Count() > 0)
        FPMsg = m_xMotivo = prots[0].xMotivo;
    for (const TProtDFeCollectionItem &i : prots) {
        TProcNFe p;
        CopiarProtocolo(i, p);
        p.XML_prot = i.XMLprotDFe;
        QString motivo;
        // A protocol of no loaded note, or of another content, leaves the
        // notes alone; they are then listed as not confirmed.
        AplicarProtocolo(NFe(), m_notasFiscais, p, FPVersaoServico, *this, motivo);
    }

    bool algumaConfirmada = false;
    QString naoConfirmadas;
    // One confirmed note is enough for true. With three notes and one refused the result is true,
    // while FPMsg lists the refused one as number->status-reason. Callers that need the whole
    // batch must look at each note.
    for (int i = 0; i < m_notasFiscais.Count(); ++i) {
        const NotaFiscal &nota = m_notasFiscais[i];
        if (nota.Confirmada())
            algumaConfirmada = true;
        else
            naoConfirmadas += QString::number(nota.NFe().Ide.nNF) + QStringLiteral("->") + QString::number(nota.cStat())
                + QLatin1Char('-') + nota.Msg() + kCRLF;
    }
    if (!naoConfirmadas.isEmpty())
        FPMsg = QStringLiteral("Nota(s) não confirmadas:") + kCRLF + naoConfirmadas;
    if (prots.Count() > 0) {
        ChaveNFe = prots[0].chDFe;
        Protocolo = prots[0].nProt;
        // Replaces the batch's 104 with the first protocol's status, for example 100. Executar has
        // already tested for 104 before calling this method, and that order has to stay.
        m_cStat = prots[0].cStat;
    }
    return algumaConfirmada;
}

QString TNFeRetRecepcao::MontarMsgLog()
{
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\n"
                                      "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\n"
                                      "xMsg: %s \r\n"),
                       {m_versao, TpAmbToStr(m_tpAmb), m_verAplic, m_nfeRetorno->nRec, QString::number(m_cStat),
                        m_xMotivo, CodigoUFToUF(m_cUF), QString::number(m_cMsg), m_xMsg});
}

TNFeRecibo::TNFeRecibo(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais) : TNFeConsultaRecibo(AOwner, ANotasFiscais)
{
    TNFeRecibo::Clear();
}

// Unlike TNFeRetRecepcao::Clear, this leaves the protocols of the loaded notes in place, as this
// query never wrote them.
void TNFeRecibo::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeRecibo;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FPArqEnv = QStringLiteral("ped-rec");
    FPArqResp = QStringLiteral("pro-rec");
    LimparResposta();
}

// True means the batch is processed, the reverse of TNFeRetRecepcao::TratarResposta, where true
// asks for another query.
bool TNFeRecibo::TratarResposta() { return LerResposta() && m_cStat == 104; }

QString TNFeRecibo::MontarMsgLog()
{
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\n"
                                      "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"),
                       {m_versao, TpAmbToStr(m_tpAmb), m_verAplic, m_nfeRetorno->nRec, QString::number(m_cStat),
                        m_xMotivo, CodigoUFToUF(m_cUF)});
}
