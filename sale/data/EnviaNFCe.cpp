// The second half of the emission: sending, contingency, storing the
// outcome, printing and the NFC-e log; the completion of sales left
// unsettled and the services the emission talks to.
#include "sale/data/CancelaNFCe.h"
#include "sale/data/DocumentoGuardado.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/ResolveNFCe.h"
#include "sale/data/ServicosNFCe.h"
#include "sale/data/ServicosNFCeComponente.h"

#include "core/data/Arquivos.h"
#include "core/data/ConfiguraNFCe.h"
#include "core/data/ConferenciaNFCe.h"
#include "core/data/Modulos.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USelEmp.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/document/XmlWriterBase.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ChamadaServico.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <array>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;
using pdv::db::Transaction;

// A contingency receipt signed, stored, printed and told: `motivo` (when
// not empty) says to the cashier why it is in contingency; a text that asks
// for reading does not close by itself. `justificativa`: the document's
// reason for the contingency (empty: the shop's connection).
static bool EmiteContingencia(int iCodVenda, const QString &motivo, bool bFechaAuto,
                              const QString &justificativa = QString());

namespace {

// ---- The services until the program installs its own ---------------------------

class AutorizadorAusente : public IAutorizadorNFCe {
public:
    RespostaSefaz Autoriza(const QString &, const QString &, const std::function<void()> &) override
    {
        return Ausente();
    }
    RespostaSefaz Consulta(const QString &) override { return Ausente(); }

    static RespostaSefaz Ausente()
    {
        RespostaSefaz r;
        r.tipo = RespostaSefaz::Tipo::NaoAlcancada;
        r.erro = QStringLiteral("Serviço de envio da NFC-e não instalado nesta estação");
        return r;
    }
};

QString ChaveDe(const TNFe &nfe)
{
    return nfe.infNFe.ID.mid(3);
}

class ImpressoraRegistradora : public IImpressoraDANFCe {
public:
    void Imprime(const TNFe &nfe, const TDANFCeConfig &config) override
    {
        ImpressoesRegistradas() << QStringLiteral("Imprime(%1|%2)").arg(ChaveDe(nfe)).arg(config.NumCopias);
    }
    QString ImprimePDF(const TNFe &nfe, const TDANFCeConfig &config) override
    {
        ImpressoesRegistradas() << QStringLiteral("ImprimePDF(%1)").arg(ChaveDe(nfe));
        return config.PathPDF + QLatin1Char('/') + ChaveDe(nfe) + QStringLiteral("-nfe.pdf");
    }
};

std::shared_ptr<IAutorizadorNFCe> &Autorizador()
{
    static std::shared_ptr<IAutorizadorNFCe> a = std::make_shared<AutorizadorAusente>();
    return a;
}

std::shared_ptr<IImpressoraDANFCe> &Impressora()
{
    static std::shared_ptr<IImpressoraDANFCe> i = std::make_shared<ImpressoraRegistradora>();
    return i;
}

std::function<void(const QString &)> &Observador()
{
    static std::function<void(const QString &)> o;
    return o;
}

// While the start-up completes the sales left unsettled, what the emission
// would say to the operator is gathered here, one line per message, and
// said once at the end.
QStringList *&Coletor()
{
    static QStringList *c = nullptr;
    return c;
}

void Avisa(const QString &texto, int venda)
{
    if (QStringList *c = Coletor()) {
        QString linha = texto;
        linha.replace(QLatin1Char('\r'), QLatin1Char(' '));
        c->append(QStringLiteral("Venda %1: ").arg(venda) + linha.simplified());
        return;
    }
    MensagemAtencao(texto);
}

// ---- Stages -----------------------------------------------------------------------

// The sale's NFC-e as it stands in VENDAS.
struct Situacao {
    bool numerada = false;
    QString chave, xml, protocolo, etapa;
    bool contingencia = false;
};

Situacao LeSituacao(int venda)
{
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("select NFCE_NUM, NFCE_CHAVE, NFCE_XML, NFCE_XML_GZ, NFCE_PROTOCOLO, STATUS_FISCAL, "
                            "NFCE_DH_CONTINGENCIA, NFCE_ETAPA from VENDAS where COD_VEN = :VENDA"));
    q.paramByName(QStringLiteral("VENDA")).setInteger(venda);
    q.open();
    Situacao s;
    if (!q.isEmpty()) {
        s.numerada = !q.fieldByName(QStringLiteral("NFCE_NUM")).isNull();
        s.chave = q.fieldByName(QStringLiteral("NFCE_CHAVE")).asString().trimmed();
        s.xml = DocumentoGuardado(q.fieldByName(QStringLiteral("NFCE_XML")).asString(),
                                  q.fieldByName(QStringLiteral("NFCE_XML_GZ")).asBytes());
        s.protocolo = q.fieldByName(QStringLiteral("NFCE_PROTOCOLO")).asString().trimmed();
        s.etapa = q.fieldByName(QStringLiteral("NFCE_ETAPA")).asString().trimmed();
        s.contingencia = s.protocolo.isEmpty() && q.fieldByName(QStringLiteral("STATUS_FISCAL")).asInteger() > 0 &&
                         !q.fieldByName(QStringLiteral("NFCE_DH_CONTINGENCIA")).isNull();
    }
    tr.commit();
    return s;
}

