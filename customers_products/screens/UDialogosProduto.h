#pragma once
// The small product dialogs of the checkout: the price check ("Consulta
// Preço"), the price-column choice ("Tipo de Preço"), the blinking
// "PRODUTO NÃO CADASTRADO" notice and the price change of a product sold
// without a price ("Alteração De Preço").
#include "sale/screens/VizinhosVenda.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace pdv::ui {
class CurrencyEdit;
}

class TfrmConsultaPreco : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConsultaPreco(QWidget *parent = nullptr);
    QLineEdit *EdtCodBarra = nullptr;
    QPushButton *BtnConsIni = nullptr;
    QLabel *lblDescricao = nullptr;
    pdv::ui::CurrencyEdit *edtValor = nullptr;
    QLineEdit *edtCodPro = nullptr;
    QPushButton *btnSair = nullptr;
    // Enter in the bar-code field.
    void EdtCodBarraEnter();
    void BtnConsIniClick();

private:
    int m_tamanhoCodigoBalanca = 0;
};

class TfrmConsTipoPreco : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConsTipoPreco(QWidget *parent = nullptr);
    QPushButton *btnVV = nullptr, *btnVP = nullptr, *btnAA = nullptr, *btnAP = nullptr;
    QLineEdit *edtTipo = nullptr;
    void Escolhe(QPushButton *botao);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int r) override;
};
// Shows the choice modally; the PRODUTO column chosen.
QString EscolheTipoPreco(QWidget *pai);

class TFrmProdutoNaoCadastrado : public QDialog {
    Q_OBJECT
public:
    explicit TFrmProdutoNaoCadastrado(QWidget *parent = nullptr);
    QLabel *Panel1 = nullptr;
    QTimer *Timer1 = nullptr;
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
};

class TfrmAlteracaoDePreco : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAlteracaoDePreco(QWidget *parent = nullptr);
    QLabel *lblDescricao = nullptr;
    QLabel *lblCodigoDeBarras = nullptr;
    QLineEdit *edtCodNcm = nullptr;
    QLineEdit *EdtDataValidade = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr;
    QLineEdit *edtCodPro = nullptr;
    QPushButton *btnAtualizar = nullptr;
    QPushButton *btnSair = nullptr;
    void btnAtualizarClick();
};
// The sale's price change of a product sold at 0.
void AlteraPrecoProdutoVenda(QWidget *pai, const ProdutoSemPreco &produto);

// The release and checks every price change asks before writing: the
// release "A00104"; an empty NCM needs "A00081", a typed one 2 or 8
// characters. False, with the focus on the field, when it may not go on.
bool LiberaAlteracaoPreco(QLineEdit *ncm);
// The price typed: not 0 and not above PARAMETROS.VALOR_MAXIMO_VENDAS.
bool PrecoVendaAceito(pdv::ui::CurrencyEdit *valor);

// A date typed as "dd/mm/yyyy"; invalid for anything else (a blank mask too).
QDate DataDigitada(const QString &texto);
