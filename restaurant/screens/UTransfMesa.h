#pragma once
// Moving tables: "Transferência de Mesa" moves a whole table to another
// number (joining it into an occupied one), and "Fechamento de Varias
// Mesas" reads several cards and closes them into the lowest table, so one
// check and one sale cover them. Both write the chosen table number into
// their caller's EdtMesa; the simple table screen (Tag 1) then opens it.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "restaurant/data/ContasMesa.h"
#endif

#include <QDialog>
#include <QPointer>

class EditValor;
class ModeloItensConta;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

class TFrmTransfMesa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTransfMesa(QWidget *parent = nullptr);

    int Tag = 0;
    QPointer<QObject> Chamador;
    QLineEdit *EdtOrigem = nullptr, *EdtDestino = nullptr;
    QPushButton *BtnOK = nullptr, *BtnTransfTudo = nullptr, *BtnSair = nullptr;
    QTableView *DBGrid1 = nullptr;
    ModeloItensConta *QItens = nullptr;

    bool EdtDestinoExit();
    void BtnOKClick();
    void BtnTransfTudoClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TfrmMesasAtendimentoCapturaMesas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMesasAtendimentoCapturaMesas(QWidget *parent = nullptr);

    struct Ficha {
        QString ficha;
        int mesa = 0;
        Currency valor;
    };
    QPointer<QObject> Chamador;
    QList<Ficha> cdsFichas; // by table number
    Currency cTaxaServico, cTaxaCover;
    QLineEdit *edtFicha = nullptr;
    QPushButton *btnCarregarFicha = nullptr, *BtnTransfItem = nullptr, *BtnSair = nullptr;
    QTableView *DBGrid1 = nullptr;
    ModeloItensConta *QItens = nullptr;
    EditValor *EdtTotal = nullptr, *EdtTotalTotal = nullptr;
    QCheckBox *chkTaxaGorjeta = nullptr, *chkTaxaCover = nullptr;

    void btnCarregarFichaClick();
    void AtualizaFichas();
    void BtnTransfItemClick();
};

// Writes a table number into the caller's EdtMesa.
void EscreveMesaChamador(QObject *chamador, int mesa);
