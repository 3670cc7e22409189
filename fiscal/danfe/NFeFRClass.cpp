/*
 * Turns a fiscal note, an event or a number voiding into laid-out pages and sends them to a
 * printer, a preview or a PDF. A Prepare method picks a built-in layout from the template setting,
 * fills the datasets and renders them into m_paginas; Enviar or ExportarPDF then reads those
 * pages. Layout objects are tied to rules that look at m_nfe, m_logo and m_qrCode while rendering,
 * so these must be set before render runs. The Imprimir methods hold m_nfe through preparation and
 * output and release it on leaving. Positions kept in the owner's Index settings count from 1.
 */
#include "fiscal/danfe/NFeFRClass.h"

#include "fiscal/danfe/DanfeLayouts.h"
#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/InutNFe.h"
#include "fiscal/document/NFeModelo.h"
#include "fiscal/document/NFeXmlReaderQRCode.h"
#include "fiscal/document/VUZoException.h"
#include "fiscal/services/DANFeFormatos.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/print/ReportPreview.h"

#include <QFileInfo>

#include <stdexcept>

using namespace pdv::print;

namespace {

using T = TTipoCampoDANFe;

// Field names pass through Latin-1, so they must stay within that character set. Text fields carry
// a size; the Float and Integer helpers below give 0 instead.
TCampoDANFe S(const char *nome, int tamanho) { return {QString::fromLatin1(nome), T::String, tamanho}; }
TCampoDANFe F(const char *nome) { return {QString::fromLatin1(nome), T::Float, 0}; }
TCampoDANFe I(const char *nome) { return {QString::fromLatin1(nome), T::Integer, 0}; }

// Pickup and delivery places share this one list, so a field added here appears in both
// LocalRetirada and LocalEntrega.
QList<TCampoDANFe> CamposLocal()
{
    return {S("CNPJ", 18), S("XLgr", 60),  S("Nro", 60), S("XCpl", 60),  S("XBairro", 60), S("CMun", 7),   S("XMun", 60),
            S("UF", 2),    S("XNome", 60), S("CEP", 9),  S("CPais", 4), S("XPais", 60),   S("Fone", 17), S("IE", 15)};
}

// The datasets whose fields are defined once, in definition order.
QList<QPair<QString, QList<TCampoDANFe>>> DefinicoesFixas()
{
    // A name can have a different type in another dataset: VProd is text in DadosProdutos but
    // Float in CalculoImposto, so a reader has to match the dataset and not just the field.
    // Eventos and Inutilizacao start with no fields, which lets DataSet find them from
    // construction on; NomeDaImpressao later reads fields such as DescEvento and nNFIni from them.
    return {
        {QStringLiteral("Identificacao"),
         {S("Id", 44),     F("Versao"),      S("Chave", 60),    S("cUF", 2),      S("cNF", 9),    S("NatOp", 60),
          S("IndPag", 1),  S("Mod_", 2),     S("Serie", 3),     S("NNF", 11),     S("DEmi", 19),  S("DSaiEnt", 10),
          S("TpNF", 1),    S("CMunFG", 7),   S("TpImp", 1),     S("TpEmis", 1),   S("CDV", 1),    S("TpAmb", 1),
          S("FinNFe", 1),  S("ProcEmi", 1),  S("VerProc", 6),   S("HoraSaida", 10), S("MensagemFiscal", 200),
          S("URL", 1000),  S("xPed", 20)}},
        {QStringLiteral("Emitente"),
         {S("CNPJ", 18),   S("XNome", 60), S("XFant", 60), S("XLgr", 60), S("Nro", 60),  S("XCpl", 60),
          S("XBairro", 60), S("CMun", 7),  S("XMun", 60),  S("UF", 2),    S("CEP", 9),   S("CPais", 4),
          S("XPais", 60),  S("Fone", 17),  S("IE", 15),    S("IM", 15),   S("IEST", 15), S("CRT", 1),
          S("DESCR_CST", 30), S("DADOS_ENDERECO", 1000)}},
        {QStringLiteral("Destinatario"),
         {S("CNPJCPF", 20), S("XNome", 60), S("XLgr", 60), S("Nro", 60),   S("XCpl", 60), S("XBairro", 60),
          S("CMun", 7),     S("XMun", 60),  S("UF", 2),    S("CEP", 9),    S("CPais", 4), S("XPais", 60),
          S("Fone", 17),    S("IE", 18),    S("Consumidor", 400)}},
        {QStringLiteral("DadosProdutos"),
         {S("CProd", 60),    S("cEAN", 60),     S("XProd", 120),    S("infAdProd", 1000), S("NCM", 9),
          S("EXTIPI", 8),    S("genero", 8),    S("CFOP", 4),       S("UCom", 6),         F("QCom"),
          F("VUnCom"),       S("VProd", 18),    S("cEANTrib", 60),  S("UTrib", 6),        F("QTrib"),
          F("vUnTrib"),      S("vFrete", 18),   S("vOutro", 18),    S("vSeg", 18),        S("vDesc", 18),
          S("ORIGEM", 1),    S("CST", 3),       S("vBC", 18),       S("pICMS", 18),       S("vICMS", 18),
          S("vIPI", 18),     S("vIPIDevol", 18), S("pIPI", 18),     S("VTotTrib", 18),    S("ChaveNFe", 50),
          S("vISSQN", 18),   S("vBcISSQN", 18), S("vBcST", 18),     S("pMVAST", 18),      S("pICMSST", 18),
          S("vICMSST", 18),  S("DescricaoProduto", 10000), S("Unidade", 14), S("Quantidade", 50),
          S("ValorUnitario", 50), S("ValorLiquido", 18), S("ValorAcrescimos", 18), S("ValorDescontos", 18),
          S("xPed", 15),     S("nItemPed", 6)}},
        {QStringLiteral("Parametros"),
         {S("poscanhoto", 1),
          S("ResumoCanhoto", 200),
          S("Mensagem0", 60),
          S("Imagem", 256),
          S("Sistema", 300),
          S("Usuario", 60),
          S("Site", 60),
          S("Email", 60),
          S("Desconto", 60),
          S("TotalLiquido", 60),
          S("ChaveAcesso_Descricao", 90),
          S("Contingencia_ID", 36),
          S("Contingencia_Descricao", 60),
          S("Contingencia_Valor", 60),
          I("LinhasPorPagina"),
          S("LogoExpandido", 1),
          S("DESCR_CST", 30),
          S("ConsultaAutenticidade", 300),
          S("sDisplayFormat", 25),
          I("iFormato"),
          I("Casas_qCom"),
          I("Casas_vUnCom"),
          S("Mask_qCom", 30),
          S("Mask_vUnCom", 30),
          {QStringLiteral("LogoCarregado"), T::Blob, 0},
          {QStringLiteral("QrCodeCarregado"), T::Graphic, 1000},
          S("QrCodeLateral", 1),
          S("ImprimeEm1Linha", 1),
          S("ImprimeEmDuasLinhas", 1),
          S("DescricaoViaEstabelec", 30),
          I("QtdeItens"),
          S("ExpandirDadosAdicionaisAuto", 1),
          I("ImprimeDescAcrescItem"),
          S("nProt", 30),
          {QStringLiteral("dhRecbto"), T::DateTime, 0},
          S("poscanhotolayout", 1),
          {QStringLiteral("ExibeICMSDesoneradoComoDesconto"), T::Boolean, 0}}},
        {QStringLiteral("Duplicatas"), {S("NDup", 60), S("DVenc", 10), F("VDup"), S("ChaveNFe", 50)}},
        {QStringLiteral("CalculoImposto"),
         {F("VBC"),       F("VICMS"),   F("VBCST"),    F("VST"),     F("VProd"),      F("VFrete"),  F("VSeg"),
          F("VDesc"),     F("vICMSDeson"), F("VII"),   F("VIPI"),    F("VPIS"),       F("VCOFINS"), F("VOutro"),
          F("VNF"),       F("VTotTrib"), F("VTribPerc"), S("VTribFonte", 100), F("vTotPago"), F("vTroco"),
          F("ValorApagar"), F("VFCP"),  F("VFCPST"),   F("VFCPSTRet"), F("VIPIDevol")}},
        {QStringLiteral("Transportador"),
         {S("ModFrete", 20), S("CNPJCPF", 18), S("XNome", 60), S("IE", 15), S("XEnder", 60), S("XMun", 60), S("UF", 2)}},
        {QStringLiteral("Veiculo"), {S("PLACA", 8), S("UF", 2), S("RNTC", 20)}},
        {QStringLiteral("Volumes"), {F("QVol"), S("Esp", 60), S("Marca", 60), S("NVol", 60), F("PesoL"), F("PesoB")}},
        {QStringLiteral("Eventos"), {}},
        {QStringLiteral("ISSQN"), {F("vSERV"), F("vBC"), F("vISS"), F("vDescIncond"), F("vISSRet")}},
        {QStringLiteral("Fatura"), {I("iForma"), S("Pagamento", 20), S("nFat", 60), F("vOrig"), F("vDesc"), F("vLiq")}},
        {QStringLiteral("LocalRetirada"), CamposLocal()},
        {QStringLiteral("LocalEntrega"), CamposLocal()},
        {QStringLiteral("InformacoesAdicionais"), {S("OBS", 6900), I("LinhasOBS"), S("MensagemSEFAZ", 200)}},
        {QStringLiteral("Pagamento"), {S("tPag", 50), F("vPag"), S("CNPJ", 50), S("tBand", 50), S("cAut", 20)}},
        {QStringLiteral("Inutilizacao"), {}},
    };
}

// DataSets walks this list, so it sets the order of registration and of the text dump. It differs
// from the definition order: Parametros is defined fifth but registered sixteenth. A dataset
// defined but missing here would never reach m_registrados, and a name listed here without a
// definition makes DataSet throw.
const QStringList &OrdemRegistro()
{
    // Built once on first use and then handed out by reference, so callers must not expect a fresh
    // copy.
    static const QStringList ordem = {
        QStringLiteral("Identificacao"), QStringLiteral("Emitente"),      QStringLiteral("Destinatario"),
        QStringLiteral("DadosProdutos"), QStringLiteral("CalculoImposto"), QStringLiteral("Transportador"),
        QStringLiteral("Veiculo"),       QStringLiteral("Volumes"),       QStringLiteral("Eventos"),
        QStringLiteral("ISSQN"),         QStringLiteral("Fatura"),        QStringLiteral("LocalRetirada"),
        QStringLiteral("LocalEntrega"),  QStringLiteral("InformacoesAdicionais"), QStringLiteral("Pagamento"),
        QStringLiteral("Parametros"),    QStringLiteral("Duplicatas"),    QStringLiteral("Inutilizacao")};
    return ordem;
}

// The document datasets, emptied when an event report has no note.
const QStringList &DataSetsDaNota()
{
    // Fifteen of the eighteen names. Eventos and Inutilizacao stay out because they hold the data
    // of the report being printed, and Parametros because EsvaziarDadosNFe reloads it instead of
    // emptying it.
    static const QStringList nomes = {
        QStringLiteral("Identificacao"), QStringLiteral("Emitente"),      QStringLiteral("Destinatario"),
        QStringLiteral("DadosProdutos"), QStringLiteral("CalculoImposto"), QStringLiteral("Transportador"),
        QStringLiteral("Veiculo"),       QStringLiteral("Volumes"),       QStringLiteral("Duplicatas"),
        QStringLiteral("ISSQN"),         QStringLiteral("LocalRetirada"), QStringLiteral("LocalEntrega"),
        QStringLiteral("Fatura"),        QStringLiteral("Pagamento"),     QStringLiteral("InformacoesAdicionais")};
    return nomes;
}

// One accepted spelling of a template setting and the layout it selects. Names are stored as
// UTF-8, since one of them has accented letters.
struct NomeLayout {
    const char *nome;
    TLayoutDANFe layout;
};

// Several names lead to the same layout, so old template file names and short names both work:
// "DANFeNFCe80mm", "SuperCompacto" and "80mm" all give Bobina80.
const NomeLayout kLayoutsDanfe[] = {
    {"DANFeNFCeSuperCompacto", TLayoutDANFe::Bobina80}, {"DANFeNFCe", TLayoutDANFe::Bobina80},
    {"DANFeNFCe80mm", TLayoutDANFe::Bobina80},          {"SuperCompacto", TLayoutDANFe::Bobina80},
    {"80mm", TLayoutDANFe::Bobina80},                   {"DANFeNFCe58mm", TLayoutDANFe::Bobina58},
    {"58mm", TLayoutDANFe::Bobina58},                   {"DANFeNFCeA4", TLayoutDANFe::A4},
    {"A4", TLayoutDANFe::A4}};
const NomeLayout kLayoutsEvento[] = {{"EVENTOS", TLayoutDANFe::Eventos}, {"EVENTO", TLayoutDANFe::Eventos}};
// "EVENTOS" appears here as well as in the event table but gives the voiding layout. What a name
// means thus depends on the report type, and the tables can't be merged.
const NomeLayout kLayoutsInutilizacao[] = {{"INUTILIZACAO", TLayoutDANFe::Inutilizacao},
                                           {"INUTILIZAÇÃO", TLayoutDANFe::Inutilizacao},
                                           {"EVENTOS", TLayoutDANFe::Inutilizacao}};

// The layout a template setting names: a ".fr3" file name (any folder) or
// the layout's own name.
template <size_t N>
bool ProcurarLayout(const QString &valor, const NomeLayout (&tabela)[N], TLayoutDANFe &layout)
{
    // Traced for " C:\modelos\DANFeNFCe58mm.fr3": trimming removes the space, the last four
    // characters go, the text after the last separator is "DANFeNFCe58mm", and the table gives
    // Bobina58. On no match the layout argument keeps the value the caller put in it.
    QString nome = valor.trimmed();
    if (nome.right(4).toUpper() == QLatin1String(".FR3")) {
        nome.chop(4);
        // Both separators count, whatever the platform. With neither present the two searches give
        // -1, so mid starts at 0 and keeps the whole name. A folder is cut off only when the
        // setting ends in .fr3, so "pasta/80mm" matches nothing.
        const qsizetype sep = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
        nome = nome.mid(sep + 1);
    }
    for (const NomeLayout &n : tabela) {
        if (nome.compare(QString::fromUtf8(n.nome), Qt::CaseInsensitive) == 0) {
            layout = n.layout;
            return true;
        }
    }
    return false;
}

// The local file a PDF name stands for (Windows names map under the data root).
QString ArquivoLocal(const QString &nome)
{
    // A backslash anywhere is enough for the name to be treated as a Windows path, so relative
    // names such as "pdf\nota.pdf" are mapped too. A name with forward slashes and no drive passes
    // through unchanged.
    if (pdv::paths::isWindowsAbsolute(nome) || nome.contains(u'\\'))
        return pdv::paths::mapPath(nome);
    return nome;
}

// The default output, which holds no data of its own; the pages and options come in with each
// call, so one object can serve several engines.
class SaidaImpressora : public TDANFeSaida {
public:
    bool Imprimir(const RenderedDocument &paginas, const PrintOptions &opcoes, QString *erro) override
    {
        return printDocument(paginas, opcoes, erro);
    }
    void Visualizar(const RenderedDocument &paginas, const PrintOptions &opcoes, TfrxZoomMode zoom) override
    {
        ReportPreview preview(paginas);
        preview.setPrintOptions(opcoes);
        // Whole page and many pages both become the preview's whole-page zoom. For the other two
        // modes setZoom is not called and the preview keeps its own starting zoom.
        if (zoom == TfrxZoomMode::zmWholePage || zoom == TfrxZoomMode::zmManyPages)
            preview.setZoom(ReportPreview::Zoom::WholePage);
        // The maximized flag is added to the current state, so other window state flags survive.
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
    }
};

} // namespace

