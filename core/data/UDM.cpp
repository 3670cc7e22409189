/*
 * Opens and keeps alive the register and server databases, and runs the shared look-ups and small
 * writes on them. DataModuleCreate reads the INI settings, hands the connecting to
 * ConectaComRetentativas and only then reads register and company numbers, which later queries
 * use. When a connection drops, VerificaConexaoBanco goes through RecuperaConexao, which drives
 * the reconnect attempts and then calls the functions registered with AoReconectar. Screens are
 * reached through static hooks, so the module also runs with none installed. The look-ups share a
 * few member transactions; each restart commits what the previous user left open.
 */
#include "core/data/UDM.h"

#include "core/data/FusoDaLoja.h"
#include "platform/db/ForcedWrites.h"
#include "core/data/Modulos.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/FalhaPartida.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/DbError.h"
#include "platform/ui/ChamadaServico.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <memory>

using pdv::db::Database;
using pdv::db::DbError;
using pdv::db::Query;
using pdv::db::Transaction;
using pdv::db::Value;

// Not set here. The destructor puts it back to null only when it still points at the object being
// destroyed, so a newer module is left alone.
TDM *DM = nullptr;

// These hooks may stay empty and the callers here test them first. Without MostraLogin the start
// succeeds with no login, without EsperaConexao the wait runs in EsperaSemJanela, and without
// MostraVolta the text goes to MensagemAtencao.
std::function<bool()> TDM::MostraLogin;
std::function<void()> TDM::EncerraAplicacao;
std::function<bool(int, const std::function<bool()> &, const std::function<bool()> &)> TDM::EsperaConexao;
std::function<void(const QString &)> TDM::MostraVolta;
// Milliseconds: 120000 is two minutes. The limit counts for one wait, so a connection lost again
// after coming back gets the whole time anew.
int TDM::EsperaConexaoMs = 120000;
std::function<void()> TDM::ExecutaFechamentoCaixa;
std::function<void()> TDM::ExecutaAberturaCaixa;
std::function<void(int)> TDM::MostraIdCaixa;
std::function<void(int)> TDM::RecalculaCreditoCliente;
// The three site values are overwritten in DataModuleCreate when dmSistema exists; the support
// phone is not and must be set before it, since it goes into the title and the failure texts.
QString TDM::sCaminhoBancoSite, TDM::sUsuarioBancoSite, TDM::sSenhaBancoSite, TDM::sTelefoneSuporte;

namespace {

const QString kIni = QStringLiteral("VidOdo.ini");
const QString kSecao = QStringLiteral("ConfiguracaoLocal");
const QString kSenhaPadrao = QStringLiteral("quolbinet");
const QString kTokenSenha = QStringLiteral("JYSGTP6");
const QString kSenhaEmbutida = QStringLiteral("k4+2/p9-3/w6*1");

// Starting parameters of the three connections. ConfiguraConexao leaves them in force when the INI
// file gives neither user nor password.
QStringList ParametrosPadrao()
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + kSenhaPadrao,
            QStringLiteral("lc_ctype=WIN1252")};
}

// Trimmed, so a key holding only blanks counts as empty in the tests of the callers.
QString LeIni(const QString &chave) { return LeValorIni(kIni, kSecao, chave).trimmed(); }

// Without a hook this only asks the event loop to end: exit returns at once, so the caller goes on
// running and has to leave by itself.
void Encerra()
{
    if (TDM::EncerraAplicacao)
        TDM::EncerraAplicacao();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

// The wait for a lost connection without a window (no screens installed).
bool EsperaSemJanela(int limiteMs, const std::function<bool()> &voltou, const std::function<bool()> &livre)
{
    // The first call of voltou comes before the time test, so even a limit of zero starts one
    // round of attempts. That call returns false by design, because Voltou only launches the round
    // and later calls collect the result.
    QElapsedTimer relogio;
    relogio.start();
    bool ok = voltou();
    while (!ok && relogio.elapsed() < limiteMs) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // Keeps the polling from using a whole processor core; the attempts themselves run on
        // other threads.
        QThread::msleep(50);
        ok = voltou();
    }
    // Holds the return until no attempt is running, even after the time limit, because the caller
    // destroys its Tentativas object next. This loop has no limit of its own, so the whole wait
    // can last longer than limiteMs.
    while (!livre())
        QThread::msleep(20);
    return ok;
}

// The attempts to connect the lost connections again: all of them at once,
// a second apart, each off the screen's thread.
class Tentativas {
public:
    // The pointers are borrowed. Their order matters: m_atuais is filled in the same order, and
    // takeOver pairs the two lists by index.
    explicit Tentativas(std::vector<Database *> bancos) : m_bancos(std::move(bancos)) {}

    // Never blocks: true once every connection is attached again.
    bool Voltou()
    {
        // Once successful the answer stays true, so polling again neither starts a new round nor
        // repeats takeOver.
        if (m_ok)
            return true;
        // A round is under way. It is judged only when all its attempts have finished; one still
        // running makes the answer false for now.
        if (!m_atuais.empty()) {
            bool todas = true;
            for (const auto &t : m_atuais) {
                if (!t->finished())
                    return false;
                todas = todas && t->succeeded();
            }
            // Connections are handed over only if the entire round succeeded. With register back
            // and server still down neither is replaced, so the program never goes on with half of
            // the pair renewed.
            if (todas) {
                for (size_t i = 0; i < m_atuais.size(); ++i)
                    m_atuais[i]->takeOver(*m_bancos[i]);
                m_ok = true;
            } else {
                // With several failures the last one in the list is the text kept for the log.
                for (const auto &t : m_atuais)
                    if (!t->succeeded())
                        m_erro = t->error();
                m_pausa.start();
            }
            // Ends the round. After a failure this also drops the attempts that did succeed, and
            // the next round tries every connection again.
            m_atuais.clear();
            return m_ok;
        }
        // The timer is invalid until a round has failed, so the first round starts without delay
        // and later ones wait a second after the previous failure.
        if (m_pausa.isValid() && m_pausa.elapsed() < 1000)
            return false;
        for (Database *b : m_bancos)
            m_atuais.push_back(std::make_unique<pdv::db::ReconnectAttempt>(*b));
        return false;
    }
    // No attempt under way.
    bool Livre() const
    {
        // An empty list counts as free, which is the state before the first round and between
        // rounds.
        for (const auto &t : m_atuais)
            if (!t->finished())
                return false;
        return true;
    }
    QString Erro() const { return m_erro; }

private:
    std::vector<Database *> m_bancos;
    std::vector<std::unique_ptr<pdv::db::ReconnectAttempt>> m_atuais;
    // Started only when a round fails; its invalid state means that no round has failed yet.
    QElapsedTimer m_pausa;
    QString m_erro;
    // Set only after every connection was taken over.
    bool m_ok = false;
};