// One write of the emission in the shared transaction (commit when active,
// start, run, commit; rolled back on an error, which reaches the caller).
template <typename F>
void Grava(F &&passo)
{
    try {
        ReiniciaTransacao(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        passo(q);
        DM->IBTransaction.commit();
    } catch (...) {
        DesfazTransacao(DM->IBTransaction);
        throw;
    }
}

// Moves the stage on, only from the stage given, or from `outra` as well
// (a stage already moved on by another step stays as it is).
void MarcaEtapa(int venda, const QString &nova, const QString &anterior, const QString &outra = QString())
{
    Grava([&](Query &q) {
        q.setSQL(QStringLiteral("update VENDAS set NFCE_ETAPA = :NOVA where COD_VEN = :VENDA "
                                "and NFCE_ETAPA in (:ANTERIOR, :OUTRA) and NFCE_NUM is not null"));
        q.paramByName(QStringLiteral("NOVA")).setString(nova);
        q.paramByName(QStringLiteral("VENDA")).setInteger(venda);
        q.paramByName(QStringLiteral("ANTERIOR")).setString(anterior);
        q.paramByName(QStringLiteral("OUTRA")).setString(outra.isEmpty() ? anterior : outra);
        q.execSQL();
    });
}

// A connection lost during the emission is said once, by the closing or by
// the wait for the server that follows, not by the emission too.
bool ConexaoCaiu()
{
    return DM && DM->ConexaoPerdida();
}

// After a failure the closing goes on: a numbered receipt is left for a
// resend from the NFC-e management screen; one that never got its number
// stays due and is tried again at the next start.

void EncerraSemAutorizacao(int venda, const QString &de)
{
    try {
        MarcaEtapa(venda, QStringLiteral("F"), de);
    } catch (const std::exception &) {
        // Left as it was: the next start tries again.
    }
}

// The words of the authority's and the connection's texts that rule out the
// contingency fall-back.
bool TextoImpedeContingencia(const QString &texto)
{
    static const QStringList palavras = {"DUPLICIDADE", "SOMAT", "DIFERENTE", "TOTAL",     "VALOR", "NCM",
                                         "CEST",        "CFOP",  "DIFERGENTE", "HORA",     "ATRASADA", "FALHA"};
    const QString t = texto.toUpper();
    for (const QString &p : palavras)
        if (t.contains(p))
            return true;
    return false;
}

QString TextoResposta(const RespostaSefaz &r)
{
    return r.respondida() ? QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo : r.erro;
}

TNotasFiscais &Notas()
{
    return DM->NFCe().NotasFiscais();
}

// Loads the stored document as the component's only note.
NotaFiscal &CarregaArmazenada(const QString &xml)
{
    TNotasFiscais &notas = Notas();
    notas.Clear();
    if (!notas.LoadFromString(xml))
        throw std::runtime_error("O XML da NFC-e gravado na venda não pôde ser lido");
    return notas.Items(0);
}

// The authorized document as it is kept: the signed NFe with the protocol
// exactly as the authority sent it.
QString XmlAutorizado(NotaFiscal &nota)
{
    const TProcNFe &p = nota.NFe().procNFe;
    if (p.XML_prot.trimmed().isEmpty())
        return nota.XMLOriginal();
    TProcNFe envelope;
    envelope.XML_NFe = nota.XMLOriginal();
    envelope.XML_prot = p.XML_prot;
    envelope.Versao = QStringLiteral("4.00");
    if (!envelope.GerarXML())
        return nota.XMLOriginal();
    return envelope.Gerador.ArquivoFormatoXML;
}

QString LogoSms()
{
    const QString logo = DM->RetornaStringTabela(QStringLiteral("CAMINHOLOGOORCAMENTOMODELO3"),
                                                 QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"), iCodEmpresa)
                             .trimmed();
    return logo == QLatin1String("ORC_MODELO_03") ? RetornaArquivoBanco(QStringLiteral("ORC_MODELO_03")) : logo;
}

void EnviaSmsAutorizada(NotaFiscal &nota, const QString &sNome, const QString &sTelefone, Currency cProdutos,
                        Currency cDesconto)
{
    if (DM->RetornaStringTabela(QStringLiteral("EVENTO_SMS_FECHA_VENDA"), QStringLiteral("PARAMETROS"),
                                QStringLiteral("COD_EMP"), iCodEmpresa) != QLatin1String("S") ||
        SomenteNumeros(sTelefone).isEmpty() || !dmSms)
        return;
    const QString q = QStringLiteral("#####");
    const auto linha = [&](const QString &rotulo, const QString &valor) {
        return valor.trimmed().isEmpty() ? QString() : rotulo + valor + q;
    };
    const QDateTime agora = QDateTime::currentDateTime();
    QString m = (sNome.isEmpty() ? QString() : sNome + q) + QStringLiteral("COMPRA REALIZADA") + q +
                QStringLiteral("em ") + sNomeFantasia + q + linha(QStringLiteral("Fone: "), sTelefoneEmpresa) +
                linha(QStringLiteral("Fone: "), sTelefone2Empresa) + linha(QStringLiteral("Fone: "), sTelefoneAtendimento) +
                linha(QStringLiteral("E-mail: "), sEmailEmpresa) + sLinhaVendedorNFCe + q + sLinhaOperadorNFCe + q +
                QStringLiteral("Valor RS ") + FormatFloat(QStringLiteral("0.00"), cProdutos - cDesconto) +
                QStringLiteral(": ") + q;
    if (cDesconto > Currency())
        m += QStringLiteral("Desconto de RS ") + FormatFloat(QStringLiteral("0.00"), cDesconto) + QStringLiteral(": ") + q;
    m += QStringLiteral("em ") + agora.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" as ") +
         agora.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" ") + q;
    const QString logo = LogoSms();
    const QString pdf = ImprimePDFDANFCe(nota.NFe(), DM->DANFE_NFCE);
    const QString fone = sTelefone.trimmed();
    int lote = 0;
    dmSms->InsereSmsMysql(QString(), QString(), fone, m, lote, logo, true);
    dmSms->InsereSmsMysql(QString(), QString(), fone, QString(), lote, pdf, true);
}

QString DescricaoEmitida(const NotaFiscal &nota)
{
    return nota.NFe().Ide.tpEmis == TVUZoTipoEmissao::teOffLine && nota.NFe().procNFe.nProt.trimmed().isEmpty()
               ? QStringLiteral("NFC-e emitida em contingência")
               : QStringLiteral("NFC-e autorizada");
}

// Print (and SMS) of a stored receipt; the stage then moves on to finished.
// A printer that fails is told once: the receipt keeps what it is and waits
// for a reprint from the NFC-e management screen (stage 'R'), never printed
// again by itself at each start.
bool ImprimeEFinaliza(int venda, NotaFiscal &nota, const std::function<void()> &depois = {})
{
    try {
        // A print at the start (its preview read, a printer that takes its
        // time) takes nothing from the start's checks that follow.
        const PausaPrazoPartida imprimindo;
        ImprimeDANFCe(nota.NFe());
    } catch (const std::exception &e) {
        try {
            MarcaEtapa(venda, QStringLiteral("R"), QStringLiteral("I"));
        } catch (const std::exception &) {
            // Left at 'I': the next start tries the print again.
        }
        GravaLogNFCe(DescricaoEmitida(nota) + QStringLiteral("; a impressão falhou: ") + TextoErro(e) +
                         QStringLiteral("\rReimprima pela gerência de NFC-e (Ctrl+G)."),
                     venda, ConexaoCaiu());
        return false;
    }
    if (depois) {
        try {
            depois();
        } catch (const std::exception &e) {
            GravaLogNFCe(DescricaoEmitida(nota) + QStringLiteral("; o SMS não foi enviado: ") + TextoErro(e), venda,
                         ConexaoCaiu());
        }
    }
    MarcaEtapa(venda, QStringLiteral("F"), QStringLiteral("I"));
    return true;
}

// A stored receipt that was not printed yet (the program stopped first).
bool ConcluiArmazenada(int venda, const Situacao &s)
{
    if (s.etapa != QLatin1String("I"))
        return true;
    DM->ConfiguraNFCe();
    ImprimeEFinaliza(venda, CarregaArmazenada(s.xml));
    return true;
}