TDANFeSaida &SaidaImpressoraPadrao()
{
    // Created at the first call and kept until the program ends, so the reference stays valid for
    // any engine that uses it.
    static SaidaImpressora saida;
    return saida;
}

// ------------------------------------------------------------ construction

TVUZoNFeFRClass::TVUZoNFeFRClass(TVUZoDFeDANFeReport *AOwner) : m_owner(AOwner)
{
    // Checked before anything else, because DANFEClassOwner dereferences the owner without a test
    // of its own.
    if (!AOwner)
        throw EVUZoNFeException(QStringLiteral("AOwner deve ser do tipo TVUZoDFeDANFeReport"));
    for (const auto &[nome, campos] : DefinicoesFixas()) {
        auto ds = std::make_unique<TDanfeDataSet>(nome);
        ds->DefinirCampos(campos);
        // The map keeps plain pointers while m_dataSets owns the objects. They live on the heap,
        // so growth of the vector does not move them, and the pointer has to be taken before ds is
        // moved away on the next line.
        m_porNome.insert(nome, ds.get());
        m_dataSets.push_back(std::move(ds));
    }
    // Starts as "N" so that a layout asking before any event report gets a defined answer;
    // PrepareReportEvento switches it between "S" and "N".
    m_variaveis.insert(QStringLiteral("PossuiNFe"), QStringLiteral("N"));
}

