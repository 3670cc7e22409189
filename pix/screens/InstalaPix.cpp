#include "pix/screens/InstalaPix.h"

#include "core/data/Modulos.h"
#include "core/routines/Mensagens.h"
#include "core/screens/USelEmp.h"
#include "pix/screens/uPixRecebimento.h"
#include "platform/base/Format.h"

#include <QApplication>

namespace {

std::function<void()> g_configuraAnterior;

QString Referencia(const RegistroPix &r)
{
    if (r.iCodVen > 0)
        return QStringLiteral("Venda %1").arg(r.iCodVen);
    if (r.iCodRecebimento > 0)
        return QStringLiteral("Recebimento %1").arg(r.iCodRecebimento);
    if (r.iCodCredito > 0)
        return QStringLiteral("Crédito %1").arg(r.iCodCredito);
    return QString();
}

} // namespace

RespostaCobrancaPix CobrancaPixTela(const PedidoCobrancaPix &pedido)
{
    QWidget *pai = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    TfrmPixRecebimento f(pai);
    f.Prepara(pedido);
    f.exec();
    return f.Resultado;
}

void ResolvePixNaPartida()
{
    TdmPixCobranca *dm = DmPix();
    if (!dm)
        return;
    QList<RegistroPix> pagas;
    try {
        if (CobrancasPixAbertas(0, 0, QDate::currentDate().addDays(-3)).isEmpty())
            return;
        // The start waits for it: a provider that does not answer is left for the next time.
        pagas = dm->ResolveCobrancasAbertas(0, 0, true, 15000);
    } catch (const std::exception &) {
        return;
    }
    for (const RegistroPix &p : pagas)
        MensagemAtencao(QStringLiteral("Pix recebido depois que a cobrança foi fechada.\r%1\rValor recebido R$ %2\r"
                                       "TxID: %3\rO recebimento foi registrado; confira o pagamento desta cobrança.")
                            .arg(Referencia(p), FormatFloat(QStringLiteral("0.00"), p.cValorRecebido), p.sTxID));
}

void InstalaPix()
{
    FabricasDosModulos().pix = [] { return std::make_unique<TdmPixCobranca>(); };
    // After the company choice (the receiver of a charge is the company).
    g_configuraAnterior = ConfiguraNFCeEmpresa;
    ConfiguraNFCeEmpresa = [] {
        if (g_configuraAnterior)
            g_configuraAnterior();
        ResolvePixNaPartida();
    };
}

void DesinstalaPix()
{
    FabricasDosModulos().pix = nullptr;
    ConfiguraNFCeEmpresa = g_configuraAnterior;
    g_configuraAnterior = nullptr;
}
