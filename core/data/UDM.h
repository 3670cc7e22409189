#pragma once
// Central data module: the register, server and site connections, the
// shared transactions and queries every screen borrows, and the look-ups
// every subsystem calls.
#include "core/data/ConfiguraNFCe.h"
#include "core/routines/Globais.h"
#include "platform/base/Currency.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// An extra "AND column = value" condition of a generic look-up. The column
// comes from the program (checked as an identifier), the value is bound.
struct CondicaoExtra {
    QString coluna;
    pdv::db::Value valor;
};
using Complemento = std::vector<CondicaoExtra>;

// A column or table name that is not a plain identifier.
class ErroIdentificador : public std::runtime_error {
public:
    explicit ErroIdentificador(const QString &nome);
};

// Throws ErroIdentificador unless the name is letters, digits, "_" and "$"
// (starting with a letter), optionally "ALIAS.NAME"; returns it unchanged.
QString VerificaIdentificador(const QString &nome);

class TVUZoNFe;
class TVUZoNFeDANFCEFR;

// Status of the NF-e component, as it reports its web-service steps.
enum class StatusNFe {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
    stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento, stNFeOutro
};

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // ---- Hooks set by the start-up code -------------------------------------
    // Shows the login (and through it the company choice and the upgrade)
    // modally; false when the user left. Unset: no login is shown.
    static std::function<bool()> MostraLogin;
    // Ends the program (default: QCoreApplication::exit(0) when an event loop
    // runs). Called when a lost connection cannot be re-established.
    static std::function<void()> EncerraAplicacao;
    // Shows that the connection to the database was lost and waits, at most
    // `limiteMs`, for `voltou` (asked again and again; it never blocks) to
    // say it is back: true. False when the time ran out or the cashier gave
    // up; before it returns it waits, still on screen, until `livre` holds
    // (the attempt under way has ended). Unset: the same wait without a window.
    static std::function<bool(int limiteMs, const std::function<bool()> &voltou, const std::function<bool()> &livre)>
        EsperaConexao;
    // Says that the lost connection is back, with what the screens said on
    // coming back ("\r" between lines). Unset: MensagemAtencao.
    static std::function<void(const QString &texto)> MostraVolta;
    // How long a station whose connection was lost waits for the server
    // before it says it must be restarted.
    static int EsperaConexaoMs;
    // Site-database values of the system data module.
    static QString sCaminhoBancoSite, sUsuarioBancoSite, sSenhaBancoSite;
    // Support phone shown with the connection failure.
    static QString sTelefoneSuporte;
    // Web-service status text (empty text: hide). Default: the status window
    // the screens install with DefineJanelaStatusNFCe.
    std::function<void(const QString &texto)> OnStatusNFCe;
    static void DefineJanelaStatusNFCe(std::function<void(const QString &texto)> fn);
    // What the running web-service call waits for ("Aguardando a resposta
    // da SEFAZ (até 30 s)"), shown under the step's text; empty: nothing.
    QString EsperaNFCe;

    // ---- Connections --------------------------------------------------------
    pdv::db::Database IBDatabase;       // the register's database
    pdv::db::Database IBDatabaseServer; // the shop's server database
    pdv::db::Database IBDatabaseSite;   // the directory service's site database

    // Transactions on the register database.
    pdv::db::Transaction IBTransaction{&IBDatabase}; // the shared transaction
    pdv::db::Transaction IBTRAux{&IBDatabase}, IBTRConsulta{&IBDatabase}, IBTransaction1{&IBDatabase},
        IBTREmpCnf{&IBDatabase}, IBTransRetorna{&IBDatabase}, IBTransAcesso{&IBDatabase},
        IBTCaixa{&IBDatabase}, IBTraAtuTributacao{&IBDatabase}, IBTRCredDebCliente{&IBDatabase},
        IBTransCli{&IBDatabase}, IBTransLayout{&IBDatabase}, ibTC{&IBDatabase}, IBTCBX{&IBDatabase},
        IBTransNCM{&IBDatabase}, tNFCE{&IBDatabase}, IBTrProduto{&IBDatabase};
    // Transactions on the server database.
    pdv::db::Transaction IBTRServer{&IBDatabaseServer}, IBTRAuxServer{&IBDatabaseServer},
        IBTRConsultaDM{&IBDatabaseServer};
    // Transaction on the site database.
    pdv::db::Transaction IBTransactionSite{&IBDatabaseSite};

    // General queries (SQL set by the callers).
    pdv::db::Query qConsulta{&IBDatabase, &IBTRConsulta};
    pdv::db::Query QConsulta1{&IBDatabase, &IBTransaction1};
    pdv::db::Query QConsulta4{&IBDatabase, &IBTRConsulta};
    pdv::db::Query qC{&IBDatabase, &ibTC};
    pdv::db::Query qCBX{&IBDatabase, &IBTCBX};
    pdv::db::Query qAjuda{&IBDatabase, &IBTRAux};
    pdv::db::Query Consulta{&IBDatabase, &IBTransaction};
    pdv::db::Query IBSQLcod{&IBDatabase, &IBTransaction};
    pdv::db::Query QConsultaServer{&IBDatabaseServer, &IBTRServer};
    pdv::db::Query IBSConsultaDM{&IBDatabaseServer, &IBTRConsultaDM};
    pdv::db::Query qRetorna{&IBDatabase, &IBTransRetorna};
    pdv::db::Query QAcesso{&IBDatabase, &IBTransAcesso};
    pdv::db::Query qIDCaixa{&IBDatabase, &IBTCaixa};
    pdv::db::Query qConsultaSaldo{&IBDatabase, &IBTransCli};
    pdv::db::Query qAtualizaSaldo{&IBDatabase, &IBTransCli};
    pdv::db::Query qArquivo{&IBDatabase, &IBTransLayout};
    pdv::db::Query QEmpCnf{&IBDatabase, &IBTREmpCnf};

    // ---- Start-up -----------------------------------------------------------
    // Connects both databases from VidOdo.ini (with the extension retries),
    // reads register and company, then shows the login. False when the
    // register database could not be reached or the settings are unusable
    // (the message has been shown) or the login was left.
    bool DataModuleCreate();
    void DataModuleDestroy();
    // An open connection to the register database for DataModuleCreate to
    // take over instead of attaching again (closed when it does not match).
    void RecebeConexaoAberta(std::unique_ptr<pdv::db::Database> conexao) { m_conexaoRecebida = std::move(conexao); }

    // Sets the connection's name and parameters from VidOdo.ini
    // [ConfiguracaoLocal] under the given keys.
    void ConfiguraConexao(pdv::db::Database &banco, const QString &chaveCaminho, const QString &chaveUsuario,
                          const QString &chaveSenha);
    // The check before a command: both connections alive, a closed one
    // opened again: true. A lost one (the server or the network dropped it)
    // is waited for, on screen, and connected again; then what AoReconectar
    // holds brings the screens back as a start leaves them and the cashier
    // is told: true, with `reconectou` (when given) set, for a command that
    // should not go on over a screen brought back under it. False, after the
    // message and the request to end, when it does not come back in time or
    // a closed one cannot be opened.
    bool VerificaConexaoBanco(bool *reconectou = nullptr);
    // The check in the middle of a command (a look-up): a closed connection
    // is opened again, a lost one left lost (what follows fails at once and
    // the next command's check waits for it). False when one is not usable.
    bool ConfereConexao();
    // A connection was lost and not connected again yet.
    bool ConexaoPerdida() const { return IBDatabase.lost() || IBDatabaseServer.lost(); }
    // A failure said in a box, unless the connection went away: the screen
    // that asked then waits for the server in the one window that says so,
    // and a box on top would stay there for the whole outage.
    void AvisaFalha(const QString &texto) const;
    // Runs, in the order added, once lost connections are back: each brings
    // its screen back as the start-up leaves it, and may return a line for
    // the cashier ("" for none). The number removes it.
    int AoReconectar(std::function<QString()> fn);
    void RemoveAoReconectar(int numero);
    // How many times the cashier was told the connection was back: a screen
    // whose return was cut short by another loss (its line never said) keeps
    // what it had to say until this moves.
    int VoltasDitas() const { return m_voltasDitas; }
    // Appends a block to the connection log of the run.
    void GravaLog(const QString &Mensagem);
    void NFCeStatusChange(StatusNFe status);
    // EsperaNFCe becomes `espera`, shown at once under the step under way.
    void AtualizaEsperaNFCe(const QString &espera);
    QString CapturaTitulo() const;
    static QString RetiraPonto(const QString &Text);

    // ---- Generic look-ups -----------------------------------------------------
    // Column CampoRetorno of the first row of tabela where Campochave =
    // ValorChave (no key column: the first row of the table), plus the extra
    // conditions. Missing row or NULL: "" / 0. Errors reach the caller.
    QString RetornaStringTabela(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                                int ValorChave, const Complemento &sComplemento = {});
    QString RetornaStringTabelaS(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                                 const QString &ValorChave, const Complemento &sComplemento = {});
    int RetornaIntegerTabela(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                             int ValorChave, const Complemento &sComp = {});
    Currency RetornaCurrencyTabela(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                                   int ValorChave, const Complemento &sComplemnto = {});

    // ---- Customer queries -----------------------------------------------------
    QString BuscaTefonesCliente(int iCodCli);
    QStringList BuscaTefonesClienteComboBox(int iCodCli);
    QString BuscaCelularCliente(int iCodCli, bool bOK = false);
    void InsereTelefone(int iCodCli, const QString &sTelefone);
    Currency ConsultaSaldoCliente(int iCodCliente);
    bool VerificaSituacaoSCR(int iCodCtr, int iSequencia);
    // Sends the text to the contact through the WhatsApp module when the
    // company has a WhatsApp server (PARAMETROS.WHATS_SERVER); 1 when the
    // service took it, else 0. Failures are not shown.
    int EnviaWhatsapp(const QString &sContato, const QString &sMensagem);
    // The contact with the area code and "55" ("" without a WhatsApp server).
    QString NumeroWhatsapp(const QString &sContato);

    // ---- Access rights and register period (core/data/Direitos.cpp) ----------------
    // May the logged-in user do TipoAcesso ("I", "A", "E", "C", "F") on the
    // menu function Funcao? Granted rights other than "C" go to REGISTRO_LOG.
    bool Acesso(const QString &Funcao, const QString &TipoAcesso, int iCodigo = -1);
    void RegistraAcesso(const QString &Funcao, const QString &TipoAcesso, const QString &SuperUsuario, int iCodigo);
    bool DireitoAcesso(int iProcesso, const QString &sTipoAcesso);
    // Open period of this register (id, 0, -1 or -2); also stored in iIdCaixa.
    int VerificaCaixaAberto(int idConsulta = 0);
    bool VerificaSituacaoCaixa();
    bool GravaSangria(Currency cValor, const QString &sMotivo);
    bool GravaSuprimento(Currency cValor, const QString &sMotivo);
    // Rebuilds a customer's balance rows from the credit log (customer
    // credit services); run before the balance is summed.
    static std::function<void(int)> RecalculaCreditoCliente;
    // Main-window commands run by VerificaSituacaoCaixa: register closing
    // (menu L007) and opening (menu L001).
    static std::function<void()> ExecutaFechamentoCaixa, ExecutaAberturaCaixa;
    // The main window's label of the open period.
    static std::function<void(int)> MostraIdCaixa;

    // ---- Products, stock, tax refresh, sale and payment look-ups (core/data/Produtos.cpp, core/data/Estoque.cpp, core/data/Vendas.cpp, core/data/Tributos.cpp)
    // COD_PRO of the product with that bar code (blanks around it ignored); 0 when none.
    int BuscaCodigoProduto(const QString &sCodBarra);
    // COD_PRO of another product with exactly that bar code; 0 when none.
    int CodigoBarraProduto(const QString &sCodBarra, int iCodPro);
    // Sets bTabelaPrecoPrazo and fFatorAcrescimoTPV from the sale type.
    void TabelaPreco(int codtpv);
    // The product's stock summed over its locations in that company.
    Currency BuscaEstoqueProduto(int iCodPro, int iCodEmp);
    // Number of related products (server database).
    int BuscaItensRelacionado(int iCod);
    void AdicionaVencimentoProduto(int iCodProduto, const QDate &dDataVencimento);
    // CODIGO of the first tax group with an NCM line that starts sNcm; 0 when none.
    int AnalizaNCM(const QString &sNcm);
    void BaixarListaCEST();
    void AbreCadastroProdutoSimplificado(int iCodPro);
    // Copies the server's stock of the company into the register database
    // (bOnline only). All or nothing: on any failure the local stock stays
    // as it was and the refresh date is not stamped.
    void AtualizaEstoque(class QProgressBar *PB);
    bool InsertEstoque(Currency cEstoque, int iCodProduto, int iEmpresa, int iLocal);
    bool UpdateEstoque(Currency cEstoque, int iCodProduto, int iEmpresa, int iLocal);
    void AtualizaTributacao(int iEntrada, int iCodProd);
    int BuscaFormaPagamento(const QString &sTipo);
    QString BuscaFormaPagamentoCod(int iCodigo);
    int BuscaCodigoBandeira(const QString &sNomeRede, const QString &sTipo, Currency &cTaxa, int &iDias);
    // The card brands with their administrator, and CALC_TIPO filled.
    pdv::db::ResultSetPtr AbreQBandeira();
    static QString QBandeiraCalcFields(const QString &sTipoCartao);
    int BuscaECF_ST();
    QString BuscaIndiceForma(int iForma);
    QString BuscaDescricaoFormaNaECF(int iForma);
    QString IndiceRelGerencial(const QString &sTipo);
    // Cancels the item and returns the sale's new total; -1 on error.
    Currency CancelaItemVenda(int iCodigoVenda, int iOrdem);
    Currency TotalizaProdutos(const QString &sTipo, int iCodVenda);
    void CancelaVenda(int iCooVenda);
    int UltimoCOOVendido();
    void AbreRelatorioGerencialDM();
    void ImprimeRelatorioGerencialDM(const QString &sTexto);
    void FechaRelatorioGerencialDM(int iCodigo, const QString &sTitulo);
    void MensagemErroECF(const QString &sMensagem, bool bMostrar);
    // The module's IBPT table component (one per module, loaded once).
    class TVUZoIBPTax &VUZoIBPTax1();

    // ---- NFC-e set-up and numbering (core/data/ConfiguraNFCe.cpp) ----------------
    // The NF-e component of the module (made on first use), with its
    // DANFC-e printer linked (the component's DANFE): reprints, events and
    // voidings print through it.
    TVUZoNFe &NFCe();
    TVUZoNFeDANFCEFR &DANFCe();
    // Settings of the DANFC-e printer, filled by ConfiguraNFCe and given to
    // the printer.
    TDANFCeConfig DANFE_NFCE;
    // Sets up the NF-e component and the DANFC-e printer from the company's
    // PARAMETROS and the register's CAIXA, and shows the certificate and the
    // environment on the main window. Database errors reach the caller.
    void ConfiguraNFCe();
    // The same set-up, run only when what it reads changed since the last
    // one (a change in the settings takes effect on the next sale); when
    // nothing changed, only the sending mode the operator may have switched
    // is taken from the settings again, as the full set-up does.
    void ConfiguraNFCeSeMudou();
    // The sale's NFC-e number and series for the configured environment
    // (committed; the sale moves to the register's fiscal entry/exit type).
    void NovoNumeroNFCe(int iCodVen, int &NumeroNFCe, int &Serie);
    bool NFCeEmProducao();