// Authorized: stored first, then printed; a printer failure after that
// leaves it authorized, waiting for its reprint.
bool Autorizada(int venda, NotaFiscal &nota, const RespostaSefaz &r, const QString &chave, const PreparoNFCe &p)
{
    AplicaProtocolo(nota, r, chave);
    ArmazenaAutorizada(venda, nota);
    ImprimeEFinaliza(venda, nota, [&] {
        EnviaSmsAutorizada(nota, p.sNomeDestinatario, p.sTelefoneDestinatario, p.cTotalProdutos, p.cTotalDesconto);
    });
    return true;
}

// Where the emission stands for the status window while the start-up checks
// the sales left pending ("Venda 12 (1 de 5)"); empty at the closing.
QString &ContextoEspera()
{
    static QString c;
    return c;
}

// The component's time-out for one call, given back afterwards.
class TempoLimite {
public:
    explicit TempoLimite(int ms) : m_antes(DM->NFCe().Configuracoes().WebServices().TimeOut())
    {
        DM->NFCe().Configuracoes().WebServices().SetTimeOut(ms);
    }
    ~TempoLimite() { DM->NFCe().Configuracoes().WebServices().SetTimeOut(m_antes); }
    TempoLimite(const TempoLimite &) = delete;
    TempoLimite &operator=(const TempoLimite &) = delete;

private:
    int m_antes;
};

QString Segundos(qint64 ms)
{
    return QString::number((std::max<qint64>(ms, 0) + 999) / 1000) + QStringLiteral(" s");
}

// The shortest call to the authority worth making.
constexpr qint64 kConsultaMinimaMs = 1000;

// `ms`, cut to what is left of the start-up's checks.
qint64 NoPrazo(qint64 ms)
{
    const QDeadlineTimer prazo = PrazoVerificacoesPartida();
    return prazo.isForever() ? ms : std::min(ms, prazo.remainingTime());
}

// One call to the authority of at most `limiteMs`: it runs off the screen's
// thread, the screen painted and its keys held back, while the status
// window says what it waits for (`espera`, with %1 for the seconds left)
// and counts down.
void ChamaAutoridade(const QString &espera, qint64 limiteMs, const std::function<void()> &chamada)
{
    // Braces: with parentheses this line declares a function and sets nothing.
    const TempoLimite tempo{int(limiteMs)};
    QElapsedTimer relogio;
    relogio.start();
    const QString contexto = ContextoEspera();
    const ContagemDaEspera contagem([&] {
        const QString texto = espera.arg(Segundos(limiteMs - relogio.elapsed()));
        DM->AtualizaEsperaNFCe(contexto.isEmpty() ? texto : contexto + QLatin1Char('\n') + texto);
    });
    try {
        ExecutaSemTravar(chamada);
    } catch (...) {
        DM->AtualizaEsperaNFCe(QString());
        throw;
    }
    DM->AtualizaEsperaNFCe(QString());
}

// Sends the stored note. Before its first byte can leave the station the
// stage becomes 'E' (it may be at the authority from then on), durably:
// a stop before that leaves 'C', a send that never left.
RespostaSefaz EnviaNota(int venda, NotaFiscal &nota, const QString &chave, qint64 limiteMs)
{
    const QString xml = nota.XMLOriginal();
    RespostaSefaz r;
    ChamaAutoridade(QStringLiteral("Aguardando a resposta da SEFAZ: %1"), limiteMs, [&] {
        r = AutorizadorNFCe().Autoriza(xml, chave, [venda] {
            NaLinhaDaTela([venda] {
                MarcaEtapa(venda, QStringLiteral("E"), QStringLiteral("C"), QStringLiteral("P"));
                AvisaEtapaEmissao(QStringLiteral("saindo"));
            });
        });
    });
    return r;
}

RespostaSefaz ConsultaChave(const QString &chave, qint64 limiteMs, const QString &espera)
{
    RespostaSefaz c;
    ChamaAutoridade(espera, limiteMs, [&] { c = AutorizadorNFCe().Consulta(chave); });
    return c;
}

// The authority's verdict on a note that was sent without an answer. The
// query gets what is left of the cashier's whole wait (`restanteMs`, at
// least a second): a silent authority costs the send's time-out and a short
// query, never a second full time-out.
// `consultaRespondeu`: the query got an answer (one that settles nothing);
// `recusada`: an answer came, to the send or the query, that could not be
// used (the authority was not silent).
RespostaSefaz Resolve(const RespostaSefaz &envio, const QString &chave, qint64 restanteMs, bool &consultaRespondeu,
                      bool &recusada)
{
    consultaRespondeu = false;
    recusada = envio.respostaRecusada;
    if (envio.tipo != RespostaSefaz::Tipo::SemResposta)
        return envio;
    const RespostaSefaz c =
        ConsultaChave(chave, NoPrazo(std::max(restanteMs, kConsultaMinimaMs)),
                      QStringLiteral("A SEFAZ não respondeu ao envio: consultando a NFC-e, até %1"));
    if (c.autorizada())
        return c;
    consultaRespondeu = c.respondida();
    recusada = recusada || c.respostaRecusada;
    RespostaSefaz r = envio;
    if (c.naoConsta())
        r.tipo = RespostaSefaz::Tipo::NaoAlcancada; // it never got there
    return r;
}

// What happens to a note that may be at the authority, and what the
// customer is given meanwhile.
QString TextoEmDuvida()
{
    return QStringLiteral("Uma NFC-e que pode ter chegado à SEFAZ não é enviada de novo nem emitida em contingência "
                          "antes de a SEFAZ dizer se a recebeu: o programa a consulta a cada abertura (e a gerência "
                          "de NFC-e, Ctrl+G, quando pedido); autorizada, ela é impressa; se a SEFAZ não a tiver, é "
                          "emitida de novo.\rAo cliente: o cupom fiscal sai quando a SEFAZ responder; anote o número "
                          "da venda para entregá-lo depois.");
}

// Set when the start-up left a note in doubt: the explanation goes once
// under its list.
bool &EmDuvidaNaPartida()
{
    static bool b = false;
    return b;
}

// A note that may be at the authority and whose fate is not known yet: it
// stays as it is (stage 'E') until a query says what became of it.
void AvisaEmDuvida(int venda, const QString &chave, const QString &motivo)
{
    const QString registro = QStringLiteral("NFC-e sem resposta da SEFAZ: ") + motivo +
                             QStringLiteral("\rA NFC-e %1 da venda %2 pode ter chegado à SEFAZ, e não se sabe se foi "
                                            "autorizada.\r")
                                 .arg(chave)
                                 .arg(venda) +
                             TextoEmDuvida();
    if (!Coletor()) {
        GravaLogNFCe(registro, venda);
        return;
    }
    GravaLogNFCe(registro, venda, true);
    EmDuvidaNaPartida() = true;
    Avisa(QStringLiteral("a NFC-e pode ter chegado à SEFAZ, e a consulta não disse se foi autorizada; ela continua "
                         "à espera da resposta (%1).")
              .arg(motivo),
          venda);
}

// Send mode "N" never falls back to contingency.
bool SubstituiQuandoCalada()
{
    return sFormaEnvioNFCe != QLatin1String("N");
}

