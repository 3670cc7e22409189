#pragma once
// The frame of the register's small dialogs: the fields on top, the two
// buttons at the right under them, the status line at the bottom, and the
// keys (Enter moves on, or presses the focused button; Esc leaves).

#include <QString>

class QDialog;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// A button that Enter does not press unless it has the focus.
QPushButton *BotaoCaixa(QWidget *pai, const char *nome, const QString &texto);

// Lays the dialog out and wires "sair" and the keys; the caller connects
// "ok" to its own handler.
void MontaDialogoCaixa(QDialog *tela, QLayout *campos, QPushButton *ok, QPushButton *sair, QLabel *status);
