// NFC-e set-up and numbering of the central data module.
#include "core/data/ConfiguraNFCe.h"

#include "core/data/Arquivos.h"
#include "core/data/ConferenciaNFCe.h"
#include "core/data/Impressora.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QThread>

#include <algorithm>
#include <cmath>

using pdv::db::DbError;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// The vendor's address in the receipt's footer.
const QString kRodapeDANFCe = QStringLiteral("www.zelkorsoft.com.br - Emissor de NF-e / NFC-e Online");

// Values are trimmed because they are compared with exact literals such as "S", "4" or "NFCE", and
// a fixed-width CHAR column comes padded with blanks. The column must be in the select list of the
// statement q holds at that moment: ConfiguraNFCe reuses one Query for three statements.
QString Campo(const Query &q, const char *nome)
{
    return q.fieldByName(QString::fromLatin1(nome)).asString().trimmed();
}

// A Windows path of the settings as a local file, or "" when blank.
QString Local(const QString &caminho)
{
    const QString c = caminho.trimmed();
    return c.isEmpty() ? QString() : pdv::paths::mapPath(c);
}

// The program folder (the INI files' folder, fixed at their first use).
QString PastaPrograma()
{
    const QString p = PastaProgramaIni();
    return p.isEmpty() ? AppPaths::programFolder() : p;
}

// A folder of that name does not count, so a setting that names a directory is treated like a
// missing file and the caller goes on to its next candidate.
bool ExisteArquivo(const QString &caminho)
{
    return !caminho.isEmpty() && QFileInfo(caminho).isFile();
}

// Sets an enumeration from an integer column when the code is one of its
// values; NULL or a code outside the enumeration keeps the current one.
template <typename E, typename F>
void CodigoEnum(const Query &q, const char *coluna, int quantidade, F &&define)
{
    const pdv::db::Field f = q.fieldByName(QString::fromLatin1(coluna));
    if (f.isNull())
        return;
    const int v = f.asInteger();
    // quantidade is the number of values, so the accepted codes run from 0 to quantidade - 1. With
    // NFE_SSLLIB and 6, the codes 0 to 5 are set, while 6 or -1 leaves the component as it was.
    if (v >= 0 && v < quantidade)
        define(static_cast<E>(v));
}

// The slot is returned by reference so that DefineIndicadoresNFCe can assign it. It starts as an
// empty function, which Indicadores takes as "no main window".
IndicadoresNFCeFn &IndicadoresDaJanela()
{
    static IndicadoresNFCeFn fn;
    return fn;
}

// Main-window indicators (none without the main window, as in the tests
// that configure the component alone).
struct Indicadores {
    // The callback is asked when the object is built, not when an indicator changes, so an
    // Indicadores is made for one set-up and not kept. A callback that returns null counts as no
    // window.
    const IndicadoresNFCe *j = IndicadoresDaJanela() ? IndicadoresDaJanela()() : nullptr;
    void mostra(QWidget *w, bool v) const
    {
        if (j && w)
            w->setVisible(v);
    }
    void escondeNFe() const
    {
        // The certificate label is left alone on purpose of the flow in ConfiguraNFCe: with an
        // expired certificate the images go, but the text saying when it expired must stay
        // readable.
        if (!j)
            return;
        mostra(j->imgNFe, false);
        mostra(j->imgNFeHomologacao, false);
        mostra(j->pnlM026, false);
    }
    void certificado(const QString &texto) const
    {
        if (j && j->lblCertificado)
            j->lblCertificado->setText(texto);
    }
    void formaEnvio(QAction *marcado) const
    {
        if (!j)
            return;
        // The three actions work as one choice: checking the chosen one unchecks the other two.
        // Actions the window does not have are skipped.
        for (QAction *a : {j->chkNFCE_SIT_NORMAL, j->chkNFCE_SIT_CONTINGENCIA, j->chkNFCE_SIT_AUTOMATICO})
            if (a)
                a->setChecked(a == marcado);
    }
};

// The DANFC-e leaves by the program's one way to the printer and the
// preview, like every other printed document.
class SaidaDANFCe : public TDANFeSaida {
public:
    // Turns the exception of the print path into the result the component expects: false, with the
    // message in *erro when the caller gave a place for it. Exceptions of other types pass
    // through.
    bool Imprimir(const pdv::print::RenderedDocument &paginas, const pdv::print::PrintOptions &opcoes,
                  QString *erro) override
    {
        try {
            EnviaDocumento(paginas, Saida(opcoes, false));
            return true;
        } catch (const ErroImpressao &e) {
            if (erro)
                *erro = e.mensagem();
            return false;
        }
    }
    void Visualizar(const pdv::print::RenderedDocument &paginas, const pdv::print::PrintOptions &opcoes,
                    TfrxZoomMode) override
    {
        // Visualizar has no result and no error text to fill, so an ErroImpressao raised here goes
        // on to the caller instead of being turned into a return value as in Imprimir.
        EnviaDocumento(paginas, Saida(opcoes, true));
    }

private:
    static SaidaImpressao Saida(const pdv::print::PrintOptions &opcoes, bool visualizar)
    {
        SaidaImpressao s;
        s.impressora = opcoes.printerName;
        s.visualizar = visualizar;
        s.dialogo = opcoes.showDialog;
        s.copias = opcoes.copies;
        s.titulo = opcoes.documentName;
        return s;
    }
};

// What the last ConfiguraNFCe found in the settings, for the check that
// tells the shop what to mend before a receipt is numbered.
struct ConfiguracaoLida {
    // False until a set-up has found EMPRESA.NFCE = "S". ProblemasConfiguracaoNFCe and
    // AvisoSerieNFCe both stop at this flag, so before the first ConfiguraNFCe they see a company
    // without NFC-e.
    bool nfce = false;
    // The environment the component ended up in, not the raw column, since a NULL or unknown code
    // in NFCE_AMBIENTE leaves the component's environment unchanged.
    bool producao = false;
    // Kept as the settings gave them, the two CSC values already chosen for the environment, so
    // that a message can name what the shop typed rather than what the search for the file made of
    // it.
    QString idCSC, csc, caminhoCertificado, serieCertificado;
    // The last set-up ended with a usable certificate, and nothing it set
    // came from outside the rows the stamp reads (files stored in the
    // database, printers by logical name).
    bool repetivel = false;
};

// One record for the whole process, shared by the TDM methods that write it and the free functions
// that read it. ConfiguraNFCe replaces it with a blank one before reading, so no value of an
// earlier company or register is left in it.
ConfiguracaoLida &UltimaConfiguracao()
{
    static ConfiguracaoLida c;
    return c;
}

QString ArquivoLayout(LayoutDANFCe layout)
{
    // SuperCompacto leaves the switch for the return below, which therefore also serves a layout
    // value outside the enumeration.
    switch (layout) {
    case LayoutDANFCe::A4: return QStringLiteral("DANFeNFCeA4.fr3");
    case LayoutDANFCe::Bobina58: return QStringLiteral("DANFeNFCe58mm.fr3");
    case LayoutDANFCe::SuperCompacto: break;
    }
    return QStringLiteral("DANFeNFCeSuperCompacto.fr3");
}