std::function<void(const QString &)> &JanelaStatusNFCe()
{
    // A local static is built on first use, so the setter works whatever the start-up order. The
    // status lambda of each TDM reads it at call time, so a window installed after the module was
    // created is used as well.
    static std::function<void(const QString &)> fn;
    return fn;
}

} // namespace

void TDM::DefineJanelaStatusNFCe(std::function<void(const QString &texto)> fn)
{
    JanelaStatusNFCe() = std::move(fn);
}

// The text is stored as UTF-8, as toStdString gives it; whoever shows what() must decode it with
// fromUtf8 to keep the accents.
ErroIdentificador::ErroIdentificador(const QString &nome)
    : std::runtime_error(QStringLiteral("Nome de tabela ou coluna inválido: \"%1\"").arg(nome).toStdString())
{
}

// Names of tables and columns cannot be bound as SQL parameters, so they are joined into the
// statement and have to pass here first. Returns the name unchanged or throws.
QString VerificaIdentificador(const QString &nome)
{
    // One name, or two joined by a single dot, each starting with a letter: CLIENTE and
    // CLIENTE.FONE pass, while 1A, A.B.C, an empty text and anything with a blank inside are
    // refused. The limit of 63 counts the whole text, dot included.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*(\\.[A-Za-z][A-Za-z0-9_$]*)?$"));
    if (nome.size() > 63 || !re.match(nome).hasMatch())
        throw ErroIdentificador(nome);
    return nome;
}

void ReiniciaTransacao(Transaction &tr)
{
    // Work still pending in this transaction is committed, not undone. Do not call this in the
    // middle of a change that may have to be rolled back.
    if (tr.inTransaction())
        tr.commit();
    tr.startTransaction();
}

void ReiniciaLeitura(Transaction &tr)
{
    // As in ReiniciaTransacao, whatever was open is committed first; the new transaction is
    // read-only, so statements that write must not be run in it.
    if (tr.inTransaction())
        tr.commit();
    tr.startReadOnly();
}

TDM::TDM()
{
    // Set here so that each connection has valid parameters even before DataModuleCreate reads the
    // INI file.
    IBDatabase.setParams(ParametrosPadrao());
    IBDatabaseServer.setParams(ParametrosPadrao());
    IBDatabaseSite.setParams(ParametrosPadrao());
    qArquivo.setSQL(QStringLiteral("select * from arquivos\nwhere cod_emp = :COD_EMP"));
    QEmpCnf.setSQL(QStringLiteral("select * from empresa where cod_emp = :codemp"));
    // Every sale's NFC-e runs the same statements: prepared once per connection.
    tNFCE.setKeepStatements(true);
    // Has to come before any open, or the first connection would be missing from the log and skip
    // the forced writes notice.
    LigaEventosLog();
    // The audit keeps plain addresses of these members, which is why the destructor has to take
    // them back.
    Auditoria().bancoCaixa = &IBDatabase;
    Auditoria().bancoServidor = &IBDatabaseServer;
    OnStatusNFCe = [](const QString &texto) {
        if (JanelaStatusNFCe())
            JanelaStatusNFCe()(texto);
    };
}

TDM::~TDM()
{
    // Closes the register database while the members used by its log events still exist.
    DataModuleDestroy();
    // Cleared only if the address is still ours: another TDM created meanwhile may have registered
    // its own database.
    if (Auditoria().bancoCaixa == &IBDatabase)
        Auditoria().bancoCaixa = nullptr;
    if (Auditoria().bancoServidor == &IBDatabaseServer)
        Auditoria().bancoServidor = nullptr;
    if (DM == this)
        DM = nullptr;
}

void TDM::LigaEventosLog()
{
    // The lambdas hold this, so they must not outlive the module. They also run for connections
    // opened again later, not only at start-up.
    IBDatabase.beforeConnect = [this] { GravaLog(QStringLiteral("Antes de Conectar")); };
    IBDatabase.afterConnect = [this] {
        GravaLog(QStringLiteral("Depois de Conectar"));
        AvisaGravacaoForcadaReligada(IBDatabase);
    };
    IBDatabase.beforeDisconnect = [this] { GravaLog(QStringLiteral("Antes de DESConectar")); };
    IBDatabase.afterDisconnect = [this] { GravaLog(QStringLiteral("Depois de DESConectar")); };
    IBDatabaseServer.beforeConnect = [this] { GravaLog(QStringLiteral("IBDatabaseServerBeforeConnect")); };
    IBDatabaseServer.afterConnect = [this] {
        GravaLog(QStringLiteral("IBDatabaseServerAfterConnect"));
        AvisaGravacaoForcadaReligada(IBDatabaseServer);
    };
}

void TDM::AvisaGravacaoForcadaReligada(const Database &banco)
{
    // Once: from now on the file keeps every page forced.
    if (pdv::db::forcedWritesRestored(banco))
        GravaLog(QStringLiteral("Banco de dados [%1]: a gravação forçada (forced writes) estava desligada e foi "
                                "religada. Cada página volta a ser gravada no disco na ordem do banco: uma queda de "
                                "energia não deixa venda pela metade.")
                     .arg(banco.databaseName()));
}

void TDM::DataModuleDestroy()
{
    // Runs from the destructor, where an escaping exception would end the program, so a failing
    // close is swallowed. Calling it again is harmless, since a closed database is skipped.
    try {
        if (IBDatabase.connected())
            IBDatabase.close();
    } catch (...) {
    }
}