// A note sent without any answer, and its query unanswered too (stage 'E'):
// the customer still leaves with a receipt. A contingency document under
// the same number could never be authorized if the note was, so the note is
// kept aside as an attempt to settle (cancelled if the authority authorized
// it, its number voided if not: ResolveNFCe.h) and the sale takes a new
// number in contingency. The first step is one commit (the attempt kept,
// the sale left due without a number); a stop after it finds a sale due at
// the next start, which issues it as any other. `recusada`: the authority
// answered, with nothing that could be used (not its silence).
bool SubstituiEmContingencia(int venda, const QString &motivo, bool recusada)
{
    int antigo = 0;
    QString chave;
    Grava([&](Query &q) {
        q.setSQL(QStringLiteral("select NFCE_NUM, NFCE_CHAVE from VENDAS where COD_VEN = :VENDA and NFCE_ETAPA = 'E' "
                                "and NFCE_NUM is not null and COALESCE(NFCE_PROTOCOLO, '') = ''"));
        q.paramByName(QStringLiteral("VENDA")).setInteger(venda);
        q.open();
        if (q.isEmpty())
            throw std::runtime_error(
                QStringLiteral("A NFC-e da venda %1 não está mais à espera da SEFAZ").arg(venda).toStdString());
        antigo = q.field(0).asInteger();
        chave = q.field(1).asString().trimmed();
        q.close();
        q.setSQL(QStringLiteral(
            "insert into NFCE_SUBSTITUIDAS (NFCE_CHAVE, COD_VEN, COD_EMP, COD_CAI, NFCE_AMBIENTE, NFCE_SERIE, "
            "NFCE_NUM, NFCE_XML, NFCE_XML_GZ, DATA_HORA, SITUACAO) select NFCE_CHAVE, COD_VEN, COD_EMP, COD_CAI, "
            "NFCE_AMBIENTE, NFCE_SERIE, NFCE_NUM, NFCE_XML, NFCE_XML_GZ, :AGORA, 'Q' from VENDAS where COD_VEN = :VENDA"));
        q.paramByName(QStringLiteral("AGORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("VENDA")).setInteger(venda);
        q.execSQL();
        q.setSQL(QStringLiteral("update VENDAS set NFCE_NUM = NULL, NFCE_SERIE = NULL, NFCE_CHAVE = NULL, "
                                "NFCE_XML = NULL, NFCE_XML_GZ = NULL, NFCE_EMISSAO = NULL, NFCE_ETAPA = 'P' "
                                "where COD_VEN = :VENDA"));
        q.paramByName(QStringLiteral("VENDA")).setInteger(venda);
        q.execSQL();
    });
    AvisaEtapaEmissao(QStringLiteral("substituida"));
    GravaLogNFCe(QStringLiteral("NFCE Erro no Envio:\r") + motivo +
                     QStringLiteral("\rA NFC-e %1 (chave %2) foi enviada e a SEFAZ não respondeu, nem à consulta: "
                                    "pode ter sido autorizada. Ela fica à parte, para ser cancelada (se autorizada) "
                                    "ou ter o número inutilizado quando a SEFAZ responder; a venda é emitida em "
                                    "contingência com um número novo.")
                         .arg(antigo)
                         .arg(chave),
                 venda, true);
    PreparoNFCe p;
    p.bContingencia = true;
    if (!PreparaNFCe(venda, p)) {
        EncerraSemAutorizacao(venda, QStringLiteral("P"));
        return false;
    }
    const int novo = Notas().Items(0).NFe().Ide.nNF;
    // The document names the authority's silence, not the shop's link.
    return EmiteContingencia(
        venda,
        ((recusada ? QStringLiteral("A SEFAZ não deu resposta válida ao envio da NFC-e %1 (a resposta não pôde ser "
                                    "usada), e ela pode ter sido autorizada.")
                   : QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e %1, que pode ter sido autorizada.")) +
         QStringLiteral(" Quando a SEFAZ responder (na abertura do programa, ou em Gerenciar NFC-e com F6), o "
                        "programa cancela a NFC-e %1, se foi autorizada, ou inutiliza o número %1. A venda fica só "
                        "com a NFC-e %2."))
            .arg(antigo)
            .arg(novo),
        false,
        recusada ? QStringLiteral("A SEFAZ não deu resposta válida ao envio da NFC-e nem à consulta.")
                 : QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e nem à consulta."));
}

// A document that may be at the authority (stage 'E'): asked for before
// anything is sent again. True when the sale's receipt is settled by it.
bool ResolvePendente(int venda, const Situacao &s, bool &resolvida)
{
    resolvida = false;
    DM->ConfiguraNFCe();
    const RespostaSefaz c =
        ConsultaChave(s.chave, NoPrazo(LeTemposNFCe().envioMs),
                      QStringLiteral("Consultando a NFC-e enviada sem resposta, até %1"));
    if (c.autorizada()) {
        resolvida = true;
        NotaFiscal &nota = CarregaArmazenada(s.xml);
        PreparoNFCe p;
        p.sNomeDestinatario = nota.NFe().Dest.xNome;
        return Autorizada(venda, nota, c, s.chave, p);
    }
    if (!c.naoConsta()) {
        resolvida = true;
        const QString motivo = c.respostaRecusada
                                   ? QStringLiteral("a resposta da consulta não pôde ser usada (%1)").arg(c.erro)
                                   : QStringLiteral("a consulta não teve resposta (%1)").arg(c.erro);
        if (!c.respondida() && SubstituiQuandoCalada())
            return SubstituiEmContingencia(venda, motivo, c.respostaRecusada);
        AvisaEmDuvida(venda, s.chave, c.respondida() ? TextoResposta(c) : motivo);
        return false;
    }
    MarcaEtapa(venda, QStringLiteral("P"), QStringLiteral("E"));
    return false;
}

} // namespace

// ---- Services and observer ----------------------------------------------------------

RespostaSefaz IAutorizadorNFCe::Cancela(const QString &, const QString &, const QString &, const QString &)
{
    return AutorizadorAusente::Ausente();
}

RespostaSefaz IAutorizadorNFCe::Inutiliza(const QString &, int, int, int, const QString &)
{
    return AutorizadorAusente::Ausente();
}

void ChamaAutoridadeNFCe(const QString &espera, qint64 limiteMs, const std::function<void()> &chamada)
{
    ChamaAutoridade(espera, limiteMs, chamada);
}

qint64 NoPrazoDaPartida(qint64 ms)
{
    return NoPrazo(ms);
}

void DefineAutorizadorNFCe(std::shared_ptr<IAutorizadorNFCe> autorizador)
{
    Autorizador() = autorizador ? std::move(autorizador) : std::make_shared<AutorizadorAusente>();
}

IAutorizadorNFCe &AutorizadorNFCe()
{
    return *Autorizador();
}

void DefineImpressoraDANFCe(std::shared_ptr<IImpressoraDANFCe> impressora)
{
    Impressora() = impressora ? std::move(impressora) : std::make_shared<ImpressoraRegistradora>();
}

IImpressoraDANFCe &ImpressoraDANFCe()
{
    return *Impressora();
}

QStringList &ImpressoesRegistradas()
{
    static QStringList r;
    return r;
}

void DefineObservadorEmissao(std::function<void(const QString &)> observador)
{
    Observador() = std::move(observador);
}

void AvisaEtapaEmissao(const QString &etapa)
{
    if (Observador())
        Observador()(etapa);
}

// ---- Printing ---------------------------------------------------------------------------

namespace {

// While a note prints, the emitter's texts of the shop's record where the
// XML holds them through the accent filter (and only there: a text that
// differs in more than the filter's doing prints as the document has it).
// The note gets its own texts back afterwards: its XML is never rewritten.
class TextosDaLoja {
public:
    explicit TextosDaLoja(TNFe &nfe) : m_nfe(nfe)
    {
        for (int i = 0; i < int(m_antes.size()); ++i)
            m_antes[i] = *Campos(nfe)[i];
        if (!DM)
            return;
        TVUZoXmlWriterOptions filtro;
        const TConfiguracoesNFe &cfg = DM->NFCe().Configuracoes();
        filtro.RetirarAcentos = cfg.Geral().RetirarAcentos();
        filtro.RetirarEspacos = cfg.Geral().RetirarEspacos();
        filtro.QuebraLinha = cfg.WebServices().QuebradeLinha();
        try {
            Transaction tr(&DM->IBDatabase);
            tr.setReadOnly(true);
            Query q(&DM->IBDatabase, &tr);
            q.setSQL(QStringLiteral("select CNPJ_EMP, RAZAO_EMP, FANTASIA_EMP, END_EMP, BAI_EMP, CID_EMP from EMPRESA"));
            q.open();
            for (; !q.eof(); q.next()) {
                if (SomenteNumeros(q.field(0).asString()) != nfe.Emit.CNPJCPF)
                    continue;
                const std::array<QString *, 5> campos = Campos(nfe);
                for (int i = 0; i < int(campos.size()); ++i) {
                    const QString daLoja = q.field(i + 1).asString().trimmed();
                    if (!daLoja.isEmpty() && daLoja != *campos[i] && FiltrarTextoXML(daLoja, filtro) == *campos[i])
                        *campos[i] = daLoja;
                }
                break;
            }
            tr.commit();
        } catch (const std::exception &) {
            // The document's own texts print.
        }
    }
    ~TextosDaLoja()
    {
        const std::array<QString *, 5> campos = Campos(m_nfe);
        for (int i = 0; i < int(campos.size()); ++i)
            *campos[i] = m_antes[i];
    }
    TextosDaLoja(const TextosDaLoja &) = delete;
    TextosDaLoja &operator=(const TextosDaLoja &) = delete;

private:
    static std::array<QString *, 5> Campos(TNFe &n)
    {
        return {&n.Emit.xNome, &n.Emit.xFant, &n.Emit.EnderEmit.xLgr, &n.Emit.EnderEmit.xBairro,
                &n.Emit.EnderEmit.xMun};
    }
    TNFe &m_nfe;
    std::array<QString, 5> m_antes;
};

} // namespace

void ImprimeDANFCe(TNFe &nfe)
{
    const TextosDaLoja textos(nfe);
    ImpressoraDANFCe().Imprime(nfe, DM->DANFE_NFCE);
}

QString ImprimePDFDANFCe(TNFe &nfe, const TDANFCeConfig &config)
{
    const TextosDaLoja textos(nfe);
    return ImpressoraDANFCe().ImprimePDF(nfe, config);
}

void ImprimeComTextosDaLoja(TNFe &nfe, const std::function<void()> &impressao)
{
    const TextosDaLoja textos(nfe);
    impressao();
}

// ---- Emission -------------------------------------------------------------------------

void AplicaProtocolo(NotaFiscal &nota, const RespostaSefaz &r, const QString &chave)
{
    TProcNFe &p = nota.NFe().procNFe;
    p.chNFe = chave;
    p.nProt = r.nProt;
    p.dhRecbto = r.dhRecbto;
    p.cStat = r.cStat;
    p.xMotivo = r.xMotivo;
    p.XML_prot = r.xmlProtocolo;
    p.tpAmb = nota.NFe().Ide.tpAmb;
}

void ArmazenaAutorizada(int iCodVenda, NotaFiscal &nota, const QString &etapa)
{
    TNFe &n = nota.NFe();
    const QString chave = n.procNFe.chNFe.isEmpty() ? nota.NumID() : n.procNFe.chNFe;
    const QString xml = XmlAutorizado(nota);
    Grava([&](Query &q) {
        q.setSQL(QStringLiteral("update VENDAS set NFCE_CHAVE = :CHAVE, NFCE_PROTOCOLO = :PROT, NFCE_XML = NULL, NFCE_XML_GZ = :XML, "
                                "NFCE_EMISSAO = :NFCE_EMISSAO, NFCE_INF_CPL = :NFCE_INF_CPL, NFCE_QRCODE = :NFCE_QRCODE, "
                                "STATUS_FISCAL = 0, NFCE_ETAPA = :ETAPA where cod_ven = :venda"));
        q.paramByName(QStringLiteral("CHAVE")).setString(chave);
        q.paramByName(QStringLiteral("PROT")).setString(n.procNFe.nProt);
        q.paramByName(QStringLiteral("XML")).setValue(pdv::db::Value(DocumentoParaGuardar(DM->IBDatabase, xml)));
        q.paramByName(QStringLiteral("NFCE_EMISSAO")).setDateTime(n.procNFe.dhRecbto);
        q.paramByName(QStringLiteral("NFCE_INF_CPL")).setString(QString());
        q.paramByName(QStringLiteral("NFCE_QRCODE")).setString(n.infNFeSupl.qrCode);
        q.paramByName(QStringLiteral("ETAPA")).setString(etapa);
        q.paramByName(QStringLiteral("venda")).setInteger(iCodVenda);
        q.execSQL();
    });
    AvisaEtapaEmissao(QStringLiteral("autorizada-gravada"));
}

void GravaPendente(int iCodVenda, NotaFiscal &nota, bool bEnviando, Transaction &tr)
{
    const TNFe &n = nota.NFe();
    const int e = n.infNFe.ID.indexOf(QLatin1Char('e'));
    const QString chave = n.infNFe.ID.mid(e + 1).left(50);
    try {
        tr.ensureStarted();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("update VENDAS set NFCE_CHAVE = :CHAVE, NFCE_PROTOCOLO = :PROT, "
                                "NFCE_EMISSAO = :NFCE_EMISSAO, NFCE_XML = NULL, NFCE_XML_GZ = :XML, "
                                "NFCE_ETAPA = IIF(:ENVIANDO = 1, 'C', NFCE_ETAPA) where cod_ven = :venda"));
        q.paramByName(QStringLiteral("CHAVE")).setString(chave);
        q.paramByName(QStringLiteral("PROT")).setString(QString());
        q.paramByName(QStringLiteral("NFCE_EMISSAO")).setDateTime(ToQDateTime(n.Ide.dEmi));
        q.paramByName(QStringLiteral("XML")).setValue(pdv::db::Value(DocumentoParaGuardar(DM->IBDatabase, nota.XMLOriginal())));
        q.paramByName(QStringLiteral("ENVIANDO")).setInteger(bEnviando ? 1 : 0);
        q.paramByName(QStringLiteral("venda")).setInteger(iCodVenda);
        q.execSQL();
        tr.commit();
    } catch (...) {
        DesfazTransacao(tr);
        throw;
    }
}

void GravaLogNFCe(const QString &sMensagem, int iCodVenda, bool bSilencioso)
{
    if (DM) {
        try {
            ReiniciaTransacao(DM->IBTransaction1);
            Query &q = DM->QConsulta1;
            q.close();
            q.setSQL(QStringLiteral("INSERT INTO VENDAS_NFCE_LOG(COD_VEN, DATA_HORA, COD_USU, MENSAGEM) VALUES (:CODVEN, "
                                    ":DATA, :CODUSU, :MENS)"));
            q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
            q.paramByName(QStringLiteral("DATA")).setDateTime(DataHoraAtual());
            q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
            q.paramByName(QStringLiteral("MENS")).setString(sMensagem);
            q.execSQL();
            DM->IBTransaction1.commit();
        } catch (const std::exception &) {
            DesfazTransacao(DM->IBTransaction1);
        }
    }
    if (!bSilencioso)
        Avisa(sMensagem, iCodVenda);
}

void GravaNFCeAutorizada(int iCodVenda, const QString &sNome, const QString &sTelefone, Currency cTotalProdutos,
                         Currency cTotalDesconto)
{
    NotaFiscal &nota = Notas().Items(0);
    ArmazenaAutorizada(iCodVenda, nota);
    ImprimeEFinaliza(iCodVenda, nota,
                     [&] { EnviaSmsAutorizada(nota, sNome, sTelefone, cTotalProdutos, cTotalDesconto); });
}

bool EmiteNFCeContingencia(int iCodVenda)
{
    return EmiteContingencia(iCodVenda, QString(), true);
}

static bool EmiteContingencia(int iCodVenda, const QString &motivo, bool bFechaAuto, const QString &justificativa)
{
    try {
        NotaFiscal &nota = Notas().Items(0);
        TNFe &n = nota.NFe();
        DM->NFCe().Configuracoes().Geral().SetFormaEmissao(TVUZoTipoEmissao::teOffLine);
        n.Ide.tpEmis = TVUZoTipoEmissao::teOffLine;
        n.Ide.xJust = justificativa.isEmpty() ? QStringLiteral("Problema na conexão com a internet no estabelecimento.")
                                              : justificativa;
        DefinirAgoraFiscal(DM->NFCe(), n.Ide.cUF, n.Ide.dhCont, n.Ide.FusodhCont);
        Notas().Assinar();
        Notas().Validar();
        const int e = n.infNFe.ID.indexOf(QLatin1Char('e'));
        Grava([&](Query &q) {
            // A sale that never had a contingency holds no count yet: it starts at one.
            q.setSQL(QStringLiteral("update VENDAS set NFCE_CHAVE = :CHAVE, STATUS_FISCAL = COALESCE(STATUS_FISCAL, 0) + 1, "
                                    "NFCE_EMISSAO = :NFCE_EMISSAO, NFCE_XML = NULL, NFCE_XML_GZ = :XML, "
                                    "NFCE_DH_CONTINGENCIA = :NFCE_DH_CONTINGENCIA, NFCE_ETAPA = 'I' "
                                    "where cod_ven = :venda"));
            q.paramByName(QStringLiteral("CHAVE")).setString(n.infNFe.ID.mid(e + 1).left(50));
            q.paramByName(QStringLiteral("NFCE_EMISSAO")).setDateTime(ToQDateTime(n.Ide.dEmi));
            q.paramByName(QStringLiteral("XML")).setValue(pdv::db::Value(DocumentoParaGuardar(DM->IBDatabase, nota.XMLOriginal())));
            q.paramByName(QStringLiteral("NFCE_DH_CONTINGENCIA")).setDateTime(DataHoraAtual());
            q.paramByName(QStringLiteral("venda")).setInteger(iCodVenda);
            q.execSQL();
        });
    } catch (const std::exception &e) {
        // Nothing is printed for a document that was not stored.
        GravaLogNFCe(QStringLiteral("Erro ao Enviar NFCE:\r") + TextoErro(e), iCodVenda, ConexaoCaiu());
        EncerraSemAutorizacao(iCodVenda, QStringLiteral("P"));
        return false;
    }
    AvisaEtapaEmissao(QStringLiteral("contingencia-gravada"));
    NotaFiscal &nota = Notas().Items(0);
    const bool impresso = ImprimeEFinaliza(iCodVenda, nota);
    const QString titulo = QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA");
    const QString numero = QString::number(nota.NFe().Ide.nNF);
    // Which sale, which receipt, and what the customer is given.
    if (Coletor()) {
        // At the start the customer is gone: the receipt is kept for him.
        Avisa(titulo + QStringLiteral(": ") +
                  (impresso ? QStringLiteral("o cupom da NFC-e %1 saiu agora; guarde-o para o cliente desta venda.")
                            : QStringLiteral("o cupom da NFC-e %1 não saiu na impressora; reimprima-o em Gerenciar "
                                             "NFC-e (Ctrl+G) e guarde-o para o cliente desta venda."))
                      .arg(numero) +
                  (motivo.isEmpty() ? QString() : QLatin1Char(' ') + motivo),
              iCodVenda);
        return true;
    }
    QString texto = titulo + QLatin1Char('\r') +
                    (impresso ? QStringLiteral("Venda %1: entregue ao cliente o cupom que acabou de sair, o da NFC-e %2.")
                              : QStringLiteral("Venda %1: o cupom da NFC-e %2 não saiu na impressora; reimprima-o em "
                                               "Gerenciar NFC-e (Ctrl+G) e entregue-o ao cliente."))
                        .arg(iCodVenda)
                        .arg(numero);
    if (!motivo.isEmpty())
        texto += QLatin1Char('\r') + motivo;
    MensagemAtencao(texto, QString(), bFechaAuto, 10);
    return true;
}

bool EmiteNFCe(int iCodVenda)
{
    // The cashier's Esc ends the emission's waits: the send and the query
    // after it; the note then goes the way of a silent authority.
    const DesistenciaDaEspera desistencia;
    try {
        const Situacao s = LeSituacao(iCodVenda);
        // Never a second document for one sale: an authorized receipt or a
        // stored contingency one only needs its print when that was missed.
        if (!s.protocolo.isEmpty() || s.contingencia)
            return ConcluiArmazenada(iCodVenda, s);
        if (s.etapa == QLatin1String("E") && !s.chave.isEmpty()) {
            bool resolvida = false;
            const bool r = ResolvePendente(iCodVenda, s, resolvida);
            if (resolvida)
                return r;
        }

        PreparoNFCe p;
        if (!PreparaNFCe(iCodVenda, p)) {
            EncerraSemAutorizacao(iCodVenda, QStringLiteral("P"));
            return false;
        }
        NotaFiscal &nota = Notas().Items(0);
        const QString chave = nota.NumID();
        if (DM->NFCe().Configuracoes().Geral().FormaEmissao() == TVUZoTipoEmissao::teNormal) {
            const TemposNFCe tempos = LeTemposNFCe();
            QElapsedTimer relogio;
            relogio.start();
            const RespostaSefaz envio = EnviaNota(iCodVenda, nota, chave, NoPrazo(tempos.envioMs));
            bool consultaRespondeu = false, recusada = false;
            RespostaSefaz r = Resolve(envio, chave, tempos.esperaMs - relogio.elapsed(), consultaRespondeu, recusada);
            // A duplicate of this very key is the same document, authorized before.
            if (r.respondida() && r.cStat == 204) {
                const RespostaSefaz c =
                    ConsultaChave(chave, NoPrazo(LeTemposNFCe().envioMs),
                                  QStringLiteral("A SEFAZ já tem esta NFC-e: consultando-a, até %1"));
                if (c.autorizada())
                    r = c;
            }
            if (r.autorizada())
                return Autorizada(iCodVenda, nota, r, chave, p);
            if (r.respondida()) {
                GravaLogNFCe(TextoImpedeContingencia(r.xMotivo)
                                 ? QStringLiteral("Erro ao Enviar NFCE:\r") + TextoResposta(r)
                                 : QStringLiteral("NFCE Rejeitada:\r") + QString::number(r.cStat) +
                                       QStringLiteral(": ") + r.xMotivo,
                             iCodVenda);
                EncerraSemAutorizacao(iCodVenda, QStringLiteral("E"));
                return false;
            }
            // No answer, and it may be at the authority: nothing else is
            // issued for the sale until a query says what became of it.
            if (r.tipo == RespostaSefaz::Tipo::SemResposta) {
                // Silent, the query too: the customer gets a contingency receipt.
                if (!consultaRespondeu && SubstituiQuandoCalada())
                    return SubstituiEmContingencia(iCodVenda, r.erro, recusada);
                AvisaEmDuvida(iCodVenda, chave, r.erro);
                return false;
            }
            // It never left (or the authority does not have it): the stage
            // says so before anything else is done with the sale.
            MarcaEtapa(iCodVenda, QStringLiteral("P"), QStringLiteral("C"), QStringLiteral("E"));
            AvisaEtapaEmissao(QStringLiteral("nao-enviada"));
            if (TextoImpedeContingencia(r.erro) || sFormaEnvioNFCe != QLatin1String("A")) {
                GravaLogNFCe(QStringLiteral("Erro ao Enviar NFCE:\r") + r.erro, iCodVenda);
                EncerraSemAutorizacao(iCodVenda, QStringLiteral("P"));
                return false;
            }
            // The transport's words go to the log; the cashier is told what to do.
            GravaLogNFCe(QStringLiteral("NFCE Erro no Envio:\r") + r.erro, iCodVenda, true);
            return EmiteContingencia(iCodVenda,
                                     desistencia.Pedida()
                                         ? QStringLiteral("A espera pela SEFAZ foi interrompida antes do envio: a NFC-e "
                                                          "será enviada em Gerenciar NFC-e (F6).")
                                         : QStringLiteral("Sem conexão com a SEFAZ: a NFC-e será enviada em Gerenciar "
                                                          "NFC-e (F6) quando a conexão voltar."),
                                     true);
        }
        return EmiteNFCeContingencia(iCodVenda);
    } catch (const std::exception &e) {
        GravaLogNFCe(QStringLiteral("Erro ao Enviar NFCE:\r") + TextoErro(e), iCodVenda, ConexaoCaiu());
        EncerraSemAutorizacao(iCodVenda, QStringLiteral("P"));
        return false;
    }
}

namespace {

// What the start-up must wait on the authority for: a query, or a send
// (none in contingency from the start, none for a print).
bool PrecisaDaAutoridade(const QString &etapa)
{
    if (etapa == QLatin1String("E"))
        return true;
    return (etapa == QLatin1String("P") || etapa == QLatin1String("C")) && sFormaEnvioNFCe != QLatin1String("C");
}

} // namespace

int ConcluiVendasPendentes()
{
    if (!DM)
        return 0;
    QList<QPair<int, QString>> vendas;
    QStringList reimprimir;
    int reimprimirTotal = 0;
    try {
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("select COD_VEN, NFCE_ETAPA from VENDAS where NFCE_ETAPA in ('P', 'C', 'E', 'I') "
                                "and COD_EMP = :EMP and COD_CAI = :CAI order by COD_VEN"));
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
        q.open();
        for (; !q.eof(); q.next())
            vendas.append({q.field(0).asInteger(), q.field(1).asString().trimmed()});
        tr.commit();
    } catch (const std::exception &e) {
        // Lost: the wait for the server follows, and the check runs again
        // when it is back.
        if (!ConexaoCaiu())
            MensagemAtencao(QStringLiteral("Erro ao verificar as NFC-e pendentes:\r") + TextoErro(e));
        return 0;
    }
    QStringList avisos;
    QStringList adiadas;
    // The notes replaced in contingency by an earlier run, settled below
    // now that the authority may answer (not those replaced in this run: it
    // was silent a moment ago).
    QList<int> substituidas;
    try {
        for (const SubstituidaNFCe &t : SubstituidasPendentes())
            if (!substituidas.contains(t.iCodVenda))
                substituidas << t.iCodVenda;
    } catch (const std::exception &e) {
        avisos << QStringLiteral("Erro ao verificar as NFC-e substituídas em contingência: ") + TextoErro(e);
    }
    Coletor() = &avisos;
    // One Esc ends the whole check: what is left waits for the next start.
    const DesistenciaDaEspera desistencia;
    for (int i = 0; i < vendas.size(); ++i) {
        const int v = vendas[i].first;
        // Out of time: left as it is for the next start, nothing sent.
        if (PrecisaDaAutoridade(vendas[i].second) &&
            (desistencia.Pedida() || NoPrazo(kConsultaMinimaMs) < kConsultaMinimaMs)) {
            adiadas << QString::number(v);
            continue;
        }
        ContextoEspera() = QStringLiteral("NFC-e pendente da venda %1 (%2 de %3)").arg(v).arg(i + 1).arg(vendas.size());
        try {
            EmiteNFCe(v);
        } catch (const std::exception &e) {
            avisos << QStringLiteral("Venda %1: ").arg(v) + TextoErro(e);
        }
        ContextoEspera().clear();
    }
    for (int i = 0; i < substituidas.size(); ++i) {
        const int v = substituidas[i];
        if (desistencia.Pedida() || NoPrazo(kConsultaMinimaMs) < kConsultaMinimaMs) {
            adiadas << QString::number(v);
            continue;
        }
        ContextoEspera() = QStringLiteral("NFC-e substituída em contingência, venda %1 (%2 de %3)")
                               .arg(v)
                               .arg(i + 1)
                               .arg(substituidas.size());
        try {
            for (const QString &aviso : ResolveSubstituidas(v, false).avisos)
                avisos << QStringLiteral("Venda %1: ").arg(v) + aviso;
        } catch (const std::exception &e) {
            avisos << QStringLiteral("Venda %1: ").arg(v) + TextoErro(e);
        }
        ContextoEspera().clear();
    }
    // Cancellations an earlier run sent without learning their answer; the
    // events of those found registered are printed once all was said.
    QList<CancelamentoAImprimir> cancelamentos;
    try {
        CancelamentosConferidos c = ConfereCancelamentosEnviados(
            [&] { return !desistencia.Pedida() && NoPrazo(kConsultaMinimaMs) >= kConsultaMinimaMs; });
        avisos << c.avisos;
        cancelamentos = std::move(c.imprimir);
    } catch (const std::exception &e) {
        avisos << QStringLiteral("Erro ao conferir os cancelamentos de NFC-e pedidos sem resposta: ") + TextoErro(e);
    }

    Coletor() = nullptr;
    if (EmDuvidaNaPartida())
        avisos << TextoEmDuvida();
    EmDuvidaNaPartida() = false;
    if (!adiadas.isEmpty())
        avisos << (desistencia.Pedida()
                       ? QStringLiteral("Vendas %1: a espera pela SEFAZ foi interrompida e a NFC-e não foi conferida "
                                        "agora. Nada foi enviado de novo: ela será conferida na próxima abertura do "
                                        "programa, ou pela gerência de NFC-e (Ctrl+G).")
                       : QStringLiteral("Vendas %1: não houve tempo de conferir a NFC-e agora (a SEFAZ não respondeu a "
                                        "tempo). Nada foi enviado de novo: ela será conferida na próxima abertura do "
                                        "programa, ou pela gerência de NFC-e (Ctrl+G)."))
                      .arg(adiadas.join(QStringLiteral(", ")));

    // The receipts whose print failed, this run or an earlier one: listed,
    // not printed again by themselves.
    try {
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("select COD_VEN, NFCE_NUM, NFCE_PROTOCOLO from VENDAS where NFCE_ETAPA = 'R' "
                                "and COD_EMP = :EMP and COD_CAI = :CAI order by COD_VEN"));
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CAI")).setInteger(iCodCaixa);
        q.open();
        constexpr int kListadas = 10;
        for (; !q.eof(); q.next(), ++reimprimirTotal)
            if (reimprimirTotal < kListadas)
                reimprimir << QStringLiteral("Venda %1, NFC-e %2 (%3)")
                                  .arg(q.field(0).asInteger())
                                  .arg(q.field(1).asInteger())
                                  .arg(q.field(2).asString().trimmed().isEmpty() ? QStringLiteral("contingência")
                                                                                  : QStringLiteral("autorizada"));
        tr.commit();
    } catch (const std::exception &e) {
        avisos << QStringLiteral("Erro ao verificar as NFC-e sem impressão: ") + TextoErro(e);
    }
    if (reimprimirTotal > reimprimir.size())
        reimprimir << QStringLiteral("e mais %1").arg(reimprimirTotal - reimprimir.size());

    QString texto;
    if (!avisos.isEmpty())
        texto += QStringLiteral("NFC-e pendentes deste caixa:\r") + avisos.join(QLatin1Char('\r'));
    if (!reimprimir.isEmpty()) {
        if (!texto.isEmpty())
            texto += QStringLiteral("\r\r");
        texto += QStringLiteral("NFC-e sem impressão, a reimprimir pela gerência de NFC-e (Ctrl+G):\r") +
                 reimprimir.join(QLatin1Char('\r'));
    }
    if (!texto.isEmpty() && !ConexaoCaiu()) {
        const PausaPrazoPartida lendo;
        MensagemAtencao(texto);
    }
    if (!cancelamentos.isEmpty()) {
        const PausaPrazoPartida imprimindo;
        if (const QStringList falhas = ImprimeCancelamentosConferidos(cancelamentos); !falhas.isEmpty())
            MensagemAtencao(falhas.join(QLatin1Char('\r')));
    }
    return int(vendas.size());
}

