#pragma once
// Product look-up ("Consulta de Produtos"): the one product search of the
// program. The caller sets Tag (who it is) and Chamador (the screen the
// capture writes into), may preset the criterion, the text, the situation
// and the type, and shows it modally, or drives it without showing it
// (Consulta, then CapturaProduto). The capture by Tag:
//
//   0    the sale: Capturado() holds code, bar code, description and the
//        price of the sale's table (a product without bar code is refused)
//   2,5,6 EdtCodPro, EdtNomePro; focus EdtCodPro
//   7    the price check: edtCodPro, EdtCodBarra, edtValor; focus EdtCodBarra
//   8,12 EdtCodBarra; focus it
//   9    the quick product registration (Chamador) loads the product
//   10   the same on the registration tab, opened when missing
//   13   edtCodNcm := the product's NCM; focus it
//   100  none (the sale's search before it shows the look-up)
// Any other Tag captures nothing and the look-up stays open.
#include "core/data/ModeloPaginado.h"
#include "customers_products/rules/PesquisaProdutos.h"
#include "sale/screens/VizinhosVenda.h"

#include <QDialog>
#include <QPointer>

class GrupoOpcoes;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QMenu;

class TFrmConsProd : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsProd(QWidget *parent = nullptr);
    ~TFrmConsProd() override;

    int Tag = 0;
    QPointer<QObject> Chamador;

    GrupoOpcoes *RDG = nullptr;
    GrupoOpcoes *RdgAtivo = nullptr;
    QComboBox *ComboClassif = nullptr;
    QLineEdit *EdtConsulta = nullptr;
    QPushButton *btnPesquisar = nullptr;
    QPushButton *BtnLocalizar = nullptr;
    QPushButton *BtnSair = nullptr;
    QTableView *DBGrid = nullptr;
    QMenu *PopupGrid = nullptr;
    ModeloPaginado *QConsProd = nullptr;

    void FormShow();
    void Consulta();
    void btnPesquisarClick() { Consulta(); }
    void BtnLocalizarClick() { CapturaProduto(false); }
    void CapturaProduto(bool Duplicar);
    void RDGClick();

    int RegistrosEncontrados() const;
    // What the sale's capture (Tag 0) took; codProduto 0 until then.
    const ProdutoCapturado &Capturado() const { return m_capturado; }
    // The search as last prepared (tests and logs).
    QString Sql() const { return m_pesquisa.Sql(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    bool TeclaForm(class QKeyEvent *evento, QWidget *alvo);
    bool TeclaConsulta(class QKeyEvent *evento);
    void LeConfiguracao();
    void AbreConsultaCodBarra();

    PesquisaProdutos m_pesquisa;
    ProdutoCapturado m_capturado;
    bool m_somenteComEstoque = false;
    bool m_mostrado = false;
    bool m_fechado = false;
};

// The product look-up for the sale screen (modes 0 and 100, as the sale's
// neighbour entry): true when a product was captured.
bool ConsultaProdutoParaVenda(QWidget *pai, int modo, const QString &texto, ProdutoCapturado &capturado);
// Opens the quick product registration on one product (the central data
// module's AbreCadastroProdutoSimplificado): searched by code among every
// situation and captured with Tag 10 when exactly one is found.
void AbreCadastroProdutoPorCodigo(int iCodPro);
