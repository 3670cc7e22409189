#pragma once
// Quick product registration ("Cadastro Produto Simplificado"): creates,
// changes, deactivates or deletes a product with what the checkout needs.
// The tax columns are never typed: each save copies them from the chosen
// TRIBUTACOES row. A tab of the main window; Tag 0 starts a new product,
// Tag 1 shows a product loaded from the look-up.
#include "customers_products/screens/UCadNovo.h"
#ifndef Q_MOC_RUN
#include "platform/base/Currency.h"
#endif

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmCadProdutoSimplificado : public TFrmCadastroNovo {
    Q_OBJECT
public:
    explicit TFrmCadProdutoSimplificado(QWidget *parent = nullptr);
    ~TFrmCadProdutoSimplificado() override;

    int Tag = 0;
    // True while a new product is entered (the save inserts).
    bool bGrava = true;

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *cod_pro = nullptr, *EdtCodBarra = nullptr, *EdtNCM = nullptr, *edtNome = nullptr,
              *EdtDataCadastro = nullptr, *EdtEstMin = nullptr, *EdtDataValidade = nullptr, *EdtRef = nullptr,
              *EdtCEST = nullptr, *EdtDiasValidade = nullptr;
    QComboBox *ComboTipo = nullptr, *cbxSecao = nullptr, *cbxFabricante = nullptr, *cbxUnidadeMedida = nullptr,
              *cbxTributacao = nullptr, *ComboPeso = nullptr, *cbxSetorBalanca = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr, *edtPrecoCusto = nullptr, *EdtValorAtacado = nullptr;
    QGroupBox *pnlVarejo = nullptr, *pnlCusto = nullptr, *pnlAtacado = nullptr;
    QLabel *lblEstoque = nullptr, *lblCorTamanho = nullptr;
    QCheckBox *CheckAtivo = nullptr, *CheckComplemento = nullptr, *CheckControlaEstoque = nullptr,
              *CheckAlteraPrecoPdv = nullptr, *CheckBloqueiaEmitirCupom = nullptr, *CheckTabela = nullptr,
              *CheckDestaqueLojaVirtual = nullptr, *CheckExibirDavPcQtd = nullptr, *CheckBloqueiaCartaoPAF = nullptr,
              *CheckSTContEst = nullptr, *CheckPisCofins = nullptr;

    void FormShow() override;
    void Botoes(const QString &acao);
    void BtnNovoClick();
    void BtnGravarClick();
    void BtnCancelarClick();
    void BtnAlterarClick();
    void BtnExcluirClick();
    void BtnConsultarClick();
    // Loads a product as the look-up's capture does (fields and combos).
    bool CarregaProduto(int iCodPro);
    // The bar-code check: true when the code may be used.
    bool VerificaCodigoBarra(const QString &codigo, bool mostraPagina);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Focus moves of the application, followed while the screen lives.
    QMetaObject::Connection m_foco;
    QLineEdit *EditTributo(const char *nome);
    void CarregaAliquotas();
    void CarregaPadroes();
    void CopiaTributacao(int codigo);
    void FocoMudou(QWidget *antes, QWidget *agora);
    void PaginaEFoco(int pagina, QWidget *campo);
    bool Direito(const QString &tipo, int codigo);

    QWidget *m_tributacao = nullptr;
    Currency m_percDescAtacado;
    bool m_exibeAtacado = false;
};

extern QPointer<TFrmCadProdutoSimplificado> FrmCadProdutoSimplificado;

// The registration as a tab of the main window, created when there is none.
QObject *AbreCadastroProdutoAba();
// The look-up's capture into a registration screen; `duplicar` turns the
// loaded product into a new one. False when `cadastro` is no registration.
bool CarregaProdutoNoCadastro(QObject *cadastro, int iCodPro, bool duplicar);
// A new registration tab for a new product with the bar code given.
TFrmCadProdutoSimplificado *NovoCadastroProdutoAba(const QString &codigoBarra, bool reaproveita);
