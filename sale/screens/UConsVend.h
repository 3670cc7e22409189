#pragma once
// Look-ups of the sale on the look-up base: the salesperson (waiter) and
// the sale type. The capture writes the chosen row into the screen that
// opened the look-up (Chamador), chosen by Tag:
//   TFrmConsVend  2 table screen, 7 table service screen: EdtCodGarcon,
//                   EdtNomeGarcon, then the focus to EdtCodPro (a salesperson
//                   whose ATIVO_VEND is "N" is refused: "Vendedor não ativo");
//                 6 sale screen: EdtCodVend, EdtNomeVend (ATIVO_VEND must be
//                   "S": "Vendedor Bloqueado");
//   TFrmConsTipoVenda 0 credit-sale customer screen: EdtCodTPV, EdtNomeTPV,
//                   then the focus to EdtCodCli.
// Any other Tag captures nothing. Both are registered as screens by name.
#include "core/screens/UConsNovo.h"

class TFrmConsVend : public TFrmConsNovo {
    Q_OBJECT
public:
    explicit TFrmConsVend(QWidget *parent = nullptr);

    void BtnOKClick() override;
    void BtnLocalizarClick() override;

    // The row captured (0 / empty until one is).
    int iCodVendedor = 0;
    QString sNomeVendedor;
};

class TFrmConsTipoVenda : public TFrmConsNovo {
    Q_OBJECT
public:
    explicit TFrmConsTipoVenda(QWidget *parent = nullptr);

    void BtnOKClick() override;
    void BtnLocalizarClick() override;

    int iCodTipoVenda = 0;
    QString sNomeTipoVenda;
};

// The salesperson look-up for the sale screen (Tag 6); true when one was
// captured into `codigo` and `nome`.
bool ConsultaVendedorCaixa(QWidget *pai, int &codigo, QString &nome);
// Registers both look-ups as screens (opened with the caller as parent).
void InstalaConsultasVenda();
void DesinstalaConsultasVenda();
