#include "app/Programa.h"

#include "cash_receivables/boletos/udmBoletos.h"
#include "cash_receivables/register/InstalaCaixa.h"
#include "cash_receivables/screens/InstalaReceber.h"
#include "core/data/CreditoCliente.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/LeitorDigital.h"
#include "core/data/Modulos.h"
#include "core/data/Operadora.h"
#include "core/data/SuporteEmail.h"
#include "core/data/UDM.h"
#include "core/routines/GuardaExcecoes.h"
#include "core/routines/ISuporte.h"
#include "core/routines/Telas.h"
#include "core/screens/FrmAtencao.h"
#include "core/screens/JanelasNucleo.h"
#include "core/screens/LeiturasNaMensagem.h"
#include "core/screens/USelEmp.h"
#include "customers_products/Clientes.h"
#include "fiscal/services/SslOpenSSL.h"
#include "pix/screens/InstalaPix.h"
#include "platform/ui/AtalhoImediato.h"
#include "platform/ui/DevolveTeclado.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Teclado.h"
#include "platform/ui/X11Windows.h"
#include "reports_messaging/Mensageria.h"
#include "reports_messaging/dmRelatorios.h"
#include "reports_messaging/udmWhatsapp.h"
#include "restaurant/Restaurante.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/ServicosNFCe.h"
#include "sale/screens/PagamentosFechamento.h"
#include "sale/screens/UConsVend.h"
#include "sale/screens/UDadosCupom.h"
#include "sale/screens/UGerenciarNFCe.h"
#include "sale/screens/UVendasCaixa.h"
#include "tef/InstalaTef.h"

namespace {

// The closing's payments through outside services: the PIX charge screen,
// SmartTEF and the file-exchange TEF.
class PagamentosExternosPrograma : public IPagamentosExternos {
public:
    RespostaCobrancaPix CobrancaPix(const PedidoCobrancaPix &p) override { return CobrancaPixTela(p); }
    bool SmartTef(const PedidoSmartTefFechamento &p) override { return SmartTefFechamento(p); }
    bool TefDiscado(const PedidoTefDiscadoFechamento &p) override { return TefDiscadoFechamento(p); }
    PixAbertoVenda PixEmAberto(int iCodVenda) override { return ResolvePixAbertoDaVenda(iCodVenda); }
    SmartTefAprovado SmartTefAprovadoDaVenda(int iCodVenda) override { return SmartTefAprovadoVenda(iCodVenda); }
    bool EstornaSmartTef(int iCodVenda, QString &sErro) override { return EstornaSmartTefVenda(iCodVenda, sErro); }
};

} // namespace

void InstalaPrograma()
{
    // Every window in the screen's colormap, and keys typed as a screen
    // opens reaching it.
    pdv::ui::installX11WindowFixes();
    // A dialog that closes gives the keyboard back to its opener.
    pdv::ui::installDevolveTeclado();
    // A button's key presses it at once: what is typed next goes where it led.
    pdv::ui::installAtalhosImediatos();
    // Every key decided by what was in front when it was typed; installed
    // after the filters above, so that it sees each key first.
    pdv::ui::installTeclado();
    // Errors that escape a screen go to the daily log and the attention window.
    CriaFrmAtencao();
    // A scanner's code read where no screen takes it is said, and logged.
    LeiturasNaMensagem::Instala();
    InstalaGuardaExcecoes();
    // The windows the data module and the routines open through hooks.
    InstalaJanelasNucleo();

    TDFeSSLOpenSSL::Instalar();
    // The fingerprint module with the "no reader" driver: the special
    // password screen asks it whether a finger can be read.
    FabricasDosModulos().leitorDigital = [] { return std::make_unique<TLeitorDigital>(); };
    InstalaWhatsapp();
    InstalaMensageria();
    InstalaClientes();
    relatorios::InstalaModuloRelatorios();
    boletos::InstalaBoletos();
    InstalaCreditoCliente();
    InstalaPortabilidade();
    InstalaCaixa();
    // Credit sales, cheques, card by hand, customer credit and receivables.
    InstalaReceber();
    // Support tools and the main window's support and IBPT routines.
    InstalaSuporteReal();
    CarregaMapaImpressoras();
    // The NFC-e goes to the authority and the DANFC-e printer through the
    // NF-e component; the company choice sets it up and completes the
    // sales a stop left unsettled.
    InstalaEmissaoNFCe();
    // The emission asks for the receipt's customer through its dialog.
    InstalaDadosCupom();
    // The TEF menu's screen; after the company choice, a card closing a stop
    // left open is settled, then the PIX charges a stop left open.
    InstalaTef();
    InstalaPix();
    // Then the remittance files and boleto write-offs a stop left owed.
    boletos::InstalaPendenciasBoletos();
    DefinePagamentosExternos(std::make_shared<PagamentosExternosPrograma>());
    // The sale screen behind the main window's sale command.
    InstalaVendasCaixa();
    // The NFC-e management screen of the main window's menu and warning.
    InstalaGerenciarNFCe();
    // The table screens behind the main window's restaurant commands.
    InstalaRestaurante();
}

void DesinstalaPrograma()
{
    DesinstalaRestaurante();
    DesinstalaGerenciarNFCe();
    DefinePagamentosExternos(nullptr);
    boletos::DesinstalaPendenciasBoletos();
    DesinstalaPix();
    DesinstalaTef();
    MapaImpressoras().clear();
    RemoveEntradaTela(Telas::VendasCaixa);
    ReiniciaVizinhosVenda();
    DefineVendaAtualGerencial(nullptr);
    RemoveEntradaTela(QStringLiteral("TFrmConsProdCodBarra"));
    RemoveEntradaTela(QStringLiteral("TFrmAlteraParcela"));
    DesinstalaConsultasVenda();
    RemoveEntradaTela(Telas::AtualizaTabelaIBPT);
    RemoveEntradaTela(Telas::AbreAcessoRemoto);
    DesinstalaReceber();
    DesinstalaCaixa();
    RemoveEntradaTela(Telas::SendEmail);
    DesinstalaClientes();
    RemoveEntradaTela(Telas::AplicaFormaEmissao);
    ConfiguraNFCeEmpresa = nullptr;
    DefineAutorizadorNFCe(nullptr);
    DefineImpressoraDANFCe(nullptr);
    PedeDadosCupom = nullptr;
    InstalaSuporte(nullptr);
    FabricasDosModulos() = FabricasModulos();
    TDM::RecalculaCreditoCliente = nullptr;
    DefinirFabricaDFeSSL({});
    ExceptionGuard::setMessageHook({});
    DestroiFrmAtencao();
}
