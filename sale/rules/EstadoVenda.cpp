/*
 * Defines the checkout's shared sale state as plain globals with their starting values, plus a
 * clock that can be replaced. Other code reads and writes the variables directly, with no lock or
 * check in between. AgoraVenda asks the function installed through DefineRelogioVenda and falls
 * back to the system clock. ReiniciaEstadoVenda returns the variables and the clock to their
 * starting state.
 */
#include "sale/rules/EstadoVenda.h"

Currency cTotalVenda;
int iCodTipoVenda = 0;
int iCodTipoVendaPadrao = 0;
int iCodTipoVendaPrazo = 0;
int iTipoVendaPrazo = 0;
int iTipoVendaPrazoPadrao = 0;
int iCodClientePadrao = 0;
int iCodFormaPagamentoVenda = 0;
int iCooVendaAtual = 0;
// Starts true, as do bControlarLimite and no other flag here, so the reset has to set these two to
// true rather than clear them with the rest.
bool bCaixaLivre = true;
QString sNomeOperador;

int iCodPreVenda = 0, iCodOrcamento = 0, iCodOrdemServico = 0, iCodContaClienteDigitada = 0, iCodContaCliente = 0,
    iCodClienteConta = 0;
int iCerConferenciaMesa = 0, iCooConferenciaMesa = 0, iCaixaConferenciaMesa = 0, iCodVendedorMesa = 0;
qint64 iNumeroPreVenda = 0, iNumeroOrcamento = 0, iNumeroOrdemServico = 0;
Currency cDescontoPreVenda;

Currency cLimiteDisponivelCliente;
bool bControlarLimite = true;
Currency cDescontoConvenio;
QString sTipoCreditoCliente;
bool bPrecoAtacado = false;

bool bVendaLiberada = false, bDescontoLiberado = false, bPesoLiberado = false, bSaidaLiberada = false;

QString sTipoPreco, sTipoPreco2;

QString sNomeClienteCupom, sEnderecoClienteCupom, sCpfCnpjClienteCupom;

bool bMonitorDuplo = false;

int iCodProgramaFidelidade = 0;
Currency cValorCupomCampanha;
bool bConsultaProdutoAvancada = false;
bool bImprimirComprovanteEcf = false;
bool bExibirPopUp = false;
QString sArquivoImagemCaixa;

bool bDescontoItem = false, bDescontoTotal = false;
Currency cDescontoMaximo, cDescontoMaximoGerencia;
int iTamanhoCodigoBalanca = 0;
int iPrecoPesoBalanca = 0;
Currency cQuantidadeMaxima;
Currency cValorMaximoVenda;
int iDiasCarencia = 0, iAtrasoMaximo = 0;
Currency cJurosAtraso;
bool bAlterarParcelas = false;
bool bIniciarVendaFormaPagamento = false;
bool bConsultarProduto = false;
bool bSaidasEstoqueNegativo = false;
bool bVenOrcRegConferencia = false;
bool bExibirSituacaoCliente = false;
int iTempoTecla = 0;
int iDiasBloqueioDav = 0;

namespace {
// The clock lives in a function-local static, built at the first call, so it is usable even from
// the initialisation of another file's globals.
std::function<QDateTime()> &Relogio()
{
    static std::function<QDateTime()> r;
    return r;
}
} // namespace

QDateTime AgoraVenda()
{
    const auto &r = Relogio();
    // An empty std::function tests false; calling it would throw std::bad_function_call, hence the
    // test before the call.
    return r ? r() : QDateTime::currentDateTime();
}

// Passing an empty function puts the system clock back. The replacement stays in force for later
// AgoraVenda calls until it is changed or the state is reset.
void DefineRelogioVenda(std::function<QDateTime()> relogio)
{
    Relogio() = std::move(relogio);
}

// Clears the loaded settings along with the sale's values, so it does not suit the change from one
// sale to the next: cQuantidadeMaxima, for example, would become 0, which means no limit. A global
// added above needs its line here too, or its value carries over into the next test.
void ReiniciaEstadoVenda()
{
    cTotalVenda = Currency();
    iCodTipoVenda = iCodTipoVendaPadrao = iCodTipoVendaPrazo = iTipoVendaPrazo = iTipoVendaPrazoPadrao = 0;
    iCodClientePadrao = iCodFormaPagamentoVenda = iCooVendaAtual = 0;
    bCaixaLivre = true;
    sNomeOperador.clear();
    iCodPreVenda = iCodOrcamento = iCodOrdemServico = iCodContaClienteDigitada = iCodContaCliente = 0;
    iCodClienteConta = 0;
    iCerConferenciaMesa = iCooConferenciaMesa = iCaixaConferenciaMesa = iCodVendedorMesa = 0;
    iNumeroPreVenda = iNumeroOrcamento = iNumeroOrdemServico = 0;
    cDescontoPreVenda = Currency();
    cLimiteDisponivelCliente = Currency();
    bControlarLimite = true;
    cDescontoConvenio = Currency();
    sTipoCreditoCliente.clear();
    bPrecoAtacado = false;
    bVendaLiberada = bDescontoLiberado = bPesoLiberado = bSaidaLiberada = false;
    sTipoPreco.clear();
    sTipoPreco2.clear();
    sNomeClienteCupom.clear();
    sEnderecoClienteCupom.clear();
    sCpfCnpjClienteCupom.clear();
    bMonitorDuplo = false;
    iCodProgramaFidelidade = 0;
    cValorCupomCampanha = Currency();
    bConsultaProdutoAvancada = bImprimirComprovanteEcf = bExibirPopUp = false;
    sArquivoImagemCaixa.clear();
    bDescontoItem = bDescontoTotal = false;
    cDescontoMaximo = cDescontoMaximoGerencia = Currency();
    iTamanhoCodigoBalanca = iPrecoPesoBalanca = 0;
    cQuantidadeMaxima = cValorMaximoVenda = Currency();
    iDiasCarencia = iAtrasoMaximo = 0;
    cJurosAtraso = Currency();
    bAlterarParcelas = bIniciarVendaFormaPagamento = bConsultarProduto = bSaidasEstoqueNegativo = false;
    bVenOrcRegConferencia = bExibirSituacaoCliente = false;
    iTempoTecla = iDiasBloqueioDav = 0;
    // Drops a fixed clock as well, so a later test does not go on judging promotions by an earlier
    // test's date.
    Relogio() = nullptr;
}