void TDM::ConfiguraConexao(Database &banco, const QString &chaveCaminho, const QString &chaveUsuario,
                           const QString &chaveSenha)
{
    // The path is set before the early return below, so it takes effect even without user and
    // password. A missing key gives an empty name.
    banco.setDatabaseName(LeIni(chaveCaminho));
    const QString usuario = LeIni(chaveUsuario);
    const QString senha = LeIni(chaveSenha);
    // Both empty means that the parameters already in the connection stay. If only one is given,
    // the other is filled with a default below.
    if (usuario.isEmpty() && senha.isEmpty())
        return;
    QStringList p;
    p << QStringLiteral("user_name=") + (usuario.isEmpty() ? QStringLiteral("SYSDBA") : usuario);
    // Three cases: no password takes the default one, the token word selects the built-in one, and
    // any other text is used literally.
    if (senha.isEmpty())
        p << QStringLiteral("password=") + kSenhaPadrao;
    else if (senha == kTokenSenha)
        p << QStringLiteral("password=") + kSenhaEmbutida;
    else
        p << QStringLiteral("password=") + senha;
    p << QStringLiteral("lc_ctype=WIN1252");
    banco.setParams(p);
}

bool TDM::ConectaComRetentativas()
{
    // Errors are collected per database name for this run only; DataModuleCreate reads them to
    // explain a failure.
    m_errosConexao.clear();
    // The connection handed over serves once, and only the register
    // database it was opened for; otherwise it is closed at the end.
    std::unique_ptr<Database> recebida = std::move(m_conexaoRecebida);
    // Decides whether the connection handed over may stand in for the configured one. Path and
    // password must match exactly, the user name ignores case, and a missing character set counts
    // as WIN1252, so leaving it out equals naming it.
    auto mesmaConexao = [](const Database &a, const Database &b) {
        auto valor = [](const Database &d, const char *nome, const char *padrao) {
            const QString v = d.param(QLatin1String(nome));
            return v.isEmpty() ? QString::fromLatin1(padrao) : v;
        };
        return a.databaseName() == b.databaseName()
            && valor(a, "user_name", "").compare(valor(b, "user_name", ""), Qt::CaseInsensitive) == 0
            && valor(a, "password", "") == valor(b, "password", "")
            && valor(a, "lc_ctype", "WIN1252").compare(valor(b, "lc_ctype", "WIN1252"), Qt::CaseInsensitive) == 0;
    };
    // An already open connection is left alone, so the later passes only retry what failed. Errors
    // are noted and thrown on, which ends the pass: if the register fails, the server is not tried
    // in that pass.
    auto abre = [&](Database &b) {
        if (b.connected())
            return;
        if (&b == &IBDatabase && recebida && recebida->connected() && mesmaConexao(b, *recebida)) {
            b.adopt(*recebida);
            return;
        }
        try {
            b.open();
        } catch (const std::exception &e) {
            const auto *db = dynamic_cast<const DbError *>(&e);
            // Keyed by the name tried, so the errors of both file extensions are kept side by
            // side.
            m_errosConexao.insert(b.databaseName(), db ? db->engineText() : QString::fromUtf8(e.what()));
            throw;
        }
    };
    auto conectaAmbos = [&] {
        abre(IBDatabase);
        abre(IBDatabaseServer);
    };
    try {
        conectaAmbos();
        return true;
    } catch (const std::exception &) {
    }
    // The file may carry the other extension than the INI file says: try
    // it, and keep the name that worked, under the key it came from only.
    const QString originalCaixa = IBDatabase.databaseName();
    const QString originalServidor = IBDatabaseServer.databaseName();
    const std::pair<QString, QString> trocas[] = {{QStringLiteral(".GDB"), QStringLiteral(".FDB")},
                                                  {QStringLiteral(".FDB"), QStringLiteral(".GDB")}};
    // The passes build on each other. A path ending in .GDB is tried as .FDB, then turned back to
    // .GDB and tried once more; one ending in .FDB is simply retried in the first pass and tried
    // as .GDB in the second.
    for (const auto &[de, para] : trocas) {
        try {
            for (Database *b : {&IBDatabase, &IBDatabaseServer})
                if (!b->connected())
                    b->setDatabaseName(QString(b->databaseName()).replace(de, para, Qt::CaseInsensitive));
            conectaAmbos();
        } catch (const std::exception &) {
            continue;
        }
        try {
            if (IBDatabase.databaseName() != originalCaixa)
                GravaValorIni(kIni, kSecao, m_chaveCaminhoCaixa, IBDatabase.databaseName());
            // In the single-database mode both keys are the same, and the write above has already
            // stored the name.
            if (IBDatabaseServer.databaseName() != originalServidor && m_chaveCaminhoServidor != m_chaveCaminhoCaixa)
                GravaValorIni(kIni, kSecao, m_chaveCaminhoServidor, IBDatabaseServer.databaseName());
        } catch (const std::exception &e) {
            // The connection is already working, so an INI file that cannot be written is only
            // logged and the start goes on. The swap is then repeated at the next start.
            GravaLog(QStringLiteral("Não foi possível gravar o caminho do banco em VidOdo.ini: ") +
                     QString::fromUtf8(e.what()));
        }
        return true;
    }
    return false;
}

