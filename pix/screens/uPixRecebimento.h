#pragma once
// "Pix - Recebimento": takes one PIX payment. When shown it makes an
// immediate charge at the payment form's provider, shows its QR code and
// copy-and-paste text (also on the customer monitor), polls it every 5
// seconds until it is paid and counts its lifetime down; the charge and its
// payment are kept in table PIX, and the payment is handed back (Resultado).
//
// A payment is never missed: a poll that fails is repeated (the status says
// "ERRO AO CONSULTAR" meanwhile); at the end of the lifetime and when the
// screen closes, a charge without a recorded payment is queried once more
// and removed at the provider; one the provider would not remove stays
// recorded as open and is found again (by the next charge of the same sale
// or credit, or at the next start) and its payment recorded, never charged
// twice.
//
// Keys: Esc closes (the charge is removed), Alt+C copies the text, Alt+I
// prints the voucher, F4 shows the charges of table PIX, F5 goes back.
//
// Esc (or the close box) during a request to the provider ends its wait at
// once and closes the screen: the charge is then queried and removed within
// a few seconds (cancelamentoMs); what the provider leaves unanswered stays
// recorded as open and is settled as above.
//
// A screen about to close by itself (a payment, a charge removed as it
// closes, an expiry) says under its status what became of the charge and
// the seconds left; Esc or Enter closes it at once, and a key typed in it
// stops the countdown: it then waits for the cashier.
#ifndef Q_MOC_RUN
#include "pix/VUZoPIXEnums.h"
#include "pix/screens/udmPix.h"
#include "platform/base/Currency.h"
#include "sale/screens/PagamentosFechamento.h"
#endif

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QStringList>

namespace pdv::ui {
class FechaSozinho;
}

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

// The screen's timings (the tests shorten them).
struct TemposTelaPix {
    int consultaMs = 5000;       // poll
    int cronometroMs = 1000;     // countdown
    int fechaMs = 3000;          // close after a payment or an expiry
    int esperaRemocaoMs = 1000;  // after a removal, before the last query
    int esperaFinalMs = 3000;    // after that query, what became of the charge is read
    int cancelamentoMs = 4000;   // the check of a charge left open when the screen closes
};
TemposTelaPix &TemposPix();

class TfrmPixRecebimento : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPixRecebimento(QWidget *parent = nullptr);
    ~TfrmPixRecebimento() override;

    // ---- Set by the caller before showing ----
    QLineEdit *edtCodFormaPagamento = nullptr; // hidden: the payment form's code
    QLineEdit *edtValor = nullptr;             // the amount, "10,50"
    QLineEdit *edtCodCli = nullptr, *edtNomeCli = nullptr;
    QLabel *lblFormaPagamento = nullptr;       // code + " - " + name
    QLineEdit *edtPixChave = nullptr;          // hidden: PIX_TIPO + ": " + PIX_CHAVE
    QLabel *lblReferencia = nullptr;           // "VENDA", "RECEB" or "CREDIT", with the code below
    int iCodReferencia = 0;                    // the sale, receipt or credit

    // The order of a sale closing or of a receiving screen, in one step.
    void Prepara(const PedidoCobrancaPix &pedido);

    // ---- Hand-over (empty sE2E: nothing received) ----
    RespostaCobrancaPix Resultado;

    // ---- State ----
    QString sFluxoDadosTxID, sFluxoDadosQRCode, sFluxoDadosE2E;
    bool bFluxoDadosEmErro = false;
    TVUZoPIXStatusCobranca FluxoDadosStatusCobranca = stcNENHUM;
    QDateTime tHoraFinal;

    // ---- Display ----
    QStackedWidget *pgPrincipal = nullptr;
    QWidget *tsPix = nullptr, *tsConsultas = nullptr;
    QLabel *pnFluxoStatus = nullptr;
    QLabel *lblCronometro = nullptr;
    // While a request waits for the provider: the seconds left of it, and Esc;
    // while the screen counts down to its close: what became of the charge.
    QLabel *lblEspera = nullptr;
    QWidget *pnlQrCode = nullptr;
    QLabel *imgQrCode = nullptr;
    QPlainTextEdit *mmResultPix = nullptr;
    QPushButton *btnCopiar = nullptr, *btnImprimir = nullptr, *btnConsultaPix = nullptr, *btnPix = nullptr,
                *btnFechar = nullptr;
    QTableWidget *gridPix = nullptr;
    QPushButton *btnBuscarPix = nullptr, *btnConsultarPix = nullptr;
    QPlainTextEdit *mmConsulta = nullptr;
    QTimer *tmConsultarPagto = nullptr, *tmCronometro = nullptr, *tmFecharTela = nullptr;
    QTimer *tmContagemFechamento = nullptr; // the close's countdown, under the status

    // ---- Handlers ----
    void FormShow();
    void CriaCobranca();
    void ConsultaCobranca();
    void tmConsultarPagtoTimer();
    void tmCronometroTimer();
    void tmFecharTelaTimer();
    void btnCopiarClick();
    void btnImprimirClick();
    void btnBuscarPixClick();
    void btnConsultarPixClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Reinicia();
    void MostraStatus();
    void Recebido(const QString &sE2E, Currency cValorPago);
    bool TemCobrancaAberta() const;
    bool ConsultaERemove(const QDeadlineTimer &prazo);
    // The cashier ended a wait on the provider: the screen closes.
    void Desiste();
    // The removal failed: the cashier is told the code can still be paid.
    // bSemResposta: the provider did not answer (it was not a refusal).
    void AvisaCobrancaAberta(bool bSemResposta = false);
    bool CobrancaAnteriorPaga();
    RegistroPix Registro() const;
    Currency Valor() const;
    void MostraQrCode();
    void MonitorInicial();
    // The screen closes by itself in `ms`, saying what became of the charge.
    void FechaEm(int ms);
    void MostraFechamento();
    QString Destino() const;
    // A code scanned while the screen says what became of the charge: not
    // an answer, nothing of it is recorded; said there, and the screen waits.
    bool TeclaNoFim(QKeyEvent *tecla);
    void LidoNoFim(const QString &codigo);
    QString NotaDosLidos() const;

    QImage m_qr;
    bool m_mostrado = false;
    bool m_ocupado = false;
    bool m_fechando = false;
    bool m_avisouErro = false;
    bool m_monitorMostrado = false;
    bool m_pago = false;
    bool m_desistiu = false;
    bool m_cancelando = false;
    // The result asked for when the screen was closed, kept while it says
    // what became of the charge (-1: none yet).
    int m_resultadoFinal = -1;
    bool m_noFim = false;      // saying what became of the charge, closing
    QString m_lendoNoFim;      // a code being read then, its Enter not yet
    QStringList m_lidosNoFim;  // codes read then, named
    pdv::ui::FechaSozinho *m_fechaSozinho = nullptr;
};

// The screen while it is open (empty otherwise).
extern QPointer<TfrmPixRecebimento> frmPixRecebimento;

// A readable listing of a charge and its payments, as the query page shows it.
QString DescreveCobrancaPix(TVUZoPIXCobCompleta &cob);
