#pragma once
// The file exchange with the TEF manager, the program that runs beside the
// checkout and talks to the card networks: the program drops a request
// INTPOS.001 into the request folder, the manager acknowledges it with
// INTPOS.STS in the response folder and later leaves its answer INTPOS.001
// there.
//
// Operations: sale CRT, confirmation CNF, non-confirmation NCN (undo of the
// last, unconfirmed transaction), administrative cancellation CNC and the
// administrative menu ADM. Local files (IMPRIME<n>.TXT, PENDENTE.TXT,
// TEF.TXT, the staging INTPOS.001) live in the local folder given.
//
// Every wait is bounded and pauses through the environment, which keeps the
// screen painted while the manager works. A request is written under a
// temporary name and renamed, so the manager never reads half of it; an
// answer is taken only when it is whole (its "999-999" line is there).

#include "tef/discado/ArquivoTef.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tef {

// What the exchange needs from the program: the message label, pauses that
// keep the screen alive, the management print, the information box and the
// operation log.
class IAmbienteTef {
public:
    virtual ~IAmbienteTef() = default;
    // The screen's message label; empty clears it.
    virtual void Mensagem(const QString &texto) = 0;
    // Pauses the exchange; the screen repaints and timers run meanwhile,
    // and the cashier's Esc ends it (PararEspera says so). Keys typed
    // meanwhile are the cashier's: the environment never drops them.
    virtual void Espera(int ms) = 0;
    // Prints the lines through the management print (80 columns).
    virtual void Imprime(const QStringList &linhas) = 0;
    // Information box, caption "Atenção".
    virtual void Informa(const QString &texto) = 0;
    // One line of the daily operation log.
    virtual void Registra(const QString &linha) = 0;
    virtual QDateTime Agora() = 0;
    // The cashier asked to stop waiting for the manager during the pauses
    // since the last call (Esc): the wait ends as one the manager did not
    // answer. An environment that offers it says so in its wait texts.
    virtual bool PararEspera() { return false; }
    virtual bool AceitaParar() const { return false; }
};

// The waits. The defaults are the protocol's: 1 s pauses, 10 attempts for a
// request (7 for the administrative menu) before the manager is taken as not
// running.
struct ConfiguracaoTef {
    int pausaMs = 1000;
    int tentativasVenda = 10;
    int tentativasAdministrativo = 7;
    // Acknowledgement of a confirmation, undo or cancellation.
    int tentativasConfirmacao = 10;
    // The answer after the acknowledgement: the customer may still be typing.
    int limiteRespostaMs = 180000;
    // How often a file is looked for while waiting.
    int intervaloVerificacaoMs = 100;
    // The cashier tears off the first copy of a re-printed receipt (the
    // second is printed then, or at once on Esc).
    int pausaDestaqueMs = 5000;
};
// The settings every new exchange starts with (tests shorten them).
ConfiguracaoTef &ConfiguracaoTefPadrao();

inline const QString MSG_GERENCIADOR_INATIVO = QStringLiteral("Gerenciador Padrão não está ativo!");
inline const QString MSG_SEM_RESPOSTA = QStringLiteral("O Gerenciador Padrão não respondeu à transação.");
inline const QString MSG_ESPERA_INTERROMPIDA =
    QStringLiteral("A espera pela resposta do Gerenciador Padrão foi interrompida pelo operador.");
inline const QString MSG_NAO_ENVIADA = QStringLiteral(" A transação não chegou ao Gerenciador Padrão: nada foi cobrado.");
inline const QString MSG_DESFEITA = QStringLiteral(" A transação foi desfeita.");
inline const QString MSG_NAO_DESFEITA = QStringLiteral(
    " Não foi possível desfazer a transação: ela será desfeita antes da próxima transação ou ao reiniciar o programa.");
// An answer written to its end that cannot be read: never taken as an
// approval nor as a refusal of something else.
inline const QString MSG_RESPOSTA_INVALIDA = QStringLiteral("Resposta do Gerenciador Padrão ilegível (%1).");