bool TDM::DataModuleCreate()
{
    // The order of this method matters: the mode chooses the INI keys, the keys give the paths,
    // and the company number is needed before the shop's clock and the login. Each failure is
    // registered for the start window and returns false.
    bBalancaAtiva = false;
    iStatusInternet = -1;
    sSoftwareHouse = CapturaTitulo() + QStringLiteral(" - ") + sTelefoneSuporte;

    int offline = 0;
    try {
        offline = StrParaInteiroEstrito(LeIni(QStringLiteral("OFFLINE")));
    } catch (const ErroConversao &) {
        // One text: the window shows only the first one.
        RegistraFalhaPartida(QStringLiteral("DM"),
                             QStringLiteral("Valor inválido para OFFLINE em VidOdo.ini [ConfiguracaoLocal]\r"
                                            "Informe 0 (banco do caixa separado do servidor) ou 1."));
        return false;
    }
    // Only 0 means two separate databases; any other whole number selects the single server
    // database.
    bOnline = (offline == 0);

    // Allows a second start in the same run: old connections are dropped and the names emptied
    // before the new settings are read.
    try {
        IBDatabase.close();
        IBDatabaseServer.close();
    } catch (...) {
    }
    IBDatabase.setDatabaseName(QString());
    IBDatabaseServer.setDatabaseName(QString());

    // Without dmSistema the static values set by others stay as they are.
    if (dmSistema) {
        sCaminhoBancoSite = dmSistema->sCaminhoBancoSite;
        sUsuarioBancoSite = dmSistema->sUsuarioBancoSite;
        sSenhaBancoSite = dmSistema->sSenhaBancoSite;
    }
    // The site database is only configured here; this method does not open it.
    IBDatabaseSite.setDatabaseName(sCaminhoBancoSite);
    IBDatabaseSite.setParams({QStringLiteral("user_name=") + sUsuarioBancoSite.trimmed(),
                              QStringLiteral("password=") + sSenhaBancoSite.trimmed(),
                              QStringLiteral("lc_ctype=WIN1252")});

    if (bOnline) {
        m_chaveCaminhoCaixa = QStringLiteral("CaminhoBancoPAF");
        m_chaveCaminhoServidor = QStringLiteral("CaminhoBancoServer");
        ConfiguraConexao(IBDatabase, m_chaveCaminhoCaixa, QStringLiteral("UsuarioDB"), QStringLiteral("SenhaDB"));
        ConfiguraConexao(IBDatabaseServer, m_chaveCaminhoServidor, QStringLiteral("UsuarioServerDB"),
                         QStringLiteral("SenhaServerDB"));
    } else {
        // Register and server are the same server database.
        m_chaveCaminhoCaixa = m_chaveCaminhoServidor = QStringLiteral("CaminhoBancoServer");
        // Two connections to the same path with the same user, so code written for register and
        // server works unchanged in both modes.
        ConfiguraConexao(IBDatabase, m_chaveCaminhoCaixa, QStringLiteral("UsuarioDB"), QStringLiteral("SenhaDB"));
        ConfiguraConexao(IBDatabaseServer, m_chaveCaminhoServidor, QStringLiteral("UsuarioDB"),
                         QStringLiteral("SenhaDB"));
    }

    // Kept before connecting, because the attempts may leave the other extension in the names, and
    // the message should start from the path as configured.
    const QString nomeCaixa = IBDatabase.databaseName();
    const QString nomeServidor = IBDatabaseServer.databaseName();
    const bool conectou = ConectaComRetentativas();
    // With the register connected and conectou false, the server is the one that failed; caixa
    // below tells the two cases apart.
    if (!IBDatabase.connected() || !conectou) {
        // The database that failed, explained with the file really there.
        const bool caixa = !IBDatabase.connected();
        const QString nome = caixa ? nomeCaixa : nomeServidor;
        // Gathers the configured name and the failed variants that differ only in extension or
        // case: loja.gdb and LOJA.FDB both become loja.fdb in the comparison. Errors of the other
        // database stay out, unless its path is the same.
        QStringList tentados{nome};
        for (const QString &t : m_errosConexao.keys())
            if (!tentados.contains(t) && t.toLower().replace(QLatin1String(".gdb"), QLatin1String(".fdb")) ==
                                             QString(nome).toLower().replace(QLatin1String(".gdb"), QLatin1String(".fdb")))
                tentados << t;
        // Starts with the error of the configured path, then prefers that of the first name that
        // exists as a file here. If loja.FDB is the real file, its error says more than "not
        // found" for loja.GDB. When no name is a local file, the first error stays.
        QString erroMotor = m_errosConexao.value(nome);
        for (const QString &t : tentados)
            if (QFileInfo(t).isFile()) {
                erroMotor = m_errosConexao.value(t);
                break;
            }
        RegistraFalhaPartida(QStringLiteral("DM"),
                             DescreveFalhaBanco(tentados, erroMotor,
                                                caixa ? m_chaveCaminhoCaixa : m_chaveCaminhoServidor) +
                                 QStringLiteral("\rDúvida entre em contato com o suporte ") + sTelefoneSuporte);
        return false;
    }

    try {
        iCodCaixa = StrParaInteiroEstrito(LeIni(QStringLiteral("Caixa")));
        iCodEmpresa = StrParaInteiroEstrito(LeIni(QStringLiteral("Empresa")));
    } catch (const ErroConversao &e) {
        RegistraFalhaPartida(QStringLiteral("DM"),
                             QStringLiteral("Valor inválido para Caixa ou Empresa em VidOdo.ini [ConfiguracaoLocal]\r") +
                                 e.mensagem());
        return false;
    }
    // The shop's clock from here on: the login and its log lines already read it.
    DefineFusoDaLoja(iCodEmpresa);

    // The login's answer becomes the result of the whole start; a refused login leaves the
    // databases open.
    if (MostraLogin)
        return MostraLogin();
    return true;
}

bool TDM::VerificaConexaoBanco(bool *reconectou)
{
    if (reconectou)
        *reconectou = false;
    // Asks the server for real, so that a connection that died unnoticed is found now. Closed ones
    // are skipped and opened further down.
    for (Database *b : {&IBDatabase, &IBDatabaseServer})
        if (b->connected())
            b->testConnected();
    if (ConexaoPerdida()) {
        if (!RecuperaConexao())
            return false;
        // Set only when a lost connection was recovered, not when a closed one was merely opened
        // below.
        if (reconectou)
            *reconectou = true;
    }
    // Covers connections that are closed without being lost, which RecuperaConexao does not
    // handle. A failure here is final: the application is told to close.
    for (Database *b : {&IBDatabase, &IBDatabaseServer}) {
        if (b->connected())
            continue;
        try {
            b->open();
        } catch (const std::exception &) {
            return ConexaoImpossivel();
        }
    }
    return true;
}

