#pragma once
// Price check by bar code: the operator scans or types a code and sees the
// product's name, unit and price without touching the sale. The code is
// read as the checkout reads it (product bar code, scale label, product
// code, package bar code) and priced by the checkout's promotion rules; a
// package shows the price of its units. Opened from the product look-up
// through the screen registry ("TFrmConsProdCodBarra").
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QDialog>

class EditValor;
class QLabel;
class QLineEdit;

class TFrmConsProdCodBarra : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsProdCodBarra(QWidget *parent = nullptr);

    void FormShow();
    // Enter in the code entry.
    void EdtCodBarraEnter();

    QLineEdit *EdtNome = nullptr;
    QLabel *LabelPromocao = nullptr;
    QLabel *LUnid = nullptr;
    EditValor *EdtValor = nullptr;
    QLineEdit *EdtCodBarra = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Limpa();
    int m_tamanhoCodigoBalanca = 0;
    int m_precoPesoBalanca = 0;
};

// Registers the screen in the screen registry.
void InstalaConsProdCodBarra();
