#pragma once
// "Sabores e/ou Adicionais": one flavour and any add-ons of a product
// (pizza flavours, drinks with add-ons), from PRODUTO_PRODUTOS. Its caller
// sets lblCodigo (the tab whose customer decides the price column) and the
// group filter, calls BuscaProdRel with the product and shows it; "Lançar"
// leaves btnLancarTag 1 and the choice to read, "Cancelar" (Esc) 0.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif
#include "restaurant/screens/UMesasAtendimento.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#ifndef Q_MOC_RUN
#include <optional>
#endif

class EditValor;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TfrmSaboresAdicionais : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSaboresAdicionais(QWidget *parent = nullptr);

    struct Sabor {
        int codProduto = 0;    // PRODUTO_PRODUTOS.COD_PRO
        int codProdutoRel = 0; // the flavour
        QString nome;          // NOME_PRO
        Currency vrPro;        // the flavour's price in the chosen column
        Currency valorMaximo;  // the main product's price in that column
        QString produto;       // the main product's name
        int codGrupo = 0;
        Currency valorPro() const { return vrPro > Currency() ? vrPro : valorMaximo; }
    };
    struct Adicional {
        bool selecionado = false;
        QString produto;       // "ADICIONAL " written "AD. "
        Currency valor;
        int codProduto = 0;
    };

    QLabel *lblCodigo = nullptr;   // the tab code (price column)
    QLabel *lblProduto = nullptr;  // header: the main product
    int lblProdutoTag = 0;         // group filter (0: none)
    QTableWidget *gridSabores = nullptr, *gridAdicionais = nullptr;
    EditValor *edtVrSabores = nullptr, *edtVrAdicionais = nullptr, *edtVrTotal = nullptr;
    QPlainTextEdit *mmObservacao = nullptr;
    QPushButton *btnLancar = nullptr, *btnCancelar = nullptr;
    int btnLancarTag = 0;

    QList<Sabor> QProdRel;
    QList<Adicional> cdsAdicionais; // cheapest first

    // Loads flavours and add-ons of product `Value`. Database errors reach the caller.
    void BuscaProdRel(int Value);
    // The PRODUTO price column the tab's customer buys at.
    QString ColunaPreco() const;
    const Sabor *SaborAtual() const;
    void gridAdicionaisDblClick(int linha);
    void btnLancarClick();
    void btnCancelarClick();
    void AtualizaValores();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void MostraListas();
};

#ifndef Q_MOC_RUN
// What the waiter chose on the flavours screen, as lines of the tab not
// saved yet: the flavour line (the item on the table screen, with the
// flavour as related product, price and notes), then one line per marked
// add-on with a price; `observacao` is the flavour line's notes.
struct EscolhaSabor {
    QList<TfrmMesasAtendimento::LinhaMesa> linhas;
    QString observacao;
};
// Opens the flavours screen for the product on the table service screen's
// item fields; nothing when it was cancelled, or could not load (said).
std::optional<EscolhaSabor> EscolheSabor(int iCod, int icodGrupo, Currency cQuantidade);
#endif
// The choice saved at once. Returns the notes text of the flavour line;
// empty when the screen was cancelled (the item is cleared).
QString LancaProdutoSabor(int iCod, int icodGrupo, Currency cQuantidade);
