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
// number of a file that went out: the station's next remittance of the
// account registers every open boleto it numbered that no such file holds
// (one whose file could not be written, one printed at a sale), once. A
// remittance file is written under a name of its own station and account
// (".pendente") and a copy kept in ARQUIVOS in the transaction that takes its
// number; only after that commit does it get the name the bank's uploader
// looks for. Pending files are settled where they are found, with the
// account's row locked: at the station's start (its own) and before any
// station writes a remittance of the account in that folder, so that
// number N+1 never reaches the bank's folder before N. A file whose copy is
// in the database gets its name; one whose copy is not (its run stopped
// before its commit) is set aside (".nao-registrada") and the boletos its
// station numbered and no remittance holds go in the remittance being
// written (at the start, one written for them).
//
// A settled instalment's write-off is owed to the bank from the
// settlement's commit (cash_receivables/data/BaixasBoleto.h): offered again
// at the station's start and before any remittance of the account until a
// committed remittance holds it or the cashier declines it.
#include "cash_receivables/boletos/Bancos.h"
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
    // The older form: flags and remittance written at once, a new number
    // stored without bar code, an existing one only read; always a
    // registration.
    bool InsereBoleto1(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne);
    // Shows the batch in the preview, where it is printed.
    void ImprimeBoletos() override;
    QString GerarPdfBoletos() override;
    bool EnviaEmail() override;
    // Opens the batch's remittance on the account: the number it expects
    // (the account's counter, read and left as it is; 0 when the account
    // cannot be read). The counter is taken by GerarRemessa, with the file.
    int IniciaRemessa(int iCodConta) override;
    // The batch's remittance file: each instalment once; a boleto printed
    // again is no new registration. A batch with nothing to register or
    // write off writes no file and takes no number (said as such). For the
    // remittance IniciaRemessa opened, the account's number is taken, the
    // batch's new boletos marked with it and the file written in one
    // transaction: a number goes out only with a file that holds a boleto,
    // and two stations never take the same one. Any other number is the
    // caller's and written as given.
    bool GerarRemessa(int iCodRemessa) override;

    // Called once the remittance file is on disk and before the transaction
    // that takes its number commits, with the file's path (tests stop the
    // program there); and once it committed, before the file gets its name.
    static std::function<void(const QString &)> AntesDeConfirmarRemessa;
    static std::function<void(const QString &)> DepoisDeConfirmarRemessa;

    // What a run of this station that stopped left owed to the bank: the
    // remittance files it left under their pending name, in every account's
    // folder, are settled (one no commit holds is set aside by a remittance
    // written now, which takes its boletos along); the boleto write-offs it
    // recorded and neither wrote nor had declined are offered again.
    void ConcluiPendenciasDaPartida();

    // The batch laid out as printed.
    pdv::print::RenderedDocument DocumentoBoletos() const;
    // The remittance file written by the last GerarRemessa ("" when none)
    // and its number.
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
    enum class Numeracao { Numerada, JaNumerada, Falhou };

    bool Insere(int iCodCtr, int iSeq, int iCodRemessa, bool bCarne, TipoOcorrencia ocorrencia, int iParc, int iTotParc,
                bool bAntigo);
    bool LeParcela(int iCodCtr, int iSeq, Titulo &t, Gravado &gravado);
    bool NumeroExistente(Titulo &t, const Gravado &gravado, bool bAntigo);
    Numeracao NumeroNovo(Titulo &t, int iCodRemessa, bool bCarne, Gravado &gravado, bool bAntigo);
    bool AtualizaCodigos(const Titulo &t);
    bool ExecutaNaParcela(const QString &sql, int iCodCtr, int iSeq,
                          const std::function<void(pdv::db::Query &)> &parametros, const QString &erro);
    bool MontaCodigos(Titulo &t);
    // The remittance IniciaRemessa opened, when `iCodRemessa` is its number:
    // its instalments are marked when its file is written.
    bool RemessaAberta(int iCodRemessa) const;
    // The file of `d` in the remittance folder; its path. ErroBoleto when
    // it cannot be written whole.
    QString GravaArquivoRemessa(const DadosRemessa &d);
    // Files of a number the account has not given yet: left by a run that
    // wrote its file and stopped before its commit. Set aside, never sent.
    void AfastaSobrasDaRemessa(int numero);
    // The account's number taken for `d`, its registrations and write-offs
    // marked with it and its file written, in one transaction; the file's
    // path. A registration or write-off that a remittance holds by then is
    // left out; "" (and nothing taken) when nothing is left. The boletos it
    // takes along from stopped runs of other stations are added to
    // `acrescentadas`.
    QString NumeraEGravaRemessa(DadosRemessa &d, QStringList &acrescentadas);
    // The open boletos of the account that no remittance holds, besides
    // those `d` has, numbered by this station or by one of `outras` (as
    // their pending files name them): added to `d` as registrations; their
    // instalments ("code/sequence"). Database errors reach the caller.
    QStringList AcrescentaPendentes(DadosRemessa &d, const QStringList &outras = {});
    // The write-offs of the account still owed and not in `d`, offered to
    // the cashier: those she accepts are added to `d`.
    void AcrescentaBaixasDevidas(DadosRemessa &d);
    // Asks about each write-off; records each "Não". The accepted ones.
    QList<BaixaBoletoDevida> OfereceBaixas(const QList<BaixaBoletoDevida> &baixas);

    // How far the account's pending files are settled: those whose copy the
    // database holds are renamed (always); this station's others set aside;
    // other stations' others set aside too, once the remittance that takes
    // their boletos commits.
    enum class Acerto { Registrados, DaEstacao, Todos };
    struct Pendentes {
        QStringList avisos;  // what could not be done, said once the account is free
        QStringList estacoes; // other stations whose files no commit holds (as the names give them)
        QStringList afastar;  // those files, set aside after the commit
    };
    // The account's files under their pending name in its remittance
    // folder, any station's, settled as far as `acerto` says. Runs with the
    // account's row locked by `tr`.
    Pendentes ConcluiArquivosPendentes(pdv::db::Transaction &tr, Acerto acerto);
    // The same in a transaction of its own that locks the account's row;
    // what could not be done.
    QStringList ConcluiPendentesDaConta(Acerto acerto);
    // Whether the account's folder holds a file under a pending name.
    bool HaPendentes() const;
    // The end of the pending name of this station's files of the account.
    QString SufixoPendente() const;
    // A message about an instalment: said at once, or kept for the end of
    // the remittance's transaction while it holds the account.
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
    QStringList m_avisosRemessa; // said after the remittance's transaction
    bool m_adiaAvisos = false;   // messages go to m_avisosRemessa meanwhile
    bool m_partida = false;      // the start's remittances: one with nothing to send says nothing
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
// Adds ConcluiPendenciasDaPartida to the checks of the company choice (once
// a run; the program's module is created after them, so a module of its
// own does it), and takes it away again.
void InstalaPendenciasBoletos();
void DesinstalaPendenciasBoletos();

} // namespace boletos