bool TDM::ConfereConexao()
{
    // No round trip of its own: a connection that went away is found by the
    // look-up itself.
    for (Database *b : {&IBDatabase, &IBDatabaseServer}) {
        // A lost connection is left alone: bringing it back with a wait and a notice to the
        // screens is the work of RecuperaConexao, and a plain open would bypass that.
        if (b->connected() || b->lost())
            continue;
        try {
            b->open();
        } catch (const std::exception &) {
            // The look-up says why.
        }
    }
    return IBDatabase.connected() && IBDatabaseServer.connected();
}

// Registers a function to run after each recovery; a text it returns is added to the message for
// the cashier. Keep the returned number and pass it to RemoveAoReconectar before anything the
// function captures is destroyed.
int TDM::AoReconectar(std::function<QString()> fn)
{
    // Counts upwards and is not reused after a removal, so an old number cannot remove someone
    // else's function.
    const int numero = ++m_proximoAoReconectar;
    m_aoReconectar.emplace_back(numero, std::move(fn));
    return numero;
}

void TDM::RemoveAoReconectar(int numero)
{
    std::erase_if(m_aoReconectar, [numero](const auto &p) { return p.first == numero; });
}

bool TDM::RecuperaConexao()
{
    // Asked again from an event of the wait itself: the wait under way answers.
    if (m_recuperando)
        return false;
    m_recuperando = true;
    // Clears the flag on each way out, exceptions included; a flag left set would make every later
    // recovery fail at once.
    const struct Fim {
        bool &b;
        ~Fim() { b = false; }
    } fim{m_recuperando};
    // Each turn is one complete recovery: find what is lost, wait, call the screens, tell the
    // cashier. It ends only when nothing is lost, so a drop during the calls or the message starts
    // another turn.
    while (ConexaoPerdida()) {
        std::vector<Database *> perdidas;
        for (Database *b : {&IBDatabase, &IBDatabaseServer})
            if (b->lost()) {
                perdidas.push_back(b);
                GravaLog(QStringLiteral("Conexão perdida com o banco de dados [%1]").arg(b->databaseName()));
            }
        // New for each turn, since the set of lost connections may differ. Both lambdas refer to
        // it, so the wait must not keep them after it returns.
        Tentativas tentativas(perdidas);
        const auto voltou = [&] { return tentativas.Voltou(); };
        const auto livre = [&] { return tentativas.Livre(); };
        const bool ok = EsperaConexao ? EsperaConexao(EsperaConexaoMs, voltou, livre)
                                      : EsperaSemJanela(EsperaConexaoMs, voltou, livre);
        // Checks the loss again too, because a connection can drop between the takeover and the
        // end of the wait.
        if (!ok || ConexaoPerdida()) {
            GravaLog(QStringLiteral("A conexão com o banco de dados não voltou: ") + tentativas.Erro());
            return ConexaoImpossivel();
        }
        GravaLog(QStringLiteral("Conexão com o banco de dados restabelecida"));
        // The screens come back as a start leaves them; one that goes away
        // meanwhile is not called.
        QStringList linhas;
        // Only the numbers are copied, because the functions called may register or remove others
        // and so invalidate iterators into the list. Those added during this turn are not called
        // in it.
        std::vector<int> numeros;
        for (const auto &p : m_aoReconectar)
            numeros.push_back(p.first);
        for (int numero : numeros) {
            // Lost again: the rest would meet it with a box each (the sale
            // screen let its open sale go); all run again once it is back.
            if (ConexaoPerdida())
                break;
            const auto it = std::find_if(m_aoReconectar.begin(), m_aoReconectar.end(),
                                         [numero](const auto &p) { return p.first == numero; });
            if (it == m_aoReconectar.end())
                continue;
            // Called through a copy: the function may remove its own entry, which would otherwise
            // destroy it while it is running.
            const std::function<QString()> fn = it->second;
            try {
                const QString linha = fn();
                if (!linha.isEmpty())
                    linhas << linha;
            } catch (const std::exception &e) {
                // A failing function is logged and the next ones still run, so one screen cannot
                // keep the others from being restored.
                GravaLog(QStringLiteral("Depois da reconexão: ") + QString::fromUtf8(e.what()));
            }
        }
        // Lost again while the screens came back: waited for again.
        if (ConexaoPerdida())
            continue;
        linhas.prepend(QStringLiteral("A conexão com o banco de dados voltou."));
        const QString texto = linhas.join(QLatin1Char('\r'));
        // Counted before the text is shown, so code that runs while the message is open already
        // sees the new value.
        ++m_voltasDitas;
        if (MostraVolta)
            MostraVolta(texto);
        else
            MensagemAtencao(texto);
    }
    return true;
}

// The result is always false, so callers can return it directly. Encerra may only request the end,
// so they have to stop using the database themselves.
bool TDM::ConexaoImpossivel()
{
    MensagemAtencao(QStringLiteral("Conexão com o Servidor foi interrompida\rAplicação será fechada\r"
                                   "Tente Abrir novamente"),
                    QString(), false, 10);
    Encerra();
    return false;
}

void TDM::GravaLog(const QString &Mensagem)
{
    const QDateTime agora = DataHoraAtualLogs();
    const QString texto = agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // The first entry of the run names the file after the digits of its time stamp, fourteen of
    // them from dd/MM/yyyy hh:mm:ss, and writes the build number at the top. Later entries reuse
    // that name.
    if (sArquivoLogConexao.isEmpty()) {
        sArquivoLogConexao = SomenteNumeros(texto);
        GravaLinhaArquivo(QStringLiteral("c:\\temp\\LogPDV\\LogErro_") + sArquivoLogConexao + QStringLiteral(".txt"),
                          QStringLiteral("Versão: ") + QString::number(NUMERO_BUILD));
    }
    const QString arquivo = QStringLiteral("c:\\temp\\LogPDV\\LogErro_") + sArquivoLogConexao + QStringLiteral(".txt");
    GravaLinhaArquivo(arquivo, texto);
    GravaLinhaArquivo(arquivo, Mensagem);
    GravaLinhaArquivo(arquivo, QStringLiteral("###"));
}