// What the screen says while the manager is waited for: what is waited for
// and for how long. `oQue` names the operation ("Cartão de R$ 49,80").
// Taking the request: the seconds waited so far and the limit.
QString TextoEsperaGerenciador(const QString &oQue, int segundos, int limiteSegundos);
// The answer: the time left and the limit, as m:ss.
QString TextoEsperaResposta(const QString &oQue, int restanteSegundos, int limiteSegundos);
// The pause for the first copy of a receipt to be torn off: the seconds
// left before the second copy is printed.
QString TextoDestaque(int restanteSegundos);

// Where a card transaction stands with the manager.
enum class EstadoTef {
    Solicitada,           // requested, answer not known yet
    Aprovada,             // approved, not confirmed: NCN undoes it
    Confirmada,           // CNF acknowledged: only a CNC undoes it
    Recusada,             // refused or cancelled at the manager
    Desfeita,             // NCN acknowledged
    CancelamentoAprovado, // CNC approved, its CNF not acknowledged yet
    Cancelada,            // CNC approved and confirmed
    CancelamentoRecusado, // the manager refused the CNC: the card stays charged
};

// One card transaction of a closing: its index, the folders of its operator
// and the fields the manager answered.
struct TransacaoTef {
    int n = 0;
    QString pastaRequisicao, pastaResposta; // as configured (Windows paths allowed)
    QMap<int, QString> campos;              // fields of the request and of the approved answer
    EstadoTef estado = EstadoTef::Solicitada;

    QString identificacao() const { return campos.value(IDENTIFICACAO); }
    QString rede() const { return campos.value(REDE); }
    QString nsu() const { return campos.value(NSU); }
    QString autorizacao() const { return campos.value(AUTORIZACAO); }
    QString tipo() const { return campos.value(TIPO_TRANSACAO); }
    QString valorCentavos() const { return campos.value(VALOR); }
};

// Outcome of an administrative cancellation.
enum class ResultadoCancelamento { Cancelada, Recusada, SemResposta };

class TTefDiscado {
public:
    TTefDiscado(IAmbienteTef &ambiente, const QString &pastaLocal,
                const ConfiguracaoTef &configuracao = ConfiguracaoTefPadrao());

    // Folders of the next request or administrative operation: the chosen
    // operator's REQUISICAO and RESPOSTA (Windows paths are mapped).
    QString sPastaRequisicaoTef;
    QString sPastaRespostaTef;

    // Sale request CRT of transaction n. 1 approved (IMPRIME<n>.TXT,
    // INTPOS<n>.001 and PENDENTE.TXT written), -1 refused or cancelled at the
    // manager (its message in the label), 0 the manager did not acknowledge
    // (the request is taken back) or took it and did not answer in time
    // (the answer never came or never became whole): then the request is
    // undone at once (DesfazSolicitada) and the transaction is Desfeita, or
    // still Solicitada when the manager did not acknowledge the undo either:
    // the caller keeps it until a later DesfazSolicitada settles it.
    int TefRequisitaVenda(const QString &documento, const QString &valor, int n, const QDateTime &momento,
                          QString &rede, QString &nsu, QString &autorizacao, QString &tipoTransacao,
                          TransacaoTef *transacao = nullptr);
    // Confirmation CNF; true once the manager acknowledged it (TEF.TXT goes
    // then; without an acknowledgement everything stays for a later retry).
    bool TefConfirma(const TransacaoTef &t);
    // The same for the transaction whose answer was saved as INTPOS<n>.001
    // (n = 0: the administrative INTPOS.001) in the current response folder.
    bool TefConfirma(int n);
    // Non-confirmation NCN of the last transaction, with the "Cancelada a
    // Transação" box once acknowledged.
    bool TefNaoConfirma(const TransacaoTef &t);
    // A sale request whose answer was never read (time-out, answer never
    // completed, a stop of the program): the manager may approve it at any
    // time, so it is undone. A late answer waiting in the response folder
    // is read first (a refusal ends it there; an approval lends its NSU and
    // network to the undo), then NCN names the request's identification.
    // True once settled (Recusada or Desfeita); false, still Solicitada,
    // while the manager does not acknowledge.
    bool DesfazSolicitada(TransacaoTef &t);
    // Reads the answer to the request `t` left in its response folder (the
    // answer itself or its saved copy) into `t`: Aprovada or Recusada. False
    // when there is none, whole and of this request.
    bool LeRespostaTardia(TransacaoTef &t);
    // Administrative cancellation CNC of an already confirmed transaction; its
    // answer is kept as CANCEL<k>.001.
    ResultadoCancelamento TefCancela(const TransacaoTef &t, int k, QString *mensagem = nullptr);
    // Undoes a closing: NCN for the unconfirmed transaction, then for each
    // confirmed one a CNC, its CNF and the cancellation receipt, each told in
    // a box; then the closing's files go. False when the manager did not
    // acknowledge something (the caller keeps the closing for a retry).
    bool DesfazTransacoes(QList<TransacaoTef> &transacoes);
    // Administrative menu ADM (n = 0). 1, -1 or 0 as for a sale.
    int TefAdministrativo(int n, const QDateTime &momento, TransacaoTef *transacao = nullptr);
    // Writes TEF.TXT (the number of transactions of the closing) and prints
    // IMPRIME<n>.TXT in two copies; the file stays.
    void TefImprimeComprovante(int n, int qtdeTransacoes);
    // Receipt again from a saved answer (CANCEL<n>.001 when there is one,
    // else INTPOS<n>.001; n = 0 the administrative answer) in two copies.
    // 1 printed, -1 the answer was a refusal, 0 no saved answer.
    int TefImprimeTransacao(int n, const QString &pastaResposta);