TVUZoNFeFRClass::~TVUZoNFeFRClass() = default;

// Gives null when the owner is some other kind of report, so callers must test the result.
TVUZoNFeDANFCEClass *TVUZoNFeFRClass::DonoDANFCe() const { return dynamic_cast<TVUZoNFeDANFCEClass *>(m_owner); }

// The lookup is case-sensitive, unlike the object names in AntesDeImprimir: "parametros" raises.
// Though the method is const, the dataset it returns can be changed.
TDanfeDataSet &TVUZoNFeFRClass::DataSet(const QString &ANome) const
{
    TDanfeDataSet *d = m_porNome.value(ANome);
    if (!d)
        throw std::out_of_range("DataSet desconhecido: " + ANome.toStdString());
    return *d;
}

QList<TDanfeDataSet *> TVUZoNFeFRClass::DataSets() const
{
    QList<TDanfeDataSet *> r;
    for (const QString &nome : OrdemRegistro())
        r << &DataSet(nome);
    return r;
}

// The list holds the same dataset pointers for the engine's whole life, so refilling a dataset
// does not make it stale.
void TVUZoNFeFRClass::SetDataSetsToFrxReport() { m_registrados = DataSets(); }

QString TVUZoNFeFRClass::DumpDataSets() const
{
    QString r;
    for (const TDanfeDataSet *d : DataSets())
        r += d->Dump();
    return r;
}