void TDM::NFCeStatusChange(StatusNFe status)
{
    // A call the screen waits for runs on a worker thread: the window is
    // the screen thread's.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // Runs this same method again on the screen's thread. The lambda captures status by
        // reference, so it relies on NaLinhaDaTela returning only after the call was made.
        NaLinhaDaTela([&] { NFCeStatusChange(status); });
        return;
    }
    // Remembered so that AtualizaEsperaNFCe can draw the current status again with a new waiting
    // text.
    m_statusNFCe = status;
    QString texto;
    switch (status) {
    case StatusNFe::stIdle:
        // The empty text is the signal to clear the window. It is sent from here because the
        // common call further down ignores empty texts.
        if (OnStatusNFCe)
            OnStatusNFCe(QString());
        break;
    case StatusNFe::stNFeStatusServico: texto = QStringLiteral("Verificando Status do servico..."); break;
    case StatusNFe::stNFeRecepcao: texto = QStringLiteral("Enviando dados da NFCe..."); break;
    case StatusNFe::stNFeRetRecepcao: texto = QStringLiteral("Recebendo dados da NFCe..."); break;
    case StatusNFe::stNFeConsulta: texto = QStringLiteral("Consultando NFCe..."); break;
    case StatusNFe::stNFeCancelamento: texto = QStringLiteral("Enviando cancelamento de NFCe..."); break;
    case StatusNFe::stNFeInutilizacao: texto = QStringLiteral("Enviando pedido de Inutilização..."); break;
    case StatusNFe::stNFeRecibo: texto = QStringLiteral("Consultando Recibo de Lote..."); break;
    case StatusNFe::stNFeCadastro: texto = QStringLiteral("Consultando Cadastro..."); break;
    case StatusNFe::stNFeEmail: texto = QStringLiteral("Enviando Email..."); break;
    case StatusNFe::stNFeCCe: texto = QStringLiteral("Enviando Carta de Correção..."); break;
    case StatusNFe::stNFeEvento: texto = QStringLiteral("Enviando Evento..."); break;
    // No text, so the window keeps showing the previous status.
    case StatusNFe::stNFeOutro: break;
    }
    // The waiting text goes on a second line, and only under a status that has a text of its own.
    if (!texto.isEmpty() && !EsperaNFCe.isEmpty())
        texto += QLatin1Char('\n') + EsperaNFCe;
    if (!texto.isEmpty() && OnStatusNFCe)
        OnStatusNFCe(texto);
    // The window paints while the call blocks; the cashier's keys wait.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDM::AtualizaEsperaNFCe(const QString &espera)
{
    EsperaNFCe = espera;
    // When idle the text is only stored and shows up with the next status; otherwise the present
    // status is sent again at once.
    if (m_statusNFCe != StatusNFe::stIdle)
        NFCeStatusChange(m_statusNFCe);
}

QString TDM::CapturaTitulo() const
{
    const QString t = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    return t.isEmpty() ? QStringLiteral("PDV-NFCE ZelkorSoft") : t;
}

QString TDM::RetiraPonto(const QString &Text)
{
    QString s = Text;
    const int n = s.size();
    for (int i = 0; i < n && i < s.size(); ++i)
        if (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(','))
            s.remove(i, 1);
    return s;
}

// ---- Generic look-ups -------------------------------------------------------