// The sending mode of the settings (the operator may switch it for the
// session from the main window's menu; each set-up takes the settings' one).
void AplicaFormaEnvio(TConfiguracoesNFe &cfg, const Indicadores &ind, const QString &forma)
{
    // The global takes the letter even when it is none of N, C and A; in that case the component's
    // emission type and the menu keep what they had. "A" configures the component exactly like
    // "N": the difference lies in sFormaEnvioNFCe and in the checked menu action.
    sFormaEnvioNFCe = forma;
    if (sFormaEnvioNFCe == QLatin1String("N")) {
        cfg.Geral().SetFormaEmissao(TVUZoTipoEmissao::teNormal);
        ind.formaEnvio(ind.j ? ind.j->chkNFCE_SIT_NORMAL : nullptr);
    } else if (sFormaEnvioNFCe == QLatin1String("C")) {
        cfg.Geral().SetFormaEmissao(TVUZoTipoEmissao::teOffLine);
        ind.formaEnvio(ind.j ? ind.j->chkNFCE_SIT_CONTINGENCIA : nullptr);
    } else if (sFormaEnvioNFCe == QLatin1String("A")) {
        cfg.Geral().SetFormaEmissao(TVUZoTipoEmissao::teNormal);
        ind.formaEnvio(ind.j ? ind.j->chkNFCE_SIT_AUTOMATICO : nullptr);
    }
}

// Everything the set-up's outcome depends on, in one statement kept
// prepared: the company's flag, its PARAMETROS and this register's CAIXA
// columns the set-up reads, the company and register, the folders, and the
// day (the certificate's expiry warning counts days). The sending mode of
// the settings is returned apart.
QString CarimboConfiguracao(pdv::db::Database &banco, QString &formaEnvio)
{
    Transaction tr(&banco);
    tr.setKeepStatements(true);
    // One look-up on the connection's shared read-only transaction: no page
    // written for it.
    tr.startReadOnly();
    Query q(&banco, &tr);
    // This list has to follow what ConfiguraNFCe reads. A column added there and not here could
    // change without changing the stamp, and ConfiguraNFCeSeMudou would go on with the old
    // setting. The left joins keep the company's row, with NULLs, when it has no PARAMETROS or
    // this register has no CAIXA row.
    q.setSQL(QStringLiteral(
        "select E.NFCE, P.NFCE_FORMA_ENVIO, P.NFCE_PASTA_TRANSMITIDAS, P.CAMINHO_CERTIFICADO, P.SENHA_CERTIFICADO, "
        "P.NUMERO_SERIE_CERTIFICADO, P.NFCE_AMBIENTE, P.ESTADO_NFE, P.NFCE_PASTA_INUTILIZADAS, P.NFCE_ID_CSC, "
        "P.NFCE_CSC, P.VERSAO_NFE, P.TIMEZONE, P.NFCE_ID_CSC_HOMOLOG, P.NFCE_CSC_HOMOLOG, P.NFE_CRYPTLIB, "
        "P.NFE_HTTPLIB, P.NFE_XMLSIGNLIB, P.NFE_SSLLIB, P.NFE_SSLTYPE, C.NFCE_MODELO, C.NFCE_IMPRESSORA, "
        "C.NFCE_QTD_IMPRESSAO, C.NFCE_CAMINHO_LOGO from EMPRESA E "
        "left join PARAMETROS P on P.COD_EMP = E.COD_EMP "
        "left join CAIXA C on C.COD_EMP = E.COD_EMP and C.COD_CAI = :CAI where E.COD_EMP = :EMP"));
    q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
    q.open();
    // The stamp opens with what is not a column: database, company, register, system, the two
    // folders and today's date. The date makes the first call of a new day run the whole set-up
    // again, so an expiry warning of "[5] Dias" becomes "[4] Dias" without any setting having
    // changed.
    QString c = banco.databaseName() + QLatin1Char('|') + QString::number(iCodEmpresa) + QLatin1Char('|') + QString::number(iCodCaixa) + QLatin1Char('|') +
                sSistema + QLatin1Char('|') + PastaPrograma() + QLatin1Char('|') + PastaNFCe() + QLatin1Char('|') +
                QDate::currentDate().toString(Qt::ISODate);
    // The same column is also part of the stamp through the loop below. A new mode in the settings
    // therefore leads to a full set-up, while the value returned here lets the caller undo a mode
    // chosen for the session when nothing else moved.
    formaEnvio = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("NFCE_FORMA_ENVIO")).asString();
    for (; !q.eof(); q.next())
        for (int i = 0; i < q.fieldCount(); ++i) {
            const pdv::db::Field f = q.field(i);
            // NULL is written as "\N" so that it differs from an empty text: a column going from
            // NULL to "" changes the stamp.
            c += f.isNull() ? QStringLiteral("|\\N") : QLatin1Char('|') + f.asString();
        }
    tr.commit();
    return c;
}

} // namespace

// Takes effect with the next Indicadores built; indicators are not refreshed here, so a window
// registered after a set-up shows its state from the following set-up on.
void DefineIndicadoresNFCe(IndicadoresNFCeFn fn)
{
    IndicadoresDaJanela() = std::move(fn);
}

void AplicaConfigDANFCe(TVUZoNFeDANFCEFR &danfe, const TDANFCeConfig &config)
{
    // Copies the plain settings record into the DANFC-e component. NFCe() calls it once at
    // creation with DANFE_NFCE as it stands, and ConfiguraNFCe again at its end; changing
    // DANFE_NFCE alone does not reach the component.
    const QString pasta = PastaNFCe() + QLatin1Char('/');
    danfe.SetFastFile(pasta + ArquivoLayout(config.Layout));
    danfe.SetFastFileEvento(pasta + QStringLiteral("EVENTOS.fr3"));
    danfe.SetFastFileInutilizacao(pasta + QStringLiteral("EVENTOS.fr3"));
    // A folder, even when its name has a dot.
    const QString pdf = config.PathPDF.trimmed();
    // A folder "/notas/v1.0" is passed as "/notas/v1.0/", so that "v1.0" cannot be taken for a
    // file name with an extension. An empty path stays empty, as "/" would mean the root.
    danfe.SetPathPDF(pdf.isEmpty() || pdf.endsWith(QLatin1Char('/')) ? pdf : pdf + QLatin1Char('/'));
    danfe.Impressora = config.Impressora;
    danfe.MostraPreview = config.MostraPreview;
    danfe.MostraSetup = config.MostraSetup;
    danfe.SetNumCopias(config.NumCopias);
    danfe.Logo = config.Logo;
    danfe.Sistema = config.Sistema.isEmpty() ? kSistemaPadraoDANFe : config.Sistema;
    danfe.ImprimeItens = config.ImprimeItens;
    danfe.ImprimeNomeFantasia = config.ImprimeNomeFantasia;
    danfe.ImprimeQRCodeLateral = config.ImprimeQRCodeLateral;
    danfe.ImprimeLogoLateral = config.ImprimeLogoLateral;
    danfe.SetImprimeEmUmaLinha(config.ImprimeEmUmaLinha);
    // One line per item wins over two lines: with both flags true in the record, the component
    // receives true for one line and false for two.
    danfe.SetImprimeEmDuasLinhas(config.ImprimeEmDuasLinhas && !config.ImprimeEmUmaLinha);
}

QString PastaNFCe()
{
    // The result has no trailing separator, so callers add their own "/". It depends on sSistema
    // at the time of the call, which is why the stamp includes it.
    return pdv::paths::mapPath(sSistema == QLatin1String("PAF_ZELKOR") ? QStringLiteral("c:\\ZelkorPaf")
                                                                       : QStringLiteral("c:\\TavondPaf"));
}