// Used for an event whose note is neither given nor loaded. The parameters are loaded again last,
// so they reflect the state without a note.
void TVUZoNFeFRClass::EsvaziarDadosNFe()
{
    for (const QString &nome : DataSetsDaNota())
        DataSet(nome).Recriar();
    CarregaParametros();
}

// ------------------------------------------------------------ layouts and rules

void TVUZoNFeFRClass::CarregarLayout(TTipoRelatorio ATipo)
{
    // Done before the layout is built, so the datasets are registered by the time
    // MontarLayoutDANFe receives the engine.
    SetDataSetsToFrxReport();
    QString valor, palavra;
    bool achou = false;
    TLayoutDANFe layout = TLayoutDANFe::Bobina80;
    switch (ATipo) {
    case TTipoRelatorio::Danfe:
        valor = FastFile;
        palavra = QStringLiteral("do DANFE");
        achou = ProcurarLayout(valor, kLayoutsDanfe, layout);
        break;
    case TTipoRelatorio::Evento:
        valor = FastFileEvento;
        palavra = QStringLiteral("do EVENTO");
        achou = ProcurarLayout(valor, kLayoutsEvento, layout);
        break;
    case TTipoRelatorio::Inutilizacao:
        valor = FastFileInutilizacao;
        palavra = QStringLiteral("de INUTILIZAÇÃO");
        achou = ProcurarLayout(valor, kLayoutsInutilizacao, layout);
        break;
    }
    // A blank setting also fails the table search, so it is tested first to get its own message.
    if (valor.trimmed().isEmpty())
        throw EVUZoNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 não assinalado.").arg(palavra));
    if (!achou)
        throw EVUZoNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 \"%2\" inválido.").arg(palavra, valor));

    // Events and voidings come out on the paper of the receipt layout.
    TLayoutDANFe papel = layout;
    // papel still holds the event or voiding layout here, which is not a paper, so an unknown or
    // empty receipt setting must replace it with the 80 mm roll. With FastFile "A4", an event
    // comes out on A4.
    if (ATipo != TTipoRelatorio::Danfe && !ProcurarLayout(FastFile, kLayoutsDanfe, papel))
        papel = TLayoutDANFe::Bobina80;
    PageSetup pagina = PaginaDoLayout(papel);
    const TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    // Zero or a negative margin keeps the layout's own value, so an owner cannot ask for a zero
    // margin through these settings.
    if (dono.MargemSuperior > 0)
        pagina.marginTop = dono.MargemSuperior;
    if (dono.MargemInferior > 0)
        pagina.marginBottom = dono.MargemInferior;
    if (dono.MargemEsquerda > 0)
        pagina.marginLeft = dono.MargemEsquerda;
    if (dono.MargemDireita > 0)
        pagina.marginRight = dono.MargemDireita;
    m_layout = layout;
    // A new report is built at each load and the rules are attached to it once. Calling
    // LigarRegras twice on the same report would wrap the hooks twice.
    m_relatorio = MontarLayoutDANFe(layout, *this, pagina);
    LigarRegras(*m_relatorio);
}

