#pragma once
// A quick-product button with its quantity: a click types the product into
// the screen that owns the button (iTela 0 the table service screen, 1 the
// sale screen) with the quantity shown; "+" adds the step, and 30 seconds
// without a click (or a double click on the quantity) put the starting
// quantity back. Its pop-up menu launches fractions and sizes on the table
// service screen.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QFrame>

#include <functional>

class EditValor;
class QMenu;
class QPushButton;
class QTimer;

class TfraProdMesa : public QFrame {
    Q_OBJECT
public:
    explicit TfraProdMesa(QWidget *parent = nullptr);

    int Tag = 0;   // the board row's ORDEM
    int iTela = 0; // 0 table service screen, 1 sale screen
    // iTela 1: what a click types into the sale screen (the quantity, and
    // whether the button shows one).
    std::function<void(Currency quant, bool comQuantidade)> DigitaNaVenda;

    // The product of the button (btnProduto's Tag).
    int CodigoProduto() const { return m_codProduto; }
    void DefineProduto(int codProduto, const QString &legenda, const QString &cor);
    // Starting quantity and step; both whole numbers show no decimals.
    void DefineQuantidades(Currency inicial, Currency passo);
    Currency Quantidade() const;
    // Buttons only (mini), or the button filling the frame without quantity.
    void DefineTamanho(bool semQuantidade, int altura);

    void btnProdutoClick();
    void btnMaisClick();
    void EdtQuantDblClick();
    void Timer1Timer();
    // Fractions (2, 3, 4 parts) and sizes (0 Grande .. 4 Creme).
    void Fracao(int partes);
    void Tamanho(int indice);

    QPushButton *btnProduto = nullptr;
    EditValor *EdtQuant = nullptr;
    QPushButton *btnMais = nullptr;
    EditValor *edtQuantInicial = nullptr, *edtQuantMult = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *pmProduto = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_codProduto = 0;
    QString m_mascara = QStringLiteral(",#0");
};