void ConcluiReimpressaoNFCe(int iCodVenda)
{
    MarcaEtapa(iCodVenda, QStringLiteral("F"), QStringLiteral("R"));
}

void InstalaEmissaoNFCe()
{
    // The authority and the printer of the central data module's component.
    const auto modulo = []() -> TDM & {
        if (!DM)
            throw std::runtime_error("O módulo de dados não está aberto");
        return *DM;
    };
    DefineAutorizadorNFCe(std::make_shared<AutorizadorComponente>([modulo]() -> TVUZoNFe & { return modulo().NFCe(); }));
    DefineImpressoraDANFCe(
        std::make_shared<ImpressoraComponente>([modulo]() -> TVUZoNFeDANFCEFR & { return modulo().DANFCe(); }));
    ConfiguraNFCeEmpresa = [] {
        if (!DM)
            return;
        // The connection lost again (the server gone as the station came
        // back): no box with the engine's words; the wait for the server
        // follows, and these checks run again when it is back.
        try {
            DM->ConfiguraNFCe();
        } catch (const std::exception &e) {
            if (DM->ConexaoPerdida())
                return;
            const PausaPrazoPartida lendo;
            MensagemAtencao(QStringLiteral("Erro ao configurar a NFC-e:\r") + TextoErro(e));
        }
        ConcluiVendasPendentes();
        if (DM->ConexaoPerdida())
            return;
        QString serie;
        try {
            serie = AvisoSerieNFCe();
        } catch (const std::exception &e) {
            serie = QStringLiteral("Não foi possível conferir a série da NFC-e deste caixa: ") + TextoErro(e);
        }
        // The check reads the server's counter and says a loss there as its
        // own warning, or throws it.
        if (DM->ConexaoPerdida())
            return;
        if (!serie.isEmpty()) {
            const PausaPrazoPartida lendo;
            MensagemAtencao(serie);
        }
    };
    RegistraRotina(Telas::AplicaFormaEmissao, [](const PedidoTela &pedido) {
        if (DM)
            DM->NFCe().Configuracoes().Geral().SetFormaEmissao(
                pedido.campos.value(QStringLiteral("FormaEmissao")).toInt() == 8 ? TVUZoTipoEmissao::teOffLine
                                                                                   : TVUZoTipoEmissao::teNormal);
    });
}
