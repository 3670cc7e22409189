#pragma once
// Pieces the restaurant screens share: building their fields, the moments
// an edit is left, the waiter and customer look-ups, modal screens.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "restaurant/data/ClienteMesa.h"
#endif

#include "core/routines/untFuncoes.h"

#include "core/routines/Telas.h"

#include <QString>

#include <functional>

class EditValor;
class QDialog;
class QEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace pdv::db {
class Transaction;
}

// The restaurant's full screens take the whole desktop, also where no
// window manager maximizes them.
void OcupaTelaInteira(QWidget *w);

// A named line edit; `somenteDigitos` takes digits only.
QLineEdit *CampoTela(QWidget *pai, const char *nome, bool somenteDigitos = false);
// A named button; a touch button (`semFoco`) leaves the focus where it was.
QPushButton *BotaoTela(QWidget *pai, const char *nome, const QString &texto, bool semFoco = false);
// A named amount, right aligned; a read-only one is skipped by the focus.
EditValor *ValorTela(QWidget *pai, const char *nome, const QString &mascara, bool somenteLeitura);

// A focus loss the user caused: not a window switch nor a popup. The
// moment an edit's "exit" runs.
bool SaidaDoUsuario(const QEvent *e);
// Letters typed into a kitchen note go in as capitals; true when the key
// was taken.
bool NotaEmMaiusculas(QPlainTextEdit *nota, QEvent *e);
// Ends the screen's open transaction: commit, or roll back when the commit
// fails.
void EncerraTransacao(pdv::db::Transaction &tr);

// A number typed in a table field that is no table, counter position nor
// open delivery order: said, so the waiter types another (and, where the
// screen has it, where a new delivery opens).
void RecusaNumeroConta(const QString &digitado, bool comEntrega);

// True when the logged-in user works a cash register (USUARIO.OPERADOR_CAIXA).
bool UsuarioOperaCaixa();
// The waiter typed in `codigo`: his name in `nome`; unknown or inactive, a
// message and the focus back on the code.
void BuscaGarcom(QLineEdit *codigo, QLineEdit *nome);

// An item to save has a quantity and a unit price; else a message and the
// focus on the quantity or the product.
bool ItemTemQuantidadeEValor(EditValor *quant, EditValor *valor, QWidget *produto);

// Runs the registered screen modally; `antes` sees it (accepted or not)
// before it goes. False when there was no such screen.
bool ExecutaTelaModal(const QString &nome, QWidget *pai, const PedidoTela &p = {},
                      const std::function<void(QDialog *, bool aceito)> &antes = {});
// A request naming the calling screen.
PedidoTela PedidoDoChamador(QObject *chamador, int tag = 0);

// The customer look-up of the screen with that tag, searched before being
// shown. By code: one found is captured, else the list shows. By phone:
// none found shows nothing; one found by a full number is captured, else
// the list shows. Gives how many were found (-1: no look-up).
enum class BuscaCliente { PorCodigo, PorTelefone };
int ProcuraCliente(QWidget *chamador, int tag, BuscaCliente por, const QString &texto);
// The customer look-up shown empty.
void MostraConsultaCliente(QWidget *chamador, int tag);

#ifndef Q_MOC_RUN
// The customer from the quick form fields both table screens name alike.
template <class Tela>
ClienteRapido ClienteDoFormulario(const Tela &t)
{
    ClienteRapido c;
    c.codigo = StrParaInteiro(t.edtCodCli->text());
    c.nome = t.edtNomeCli->text();
    c.endereco = t.edtEnderecoCli->text();
    c.numero = t.edtNumeroCli->text();
    c.bairro = t.edtBairroCli->text();
    c.referencia = t.edtPontoReferencia->text();
    c.cidade = t.EdtCidadeCli->text();
    c.estado = t.ComboEstadoCli->currentText();
    c.cep = t.EdtCepCli->text();
    c.telefone = t.edtTelCli->text();
    c.ibge = t.EdtIBGECli->text();
    c.email = t.edtEmailCli->text();
    return c;
}
#endif
