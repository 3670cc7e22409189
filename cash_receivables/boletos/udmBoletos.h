#pragma once
// The boleto module: turns receivable instalments (CONTAS_RECEBER) into
// boletos of one of the shop's bank accounts (CONTAS_CORRENTE), stores the
// number, bar code and digitable line on each instalment, prints them,
// writes them as one PDF, e-mails that PDF and writes the bank's remittance
// file. Created at start-up after the central data module and alive until
// the program ends (global DMBoletos, core/data/Modulos.h); InstalaBoletos
// registers it.
//
// A number is taken from the account's counter, stored on the instalment
// with the station that took it and the counter advanced in one transaction
// with the account row locked, before the boleto can be printed: a number
// that went on paper (or into a PDF that then failed) is never handed out
// again, and two stations never take the same one. An instalment has one
// boleto: the station that numbered it registers it; another station's
// batch that reaches it is told which number it has and leaves it out. The
// numbering station's later batch prints it again (a reprint), which a
// remittance registers only when no remittance holds it yet.
//
// A boleto is in a remittance once CONTAS_RECEBER.COD_REMESSA holds the
// number of a committed remittance. The bank's outbox (SaidaBanco.h) keeps
// each remittance, its file and where it was delivered: a remittance takes
// the account's number, its boletos and write-offs and its file's copy in
// one transaction, and is then written into the station's remittance
// folder, after every number below it that no folder got yet. The
// station's next remittance of the account, or its start, also takes the
// boletos it numbered that no remittance holds (one whose file could not be
// written, one printed at a sale), and so does any station for those of a
// station that no longer runs (EstacoesEmExecucao.h).
//
// A settled instalment's write-off is owed to the bank from the
// settlement's commit (cash_receivables/data/BaixasBoleto.h): asked again,
// by the station that answers for it, at its start and before any
// remittance of the account, until a committed remittance holds it or the
// cashier declines it; a station that no longer runs leaves it to the next
// station that remits that account or starts, which says whose it was.
#include "cash_receivables/boletos/Bancos.h"
#include "cash_receivables/boletos/SaidaBanco.h"
#include "cash_receivables/boletos/Remessa.h"
#include "cash_receivables/boletos/LayoutBoleto.h"
#include "cash_receivables/data/BaixasBoleto.h"
#include "core/data/Modulos.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace boletos {

class TDMBoletos final : public ::TDMBoletos {
public:
    TDMBoletos();
    ~TDMBoletos() override;
    TDMBoletos(const TDMBoletos &) = delete;
    TDMBoletos &operator=(const TDMBoletos &) = delete;

    // Loads the account and sets bank, beneficiary, folders and layouts;
    // false (and nothing changed) when the account does not exist.
    // iPadraoImpressa: 0 the account's print layout, 1 invoice, 2 booklet,
    // 3 standard, 4 standard with delivery receipt.
    bool ConfiguraBoleto(int iCodConta, int iPadraoImpressa);
    bool IniciaBoleta(int iCodConta, int iPadraoImpressa) override;
    bool InsereBoleto(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne, OcorrenciaBoleto ocorrencia, int iParc = 0,
                      int iTotParc = 0) override;
    // The older form: the booklet flag written at once, a new number stored
    // without bar code, an existing one only read; always a registration.
    bool InsereBoleto1(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne);
    // Shows the batch in the preview, where it is printed.
    void ImprimeBoletos() override;
    QString GerarPdfBoletos() override;
    bool EnviaEmail() override;
    // Opens the batch's remittance on the account: the number it expects
    // (the account's counter, read and left as it is; 0 when the account
    // cannot be read). The counter is taken by GerarRemessa.
    int IniciaRemessa(int iCodConta) override;
    // The batch's remittance: each instalment once; a boleto printed again
    // is no new registration. A batch with nothing to register or write off
    // takes no number (said as such, with where its titles went). Otherwise
    // the account's next number is taken, the batch's boletos and
    // write-offs marked with it and its file stored, in one transaction (two
    // stations never take the same number, and a number never goes without
    // a boleto); then the file is written into this station's folder after
    // every earlier number no folder has yet (one whose delivery another
    // station began into a folder this one cannot see holds it back, said,
    // until that station ends it). A batch that opened no
    // remittance (IniciaRemessa) opens it here: every number is the
    // account's. True once the file is in a folder.
    bool GerarRemessa(int iCodRemessa) override;

