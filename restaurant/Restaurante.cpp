#include "restaurant/Restaurante.h"

#include "core/Telas.h"
#include "restaurant/screens/UConsMesasAbertas.h"
#include "restaurant/screens/UControleDeCozinha.h"
#include "restaurant/screens/UMesaInformeCliente.h"
#include "restaurant/screens/UMesas.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/UObservacaoDaMesa.h"
#include "restaurant/screens/USelfService.h"
#include "restaurant/screens/UTransfMesa.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const QString kInformeCliente = QStringLiteral("TfrmMesaInformeCliente");
const QString kObservacaoDaMesa = QStringLiteral("TfrmObservacaoDaMesa");
const QString kTransfMesa = QStringLiteral("TFrmTransfMesa");
const QString kCapturaMesas = QStringLiteral("TfrmMesasAtendimentoCapturaMesas");
const QString kConsMesasAbertas = QStringLiteral("TFrmConsMesasAbertas");

QObject *Chamador(const PedidoTela &p)
{
    return p.campos.value(QStringLiteral("Chamador")).value<QObject *>();
}
} // namespace

void InstalaRestaurante()
{
    RegistraTela(Telas::MesasAtendimento, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TfrmMesasAtendimento(pai);
        f->Tag = p.tag;
        return f;
    });
    RegistraTela(Telas::Mesas, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmMesas(pai);
        f->Tag = p.tag;
        return f;
    });
    RegistraTela(Telas::SelfService, [](QWidget *pai, const PedidoTela &) -> QWidget * {
        return new TFrmSelfService(pai);
    });
    RegistraTela(Telas::ControleDeCozinha, [](QWidget *pai, const PedidoTela &) -> QWidget * {
        return new TfrmControleDeCozinha(pai);
    });
    RegistraTela(kInformeCliente, [](QWidget *pai, const PedidoTela &) -> QWidget * {
        return new TfrmMesaInformeCliente(pai);
    });
    RegistraTela(kObservacaoDaMesa, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TfrmObservacaoDaMesa(pai);
        f->lblConta->setText(QString::number(p.campos.value(QStringLiteral("Codigo")).toInt()));
        return f;
    });
    RegistraTela(kTransfMesa, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmTransfMesa(pai);
        f->Tag = p.tag;
        f->Chamador = Chamador(p);
        // The table service screen opens it on its table; the simple one empty.
        if (p.tag != 1)
            f->EdtOrigem->setText(p.campos.value(QStringLiteral("Origem")).toString());
        return f;
    });
    RegistraTela(kCapturaMesas, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TfrmMesasAtendimentoCapturaMesas(pai);
        f->Chamador = Chamador(p);
        return f;
    });
    RegistraTela(kConsMesasAbertas, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmConsMesasAbertas(pai);
        f->Chamador = Chamador(p);
        return f;
    });
}

void DesinstalaRestaurante()
{
    for (const QString &nome : {Telas::MesasAtendimento, Telas::Mesas, Telas::SelfService, Telas::ControleDeCozinha,
                                kInformeCliente, kObservacaoDaMesa, kTransfMesa, kCapturaMesas, kConsMesasAbertas})
        RemoveEntradaTela(nome);
}
