// Qt's own texts come out in Portuguese once the translator is installed.
#include "platform/ui/QtTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// Installs the translator before any widget exists, then reads the texts Qt itself gives a button
// box and a line edit's context menu.
TEST(TraducoesQt, BotoesPadraoEMenuDeContextoEmPortugues)
{
    QString pasta;
    // Fatal on failure: without the translator every comparison below would fail too, hiding the
    // cause.
    ASSERT_TRUE(pdv::ui::installQtTranslations(&pasta))
        << "Qt's pt_BR translations missing in " << pasta.toStdString() << " (package qt6-translations-l10n)";

    QDialogButtonBox botoes(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                            QDialogButtonBox::No);
    EXPECT_EQ(botoes.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    // The mnemonic mark goes before comparing, so "&Sim" counts as "Sim".
    EXPECT_EQ(botoes.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(botoes.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QString::fromUtf8("Não"));

    QLineEdit campo;
    campo.setText(QStringLiteral("texto"));
    // The caller owns this menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    QStringList itens;
    // Keeps only the label: "&Copiar\tCtrl+C" becomes "Copiar".
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            itens << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(itens.contains(QStringLiteral("Copiar"))) << itens.join(QLatin1Char('|')).toStdString();
    // Only presence counts; an entry disabled by an empty clipboard is still listed.
    EXPECT_TRUE(itens.contains(QStringLiteral("Colar"))) << itens.join(QLatin1Char('|')).toStdString();
}
