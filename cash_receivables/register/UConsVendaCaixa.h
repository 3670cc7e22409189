#pragma once
// "Conferência de Vendas/Caixa": choose a company, a register, an operator
// and a date range or one register period; "&Carregar" (F5) loads every
// total and list of what moved through the register. From there: the
// summary on the receipt printer (F6), the register-control report (F7),
// the second copy of a withdrawal or deposit (F8 in the movement list),
// deleting one (Del in that list), the sales list as a spreadsheet
// (Ctrl+E in it), and the correction of a period's hours.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "cash_receivables/register/ImpressoesConferencia.h"
#include <map>
#endif

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
namespace pdv::db {
class ResultModel;
}

class TFrmConsVendaCaixa : public QWidget {
    Q_OBJECT
public:
    explicit TFrmConsVendaCaixa(QWidget *parent = nullptr);
    ~TFrmConsVendaCaixa() override;

    // Handlers (public so that the closing and the tests can drive them).
    void ComboEmpresaChange();
    void CarregaCaixasOperadores();
    void comboCaixaChange();
    void btnCarregaID_CXClick();
    void comboIDCaixaChange();
    void edtDataIniExit();
    bool EdtHoraExit(QLineEdit *edit);
    void btnAlterarHoraAberturaClick();
    void btnGravarHoraFechamentoClick();
    void btnCarregarClick();
    void LimpaTotais();
    void BtnImpClick();
    void btnImpDetalhadaClick();
    void SegundaVia1Click();
    void ExcluirSupSanClick();
    void ExportarExcel1Click();
    // The register-control report of the last load (see caixa::FecharCaixa).
    QString FecharCaixa(bool bAuto);

    // Selects the list item of a code (false when the list has none).
    static bool SelecionaCodigo(QComboBox *combo, int codigo);
    static int CodigoSelecionado(const QComboBox *combo);

    // The selection as the controls hold it.
    caixa::SelecaoConferencia Selecao() const;
    // The last load (empty before the first one).
    const caixa::ConferenciaCarregada &Carregada() const { return m_carregada; }
    bool Carregado() const { return m_carregado; }

    QComboBox *ComboEmpresa = nullptr;
    QComboBox *comboCaixa = nullptr;
    QComboBox *comboOperador = nullptr;
    QLineEdit *edtDataIni = nullptr;
    QLineEdit *EdtHoraIni = nullptr;
    QLineEdit *edtDataFin = nullptr;
    QLineEdit *EdtHoraFin = nullptr;
    QComboBox *comboIDCaixa = nullptr;
    QToolButton *btnCarregaID_CX = nullptr;
    QToolButton *btnAlterarHoraAbertura = nullptr;
    QToolButton *btnGravarHoraFechamento = nullptr;
    QPushButton *btnCarregar = nullptr;
    QPushButton *btnSair = nullptr;
    QPushButton *BtnImp = nullptr;
    QPushButton *btnImpDetalhada = nullptr;
    QPushButton *BtnSair2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTabWidget *pcPrincipal = nullptr;
    QTabWidget *pcVendas = nullptr;
    QTableView *DBGridVendas = nullptr;
    QTableView *DBGridItens = nullptr;
    QTableView *DBGridMovCaixa = nullptr;
    QTableView *gridFormas = nullptr;
    QLabel *lblTitulo = nullptr;

    // Every total edit by component name ("edtTTDinheiro", "edtTotal"...).
    QLineEdit *Total(const QString &nome) const;
    // The grid model of a list: "Vendas", "Itens", "Canceladas",
    // "ItensCancelados", "Recebimento", "Pagamento", "Cheques", "Movimento",
    // "CredDeb", "Transferencias", "Devolucoes", "SaldoCC", "ConsCC",
    // "Formas", "FormasFechamento".
    pdv::db::ResultModel *Modelo(const QString &lista) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void MontaTela();
    QWidget *MontaTotais();
    QWidget *MontaListas();
    void CarregaEmpresas();
    void MostraPeriodo(int indice);
    void MostraTotais();
    void CarregaItensVenda();
    void CarregaLancamentosConta();
    void CarregaItensCancelados();
    bool MovimentoSelecionado(caixa::MovimentoCaixa &m) const;

    caixa::ConferenciaCarregada m_carregada;
    bool m_carregado = false;
    bool m_exibirItens = true;
    bool m_preenchendo = false;
    bool m_mostrado = false;
    QList<caixa::PeriodoCaixa> m_periodos;
    std::map<QString, QLineEdit *> m_totais;
    std::map<QString, pdv::db::ResultModel *> m_modelos;
};

// The review opened from the main window's menu (one at a time).
extern QPointer<TFrmConsVendaCaixa> FrmConsVendaCaixa;