Value TDM::Retorna(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                   const Value &ValorChave, const Complemento &complemento)
{
    // All names are checked before the connection or the transaction is touched, so a refused one
    // throws without leaving anything to clean up. An empty Campochave is allowed and means no key
    // condition.
    VerificaIdentificador(CampoRetorno);
    VerificaIdentificador(tabela);
    if (!Campochave.isEmpty())
        VerificaIdentificador(Campochave);
    for (const auto &c : complemento)
        VerificaIdentificador(c.coluna);

    // The result is ignored on purpose: if a database is still down, the query below raises the
    // real error for the caller.
    ConfereConexao();
    ReiniciaLeitura(IBTransRetorna);
    try {
        qRetorna.close();
        qRetorna.setSQL(QStringLiteral("SELECT ") + CampoRetorno + QStringLiteral(" FROM ") + tabela);
        if (!Campochave.isEmpty())
            qRetorna.sqlAdd(QStringLiteral(" WHERE ") + Campochave + QStringLiteral(" = :cod"));
        int n = 0;
        for (const auto &c : complemento) {
            ++n;
            // The first condition takes WHERE only if there is no key. With a key the text is
            // WHERE k = :cod AND a = :COMP1; without one it is WHERE a = :COMP1 AND b = :COMP2.
            // The numbering must match the loop that sets the values.
            qRetorna.sqlAdd((Campochave.isEmpty() && n == 1 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + c.coluna +
                            QStringLiteral(" = :COMP%1").arg(n));
        }
        if (!Campochave.isEmpty())
            qRetorna.paramByName(QStringLiteral("cod")).setValue(ValorChave);
        n = 0;
        for (const auto &c : complemento)
            qRetorna.paramByName(QStringLiteral("COMP%1").arg(++n)).setValue(c.valor);
        qRetorna.open();
        // Only the first row counts, and without ORDER BY the database decides which one that is.
        // No row gives a null Value. It is copied out before the commit and the close.
        Value v = qRetorna.isEmpty() ? Value() : qRetorna.field(0).value();
        IBTransRetorna.commit();
        qRetorna.close();
        return v;
    } catch (...) {
        // Leaves query and transaction ready for the next look-up before the error goes on to the
        // caller.
        qRetorna.close();
        if (IBTransRetorna.inTransaction())
            IBTransRetorna.rollback();
        throw;
    }
}

QString TDM::RetornaStringTabela(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                                 int ValorChave, const Complemento &sComplemento)
{
    return Retorna(CampoRetorno, tabela, Campochave, Value(ValorChave), sComplemento).asString();
}

QString TDM::RetornaStringTabelaS(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                                  const QString &ValorChave, const Complemento &sComplemento)
{
    // The text version insists on a key column: an empty one throws here, while the other look-ups
    // accept it.
    VerificaIdentificador(Campochave);
    return Retorna(CampoRetorno, tabela, Campochave, Value(ValorChave), sComplemento).asString();
}

int TDM::RetornaIntegerTabela(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                              int ValorChave, const Complemento &sComp)
{
    const Value v = Retorna(CampoRetorno, tabela, Campochave, Value(ValorChave), sComp);
    // A missing row, a null column and a stored zero all come back as 0, so callers cannot tell
    // them apart.
    return v.isNull() ? 0 : v.asInteger();
}

Currency TDM::RetornaCurrencyTabela(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                                    int ValorChave, const Complemento &sComplemnto)
{
    const Value v = Retorna(CampoRetorno, tabela, Campochave, Value(ValorChave), sComplemnto);
    return v.isNull() ? Currency() : v.asCurrency();
}

// ---- Customer queries -------------------------------------------------------

QString TDM::BuscaTefonesCliente(int iCodCli)
{
    // IBTRConsulta is shared by the phone look-ups, so starting one commits a read that another
    // left open. They must not be nested.
    ReiniciaLeitura(IBTRConsulta);
    qConsulta.close();
    // In SQL a null compared with <> is not true, so phones whose DESATIVADO is null are left out
    // as well.
    qConsulta.setSQL(QStringLiteral(
        "SELECT FONE FROM CLIENTE_TELEFONES WHERE COD_CLI = :CODCLI AND DESATIVADO <> 'S'"));
    qConsulta.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    qConsulta.open();
    QString r;
    for (; !qConsulta.eof(); qConsulta.next())
        r += qConsulta.fieldByName(QStringLiteral("FONE")).asString() + QLatin1Char(' ');
    qConsulta.close();
    IBTRConsulta.commit();
    return r.trimmed();
}

QStringList TDM::BuscaTefonesClienteComboBox(int iCodCli)
{
    ReiniciaLeitura(IBTRConsulta);
    QConsulta4.close();
    // Unlike BuscaTefonesCliente, this also drops empty numbers, which would show as blank entries
    // in the list.
    QConsulta4.setSQL(QStringLiteral("SELECT FONE FROM CLIENTE_TELEFONES WHERE COD_CLI = :CODCLI AND DESATIVADO "
                                     "<> 'S' AND FONE <> ''"));
    QConsulta4.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    QConsulta4.open();
    QStringList r;
    for (; !QConsulta4.eof(); QConsulta4.next())
        r << QConsulta4.fieldByName(QStringLiteral("FONE")).asString();
    QConsulta4.close();
    IBTRConsulta.commit();
    return r;
}

QString TDM::BuscaCelularCliente(int iCodCli, bool)
{
    // A look-up in the middle of an emission: no disk write of its own.
    ReiniciaLeitura(IBTRConsulta);
    QConsulta4.close();
    QConsulta4.setSQL(QStringLiteral("SELECT FONE FROM CLIENTE_TELEFONES WHERE COD_CLI = :CODCLI AND DESATIVADO "
                                     "<> 'S' AND FONE <> '' ORDER BY CODIGO DESC"));
    QConsulta4.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    QConsulta4.open();
    auto digito = [](const QString &s, int pos) {
        const QChar c = s.at(pos);
        return c.isDigit() ? c.digitValue() : 0;
    };
    QString r;
    // Stops at the first phone that looks like a mobile. The rows come by descending CODIGO, so
    // the one with the highest code wins.
    for (; !QConsulta4.eof() && r.isEmpty(); QConsulta4.next()) {
        const QString f = SomenteNumeros(QConsulta4.fieldByName(QStringLiteral("FONE")).asString());
        const int n = f.size();
        // With 8 or 9 digits the first one decides, with 10 or 11 the third, after the two of the
        // area code. A leading 7, 8 or 9 there marks a mobile: 62 followed by 9 passes, 62
        // followed by 3 does not.
        if (((n == 8 || n == 9) && digito(f, 0) >= 7) || ((n == 10 || n == 11) && digito(f, 2) >= 7) ||
            (n == 13 && digito(f, 3) >= 7))
            r = f.trimmed();
    }
    QConsulta4.close();
    IBTRConsulta.commit();
    return r;
}

void TDM::InsereTelefone(int iCodCli, const QString &sTelefone)
{
    // Code 0 means no customer, so there is nothing to attach the phone to.
    if (iCodCli == 0)
        return;
    // Compared and stored as digits only, so the same number typed with other punctuation is
    // recognised as a duplicate.
    const QString fone = SomenteNumeros(sTelefone);
    try {
        ReiniciaTransacao(IBTransaction1);
        QConsulta1.close();
        QConsulta1.setSQL(QStringLiteral("SELECT * FROM CLIENTE_TELEFONES WHERE COD_CLI = :CODCLI AND FONE = "
                                         ":FONE AND DESATIVADO = 'N'"));
        QConsulta1.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        QConsulta1.paramByName(QStringLiteral("FONE")).setString(fone);
        QConsulta1.open();
        const bool existe = !QConsulta1.isEmpty();
        QConsulta1.close();
        // An active phone with the same digits is enough. A deactivated one does not count, and a
        // new row is then inserted.
        if (existe) {
            IBTransaction1.commit();
            return;
        }
        const QString operadora = dmPortabilidade ? dmPortabilidade->BuscaOperadora(sTelefone) : QString();
        GravaTelefoneCliente(IBTransaction1, iCodCli, fone, QString(), operadora);
        IBTransaction1.commit();
    } catch (const std::exception &e) {
        // Quiet, so that a failing rollback, likely after a lost connection, does not hide the
        // first error, which is shown to the user instead of being thrown.
        IBTransaction1.rollbackQuietly();
        const auto *db = dynamic_cast<const DbError *>(&e);
        MensagemAtencao(QStringLiteral("Erro ao Inserir Telefone!\r") + (db ? db->message() : QString::fromUtf8(e.what())),
                        QString(), false, 10);
    }
}

int GravaTelefoneCliente(Transaction &tr, int iCodCli, const QString &fone, const QString &tipo,
                         const QString &operadora)
{
    // Works inside the caller's transaction and does not commit; the caller has to commit or roll
    // back. Errors are thrown on to it.
    Query q(tr.database(), &tr);
    return GravaComProximoCodigo(tr, QStringLiteral("CLIENTE_TELEFONES"), QStringLiteral("CODIGO"),
                                 {{QStringLiteral("COD_CLI"), iCodCli}}, [&](int codigo) {
                                     // Statement and values are all set again inside the lambda
                                     // from the code it receives, so it can be run again with
                                     // another number. The texts are cut to 20, 20 and 60
                                     // characters before they are bound.
                                     q.setSQL(QStringLiteral(
                                         "INSERT INTO CLIENTE_TELEFONES(COD_CLI, CODIGO, DATA_CAD, FONE, TIPO_FONE, "
                                         "OPERADORA, DESATIVADO) VALUES (:CODCLI, :CODIGO, :DATACAD, :FONE, :TIPOFONE, "
                                         ":OPERADORA, 'N')"));
                                     q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
                                     q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
                                     q.paramByName(QStringLiteral("DATACAD")).setDate(DataHoraAtual().date());
                                     q.paramByName(QStringLiteral("FONE")).setString(fone.left(20));
                                     q.paramByName(QStringLiteral("TIPOFONE")).setString(tipo.left(20));
                                     q.paramByName(QStringLiteral("OPERADORA")).setString(operadora.left(60));
                                     q.execSQL();
                                 });
}

Currency TDM::ConsultaSaldoCliente(int iCodCliente)
{
    // Has to run before the sum, so that the credit rows read below are already up to date.
    if (RecalculaCreditoCliente)
        RecalculaCreditoCliente(iCodCliente);
    const QString unificar =
        RetornaStringTabela(QStringLiteral("UNIFICAR_CREDITOS_CLI"), QStringLiteral("CONFIGGERAL"), QString(), 0)
            .trimmed();
    ReiniciaLeitura(IBTransCli);
    qAtualizaSaldo.close();
    qAtualizaSaldo.setSQL(QStringLiteral("SELECT SUM(VR_CREDITO) SALDO FROM CLIENTE_CRED WHERE COD_CLI = :CODCLI"));
    // Only an exact N limits the sum to the current company; any other value, even an empty one,
    // adds up the customer's credits in all companies. The same test is repeated below, since
    // :CODEMP exists only in that case.
    if (unificar == QLatin1String("N"))
        qAtualizaSaldo.sqlAdd(QStringLiteral(" and COD_EMP = :CODEMP"));
    qAtualizaSaldo.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCliente);
    if (unificar == QLatin1String("N"))
        qAtualizaSaldo.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    qAtualizaSaldo.open();
    const auto f = qAtualizaSaldo.fieldByName(QStringLiteral("SALDO"));
    // SUM over no rows still returns one row, holding null, so a customer without credits gets
    // zero.
    const Currency r = f.isNull() ? Currency() : f.asCurrency();
    qAtualizaSaldo.close();
    IBTransCli.commit();
    return r;
}