    // Called, in tests, with the path the remittance's file gets in this
    // station's folder: before the transaction that takes its number
    // commits, and once it committed, before the file is written.
    static std::function<void(const QString &)> AntesDeConfirmarRemessa;
    static std::function<void(const QString &)> DepoisDeConfirmarRemessa;

    // What the bank is owed that no running station answers for, at this
    // station's start: its copies of numbers another station delivered
    // meanwhile are set aside; every committed remittance no folder got yet
    // is written into this station's folder, in order; the boletos it or a
    // station no longer running numbered and no remittance holds, and the
    // write-offs they owe that no cashier answered (asked here), go in a
    // remittance written now, one per account.
    void ConcluiPendenciasDaPartida();

    // The batch laid out as printed.
    pdv::print::RenderedDocument DocumentoBoletos() const;
    // The file of the last GerarRemessa's remittance, where it was written
    // ("" when none was), and its number.
    QString ArquivoRemessa() const { return m_arquivoRemessa; }
    int NumeroRemessa() const { return m_arquivoRemessa.isEmpty() ? 0 : m_remessa.numero; }

    const QList<Titulo> &ListaBoletos() const { return m_titulos; }
    const Banco *BancoAtual() const { return m_banco.get(); }
    const Cedente &CedenteAtual() const { return m_cedente; }
    LayoutRemessa LayoutRemessaAtual() const { return m_layoutRemessa; }
    LayoutImpressao LayoutImpressaoAtual() const { return m_layoutImpressao; }
    QString DirArqRemessa() const { return m_dirRemessa; }

    qint64 iNossoNumero = 0;
    int iLenNossoNumero = 0;
    int iConta = 0;
    QString sDirArqPDF_HTML;
    QString sEmail;

    // The station the batch numbers for (the station's name when the batch
    // began).
    QString sEstacao;

private:
    // What an instalment holds of its boleto.
    struct Gravado {
        QString numero;  // NOSSO_NUMERO_BOLETO_PRE
        QString estacao; // the station that numbered it ("" before stations were kept)
        int remessa = 0; // COD_REMESSA: the remittance that registered it (0: none)
    };
    enum class Numeracao { Numerada, JaNumerada, ContaOcupada, Falhou };
    // How a step that takes the account's row went: done; the row held by
    // another station past the wait; the cashier stopped waiting.
    enum class Vez { Feita, Ocupada, Desistiu };

