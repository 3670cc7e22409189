#pragma once
// "Smart TEF": the card part of a sale paid on the store's POS terminal
// through the SmartTEF service. One payment order for the amount (credit,
// debit or PIX), polled every three seconds; the screen closes two seconds
// after the payment is confirmed. It records nothing itself.
//
// Leaving while an order is still open looks at it once more: a payment that
// arrived counts; otherwise the order is cancelled at the service, so the
// terminal cannot take a payment for a sale that was left.
//
// Given an order of the sale the terminal approved before a stop of the
// program (sPayIdentAprovado), the screen sends no new order: it checks that
// one at the service and takes its payment; leaving leaves it approved.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "tef/PagamentoCartao.h"
#include "tef/smarttef/VUZoTEFSmartTEFAPI.h"
#endif

#include <QDialog>
#include <QPointer>
#include <QSet>

namespace pdv::ui {
class FechaSozinho;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmSmartTef : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSmartTef(QWidget *parent = nullptr);
    ~TfrmSmartTef() override;

    // ---- Set by the caller ----
    int iCodigo_Venda = 0;
    int iCodigo_Orcamento = 0;
    int iCodigo_FormaPagamento = 0;
    QString sPreTexto;
    bool bPodeLancamentoEfetuado = false;
    int Tag = 0;
    // An order of this sale approved before a stop of the program.
    QString sPayIdentAprovado;

    // ---- Set by the screen ----
    int iTipoRecebimento = 0;
    QString sSerialPOS;
    QString sCodTransacao;
    QString sPayIdent;
    // The order as last seen (brand, NSU, authorization once paid).
    TVUZoSmartTEFCardDetails OrdemAtual;

    TVUZoSmartTEF VUZoSmartTEF;

    // ---- Controls ----
    QLineEdit *edtCodCli = nullptr;
    QLineEdit *edtNome = nullptr;
    QLabel *lblValor = nullptr;
    QLineEdit *edtValor = nullptr;
    QLabel *lblMensagem = nullptr;
    // What a call to the service waits for, its seconds, and that Esc ends it.
    QLabel *lblEspera = nullptr;
    QPushButton *btnPagar = nullptr;   // Tag 0
    QPushButton *btnCredito = nullptr; // "1 - Cartao Crédito", Tag 1
    QPushButton *btnDebito = nullptr;  // "2 - Cartao Debito", Tag 2
    QPushButton *btnPix = nullptr;     // "3 - Pix", Tag 3
    QPushButton *btnCancelar = nullptr;
    QTimer *TimerConsulta = nullptr;   // 3000 ms
    QTimer *TimerFechar = nullptr;     // 2000 ms
    QTimer *TimerIniciar = nullptr;    // 1000 ms

    // ---- Handlers ----
    void FormShow();
    void BotaoPagamentoClick(int iTipo);
    void CriaOrdemPagamento(int iTipo);
    void TimerConsultaTimer();
    void TimerIniciarTimer();
    // The message of a status, acting on it.
    QString TrataStatusPagamento(const QString &sStatus);
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void MontaTela();
    void LeConfiguracao();
    void HabilitaBotoes(bool sim);
    void AguardaSemBotao();
    QList<QPushButton *> Botoes() const;
    // Queries the order; false when the service refused or failed.
    bool Consulta(TVUZoSmartTEFCardDetails &ordem, QString *erro = nullptr);
    bool OrdemAberta() const;
    bool TeclaForm(class QKeyEvent *k);

    bool m_mostrado = false;
    bool m_ocupado = false;
    // The cashier ended a wait on the service (Esc): the screen leaves as
    // its Esc does, the calls of that leaving not waited for.
    bool m_esperaInterrompida = false;
    bool m_cancelando = false;
    void PedeSaida();
    // The limit of one call to the service (the countdown's seconds).
    int LimiteDaChamada();
    bool m_ordemEnviada = false;
    bool m_saindo = false;
    bool m_configurado = false;
    bool m_aprovadaAntes = false;
    // Orders of this screen that ended (refused or cancelled): a later query
    // by charge id never takes them for the current one.
    QSet<QString> m_encerradas;
    pdv::ui::FechaSozinho *m_fechaSozinho = nullptr;
};

extern QPointer<TfrmSmartTef> frmSmartTef;