// Puts AntesDeImprimir behind the hooks of the bands and objects, going down into subreports. The
// lambdas capture this engine, so the report must not outlive it.
void TVUZoNFeFRClass::LigarRegras(Report &ARelatorio) const
{
    for (Band &b : ARelatorio.bands) {
        // The layout's own hook is copied before it is replaced and runs first, so the rule below
        // has the last word on visibility. For names the rule does not know, the layout's decision
        // stands.
        auto daBanda = b.beforePrint;
        b.beforePrint = [this, daBanda](Band &banda, const RowContext &ctx) {
            if (daBanda)
                daBanda(banda, ctx);
            AntesDeImprimir(banda.name, banda.visible, nullptr);
        };
        for (ReportObject &o : b.objects) {
            if (o.subReport)
                LigarRegras(*o.subReport);
            auto doObjeto = o.beforePrint;
            o.beforePrint = [this, doObjeto](ReportObject &objeto, const RowContext &ctx) {
                if (doObjeto)
                    doObjeto(objeto, ctx);
                AntesDeImprimir(objeto.name, objeto.visible, &objeto);
            };
        }
    }
}

// Applies rules by object name, ignoring case. Bands come in with a null AObjeto, so the branches
// that set a picture or text test for it; visibility is changed for both kinds.
void TVUZoNFeFRClass::AntesDeImprimir(const QString &ANome, bool &AVisivel, ReportObject *AObjeto) const
{
    // A voiding, or an event without its note, has no document to judge by, so the visibility set
    // by the layout stays.
    if (!m_nfe)
        return;
    auto e = [&ANome](const char *nome) { return ANome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
    const TDanfeDataSet &par = DataSet(QStringLiteral("Parametros"));
    if (m_nfe->Ide.modelo == 65) {
        // A logo that is no picture takes no room either.
        if (e("ReportTitle1") || e("ImgLogo"))
            AVisivel = !par.Texto(QStringLiteral("Imagem")).isEmpty() && !m_logo.isNull();
        if (AObjeto && e("ImgLogo"))
            AObjeto->image = m_logo;
        // A prefix match, so "ImgQrCode" and "ImgQrCodeLateral" both receive the text. m_qrCode
        // was worked out by Renderizar before rendering began.
        if (AObjeto && ANome.left(9).compare(QLatin1String("ImgQrCode"), Qt::CaseInsensitive) == 0)
            AObjeto->text = m_qrCode;
        if (e("Memo25"))
            AVisivel = !par.Texto(QStringLiteral("Contingencia_Valor")).isEmpty();
        // The caption disappears when the note's total of taxes is zero, so no "0,00" line is
        // printed.
        if (e("ValorTributos"))
            AVisivel = DataSet(QStringLiteral("CalculoImposto")).Numero(QStringLiteral("VTotTrib")) > 0;
        // Once authorized, a document issued in contingency prints as any
        // authorized one: no contingency heading, no second copy's caption.
        if (e("ChildContingenciaCabecalho") || e("ChildContingenciaIdentificacao"))
            AVisivel = m_nfe->Ide.tpEmis != TVUZoTipoEmissao::teNormal && m_nfe->procNFe.nProt.trimmed().isEmpty()
                && DANFEClassOwner().Protocolo.trimmed().isEmpty();
    } else if (m_nfe->Ide.modelo == 55 && m_nfe->Ide.tpImp == TVUZoTipoImpressao::tiSimplificado) {
        // For this model a filled Imagem parameter is enough; whether the picture really loaded is
        // not asked, as it is for model 65.
        if (e("PageHeader1") || e("ImgLogo"))
            AVisivel = !par.Texto(QStringLiteral("Imagem")).isEmpty();
    }
}

// Uses the note's own code when it passes the check, otherwise has the component build one. An
// empty code without a component gives empty text, while a code that fails the check without a
// component raises.
QString TVUZoNFeFRClass::TextoQRCode() const
{
    if (!m_nfe)
        return QString();
    TVUZoNFe *componente = DANFEClassOwner().VUZoNFe();
    const QString texto = m_nfe->infNFeSupl.qrCode.trimmed();
    if (!texto.isEmpty()) {
        // The code lies outside the signature: a receipt must not send the
        // customer to another document.
        QString motivo;
        // An empty reason means the code matches the note. The component does the check when there
        // is one; otherwise ConferirQRCodeNFCe names the part that differs and a message is made
        // from it.
        if (componente)
            motivo = componente->ConferirQRCode(*m_nfe);
        else if (const QString parte = ConferirQRCodeNFCe(*m_nfe); !parte.isEmpty())
            motivo = MensagemQRCodeAlheio(*m_nfe, parte);
        if (motivo.isEmpty())
            return texto;
        if (!componente)
            throw EVUZoException(motivo + QStringLiteral(" Sem o componente da NF-e ele não pode ser refeito."));
        bool tratado = false;
        // The rejected code is logged and the flow falls through to GetURLQRCode, so the receipt
        // still prints.
        componente->FazerLog(motivo + QStringLiteral(" O DANFC-e sai com o QR Code refeito a partir da NFC-e."), tratado);
    }
    if (!componente)
        return texto;
    return componente->GetURLQRCode(*m_nfe);
}

void TVUZoNFeFRClass::Renderizar(bool AAcrescentar)
{
    // Worked out again for each note, before render, because the object rules copy it during
    // rendering. Other models and reports without a note get an empty text, which also clears the
    // code of the note before.
    m_qrCode = m_nfe && m_nfe->Ide.modelo == 65 ? TextoQRCode() : QString();
    RenderedDocument paginas = render(*m_relatorio);
    if (AAcrescentar)
        m_paginas.append(paginas);
    else
        m_paginas = std::move(paginas);
}

// ------------------------------------------------------------ preparation

bool TVUZoNFeFRClass::PrepareReport(TNFe *ANFE)
{
    CarregarLayout(TTipoRelatorio::Danfe);
    m_paginas = RenderedDocument();
    // A note passed in is printed alone, without looking at the component or the index. With none,
    // the notes loaded in the component are used.
    if (ANFE) {
        m_nfe = ANFE;
        CarregaDadosNFe();
        Renderizar(false);
        return !m_paginas.isEmpty();
    }
    TVUZoNFe *componente = DANFEClassOwner().VUZoNFe();
    if (!componente)
        throw EVUZoNFeDANFEFR(QStringLiteral("Propriedade VUZoNFe não assinalada."));
    TNotasFiscais &notas = componente->NotasFiscais();
    const int individual = DANFEClassOwner().IndexImpressaoIndividual;
    if (notas.Count() == 0)
        return false;
    // Zero or less means all loaded notes. The datasets hold one note at a time, so each is loaded
    // and rendered before the next; the first replaces the old pages and the rest are appended,
    // all with the one layout loaded above.
    if (individual < 1) {
        for (int i = 0; i < notas.Count(); ++i) {
            m_nfe = &notas[i].NFe();
            CarregaDadosNFe();
            Renderizar(i > 0);
        }
    } else {
        // The index counts from 1: with two notes loaded, 2 prints notas[1] and 3 raises.
        if (individual > notas.Count())
            throw EVUZoNFeDANFEFR(QStringLiteral("Nota fiscal %1 não carregada para impressão.").arg(individual));
        m_nfe = &notas[individual - 1].NFe();
        CarregaDadosNFe();
        Renderizar(false);
    }
    return !m_paginas.isEmpty();
}

bool TVUZoNFeFRClass::PrepareReportEvento(TNFe *ANFE)
{
    TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    SetDataSetsToFrxReport();
    if (dono.IndexImpressaoEventosIndividual == 0)
        dono.IndexImpressaoEventosIndividual = 1;
    // Decided here because the search for the note further down overwrites
    // IndexImpressaoIndividual. With -2 there, event 1 starts a new set of pages and event 2 is
    // added to it; with any other value each event replaces the pages.
    const bool acrescentar = dono.IndexImpressaoIndividual == -2 && dono.IndexImpressaoEventosIndividual != 1;
    CarregarLayout(TTipoRelatorio::Evento);
    TVUZoNFe *componente = dono.VUZoNFe();
    if (!componente)
        throw EVUZoNFeDANFEFR(QStringLiteral("Propriedade VUZoNFe não assinalada."));
    const int indice = dono.IndexImpressaoEventosIndividual - 1;
    // Rejects a missing batch, a negative position and one past the end. ExportarPDF relies on
    // this when it reads the same event again without checks.
    if (!EventoNFe || indice < 0 || indice >= EventoNFe->Evento.Count())
        throw EVUZoNFeDANFEFR(QStringLiteral("Evento não foi assinalado."));
    CarregaDadosEventos();

    m_nfe = ANFE;
    if (!m_nfe) {
        const TInfEvento &ev = EventoNFe->Evento[indice].InfEvento;
        const QString id = ChaveDoId(ev.id);
        // In the id of an NF-e event the six-digit event type comes before the 44-digit key of the
        // note, so the first six characters are skipped. An event without an id falls back to its
        // chNFe.
        const QString chave = id.isEmpty() ? ev.chNFe : id.mid(6, 44);
        TNotasFiscais &notas = componente->NotasFiscais();
        // The loop ends at the first note whose key matches. If none does, m_nfe stays null and
        // the branch without a note runs.
        for (int i = 0; i < notas.Count() && !m_nfe; ++i) {
            if (ChaveDoId(notas[i].NFe().infNFe.ID).compare(chave, Qt::CaseInsensitive) == 0) {
                m_nfe = &notas[i].NFe();
                // Stored counting from 1, so a match at i = 0 sets 1.
                dono.IndexImpressaoIndividual = i + 1;
            }
        }
    }
    if (m_nfe) {
        m_variaveis.insert(QStringLiteral("PossuiNFe"), QStringLiteral("S"));
        CarregaDadosNFe();
    } else {
        // Without its note the report shows no document data at all, never
        // the data of the note printed before.
        m_variaveis.insert(QStringLiteral("PossuiNFe"), QStringLiteral("N"));
        EsvaziarDadosNFe();
    }
    Renderizar(acrescentar);
    return !m_paginas.isEmpty();
}

bool TVUZoNFeFRClass::PrepareReportInutilizacao()
{
    CarregarLayout(TTipoRelatorio::Inutilizacao);
    if (!DANFEClassOwner().VUZoNFe())
        throw EVUZoNFeDANFEFR(QStringLiteral("Propriedade VUZoNFe não assinalada."));
    if (!InutNFe)
        throw EVUZoNFeDANFEFR(QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    // Cleared before rendering so that a note left from an earlier call brings neither a QR code
    // nor its visibility rules into the voiding.
    m_nfe = nullptr;
    CarregaDadosInutilizacao();
    Renderizar(false);
    return !m_paginas.isEmpty();
}

// A blank template gives null here instead of the exception CarregarLayout would raise; other
// failures still raise. The result points into the engine, which keeps ownership, and the next
// preparation changes the pages behind it.
const RenderedDocument *TVUZoNFeFRClass::GetPreparedReport()
{
    if (FastFile.trimmed().isEmpty() || !PrepareReport(nullptr))
        return nullptr;
    return &m_paginas;
}

const RenderedDocument *TVUZoNFeFRClass::GetPreparedReportEvento()
{
    if (FastFileEvento.trimmed().isEmpty() || !PrepareReportEvento(nullptr))
        return nullptr;
    return &m_paginas;
}

const RenderedDocument *TVUZoNFeFRClass::GetPreparedReportInutilizacao()
{
    if (FastFileInutilizacao.trimmed().isEmpty() || !PrepareReportInutilizacao())
        return nullptr;
    return &m_paginas;
}

// ------------------------------------------------------------ output

namespace {
// The document of a print is the engine's only while the print runs.
struct FimDaImpressao {
    // Held by reference, so the guard must be a local of the engine's own method. Its destructor
    // also runs when preparation or output throws, and after Enviar or ExportarPDF has finished
    // reading m_nfe.
    TVUZoNFeFRClass &motor;
    ~FimDaImpressao() { motor.SetNFe(nullptr); }
};
}

QString TVUZoNFeFRClass::NomeDaImpressao(TTipoRelatorio ATipo) const
{
    const QString nome = DANFEClassOwner().NomeDocumento();
    if (!nome.isEmpty())
        return nome;
    // The document it is, never a receipt's name on an event's paper:
    // "Cancelamento NFC-e 12", "Inutilização NFC-e 5 a 7".
    switch (ATipo) {
    case TTipoRelatorio::Danfe: break;
    case TTipoRelatorio::Evento: {
        const TDanfeDataSet &ev = DataSet(QStringLiteral("Eventos"));
        QString descricao = ev.Texto(QStringLiteral("DescEvento")).trimmed();
        if (descricao.isEmpty())
            descricao = QStringLiteral("Evento");
        // Converting the number to an integer drops leading zeros, so "000012" shows as 12; text
        // that is not a number shows as 0.
        return QStringLiteral("%1 %2 %3")
            .arg(descricao, NomeDoModelo(ev.Texto(QStringLiteral("Modelo"))))
            .arg(ev.Texto(QStringLiteral("Numero")).toLongLong());
    }
    case TTipoRelatorio::Inutilizacao: {
        const TDanfeDataSet &in = DataSet(QStringLiteral("Inutilizacao"));
        const qlonglong inicial = in.Valor(QStringLiteral("nNFIni")).toLongLong();
        const qlonglong ultimo = in.Valor(QStringLiteral("nNFFin")).toLongLong();
        QString nome = QStringLiteral("Inutilização %1 %2").arg(NomeDoModelo(in.Texto(QStringLiteral("Modelo")))).arg(inicial);
        // A range of one number is written without its end: 5 to 5 gives "Inutilização NFC-e 5".
        if (ultimo > inicial)
            nome += QStringLiteral(" a %1").arg(ultimo);
        return nome;
    }
    }
    return QStringLiteral("DANFC-e");
}

void TVUZoNFeFRClass::Enviar(TTipoRelatorio ATipo)
{
    const TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    PrintOptions opcoes;
    opcoes.printerName = dono.Impressora.trimmed();
    opcoes.showDialog = dono.MostraSetup;
    // A setting of 0 or less still asks for one copy.
    opcoes.copies = std::max(1, dono.NumCopias());
    opcoes.documentName = NomeDaImpressao(ATipo);
    // With the preview on, nothing is sent to the printer from here; the options go along so the
    // preview window can use them.
    if (dono.MostraPreview) {
        Saida().Visualizar(m_paginas, opcoes, ZoomModePadrao);
        return;
    }
    QString erro;
    if (!Saida().Imprimir(m_paginas, opcoes, &erro))
        throw EVUZoNFeDANFEFR(erro);
}

void TVUZoNFeFRClass::ImprimirDANFE(TNFe *ANFE)
{
    FimDaImpressao fim{*this};
    // Any value below 1 makes PrepareReport take all loaded notes when ANFE is null, so an index
    // left by an earlier event print has no effect. ImprimirDANFEResumido leaves the index alone
    // and follows it.
    DANFEClassOwner().IndexImpressaoIndividual = -1;
    if (PrepareReport(ANFE))
        Enviar(TTipoRelatorio::Danfe);
}

void TVUZoNFeFRClass::ImprimirDANFEResumido(TNFe *ANFE)
{
    FimDaImpressao fim{*this};
    if (PrepareReport(ANFE))
        Enviar(TTipoRelatorio::Danfe);
}

// The note passed in is ignored: PrepareReportEvento looks for it among the loaded notes by the
// event's key. ImprimirEVENTOPDF, by contrast, hands its note on.
void TVUZoNFeFRClass::ImprimirEVENTO(TNFe *)
{
    FimDaImpressao fim{*this};
    if (PrepareReportEvento(nullptr))
        Enviar(TTipoRelatorio::Evento);
}

void TVUZoNFeFRClass::ImprimirINUTILIZACAO(TNFe *)
{
    FimDaImpressao fim{*this};
    if (PrepareReportInutilizacao())
        Enviar(TTipoRelatorio::Inutilizacao);
}

void TVUZoNFeFRClass::ImprimirDANFEPDF(TNFe *ANFE, QIODevice *AStream)
{
    FimDaImpressao fim{*this};
    // The result can be dropped, because ExportarPDF itself returns early when no pages were
    // prepared.
    PrepareReport(ANFE);
    ExportarPDF(TTipoRelatorio::Danfe, AStream);
}

void TVUZoNFeFRClass::ImprimirEVENTOPDF(TNFe *ANFE, QIODevice *AStream)
{
    FimDaImpressao fim{*this};
    PrepareReportEvento(ANFE);
    ExportarPDF(TTipoRelatorio::Evento, AStream);
}

void TVUZoNFeFRClass::ImprimirINUTILIZACAOPDF(TNFe *, QIODevice *AStream)
{
    FimDaImpressao fim{*this};
    PrepareReportInutilizacao();
    ExportarPDF(TTipoRelatorio::Inutilizacao, AStream);
}

void TVUZoNFeFRClass::ExportarPDF(TTipoRelatorio ATipo, QIODevice *AStream)
{
    // Cleared first, so after an empty preparation or a failed export the name of an earlier file
    // is not reported.
    m_arquivoExportado.clear();
    if (m_paginas.isEmpty())
        return;
    TVUZoDFeDANFeReport &dono = DANFEClassOwner();
    PdfOptions opcoes;
    opcoes.creator = dono.Sistema;
    QString padrao;
    switch (ATipo) {
    case TTipoRelatorio::Danfe:
        opcoes.title = QStringLiteral("Nota Fiscal Eletrônica");
        // Reads m_nfe, which the caller's guard has not released yet. After a run over several
        // notes it is the last one, so the file takes that note's key.
        padrao = ChaveDoId(m_nfe ? m_nfe->infNFe.ID : QString()) + QStringLiteral("-nfe.pdf");
        break;
    case TTipoRelatorio::Evento:
        opcoes.title = QStringLiteral("Eventos Nota Fiscal Eletrônica");
        padrao = ChaveDoId(EventoNFe->Evento[dono.IndexImpressaoEventosIndividual - 1].InfEvento.id)
            + QStringLiteral("-procEventoNFe.pdf");
        break;
    case TTipoRelatorio::Inutilizacao:
        opcoes.title = QStringLiteral("Inutilização de Numeração");
        // The request's own ID names the file; when it is empty, the Id in the reply is used.
        padrao = ChaveDoId(InutNFe->ID.isEmpty() ? InutNFe->RetInutNFe.Id : InutNFe->ID)
            + QStringLiteral("-procInutNFe.pdf");
        break;
    }
    const QString nome = dono.NomeDocumento().trimmed().isEmpty() ? padrao : dono.NomeDocumento().trimmed();
    // A document name with a folder in it is used as it stands and PathPDF is left out. For
    // example, "nota.pdf" with PathPDF "C:/PDF" becomes "C:/PDF/nota.pdf" before mapping.
    const bool temPasta = nome.contains(u'/') || nome.contains(u'\\');
    QString pasta = dono.PathPDF();
    if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\'))
        pasta += u'/';
    const QString arquivo = ArquivoLocal(temPasta ? nome : pasta + nome);
    QString erro;
    if (AStream) {
        if (!exportPdf(m_paginas, AStream, opcoes, &erro))
            throw EVUZoNFeDANFEFR(erro);
    } else if (!exportPdf(m_paginas, arquivo, opcoes, &erro)) {
        throw EVUZoNFeDANFEFR(erro);
    }
    // Reached only after a successful export. With a stream the pages go there, and this is the
    // name the file would have had.
    m_arquivoExportado = arquivo;
}