private:
    // The step the status window shows (stIdle: none).
    StatusNFe m_statusNFCe = StatusNFe::stIdle;
    // The settings ConfiguraNFCe last applied whole (ConfiguraNFCeSeMudou).
    QString m_carimboNFCe;
    // PARAMETROS.TIMEZONE last refused and said.
    QString m_fusoRecusado;
    std::shared_ptr<TVUZoNFe> m_nfce;
    // Declared after the component: it goes first and unlinks itself.
    std::shared_ptr<TVUZoNFeDANFCEFR> m_danfce;
    pdv::db::Value Retorna(const QString &CampoRetorno, const QString &tabela, const QString &Campochave,
                     const pdv::db::Value &ValorChave, const Complemento &complemento);
    bool ConectaComRetentativas();
    // The lost connections waited for and connected again (VerificaConexaoBanco):
    // false when they were not.
    bool RecuperaConexao();
    // The connection cannot be had: said once, and the program ends.
    bool ConexaoImpossivel();
    std::vector<std::pair<int, std::function<QString()>>> m_aoReconectar;
    int m_proximoAoReconectar = 0;
    int m_voltasDitas = 0;
    bool m_recuperando = false;
    // The register database already open (the main window's check), taken
    // over by the next connection when it names the same database with the
    // same user and character set.
    std::unique_ptr<pdv::db::Database> m_conexaoRecebida;
    void LigaEventosLog();
    void AvisaGravacaoForcadaReligada(const pdv::db::Database &banco);
    // INI keys the two paths came from (the same key twice when OFFLINE).
    QString m_chaveCaminhoCaixa, m_chaveCaminhoServidor;
    // What the engine said for each name tried by the last connection.
    QHash<QString, QString> m_errosConexao;
};

extern TDM *DM;

// Commit when still active, then start: the step every service runs first.
void ReiniciaTransacao(pdv::db::Transaction &tr);
// The same step for a look-up: the transaction runs read-only on the
// connection's shared read-only transaction, so neither its start nor its
// commit writes to the disk; the next ReiniciaTransacao writes again.
void ReiniciaLeitura(pdv::db::Transaction &tr);
// Inserts a phone of the customer (digits, type, carrier) in the caller's
// transaction under the customer's next phone code, drawn again past one
// another station took meanwhile; returns the code.
int GravaTelefoneCliente(pdv::db::Transaction &tr, int iCodCli, const QString &fone, const QString &tipo,
                         const QString &operadora);
