#pragma once
// Price change by bar code ("Alteração de Preço"): the back office reads a
// bar code (or a scale label), sees the product's prices, costs, margin,
// NCM, tax group and the ICMS of its last purchase, and saves new prices.
// The save also copies the tax group's columns into the product. A code no
// product has opens the quick product registration for it.
#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace pdv::ui {
class CurrencyEdit;
}

class TfrmAlteracaoDePrecoCodBarra : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAlteracaoDePrecoCodBarra(QWidget *parent = nullptr);
    ~TfrmAlteracaoDePrecoCodBarra() override;

    QLineEdit *EdtCodBarra = nullptr;
    QPushButton *BtnConsPro = nullptr, *BtnAddPro = nullptr;
    QLabel *lblDescricao = nullptr;
    QLineEdit *edtCodNcm = nullptr;
    QPushButton *btnConsNCM = nullptr, *btnDestravaNCM = nullptr;
    QComboBox *cbxTributacao = nullptr;
    QPushButton *btnEditPro = nullptr;
    QLineEdit *EdtDataValidade = nullptr;
    QPushButton *btnGravaVencimento = nullptr;
    QCheckBox *chkValidade = nullptr;
    QGroupBox *pnlVarejo = nullptr, *pnlAtacado = nullptr, *gbxMargemLucro = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr, *EdtVarejoPrazo = nullptr, *EdtValorAtacado = nullptr,
                          *EdtAtacadoPrazo = nullptr, *edtValorCusto = nullptr, *edtPrecoCusto = nullptr,
                          *edtMargemVV = nullptr;
    QLabel *lblVista = nullptr, *lblPrazo = nullptr;
    QCheckBox *CheckPrecoUnico = nullptr;
    QPushButton *btnCalcularVenda = nullptr;
    QLabel *lblCST = nullptr, *lblPercIcms = nullptr, *lblSugestao = nullptr;
    QPushButton *btnAtualizar = nullptr, *btnCapturarAtual = nullptr, *btnLimpar = nullptr, *btnSair = nullptr;
    QLineEdit *edtCodPro = nullptr;

    // Enter in the bar-code field.
    void BuscaCodigo();
    void btnAtualizarClick();
    void btnCapturarAtualClick();
    void Limpa();
    void CalculaVenda();
    void PrecoUnicoClick();
    bool ProdutoCarregado() const { return m_carregado; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Focus moves of the application, followed while the screen lives.
    QMetaObject::Connection m_foco;
    bool Tecla(class QKeyEvent *e, QWidget *alvo);
    void MostraLinha(bool sugestao);
    void FocoMudou(QWidget *antes, QWidget *agora);

    struct Linha;
    std::unique_ptr<Linha> m_linha;
    int m_tamanhoCodigoBalanca = 0;
    bool m_carregado = false;
    bool m_mostrado = false;
};

extern QPointer<TfrmAlteracaoDePrecoCodBarra> frmAlteracaoDePrecoCodBarra;
