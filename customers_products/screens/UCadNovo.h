#pragma once
// The base of the quick-registration screens (customer, product): a green
// title with the caption, a tool bar of Novo (F5), Gravar (F6), Cancelar
// (F7), Alterar (F8), Impressão (F12, hidden), Excluir (F9), Consultar (F2)
// and Sair (Esc), the field area Panel1 and a status bar showing the hints.
// A descendant places its fields in Panel1 and wires the buttons; the base
// only closes on "Sair". A function key presses its button only when it is
// enabled, and F2 only while "Novo" is enabled too (not while editing).
#include <QWidget>

class QFrame;
class QLabel;
class QStatusBar;
class QToolBar;
class QToolButton;

class TFrmCadastroNovo : public QWidget {
    Q_OBJECT
public:
    explicit TFrmCadastroNovo(QWidget *parent = nullptr);

    QLabel *lblTitulo = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *BtnNovo = nullptr;
    QToolButton *BtnGravar = nullptr;
    QToolButton *BtnCancelar = nullptr;
    QToolButton *BtnAlterar = nullptr;
    QToolButton *btnImpressao = nullptr;
    QToolButton *BtnExcluir = nullptr;
    QToolButton *BtnConsultar = nullptr;
    QToolButton *BtnSair = nullptr;
    QFrame *Panel1 = nullptr;
    QStatusBar *SB = nullptr;

    virtual void FormShow();
    virtual void BtnSairClick();

protected:
    void showEvent(QShowEvent *event) override;
    // The focus is on the tool bar: a button is being used, so the fields'
    // exit checks stand aside.
    bool FocoNaBarra() const;

private:
    bool TeclaForm(class QKeyEvent *evento, QWidget *alvo);
    class TeclasForm *m_teclas = nullptr;
    class QAction *m_acaoImpressao = nullptr;
    bool m_mostrado = false;
};
