#pragma once
// Entry points of the screens and routines that the main window's commands
// open, by name (the screen's class name, or the routine's name). Each area
// registers its entries when it is built; the core opens them through here,
// so it does not depend on the areas' code. An entry nobody registered yet
// answers with a message instead of opening anything.

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// What the caller sets before the screen is shown: its Tag and named fields
// (for example "sDataCaixaFechamento", or "TodasAsDatas" for the NFC-e
// management screen).
struct PedidoTela {
    int tag = 0;
    QVariantMap campos;
};

// Creates the screen with the given parent and settings; the caller shows it
// (modally for a QDialog command, else non-modally or as a tab).
using FabricaTela = std::function<QWidget *(QWidget *pai, const PedidoTela &pedido)>;
// Runs a routine (cash drawer, IBPT refresh, remote support...).
using RotinaTela = std::function<void(const PedidoTela &pedido)>;

void RegistraTela(const QString &nome, FabricaTela fabrica);
void RegistraRotina(const QString &nome, RotinaTela rotina);
void RemoveEntradaTela(const QString &nome);
bool TelaDisponivel(const QString &nome);
bool RotinaDisponivel(const QString &nome);

// The screen, or nullptr after telling the user that it is not available yet.
QWidget *CriaTela(const QString &nome, QWidget *pai, const PedidoTela &pedido = {});
// Runs the routine; false after the same message when it is missing.
bool ExecutaRotina(const QString &nome, const PedidoTela &pedido = {});

// The message for an entry not available yet.
QString MensagemTelaIndisponivel(const QString &nome);

// Entry names used by the main window.
namespace Telas {
inline const QString AberturaCaixa = QStringLiteral("TFrmAberturaCaixa");
inline const QString Fechamento = QStringLiteral("TFrmFechamento");
inline const QString EntradaValores = QStringLiteral("TFrmEntradaValores");
inline const QString ConsVendaCaixa = QStringLiteral("TFrmConsVendaCaixa");
inline const QString ContasRecRec = QStringLiteral("TFrmContasRecRec");
inline const QString VendasCaixa = QStringLiteral("TFrmVendasCaixa");
inline const QString SelfService = QStringLiteral("TFrmSelfService");
inline const QString Mesas = QStringLiteral("TFrmMesas");
inline const QString MesasAtendimento = QStringLiteral("TfrmMesasAtendimento");
inline const QString ControleDeCozinha = QStringLiteral("TfrmControleDeCozinha");
inline const QString TefDiscado = QStringLiteral("TfrmTefDiscado");
inline const QString CadClienteSimplificado = QStringLiteral("TfrmCadClienteSimplificado");
inline const QString CadProdutoSimplificado = QStringLiteral("TFrmCadProdutoSimplificado");
inline const QString AlteracaoDePrecoCodBarra = QStringLiteral("TfrmAlteracaoDePrecoCodBarra");
inline const QString AtualizaPromocao = QStringLiteral("TFrmAtualizaPromocao");
inline const QString SendEmail = QStringLiteral("TFrmSendEmail");
inline const QString GerenciarNFCe = QStringLiteral("TfrmGerenciarNFCe");
// Routines.
inline const QString AtualizaTabelaIBPT = QStringLiteral("AtualizaTabelaIBPT");
inline const QString AbreAcessoRemoto = QStringLiteral("AbreAcessoRemoto");
inline const QString AplicaFormaEmissao = QStringLiteral("AplicaFormaEmissaoNFCe");
} // namespace Telas
