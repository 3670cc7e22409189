#pragma once
// Code-table combo boxes and radio groups of the registration screens.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QComboBox;

// Replaces the combo's items.
void PreencheCombo(QComboBox *combo, const QStringList &itens);
// Selects the item carrying the code (the last one when several do); no
// item when none does.
void PosicionaCombo(int codigo, int largura, QComboBox *combo);
// The code of the selected item; 0 when no item is selected or it carries none.
int CodigoCombo(const QComboBox *combo);

// A titled group of radio buttons with an item index, laid out in columns.
class GrupoOpcoes : public QGroupBox {
    Q_OBJECT
public:
    GrupoOpcoes(const QString &titulo, const QStringList &itens, int colunas, QWidget *parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int indice);
    int count() const;
    class QRadioButton *botao(int indice) const;
    // Caller's mark (the look-up's "driven by code" flag).
    int Tag = 0;

signals:
    // A button was clicked (not on setItemIndex).
    void Clicado(int indice);

private:
    QButtonGroup *m_grupo;
};
