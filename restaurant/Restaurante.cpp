#include "restaurant/Restaurante.h"

#include "core/Telas.h"
#include "restaurant/screens/UMesaInformeCliente.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/UObservacaoDaMesa.h"

#include <QLabel>

namespace {
const QString kInformeCliente = QStringLiteral("TfrmMesaInformeCliente");
const QString kObservacaoDaMesa = QStringLiteral("TfrmObservacaoDaMesa");
} // namespace

void InstalaRestaurante()
{
    RegistraTela(Telas::MesasAtendimento, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TfrmMesasAtendimento(pai);
        f->Tag = p.tag;
        return f;
    });
    RegistraTela(kInformeCliente, [](QWidget *pai, const PedidoTela &) -> QWidget * {
        return new TfrmMesaInformeCliente(pai);
    });
    RegistraTela(kObservacaoDaMesa, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TfrmObservacaoDaMesa(pai);
        f->lblConta->setText(QString::number(p.campos.value(QStringLiteral("Codigo")).toInt()));
        return f;
    });
}

void DesinstalaRestaurante()
{
    for (const QString &nome : {Telas::MesasAtendimento, kInformeCliente, kObservacaoDaMesa})
        RemoveEntradaTela(nome);
}