// The shop's day of an instant (a certificate gives its expiry in UTC): in
// the offset of the NFC-e's own date-times, whatever the machine's zone.
static QDate DiaDaLoja(const TVUZoNFe &nfe, const QDateTime &instante)
{
    // The day can differ from the UTC one: an expiry at 02:00 UTC on the 11th is 23:00 on the 10th
    // for a shop at -03:00, and the 10th is the day shown.
    return RelogioNoFuso(instante, FusoConfigurado(nfe, 0, instante)).date();
}

// The warning covers 0 to 29 days: 29 gives the text, 30 gives "". A negative count also gives "",
// because ConfiguraNFCe has its own message for an expired certificate. The empty result is put in
// the label, which is then hidden.
QString AvisoVencimentoCertificado(int dias, const QDate &vencimento)
{
    if (dias < 0 || dias >= 30)
        return QString();
    return QStringLiteral("Seu Certificado vence em [") + QString::number(dias) + QStringLiteral("] Dias") +
           QLatin1Char('\r') + QStringLiteral("Vencimento do Certificado em ") +
           vencimento.toString(QStringLiteral("dd/MM/yyyy"));
}

static StatusNFe StatusDoComponente(TStatusVUZoNFe s)
{
    // Mapped name by name and not by a cast, so the two enumerations need not share their order or
    // numbers. A component status without a case here is shown as stNFeOutro.
    switch (s) {
    case TStatusVUZoNFe::stIdle: return StatusNFe::stIdle;
    case TStatusVUZoNFe::stNFeStatusServico: return StatusNFe::stNFeStatusServico;
    case TStatusVUZoNFe::stNFeRecepcao: return StatusNFe::stNFeRecepcao;
    case TStatusVUZoNFe::stNFeRetRecepcao: return StatusNFe::stNFeRetRecepcao;
    case TStatusVUZoNFe::stNFeConsulta: return StatusNFe::stNFeConsulta;
    case TStatusVUZoNFe::stNFeCancelamento: return StatusNFe::stNFeCancelamento;
    case TStatusVUZoNFe::stNFeInutilizacao: return StatusNFe::stNFeInutilizacao;
    case TStatusVUZoNFe::stNFeRecibo: return StatusNFe::stNFeRecibo;
    case TStatusVUZoNFe::stNFeCadastro: return StatusNFe::stNFeCadastro;
    case TStatusVUZoNFe::stNFeEmail: return StatusNFe::stNFeEmail;
    case TStatusVUZoNFe::stNFeCCe: return StatusNFe::stNFeCCe;
    case TStatusVUZoNFe::stNFeEvento: return StatusNFe::stNFeEvento;
    default: return StatusNFe::stNFeOutro;
    }
}

TemposNFCe LeTemposNFCe()
{
    const auto segundos = [](const char *chave, int padrao) {
        bool ok = false;
        // A missing entry, a text that is not a whole number, zero and negative values all give
        // the default, so a time-out can't become 0 by a bad setting.
        const int s = LeServico(QString::fromLatin1(chave)).toInt(&ok);
        return ok && s > 0 ? s : padrao;
    };
    TemposNFCe t;
    t.envioMs = segundos("NFCeTempoEnvio", 30) * 1000;
    // The wait is never shorter than the sending time-out, or it would end while the component may
    // still get its answer. The defaults give 30000 and 35000 ms; with NFCeTempoEnvio at 60 and no
    // NFCeTempoEspera, 35000 is raised to 60000.
    t.esperaMs = std::max(segundos("NFCeTempoEspera", 35) * 1000, t.envioMs);
    return t;
}

void AplicaPadroesNFCe(TVUZoNFe &nfe)
{
    // Runs once, when NFCe() creates the component. ConfiguraNFCe later replaces the CSC id and
    // the time-out, and replaces the state and the SSL choices just where the settings have a
    // usable value, so some of these defaults remain in force for a shop that left those columns
    // blank.
    TConfiguracoesNFe &cfg = nfe.Configuracoes();
    TGeralConfNFe &g = cfg.Geral();
    g.SetSSLLib(TSSLLib::libCustom);
    g.SetSSLCryptLib(TSSLCryptLib::cryNone);
    g.SetSSLHttpLib(TSSLHttpLib::httpIndy);
    g.SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
    g.SetValidarDigest(false);
    g.SetIdCSC(QStringLiteral("000001"));
    TWebServicesConf &ws = cfg.WebServices();
    ws.SetUF(QStringLiteral("GO"));
    // An authority may take well over the library's 5 s to answer: a sale
    // it would still authorize must not turn into contingency.
    ws.SetTimeOut(30000);
    // Both values are in milliseconds: 30 ms before the first receipt query, then 2000 ms between
    // attempts.
    ws.SetAguardarConsultaRet(30);
    ws.SetIntervaloTentativas(2000);
    ws.SetQuebradeLinha(QStringLiteral("|"));
    cfg.RespTec().SetIdCSRT(0);
    cfg.Arquivos().OrdenacaoPath().Clear();
}

// Creates the component and its DANFC-e on first use and returns the same pair afterwards. The
// receipt object gets raw pointers into m_nfce, so m_nfce has to be made first and must live as
// long as m_danfce is used.
TVUZoNFe &TDM::NFCe()
{
    if (!m_nfce) {
        m_nfce = std::make_shared<TVUZoNFe>();
        m_danfce = std::make_shared<TVUZoNFeDANFCEFR>();
        m_danfce->SetVUZoNFe(m_nfce.get());
        m_danfce->SetEventoNFe(&m_nfce->EventoNFe());
        m_danfce->SetInutNFe(&m_nfce->InutNFe());
        // Static because SetSaida receives its address: a local object would be gone when the
        // first receipt is printed.
        static SaidaDANFCe saida;
        m_danfce->SetSaida(&saida);
        AplicaConfigDANFCe(*m_danfce, DANFE_NFCE);
        AplicaPadroesNFCe(*m_nfce);
        // Each web-service step of the component shows in the status window.
        m_nfce->OnStatusChange = [this](TVUZoComponente *) { NFCeStatusChange(StatusDoComponente(m_nfce->Status())); };
    }
    return *m_nfce;
}

TVUZoNFeDANFCEFR &TDM::DANFCe()
{
    // Called for its side effect: m_danfce exists from the moment NFCe() has run.
    NFCe();
    return *m_danfce;
}

