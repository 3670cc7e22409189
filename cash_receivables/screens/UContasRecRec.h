#pragma once
// "Contas a Receber [Recebimento]": the checkout's window on the shop's own
// credit. It lists a customer's open instalments (or those of a document
// number or of a booklet's bar code) with interest and fine up to a
// reference date, the instalments paid since a date, the customer's totals,
// limit and situation. From it the operator chooses instalments (one by
// one, all, or up to an amount) and receives them, prints a statement or a
// booklet page, sees the items of the sale behind an instalment, changes
// the value, due date and note of one or deactivates it, and blocks or
// unblocks the customer.
//
// Keys: F2 in the customer code opens the customer look-up (in the grids it
// goes back to the code); Delete on the open grid deactivates the
// instalment, F6 changes it; Esc hides the change panel, or leaves.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "cash_receivables/screens/URecebimentoPDV.h"
#include "platform/base/Currency.h"
#include "platform/db/ResultModel.h"
#endif

#include <QDialog>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TfraCreditoCliente;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmContasRecRec : public QDialog, public IParcelasEscolhidas {
    Q_OBJECT
public:
    explicit TFrmContasRecRec(QWidget *parent = nullptr);
    ~TFrmContasRecRec() override;

    enum Modo { Cliente = 0, Documento = 1, LeitorCodBarra = 2 };

    // ---- Handlers ----
    void FormShow();
    void EdtCodCliExit();
    void btnCarregarAbertosClick();
    void PcCredChange();
    void rdgConsultaClick();
    void EdtDataJurosExit();
    void BtnSelTudoClick();
    void btnSelValorClick();
    void BtnRecClick();
    void BtnExtClick();
    void btnImprimirCarneClick();
    void BtnItensClick();
    void AlterarValorVencimento1Click();
    void btnObsGravarClick();
    void btnObsCancelarClick();
    void ExcluirLanamento1Click();
    void BtnAlterarSituacaoClick();
    void BtnConsCliClick();

    int Modo() const;
    void DefineModo(int modo);
    // Rows of the open list that are chosen, in order.
    QList<int> LinhasEscolhidas() const;
    void EscolheLinha(int linha, bool escolhida = true);

    // IParcelasEscolhidas.
    QList<ParcelaRecebida> Escolhidas() const override;
    void Desmarca(int iCodCtr, int iSeq) override;
    void AposRecebimento() override;

    // ---- Controls ----
    QGroupBox *rdgConsulta = nullptr;
    QButtonGroup *rdgBotoes = nullptr;
    QLabel *lblCodigo = nullptr;
    QLineEdit *EdtCodCli = nullptr, *EdtNomeCli = nullptr, *EdtDocumento = nullptr, *EdtDataRecebidas = nullptr,
              *EdtDataJuros = nullptr;
    QPushButton *BtnConsCli = nullptr, *btnCarregarAbertos = nullptr;
    QCheckBox *CheckEmp = nullptr, *chkReceberSemJuros = nullptr;
    QTabWidget *PcCred = nullptr;
    QTableView *DBGridARec = nullptr, *DBGridRec = nullptr;
    pdv::db::ResultModel *QConsARec = nullptr, *QConsRec = nullptr;
    QLabel *LBruto = nullptr, *LAcres = nullptr, *LDesc = nullptr, *LDevol = nullptr, *LLiquido = nullptr,
           *lblTituloLiquido = nullptr, *LLimiteCred = nullptr, *LSaldoDev = nullptr, *LSaldoAtual = nullptr,
           *LAtrasado = nullptr, *LSit = nullptr;
    TfraCreditoCliente *fraCreditoCliente1 = nullptr;
    QWidget *PanelObs = nullptr;
    QLineEdit *edtVencimento = nullptr, *EdtObs = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr;
    QPushButton *btnObsGravar = nullptr, *btnObsCancelar = nullptr;
    QPushButton *BtnSelTudo = nullptr, *btnSelValor = nullptr, *BtnRec = nullptr, *BtnExt = nullptr,
                *BtnItens = nullptr, *btnImprimirCarne = nullptr, *BtnAlterarSituacao = nullptr, *BtnSair = nullptr;
    QAction *AlterarValorVencimento1 = nullptr, *ExcluirLanamento1 = nullptr;

    // Screen state.
    Currency cLimiteCliente;
    int iDiasNegativacao = 0;
    int iPosCodCtr = 0, iPosSequencia = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void CarregaAbertas();
    void CarregaRecebidas();
    void LimpaInformacoes();
    void HabilitaBotoes(bool habilita);
    bool Teclas(class QKeyEvent *ke, QWidget *alvo);
    int LinhaAtual() const;

    bool m_mostrado = false;
    bool m_fechado = false;
    bool m_modoDefinido = false;
    int m_iCodCtrAlterado = 0, m_iSeqAlterado = 0;
};

// Registers "TFrmContasRecRec" (fields "EdtCodCli" and "CarregaAbertos"
// load a customer's open instalments as the screen opens).
void InstalaTelaContasReceber();
void DesinstalaTelaContasReceber();
