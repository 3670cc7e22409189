#include "restaurant/Restaurante.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "restaurant/data/PedidosCozinha.h"
#include "restaurant/screens/UConsMesasAbertas.h"
#include "restaurant/screens/UControleDeCozinha.h"
#include "restaurant/screens/UMesaInformeCliente.h"
#include "restaurant/screens/UMesas.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/UObservacaoDaMesa.h"
#include "restaurant/screens/USelfService.h"
#include "restaurant/screens/UTransfMesa.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

// The fee and cover of the tab the table service screen handed to the sale;
// none when the sale did not come from it.
TaxasDaMesa TaxasDaTelaDeMesas(QWidget *)
{
    TaxasDaMesa t;
    TfrmMesasAtendimento *m = frmMesasAtendimento.data();
    if (!m)
        return t;
    t.bTaxaServico = m->chkTaxaGorjeta->isChecked();
    t.cTaxaServico = m->cTaxaServico;
    t.bTaxaCover = m->chkTaxaCover->isChecked();
    // The screen hides itself while the sale is open: what counts is whether
    // the button is part of it.
    t.bPessoasVisivel = !m->btnPessoas->isHidden();
    t.sPessoas = m->btnPessoas->text();
    t.cTaxaCover = m->cTaxaCover;
    return t;
}

void LimpaTelaDeMesas(QWidget *, int tag)
{
    if (tag == 1 && FrmMesas)
        FrmMesas->LimpaTudo();
    else if (tag == 2 && frmMesasAtendimento)
        frmMesasAtendimento->LimpaTudo();
}

// The kitchen orders of a sold tab that the kitchen never got (F12 sent the
// rest), each line marked printed before its ticket goes out, as F12 does.
// A printer that fails leaves its lines unmarked and does not stop the sale
// from closing the tab.
void EmitePedidoDaVenda(QWidget *, int iCodConta)
{
    pdv::db::Transaction tr(&DM->IBDatabaseServer);
    try {
        tr.startTransaction();
        EmitePedido(tr, iCodConta, true, false, true);
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao imprimir o pedido da mesa\r") + QString::fromUtf8(e.what()));
    }
}

// The sale screen's product boards use the table screens' product button.
QWidget *BotaoProdutoDaVenda(QWidget *pai, const BotaoQuadro &b)
{
    auto *f = new TfraProdMesa(pai);
    f->setObjectName(QStringLiteral("btn%1P%2").arg(b.iOrdem).arg(b.iCodProduto));
    f->iTela = 1;
    f->Tag = b.iOrdem;
    f->DefineProduto(b.iCodProduto, b.sDescricao, b.sCor);
    f->DefineQuantidades(b.cQuantInicial, b.cQuantMult);
    if (b.iTamanho == 1)
        f->DefineTamanho(true, 25);
    else if (b.iTamanho == 2)
        f->DefineTamanho(true, b.iAlturaBotao);
    QFont fonte = f->btnProduto->font();
    fonte.setPointSize(b.iTamanhoFonte > 0 ? b.iTamanhoFonte : 8);
    f->btnProduto->setFont(fonte);
    f->DigitaNaVenda = b.Digita;
    return f;
}
} // namespace

void InstalaRestaurante()
{
    VizinhosVenda &v = Vizinhos();
    v.TaxasMesa = TaxasDaTelaDeMesas;
    v.LimpaTelaMesa = LimpaTelaDeMesas;
    v.EmitePedidoMesa = EmitePedidoDaVenda;
    v.CriaBotaoProduto = BotaoProdutoDaVenda;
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
    VizinhosVenda &v = Vizinhos();
    v.TaxasMesa = nullptr;
    v.LimpaTelaMesa = nullptr;
    v.EmitePedidoMesa = nullptr;
    v.CriaBotaoProduto = nullptr;
    for (const QString &nome : {Telas::MesasAtendimento, Telas::Mesas, Telas::SelfService, Telas::ControleDeCozinha,
                                kInformeCliente, kObservacaoDaMesa, kTransfMesa, kCapturaMesas, kConsMesasAbertas})
        RemoveEntradaTela(nome);
}