// Brings the component, the DANFE_NFCE record and the main-window indicators in line with EMPRESA,
// PARAMETROS and this register's CAIXA row, read in one transaction. The component is reused
// between calls, so a setting skipped for a blank column keeps the value of the previous set-up.
// Certificate trouble does not raise an exception: it shows in the indicators, and in detail
// through ProblemasConfiguracaoNFCe.
void TDM::ConfiguraNFCe()
{
    const Indicadores ind;
    // Reads only: a read-only transaction costs no disk write per emission.
    Transaction tr(&IBDatabase);
    tr.setReadOnly(true);
    tr.setKeepStatements(true);
    Query q(&IBDatabase, &tr);
    q.setSQL(QStringLiteral("select NFCE from EMPRESA where COD_EMP = :COD_EMP"));
    q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
    q.open();
    // The record and the stamp are cleared before anything can return or throw. A set-up that
    // stops half-way then leaves no stamp, and the next ConfiguraNFCeSeMudou runs it again in
    // full.
    UltimaConfiguracao() = ConfiguracaoLida();
    m_carimboNFCe.clear();
    // A company that does not issue NFC-e leaves here before NFCe() is called, so the component is
    // neither created nor changed.
    if (Campo(q, "NFCE") != QLatin1String("S")) {
        ind.escondeNFe();
        return;
    }
    UltimaConfiguracao().nfce = true;
    ind.mostra(ind.j ? ind.j->pnlM026 : nullptr, true);

    q.setSQL(QStringLiteral(
        "select NFCE_PASTA_TRANSMITIDAS, CAMINHO_CERTIFICADO, SENHA_CERTIFICADO, NUMERO_SERIE_CERTIFICADO, "
        "NFCE_FORMA_ENVIO,  SENHA_CERTIFICADO, NFCE_AMBIENTE, ESTADO_NFE, NFCE_PASTA_TRANSMITIDAS,  "
        "NFCE_PASTA_INUTILIZADAS, NFCE_ID_CSC, NFCE_CSC, VERSAO_NFE, TIMEZONE, NFCE_ID_CSC_HOMOLOG,  "
        "NFCE_CSC_HOMOLOG, NFE_CRYPTLIB, NFE_HTTPLIB, NFE_XMLSIGNLIB, NFE_SSLLIB, NFE_SSLTYPE "
        "from parametros where cod_emp=:cod_emp"));
    q.paramByName(QStringLiteral("cod_emp")).setInteger(iCodEmpresa);
    q.open();
    // Emptied first, because the certificate block sets a text just when it finds an expiry date;
    // a warning from an earlier set-up would otherwise stay on the window.
    ind.certificado(QString());

    TConfiguracoesNFe &cfg = NFCe().Configuracoes();
    cfg.Geral().SetAtualizarXMLCancelado(true);
    cfg.Geral().SetSalvar(true);
    // The PDFs go to the same folder as the transmitted documents, which SetPathNFe receives
    // further down from the same column.
    DANFE_NFCE.PathPDF = Local(Campo(q, "NFCE_PASTA_TRANSMITIDAS"));

    AplicaFormaEnvio(cfg, ind, q.fieldByName(QStringLiteral("NFCE_FORMA_ENVIO")).asString());

    cfg.Geral().SetModeloDF(TnfeModeloDF::moNFCe);
    const int ambiente = q.fieldByName(QStringLiteral("NFCE_AMBIENTE")).asInteger();
    // In the column 0 is production and 1 is homologation. NULL is tested apart so that it cannot
    // pass for 0 and switch the component to production; with NULL or another code the current
    // environment stays.
    if (!q.fieldByName(QStringLiteral("NFCE_AMBIENTE")).isNull() && (ambiente == 0 || ambiente == 1))
        cfg.WebServices().SetAmbiente(ambiente == 0 ? TVUZoTipoAmbiente::taProducao
                                                    : TVUZoTipoAmbiente::taHomologacao);
    // Read back from the component rather than taken from the column, so that the CSC, the
    // indicators and the record follow the environment really in force when the column was not
    // usable.
    const bool producao = cfg.WebServices().Ambiente() == TVUZoTipoAmbiente::taProducao;
    // With a blank state the component keeps its current one. The state also decides the offset of
    // the documents when TIMEZONE is blank or refused.
    if (!Campo(q, "ESTADO_NFE").isEmpty())
        cfg.WebServices().SetUF(Campo(q, "ESTADO_NFE"));
    cfg.WebServices().SetVisualizar(false);
    cfg.WebServices().SetTimeOut(LeTemposNFCe().envioMs);
    cfg.Geral().SetExibirErroSchema(true);
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().SetPathNFe(Local(Campo(q, "NFCE_PASTA_TRANSMITIDAS")));
    cfg.Arquivos().SetPathInu(Local(Campo(q, "NFCE_PASTA_INUTILIZADAS")));
    // Date-times of the documents: the company's offset when it has one,
    // else the offset of its state. An offset no clock keeps ("+25:00",
    // "-03:30") is refused, said once, and the state's is used.
    const QString fuso = Campo(q, "TIMEZONE");
    // An accepted text such as "-03:00" is used as a manual offset; a blank or refused one gives
    // tzPCN with an empty text, so a refused value does not reach the component.
    const bool fusoAceito = !fuso.isEmpty() && FusoDaLoja(fuso).has_value();
    cfg.WebServices().TimeZoneConf().ModoDeteccao =
        fusoAceito ? TTimeZoneModoDeteccao::tzManual : TTimeZoneModoDeteccao::tzPCN;
    cfg.WebServices().TimeZoneConf().TimeZoneStr = fusoAceito ? fuso : QString();
    // m_fusoRecusado holds the last refused text, so repeated set-ups stay silent about the same
    // value. A different bad value is announced again, and so is the same one if a good or blank
    // value came in between.
    if (fuso.isEmpty() || fusoAceito) {
        m_fusoRecusado.clear();
    } else if (m_fusoRecusado != fuso) {
        m_fusoRecusado = fuso;
        const QString uf = cfg.WebServices().UF();
        MensagemAtencao(QStringLiteral("O fuso horário \"%1\" de PARAMETROS.TIMEZONE não é aceito: informe um número "
                                       "inteiro de horas de -11:00 a +12:00 (por exemplo -03:00), ou deixe o campo "
                                       "vazio para usar o fuso do estado. Até a correção, as NFC-e e os eventos usam o "
                                       "fuso do estado (%2, %3).")
                            .arg(fuso, uf, FusoConfigurado(TTimeZoneModoDeteccao::tzPCN, QString(), uf)));
    }

    // Identifier and code are both taken by the same flag: the authority checks the receipt's QR
    // Code with the CSC of the environment, so an id of production paired with a code of
    // homologation would not do.
    const QString idCSC = Campo(q, producao ? "NFCE_ID_CSC" : "NFCE_ID_CSC_HOMOLOG");
    cfg.Geral().SetIdCSC(idCSC);
    cfg.Geral().SetCSC(Campo(q, producao ? "NFCE_CSC" : "NFCE_CSC_HOMOLOG"));
    {
        // Copied now because ProblemasConfiguracaoNFCe runs later, when this query and its
        // transaction are over.
        ConfiguracaoLida &lida = UltimaConfiguracao();
        lida.producao = producao;
        lida.idCSC = idCSC;
        lida.csc = Campo(q, producao ? "NFCE_CSC" : "NFCE_CSC_HOMOLOG");
        lida.caminhoCertificado = Campo(q, "CAMINHO_CERTIFICADO");
        lida.serieCertificado = Campo(q, "NUMERO_SERIE_CERTIFICADO");
    }

    // With any other value the document version and the SSL choices stay as they are in the
    // component. The number passed to CodigoEnum is the count of codes accepted for that
    // enumeration.
    if (Campo(q, "VERSAO_NFE") == QLatin1String("4")) {
        cfg.Geral().SetVersaoDF(TnfeVersaoDF::ve400);
        TGeralConf &g = cfg.Geral();
        CodigoEnum<TSSLCryptLib>(q, "NFE_CRYPTLIB", 4, [&](TSSLCryptLib v) { g.SetSSLCryptLib(v); });
        CodigoEnum<TSSLHttpLib>(q, "NFE_HTTPLIB", 5, [&](TSSLHttpLib v) { g.SetSSLHttpLib(v); });
        CodigoEnum<TSSLXmlSignLib>(q, "NFE_XMLSIGNLIB", 5, [&](TSSLXmlSignLib v) { g.SetSSLXmlSignLib(v); });
        CodigoEnum<TSSLLib>(q, "NFE_SSLLIB", 6, [&](TSSLLib v) { g.SetSSLLib(v); });
        CodigoEnum<TSSLType>(q, "NFE_SSLTYPE", 8, [&](TSSLType v) { cfg.WebServices().SetSSLType(v); });
    }

    // The certificate: a PFX file (the stored copy, a path, or a name in the
    // program folder or its Certificado folder), else the one of that serial
    // number among the PFX files of the Certificado folder.
    bool certificadoOk = false;
    const QString serie = Campo(q, "NUMERO_SERIE_CERTIFICADO");
    QString caminho = Campo(q, "CAMINHO_CERTIFICADO");
    // Without a CSC id the certificate is not even looked for: certificadoOk stays false and the
    // NFC-e images are hidden. ProblemasConfiguracaoNFCe then names the missing CSC and does not
    // judge the certificate.
    if ((!serie.isEmpty() || !caminho.isEmpty()) && !idCSC.isEmpty()) {
        const QString pastaCertificados = PastaPrograma() + QStringLiteral("/Certificado");
        TDFeSSL &ssl = NFCe().SSL();
        ssl.PastaCertificados = pastaCertificados;
        // The marker stands for the certificate stored in the database and is replaced by the path
        // of its local copy. When there is none the path comes back empty, and the choice below
        // falls to the serial number.
        if (caminho == QLatin1String("CERTIFICADO_A1"))
            caminho = RetornaArquivoBanco(QStringLiteral("CERTIFICADO_A1"), QStringLiteral("NFCE_PAF"));
        QString arquivo;
        // The first existing file wins, in this order: the path as given, the program folder, its
        // Certificado folder. A setting of just "loja.pfx" can thus be found beside the program.
        // With an empty caminho the candidates would name folders, so nothing is looked up.
        for (const QString &c : {Local(caminho), Local(PastaPrograma() + QLatin1Char('/') + caminho),
                                 Local(pastaCertificados + QLatin1Char('/') + caminho)})
            if (arquivo.isEmpty() && !caminho.isEmpty() && ExisteArquivo(c))
                arquivo = c;
        // The set-up leaves a single source for the certificate. In-memory data is dropped here,
        // and each branch below blanks the other source, so a file or serial number of an earlier
        // set-up cannot stay beside the new one. When no file was found and there is no serial
        // number both end blank, which ProblemasConfiguracaoNFCe reads as "file not found".
        cfg.Certificados().SetDadosPFX(QByteArray());
        if (!arquivo.isEmpty()) {
            cfg.Certificados().SetNumeroSerie(QString());
            cfg.Certificados().SetArquivoPFX(arquivo);
        } else {
            cfg.Certificados().SetArquivoPFX(QString());
            cfg.Certificados().SetNumeroSerie(serie);
        }
        cfg.Certificados().SetSenha(Campo(q, "SENHA_CERTIFICADO").toLatin1());

        QDateTime vencimento;
        // Asking for the expiry makes the component open the certificate, so a wrong password or
        // an unreadable file shows up here. The failure is reduced to an invalid date, which keeps
        // certificadoOk false without stopping the rest of the set-up; the reason is obtained
        // again by ProblemasConfiguracaoNFCe.
        try {
            vencimento = ssl.CertDataVenc();
        } catch (const std::exception &) {
            vencimento = QDateTime();
        }
        if (vencimento.isValid()) {
            certificadoOk = true;
            // 86400000 is the number of milliseconds in a day, and the result is rounded to the
            // nearest whole day, halves away from zero: 10 days and 14 hours left give 11, and an
            // expiry 36 hours ago gives -2.
            const int dias = int(std::lround(double(QDateTime::currentDateTime().msecsTo(vencimento)) / 86400000.0));
            const QDate dia = DiaDaLoja(NFCe(), vencimento);
            const QString data = dia.toString(QStringLiteral("dd/MM/yyyy"));
            if (dias < 0) {
                MensagemAtencao(QStringLiteral("Seu Certificado Já Venceu a [") + QString::number(-dias) +
                                QStringLiteral("] Dias") + QLatin1Char('\r') +
                                QStringLiteral("Vencimento do Certificado em ") + data + QStringLiteral("\r\r") +
                                QStringLiteral("Entre em contato com o suporte para verificar a melhor forma de "
                                               "adquirir um novo certificado"));
                // An expired certificate counts as none for the indicators, and it also keeps the
                // set-up from being marked repetivel, so the message returns with each later
                // set-up.
                certificadoOk = false;
                ind.certificado(QStringLiteral("Certificado VENCIDO  em ") + data);
            } else {
                ind.certificado(AvisoVencimentoCertificado(dias, dia));
            }
        }
    }
    // Exactly one of the two environment images can remain visible, and none without a usable
    // certificate. In homologation pnlM026, shown at the start of the set-up, is hidden again.
    if (!certificadoOk)
        ind.escondeNFe();
    else if (producao) {
        ind.mostra(ind.j ? ind.j->imgNFe : nullptr, true);
        ind.mostra(ind.j ? ind.j->imgNFeHomologacao : nullptr, false);
    } else {
        ind.mostra(ind.j ? ind.j->imgNFeHomologacao : nullptr, true);
        ind.mostra(ind.j ? ind.j->imgNFe : nullptr, false);
        ind.mostra(ind.j ? ind.j->pnlM026 : nullptr, false);
    }
    // Done after escondeNFe and the certificate block, when the text is final: the label takes
    // room just when it has something to say.
    if (ind.j && ind.j->lblCertificado)
        ind.j->lblCertificado->setVisible(!ind.j->lblCertificado->text().isEmpty());

    q.setSQL(QStringLiteral("select NFCE_MODELO, NFCE_IMPRESSORA,  NFCE_QTD_IMPRESSAO, NFCE_CAMINHO_LOGO "
                            "from CAIXA where COD_EMP = :COD_EMP and COD_CAI = :COD_CAI"));
    q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("COD_CAI")).setInteger(iCodCaixa);
    q.open();
    const QString pasta = PastaNFCe();
    DANFE_NFCE.Sistema = kRodapeDANFCe;

    // The schemas: the NFC-e folder's, else the ones the program installs
    // in its data folder. The receipt layouts are built in: nothing to fetch.
    const QString schemas = QFileInfo(pasta + QStringLiteral("/Schemas")).isDir()
                                ? pasta + QStringLiteral("/Schemas/")
                                : PastaPrograma() + QStringLiteral("/Schemas/");
    cfg.Arquivos().SetPathSchemas(schemas);

    DANFE_NFCE.ImprimeItens = true;
    DANFE_NFCE.ImprimeNomeFantasia = true;
    DANFE_NFCE.Layout = LayoutDANFCe::SuperCompacto;
    // Models 1, 3 and 4 share the super compact layout and differ in the lines per item and in the
    // side placement of logo and QR Code. Models 2 and 5 and unknown ones set the layout alone and
    // leave those four flags as DANFE_NFCE already has them.
    switch (StrParaInteiro(Campo(q, "NFCE_MODELO"))) {
    case 1:
        DANFE_NFCE.ImprimeQRCodeLateral = false;
        DANFE_NFCE.ImprimeEmUmaLinha = false;
        DANFE_NFCE.ImprimeEmDuasLinhas = true;
        DANFE_NFCE.ImprimeLogoLateral = false;
        break;
    case 2: DANFE_NFCE.Layout = LayoutDANFCe::A4; break;
    case 3:
        DANFE_NFCE.ImprimeQRCodeLateral = true;
        DANFE_NFCE.ImprimeEmUmaLinha = true;
        DANFE_NFCE.ImprimeEmDuasLinhas = false;
        DANFE_NFCE.ImprimeLogoLateral = true;
        break;
    case 4:
        DANFE_NFCE.ImprimeQRCodeLateral = true;
        DANFE_NFCE.ImprimeEmUmaLinha = false;
        DANFE_NFCE.ImprimeEmDuasLinhas = true;
        DANFE_NFCE.ImprimeLogoLateral = true;
        break;
    case 5: DANFE_NFCE.Layout = LayoutDANFCe::Bobina58; break;
    default: break;
    }

    // Reset before the setting is read, so that a printer, preview or dialog choice of an earlier
    // set-up does not survive a blank or different NFCE_IMPRESSORA.
    DANFE_NFCE.Impressora.clear();
    DANFE_NFCE.MostraPreview = false;
    DANFE_NFCE.MostraSetup = false;
    const QString impressora = Campo(q, "NFCE_IMPRESSORA");
    // Two texts of this column are not printer names: this one opens the printer dialog, and
    // "Visualizar" asks for preview and dialog together. Other non-blank texts are resolved to a
    // printer by RetornaCaminhoImpressora.
    if (impressora == QStringLiteral("Abrir Configuração"))
        DANFE_NFCE.MostraSetup = true;
    else if (impressora == QLatin1String("Visualizar")) {
        DANFE_NFCE.MostraPreview = true;
        DANFE_NFCE.MostraSetup = true;
    } else if (!impressora.isEmpty())
        DANFE_NFCE.Impressora = RetornaCaminhoImpressora(impressora);
    DANFE_NFCE.NumCopias = StrParaInteiroPadrao(Campo(q, "NFCE_QTD_IMPRESSAO"), 1);

    DANFE_NFCE.Logo.clear();
    const QString logo = Campo(q, "NFCE_CAMINHO_LOGO");
    // The literal "NFCE" asks for the picture stored in the database; otherwise the column is a
    // path. A path that does not exist falls back to the system's own nfe.bmp, and if that is
    // missing too the logo stays empty.
    if (logo == QLatin1String("NFCE"))
        DANFE_NFCE.Logo = RetornaArquivoBanco(QStringLiteral("NFCE"));
    else if (ExisteArquivo(Local(logo)))
        DANFE_NFCE.Logo = Local(logo);
    else {
        const QString padrao = Local(sSistema == QLatin1String("Brovik") ? QStringLiteral("C:\\Tavond\\nfe.bmp")
                                                                         : QStringLiteral("C:\\ZelkorSoft\\nfe.bmp"));
        if (ExisteArquivo(padrao))
            DANFE_NFCE.Logo = padrao;
    }
    // Must come after the last change to DANFE_NFCE: up to here the values were only in the
    // record, and this call hands them to the component.
    AplicaConfigDANFCe(DANFCe(), DANFE_NFCE);

    const QString cadeia = PastaPrograma() + QStringLiteral("/Certificado/") + kArquivoCadeiaSefaz;
    // Cleared when the chain file is not there, so the component is not left pointing at a file
    // that was removed since an earlier set-up.
    NFCe().SSL().ArquivoCA = ExisteArquivo(cadeia) ? cadeia : QString();
    tr.commit();
    UltimaConfiguracao().repetivel = certificadoOk && caminho != QLatin1String("CERTIFICADO_A1") &&
                                     Campo(q, "NFCE_CAMINHO_LOGO") != QLatin1String("NFCE") &&
                                     !impressora.contains(QLatin1String("@@"));
}