bool TDM::VerificaSituacaoSCR(int iCodCtr, int iSequencia)
{
    try {
        ReiniciaTransacao(IBTransaction1);
        QConsulta1.close();
        QConsulta1.setSQL(QStringLiteral("SELECT COD_CTR\nFROM CONTAS_RECEBER R\n"
                                         "WHERE R.COD_CTR = :COD_CTR AND R.SEQUENCIA_CTR = :SEQUENCIA_CTR AND "
                                         "R.DTPAGTO_CTR IS NULL\nand R.DESATIVADO = 'N' \nand R.REFINANCIADO = 'N' "));
        QConsulta1.paramByName(QStringLiteral("COD_CTR")).setInteger(iCodCtr);
        QConsulta1.paramByName(QStringLiteral("SEQUENCIA_CTR")).setInteger(iSequencia);
        QConsulta1.open();
        // True means no open row was found: the instalment is paid, deactivated, refinanced or
        // does not exist. False means it is still open, and is also the answer after a database
        // error.
        const bool r = QConsulta1.isEmpty();
        QConsulta1.close();
        IBTransaction1.commit();
        return r;
    } catch (const std::exception &) {
        QConsulta1.close();
        if (IBTransaction1.inTransaction())
            IBTransaction1.rollback();
        return false;
    }
}

QString TDM::NumeroWhatsapp(const QString &sContato)
{
    const QString servidor =
        RetornaStringTabela(QStringLiteral("WHATS_SERVER"), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                            iCodEmpresa);
    // An empty result tells the caller that this company has no WhatsApp server configured.
    if (servidor.trimmed().isEmpty())
        return QString();
    QString numero = sContato;
    // Up to nine characters means a number without area code, so the company's is put in front.
    // With area code 62, a nine-digit number grows to 11 digits and then to 13 with the country
    // code.
    if (numero.size() <= 9)
        numero = RetornaStringTabela(QStringLiteral("DDD"), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                     iCodEmpresa)
                     .trimmed() +
                 numero;
    if (!numero.startsWith(QLatin1String("55")))
        numero = QStringLiteral("55") + numero;
    return numero;
}

int TDM::EnviaWhatsapp(const QString &sContato, const QString &sMensagem)
{
    // Without the company's WhatsApp service nothing is sent or said.
    QString numero = SomenteNumeros(sContato);
    // NumeroWhatsapp serves here only as a test that the company has the service; the number it
    // builds is not used, because the module called below adds the country code itself.
    if (numero.isEmpty() || sMensagem.trimmed().isEmpty() || !dmWhatsapp || NumeroWhatsapp(numero).isEmpty())
        return 0;
    if (numero.size() <= 9)
        numero = RetornaStringTabela(QStringLiteral("DDD"), QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                     iCodEmpresa)
                     .trimmed() +
                 numero;
    // The WhatsApp module puts the country code before area code and
    // number; a number that carries it already goes as it is.
    if (numero.size() > 11 && numero.startsWith(QLatin1String("55")))
        numero.prepend(QLatin1Char('+'));
    const QString resposta = dmWhatsapp->EnviarTexto(QString(), numero, sMensagem, false, false);
    // Any answer that does not begin with [OK] counts as not sent, and gives the same 0 as having
    // nothing to send.
    return resposta.startsWith(QLatin1String("[OK]")) ? 1 : 0;
}
