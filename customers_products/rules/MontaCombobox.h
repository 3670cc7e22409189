#pragma once
// Item lists of the code-table combo boxes: "[0007] DESCRIPTION", the code
// left-padded with "0" to four digits (product types: two), after an
// optional first item ("SELECIONE" becomes "[0000] SELECIONE", code 0: not
// informed). A failed read rolls back, shows "Erro ao buscar ..." and gives
// an empty list (the product types keep what was read).
#include <QString>
#include <QStringList>

// Table and columns come from the program (checked as identifiers).
QStringList MontaComboGenerico(const QString &tabela, const QString &colunaCodigo, const QString &colunaDescricao,
                               const QString &primeiroItem);
QStringList MontaComboTributacao(const QString &primeiroItem);
QStringList MontaComboSecao(const QString &primeiroItem);
QStringList MontaComboTipoProduto(const QString &primeiroItem);
QStringList MontaComboUnidadeMedida(const QString &primeiroItem);

// "[" + code padded to `largura` + "] " + trimmed description (a longer
// code keeps all its digits).
QString ItemCombo(qint64 codigo, const QString &descricao, int largura = 4);
// The code of an item: the digits between its "[" and "]", or, for an item
// that ends with its bracketed code and one more character, those; -1 when
// the item carries no code.
int CodigoItemCombo(const QString &item);