// The cheap form of ConfiguraNFCe, for calls made often: one look-up decides whether the whole
// set-up has to run. It skips it just when the previous set-up was marked repetivel and the stamp
// is the same; after an expired certificate, for example, it runs in full each time.
void TDM::ConfiguraNFCeSeMudou()
{
    QString forma;
    const QString carimbo = CarimboConfiguracao(IBDatabase, forma);
    if (!m_carimboNFCe.isEmpty() && carimbo == m_carimboNFCe) {
        // The mode is applied even when nothing changed, because the operator may have switched it
        // from the menu since; the settings' choice comes back here.
        AplicaFormaEnvio(NFCe().Configuracoes(), Indicadores(), forma);
        return;
    }
    ConfiguraNFCe();
    // Stored after the set-up, since ConfiguraNFCe clears the stamp itself. The value was read
    // before the set-up began, so a setting changed in between leaves an older stamp here and the
    // next call configures again.
    if (UltimaConfiguracao().repetivel)
        m_carimboNFCe = carimbo;
}

// Judges what the last ConfiguraNFCe left behind, so that has to run first, and DM must exist. A
// company not enabled gets that one sentence alone; otherwise the CSC, certificate and schema
// problems are gathered together, so the shop can mend them in one go.
QStringList ProblemasConfiguracaoNFCe()
{
    const ConfiguracaoLida &c = UltimaConfiguracao();
    if (!c.nfce)
        return {QStringLiteral("A empresa não está habilitada a emitir NFC-e: informe 'S' em EMPRESA.NFCE.")};
    QStringList problemas;
    // Identifier and code are both required; one without the other counts as no CSC.
    const bool semCSC = c.idCSC.isEmpty() || c.csc.isEmpty();
    if (semCSC)
        problemas << (c.producao ? QStringLiteral("Falta o CSC de produção da NFC-e: informe o identificador em "
                                                  "PARAMETROS.NFCE_ID_CSC e o código em PARAMETROS.NFCE_CSC.")
                                 : QStringLiteral("Falta o CSC de homologação da NFC-e: informe o identificador em "
                                                  "PARAMETROS.NFCE_ID_CSC_HOMOLOG e o código em "
                                                  "PARAMETROS.NFCE_CSC_HOMOLOG."));

    TVUZoNFe &nfe = DM->NFCe();
    const TCertificadosConf &cert = nfe.Configuracoes().Certificados();
    if (c.caminhoCertificado.isEmpty() && c.serieCertificado.isEmpty()) {
        problemas << QStringLiteral("Falta o certificado digital da empresa: informe o arquivo PFX em "
                                    "PARAMETROS.CAMINHO_CERTIFICADO (com a senha em PARAMETROS.SENHA_CERTIFICADO) ou "
                                    "o número de série em PARAMETROS.NUMERO_SERIE_CERTIFICADO.");
    } else if (!semCSC) {
        // The set-up gives the certificate to the component only with a CSC.
        TDFeSSL &ssl = nfe.SSL();
        const QDateTime vencimento = ssl.CertDataVenc();
        if (!vencimento.isValid()) {
            QString motivo;
            try {
                // The expiry date alone doesn't say why the certificate failed, so it is loaded
                // once more just to catch the exception and quote its text in the sentence.
                ssl.CarregarCertificado();
            } catch (const std::exception &e) {
                motivo = pdv::core::TextoErro(e);
            }
            // Tells the three cases apart by what ConfiguraNFCe gave the component: neither file
            // nor serial number means the path led nowhere; a serial number without a file means
            // the search by number failed; a file means it was found but could not be opened.
            if (cert.ArquivoPFX().isEmpty() && cert.NumeroSerie().isEmpty())
                problemas << QStringLiteral("O certificado digital '%1' de PARAMETROS.CAMINHO_CERTIFICADO não foi "
                                            "encontrado (nem no caminho informado, nem na pasta do programa, nem na "
                                            "pasta Certificado).")
                                 .arg(c.caminhoCertificado);
            else if (cert.ArquivoPFX().isEmpty())
                problemas << QStringLiteral("O certificado digital de número de série %1 "
                                            "(PARAMETROS.NUMERO_SERIE_CERTIFICADO) não pôde ser usado: %2.")
                                 .arg(c.serieCertificado, motivo);
            else
                problemas << QStringLiteral("O certificado digital '%1' (PARAMETROS.CAMINHO_CERTIFICADO) não pôde "
                                            "ser aberto; confira a senha em PARAMETROS.SENHA_CERTIFICADO: %2.")
                                 .arg(c.caminhoCertificado, motivo);
        } else if (vencimento < QDateTime::currentDateTime()) {
            // The test compares instants to the millisecond, while the sentence gives the shop's
            // calendar day, taken the same way as in the set-up's own warning.
            problemas << QStringLiteral("O certificado digital da empresa venceu em %1: instale um certificado "
                                        "válido e informe-o em PARAMETROS.CAMINHO_CERTIFICADO.")
                             .arg(DiaDaLoja(nfe, vencimento).toString(QStringLiteral("dd/MM/yyyy")));
        }
    }

    const QString pastaSchemas = nfe.Configuracoes().Arquivos().PathSchemas();
    QString schema;
    try {
        // The component composes the name of the authorization schema for version 4.00 from the
        // schema folder. An exception there is handled like a missing file, so it ends in the
        // sentence below and not in the caller.
        schema = nfe.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4.00);
    } catch (const std::exception &) {
        schema.clear();
    }
    if (schema.isEmpty() || !QFileInfo(schema).isFile())
        problemas << QStringLiteral("Faltam os schemas da NF-e: a pasta de schemas %1 não tem o nfe_v4.00.xsd; "
                                    "copie para ela os schemas que acompanham o programa.")
                         .arg(QDir::toNativeSeparators(QDir::cleanPath(pastaSchemas)));
    return problemas;
}