    // Files of a closing that are no longer needed: INTPOS<k>.001 and
    // CANCEL<k>.001 in each transaction's response folder, IMPRIME<k>.TXT,
    // PENDENTE.TXT and TEF.TXT.
    void LimpaArquivosFechamento(const QList<TransacaoTef> &transacoes);
    // After the administrative operation: its copies and answer files.
    void LimpaArquivosAdministrativo();

    // Local files.
    QString ArquivoLocal(const QString &nome) const;
    QString PastaLocal() const { return m_pastaLocal; }
    // A configured folder on this machine, with a trailing '/'.
    static QString PastaMapeada(const QString &pasta);

    const ConfiguracaoTef &Configuracao() const { return m_cfg; }
    IAmbienteTef &Ambiente() { return m_amb; }

    // The box that tells the cashier what became of a transaction: the title,
    // then the sale, network, NSU and amount.
    void CaixaTransacao(const QString &titulo, const TransacaoTef &t);
    // Its lines: the sale (when known), network, NSU and amount.
    static QString DadosTransacao(const TransacaoTef &t);

private:
    enum class Espera { Pronta, Invalida, SemResposta, Interrompida };
    // The last EsperaStatus ended at the cashier's request.
    bool m_statusInterrompido = false;

    void EnviaRequisicao(const QString &pastaRequisicao, const QByteArray &bytes);
    void LimpaRespostaAnterior(const QString &pastaResposta);
    // The waits tell the screen what they wait for (`oQue`) and how long.
    bool EsperaStatus(const QString &pastaResposta, int tentativas, const QString &oQue);
    Espera EsperaResposta(const QString &pastaResposta, const QString &identificacao, ArquivoTef &resposta,
                          QByteArray &bytes, const QString &oQue);
    int Requisicao(const QString &operacao, const QString &documento, const QString &valor, int n,
                   const QDateTime &momento, int tentativas, bool venda, TransacaoTef *transacao);
    bool EnviaEConfirma(const QString &pastaRequisicao, const QString &pastaResposta, const QByteArray &bytes,
                        const QString &oQue);
    void Trace(const QString &texto, int brancos);
    static void Remove(const QString &arquivo);
    static bool Grava(const QString &arquivo, const QByteArray &bytes);

    IAmbienteTef &m_amb;
    QString m_pastaLocal;
    ConfiguracaoTef m_cfg;
};

} // namespace tef
