#pragma once
// The small look-ups of the payment entries, on the look-up base: banks
// ("TFrmConsBanco", Tag 4: into the cheque entry) and card brands
// ("TFrmConsAdmCartaoCredito": into the manual card entry; only active
// brands of the card type the entry asks for; a search with one result
// captures it at once). Typed texts are bound, never spliced into SQL.
#include "core/screens/UConsNovo.h"

class TFrmConsBanco : public TFrmConsNovo {
    Q_OBJECT
public:
    explicit TFrmConsBanco(QWidget *parent = nullptr);
    void BtnOKClick() override;
    void BtnLocalizarClick() override;
};

class TFrmConsAdmCartaoCredito : public TFrmConsNovo {
    Q_OBJECT
public:
    explicit TFrmConsAdmCartaoCredito(QWidget *parent = nullptr);
    // "C", "D" or "" (any), from the entry's card type.
    QString sTipoCartao;
    void FormShow() override;
    void BtnOKClick() override;
    void BtnLocalizarClick() override;
};

// Registers the two look-ups.
void InstalaConsultasReceber();
void DesinstalaConsultasReceber();
