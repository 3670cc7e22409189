#pragma once
// Municipality look-up: picks an IBGE municipality (code, name, state) for
// an address. Tag 1: the table service screen's delivery address (EdtIBGECli,
// EdtCidadeCli, ComboEstadoCli); Tag 2: the customer registration (EdtIBGE,
// EdtCidRes, ComboEstRes). The state is chosen only among the combo's first
// 27 items (the Brazilian states); any other Tag captures nothing.
#include "core/screens/UConsNovo.h"

class TFrmConsMunicipios : public TFrmConsNovo {
    Q_OBJECT
public:
    explicit TFrmConsMunicipios(QWidget *parent = nullptr);

    void BtnOKClick() override;
    void BtnLocalizarClick() override;
};

// The first of the combo's first 27 items equal to the state; -1 when none.
int IndiceEstado(const class QComboBox *combo, const QString &uf);