namespace {

// The same database file, whatever way its name was written.
bool MesmoBanco(const QString &a, const QString &b)
{
    // "SRV:C:\Dados\Loja.fdb" has its first colon at 3 and, if SRV counts as a server name,
    // becomes "srv:C:/Dados/Loja.fdb". In "C:\Dados\Loja.fdb" the colon is at 1, a drive letter,
    // so the name is made an absolute path of this station. The final comparison ignores case.
    const auto normal = [](const QString &n) {
        QString t = n.trimmed();
        t.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype dois = t.indexOf(QLatin1Char(':'));
        // "host:path" of a server; a bare path is a file of this station.
        if (dois > 1 && pdv::db::isServerName(t))
            return t.left(dois).toLower() + QLatin1Char(':') + QDir::cleanPath(t.mid(dois + 1));
        return QFileInfo(t).absoluteFilePath();
    };
    return normal(a).compare(normal(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QString AvisoSerieNFCe()
{
    // Needs both connections open and a ConfiguraNFCe that found the company enabled. Without them
    // nothing can be compared, and the result is the same empty text as for "no conflict".
    if (!DM || !DM->IBDatabase.connected() || !DM->IBDatabaseServer.connected() || !UltimaConfiguracao().nfce)
        return QString();
    const QString ambiente = DM->NFCeEmProducao() ? QStringLiteral("P") : QStringLiteral("H");

    // This register's series: its counter's, else the one the counter will start with.
    int serie = 1;
    QString modelo;
    {
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        // RDB$DATABASE is Firebird's one-row system table, so one row comes back even when the
        // tables asked have none. The series is the counter's for this environment, else the one
        // in PARAMETROS, else 1; the second column tells whether this register issues NFC-e at
        // all.
        q.setSQL(QStringLiteral("SELECT COALESCE((SELECT N.NFCE_SERIE FROM NFCE_NUMERACAO N WHERE N.COD_EMP = :EMP "
                                "AND N.NFCE_AMBIENTE = :AMB), (SELECT P.NFCE_SERIE FROM PARAMETROS P WHERE "
                                "P.COD_EMP = :EMP), 1), (SELECT C.R01_MARCA_ECF FROM CAIXA C WHERE C.COD_CAI = :CAI "
                                "AND C.COD_EMP = :EMP) FROM RDB$DATABASE"));
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("AMB")).setString(ambiente);
        q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
        q.open();
        serie = q.field(0).asInteger();
        modelo = q.field(1).asString().trimmed();
        tr.commit();
    }
    // A register of another kind leaves before the server is touched: its row is not updated and
    // it gets no warning.
    if (modelo != QLatin1String("NFC-E"))
        return QString();
    // A register whose database is the server's draws from the server's
    // counter, which every such register shares.
    const bool contadorProprio = !MesmoBanco(DM->IBDatabase.databaseName(), DM->IBDatabaseServer.databaseName());

    QStringList outros;
    Transaction tr(&DM->IBDatabaseServer);
    try {
        // Read-only unless this register's row must change: a start costs
        // no disk write on the server when nothing moved.
        tr.setReadOnly(true);
        Query q(&DM->IBDatabaseServer, &tr);
        q.setSQL(QStringLiteral("SELECT NFCE_SERIE, NFCE_AMBIENTE FROM CAIXA WHERE COD_CAI = :CAI AND COD_EMP = :EMP"));
        q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.open();
        // The row is out of date in three cases: the series is NULL with an own counter, or filled
        // with the server's counter; the own series differs; or the environment differs. For
        // example, an own counter in series 2 against a row with 1 gives true. Without a row there
        // is nothing to update and the result is false.
        const bool mudou = !q.isEmpty() &&
                           (q.field(0).isNull() != !contadorProprio ||
                            (contadorProprio && q.field(0).asInteger() != serie) ||
                            q.field(1).asString().trimmed() != ambiente);
        q.close();
        if (mudou) {
            // A second transaction, because tr is read-only and goes on being used for the
            // searches below. If the write fails it is undone and the exception passes to the
            // outer handler, which turns it into the returned text.
            Transaction escrita(&DM->IBDatabaseServer);
            try {
                escrita.startTransaction();
                Query u(&DM->IBDatabaseServer, &escrita);
                u.setSQL(QStringLiteral("UPDATE CAIXA SET NFCE_SERIE = :SERIE, NFCE_AMBIENTE = :AMB "
                                        "WHERE COD_CAI = :CAI AND COD_EMP = :EMP"));
                // A register on the server's counter is recorded with NULL. The search by series
                // below can't match NULL, so registers sharing that one counter are not reported
                // against one another.
                if (contadorProprio)
                    u.paramByName(QStringLiteral("SERIE")).setInteger(serie);
                else
                    u.paramByName(QStringLiteral("SERIE")).setNull();
                u.paramByName(QStringLiteral("AMB")).setString(ambiente);
                u.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
                u.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
                u.execSQL();
                escrita.commit();
            } catch (...) {
                escrita.rollbackQuietly();
                throw;
            }
        }

        // Looks for other registers of the company recorded with the same series in the same
        // environment. Homologation and production are numbered apart, so the same series in the
        // other environment is no conflict. This runs for a register on the server's counter too,
        // which may collide with one that has its own.
        q.setSQL(QStringLiteral("SELECT COD_CAI, DESC_CAI FROM CAIXA WHERE COD_EMP = :EMP AND COD_CAI <> :CAI "
                                "AND NFCE_SERIE = :SERIE AND NFCE_AMBIENTE = :AMB ORDER BY COD_CAI"));
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("SERIE")).setInteger(serie);
        q.paramByName(QStringLiteral("AMB")).setString(ambiente);
        q.open();
        for (; !q.eof(); q.next()) {
            const QString desc = q.field(1).asString().trimmed();
            outros << QStringLiteral("caixa ") + QString::number(q.field(0).asInteger()) +
                          (desc.isEmpty() ? QString() : QStringLiteral(" (") + desc + QLatin1Char(')'));
        }
        q.close();
        // Registers on the server's counter carry no series in CAIXA, so they are found through
        // the counter itself. A counter row still at 0 has given no number and does not count. A
        // register that uses this counter skips the test, or it would report itself.
        if (contadorProprio) {
            q.setSQL(QStringLiteral("SELECT COUNT(*) FROM NFCE_NUMERACAO WHERE COD_EMP = :EMP AND NFCE_AMBIENTE = :AMB "
                                    "AND NFCE_SERIE = :SERIE AND NFCE_NUMERO > 0"));
            q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
            q.paramByName(QStringLiteral("AMB")).setString(ambiente);
            q.paramByName(QStringLiteral("SERIE")).setInteger(serie);
            q.open();
            if (q.field(0).asInteger() > 0)
                outros << QStringLiteral("os caixas que numeram no banco do servidor");
            q.close();
        }
        tr.commit();
    } catch (const std::exception &e) {
        // A failure on the server does not go up as an exception: the start continues, with a text
        // saying that the series could not be checked.
        tr.rollbackQuietly();
        return QStringLiteral("Não foi possível conferir a série da NFC-e deste caixa no banco do servidor: ") +
               pdv::core::TextoErro(e);
    }
    if (outros.isEmpty())
        return QString();
    return QStringLiteral("A série %1 da NFC-e deste caixa (caixa %2) também é usada por %3 da empresa no banco do "
                          "servidor, e cada um tira os números do seu próprio contador: as NFC-e sairiam com números "
                          "repetidos. Dê a este caixa uma série só dele em PARAMETROS.NFCE_SERIE e "
                          "NFCE_NUMERACAO.NFCE_SERIE do banco deste caixa.")
        .arg(serie)
        .arg(iCodCaixa)
        .arg(outros.join(QStringLiteral(", ")));
}

void AplicaTipoFiscalVenda(pdv::db::Database &banco, Transaction &tr, int iCodVen, int iCodEmp, int iCodCai)
{
    Query es(&banco, &tr);
    // Gives the sale the register's COD_ES_F, inside the caller's transaction and without
    // committing. The EXISTS part leaves the row untouched when COD_ES_F is NULL or not above 0,
    // equals the register's COD_ES, or is already in the sale. With COD_ES 1 and COD_ES_F 2, a
    // sale at 1 goes to 2, and a second run changes nothing. A NULL COD_ES is compared as 0.
    es.setSQL(QStringLiteral(
        "UPDATE VENDAS V SET V.COD_ES = (SELECT C.COD_ES_F FROM CAIXA C WHERE C.COD_CAI = :CAI AND C.COD_EMP = :EMP) "
        "WHERE V.COD_VEN = :VEN AND EXISTS (SELECT 1 FROM CAIXA C WHERE C.COD_CAI = :CAI AND C.COD_EMP = :EMP "
        "AND C.COD_ES_F > 0 AND C.COD_ES_F <> COALESCE(C.COD_ES, 0) AND C.COD_ES_F <> COALESCE(V.COD_ES, 0))"));
    es.paramByName(QStringLiteral("CAI")).setInteger(iCodCai);
    es.paramByName(QStringLiteral("EMP")).setInteger(iCodEmp);
    es.paramByName(QStringLiteral("VEN")).setInteger(iCodVen);
    es.execSQL();
}

void TomaNumeroNFCe(pdv::db::Database &banco, Transaction &tr, int iCodVen, int iCodEmp, int iCodCai,
                    const QString &sAmbiente, bool bConfirma, int &NumeroNFCe, int &Serie)
{
    // Both results are zeroed first and filled at the very end, so after an exception the caller
    // holds 0 and 0 and not a number that was rolled back.
    NumeroNFCe = 0;
    Serie = 0;
    Query q(&banco, &tr);
    Query p(&banco, &tr);
    // The statements are set once, outside the loop, and each attempt fills in their parameters
    // again. The procedure gives the number and the series; the second statement copies them to
    // PARAMETROS.
    q.setSQL(QStringLiteral("SELECT * FROM SP_NFCE_VENDA(:COD_VEN, :COD_EMP, :NFCE_AMBIENTE)"));
    p.setSQL(QStringLiteral("update parametros set NFCE_SERIE = :SERIE, NFCE_NUMERO = :NUMERO where cod_emp=:cod_emp"));
    // A station that waited for the other's counter row finds it changed and
    // must draw again; a handful of tries covers any real queue of stations.
    constexpr int kTentativas = 20;
    for (int tentativa = 1;; ++tentativa) {
        try {
            // Each try starts in a restarted transaction, because the failed one was rolled back
            // and the draw has to see the counter as the other station left it. Work the caller
            // had pending in tr would be lost with a failed attempt, so nothing else should be
            // waiting in it.
            ReiniciaTransacao(tr);
            q.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVen);
            q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmp);
            q.paramByName(QStringLiteral("NFCE_AMBIENTE")).setString(sAmbiente);
            q.execSQL();
            // Number and series are copied to locals before the query is closed, since the row
            // they come from goes with it.
            const int numero = q.fieldByName(QStringLiteral("NFCE_NUMERO")).asInteger();
            const int serie = q.fieldByName(QStringLiteral("NFCE_SERIE")).asInteger();
            q.close();
            p.paramByName(QStringLiteral("SERIE")).setInteger(serie);
            p.paramByName(QStringLiteral("NUMERO")).setInteger(numero);
            p.paramByName(QStringLiteral("cod_emp")).setInteger(iCodEmp);
            p.execSQL();
            // In the same transaction as the draw, so the number, its copy in PARAMETROS and the
            // sale's COD_ES are kept or undone together.
            AplicaTipoFiscalVenda(banco, tr, iCodVen, iCodEmp, iCodCai);
            // Without bConfirma the transaction stays open and the caller has to commit or roll it
            // back; until then the number is not final, and another station may be kept waiting
            // for the counter.
            if (bConfirma)
                tr.commit();
            NumeroNFCe = numero;
            Serie = serie;
            return;
        } catch (const DbError &e) {
            tr.rollbackQuietly();
            // The other station may also have made the company's first
            // counter row in the meantime: then it is there to take from.
            const bool concorrencia =
                e.kind() == DbError::Kind::LockConflict || e.kind() == DbError::Kind::DuplicateKey;
            // Errors other than a lock conflict or a duplicate key are passed on at once, as
            // trying again would not help. The 20th failed attempt is passed on too.
            if (!concorrencia || tentativa >= kTentativas)
                throw;
            // The pause grows with the attempt: 5 ms, 10 ms and so on to 95 ms after the 19th. The
            // pauses add up to 950 ms at most, not counting the time spent waiting in the
            // database.
            QThread::msleep(5 * tentativa);
        }
    }
}

bool TDM::NFCeEmProducao()
{
    // Answers from the component and not from the database, so it reflects the last ConfiguraNFCe;
    // before the first one it gives the environment the component was created with.
    return NFCe().Configuracoes().WebServices().Ambiente() == TVUZoTipoAmbiente::taProducao;
}

void TDM::NovoNumeroNFCe(int iCodVen, int &NumeroNFCe, int &Serie)
{
    // Draws in the transaction tNFCE and commits there, so on return the number is taken for good,
    // whatever becomes of the receipt afterwards. "P" and "H" select the counter of production or
    // homologation, the same letters AvisoSerieNFCe compares.
    TomaNumeroNFCe(IBDatabase, tNFCE, iCodVen, iCodEmpresa, iCodCaixa,
                   NFCeEmProducao() ? QStringLiteral("P") : QStringLiteral("H"), true, NumeroNFCe, Serie);
}