    bool Insere(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne, TipoOcorrencia ocorrencia, int iParc, int iTotParc,
                bool bAntigo);
    bool LeParcela(int iCodCtr, int iSeq, Titulo &t, Gravado &gravado);
    bool NumeroExistente(Titulo &t, const Gravado &gravado, bool bAntigo);
    Numeracao NumeroNovo(Titulo &t, bool bCarne, Gravado &gravado, bool bAntigo);
    bool AtualizaCodigos(const Titulo &t);
    bool ExecutaNaParcela(const QString &sql, int iCodCtr, int iSeq,
                          const std::function<void(pdv::db::Query &)> &parametros, const QString &erro);
    bool MontaCodigos(Titulo &t);
    // The remittance IniciaRemessa opened, when `iCodRemessa` is its number:
    // its instalments are marked when its number is taken.
    bool RemessaAberta(int iCodRemessa) const;
    // The account's number taken for `d`, its registrations and write-offs
    // marked with it and its file stored, in one transaction; the number.
    // A registration or write-off that a remittance holds by then, or a
    // write-off this station no longer answers for, is left out (kept in
    // m_foraDaRemessa); 0 (and nothing taken) when nothing is left.
    int NumeraEGuardaRemessa(DadosRemessa &d);
    // The open boletos of the account that no remittance holds, besides
    // those `d` has, numbered by this station or by one that no longer
    // runs: added to `d` as registrations; their instalments
    // ("code/sequence"). Database errors reach the caller.
    QStringList AcrescentaPendentes(DadosRemessa &d);
    // The write-offs of the account this station answers for (taking over
    // those of a station no longer running) and `d` lacks, offered to the
    // cashier: those she accepts are added to `d`.
    void AcrescentaBaixasDevidas(DadosRemessa &d);
    // Asks about each write-off; records each "Não". The accepted ones.
    QList<BaixaBoletoDevida> OfereceBaixas(const QList<BaixaBoletoDevida> &baixas);
    // Writes into this station's folder every committed remittance of the
    // account no folder has yet; what the cashier must know is said.
    void EntregaDaConta();
    // What the cashier must know of a delivery of `conta`.
    QStringList DitoDaEntrega(const ResultadoEntrega &r, int conta) const;
    // Runs `passo` (a transaction of its own that takes the account's row,
    // waiting for it at most the seconds it is given) until it does not
    // meet the row held by another station: each try waits a second, the
    // status window counting down the batch's wait, which Esc ends. A batch
    // that met the row held past its wait only tries again, without
    // waiting. Other errors reach the caller.
    Vez NaContaLivre(const std::function<void(int esperaSegundos)> &passo);
    // Why the batch went without the account's row, for its messages.
    QString ContaEmUso() const;
    // Says which instalments of the batch went without a boleto because
    // the account's row was held, once.
    void DizSemNumero();
    // What became of the batch's titles that are in no new remittance, one
    // sentence each, for the message that says nothing was written.
    QStringList DestinoDoLote(const QList<Titulo> &titulos);
    // Whether the account has work for the start: owed write-offs, or
    // numbered boletos that no remittance holds.
    bool HaPendenciasNaConta(int conta);
    // A message about an instalment.
    void Avisa(const QString &texto);
    void Adiciona(const Titulo &t);
    pdv::db::Database *BaseDados() const;

    std::unique_ptr<boletos::Banco> m_banco;
    Cedente m_cedente;
    LayoutRemessa m_layoutRemessa = LayoutRemessa::C400;
    LayoutImpressao m_layoutImpressao = LayoutImpressao::Padrao;
    QString m_dirRemessa, m_dirRetorno, m_dirLogos;
    QString m_especieMod, m_carteira, m_especieDoc, m_localPagamento;
    bool m_aceite = false;
    QList<Titulo> m_titulos;
    QHash<QString, QString> m_conta; // the account's row as last read
    QString m_arquivoRemessa;
    bool m_partida = false;      // the start's remittances: one with nothing to send says nothing
    QList<Titulo> m_foraDaRemessa; // the last remittance's titles another remittance or station took
    Vez m_esperaConta = Vez::Feita; // how the batch's last wait for the account's row ended
    QStringList m_semNumero;          // instalments ("code/sequence") left unnumbered by a held row
    // The batch's remittance opened by IniciaRemessa: its account, the
    // number it expected, the number its file took.
    struct Remessa {
        int conta = 0;
        int esperado = 0;
        int numero = 0;
        bool gerada = false;
    } m_remessa;

    pdv::db::Transaction IBTrBoleto;
    pdv::db::Query QBuscaParc, QCliente, QConta;
};

// Registers the module as the program's boleto module; the start-up creates
// it in its place.
void InstalaBoletos();
// Adds to the checks of the company choice (and of a connection back) this
// station's entry among the running stations, at once, and
// ConcluiPendenciasDaPartida once a run, beside the start: once the main
// window is up and nothing modal covers it (the program's module is created
// after them, so a module of its own does it); and takes them away again.
void InstalaPendenciasBoletos();
void DesinstalaPendenciasBoletos();
// The start's remittance work is still to run, or runs (tests wait for it).
bool PendenciasDaPartidaAgendadas();

} // namespace boletos
