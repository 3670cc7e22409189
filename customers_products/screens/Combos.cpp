/*
 * Fills and reads combo boxes whose items carry a code in their text, and builds a titled group of
 * radio buttons that works by item index. CodigoItemCombo extracts the code for both
 * PosicionaCombo and CodigoCombo, so selecting and reading back agree.
 */
#include "customers_products/screens/Combos.h"

#include "customers_products/rules/MontaCombobox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QRadioButton>

void PreencheCombo(QComboBox *combo, const QStringList &itens)
{
    combo->clear();
    combo->addItems(itens);
}

void PosicionaCombo(int codigo, int, QComboBox *combo)
{
    // The whole bracketed code is read, so codes wider than the pad width
    // are found too.
    int escolhido = -1;
    // The loop runs to the end, so the last of several items with the same code wins. With no
    // match the index stays -1 and the selection is cleared.
    for (int i = 0; i < combo->count(); ++i)
        if (CodigoItemCombo(combo->itemText(i)) == codigo)
            escolhido = i;
    combo->setCurrentIndex(escolhido);
}

int CodigoCombo(const QComboBox *combo)
{
    if (!combo || combo->currentIndex() < 0)
        return 0;
    // A negative result becomes 0, the same answer as for no selection.
    return std::max(0, CodigoItemCombo(combo->currentText()));
}

GrupoOpcoes::GrupoOpcoes(const QString &titulo, const QStringList &itens, int colunas, QWidget *parent)
    : QGroupBox(titulo, parent), m_grupo(new QButtonGroup(this))
{
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < itens.size(); ++i) {
        auto *b = new QRadioButton(itens[i], this);
        // The button id is the item index, which the methods below rely on.
        m_grupo->addButton(b, i);
        // Fills row by row: with 2 columns, item 3 goes to row 1, column 1. The column count must
        // be above 0.
        g->addWidget(b, i / colunas, i % colunas);
    }
    // Fires on clicks only; setItemIndex changes the choice without emitting Clicado.
    connect(m_grupo, &QButtonGroup::idClicked, this, &GrupoOpcoes::Clicado);
}

int GrupoOpcoes::ItemIndex() const
{
    // Gives -1 while no button is checked.
    return m_grupo->checkedId();
}

void GrupoOpcoes::setItemIndex(int indice)
{
    // An index without a button, -1 included, keeps the current choice.
    if (QAbstractButton *b = m_grupo->button(indice))
        b->setChecked(true);
}

int GrupoOpcoes::count() const
{
    return int(m_grupo->buttons().size());
}

QRadioButton *GrupoOpcoes::botao(int indice) const
{
    return qobject_cast<QRadioButton *>(m_grupo->button(indice));
}
