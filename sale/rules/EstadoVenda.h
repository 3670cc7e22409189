#pragma once
// State of the sale on the checkout screen, shared with the closing screen,
// the sale dialogs, the imports and the table screens. The values of one
// sale are reset when the screen clears for the next sale; the settings
// are loaded when the screen is created. (iCodVendaAtual, the sale being
// sold, lives with the sale records in sale/data/UECF.h.)
#include "platform/base/Currency.h"

#include <QDateTime>
#include <QString>

#include <functional>

// ---- The sale ------------------------------------------------------------------
extern Currency cTotalVenda;            // items less their discounts
extern int iCodTipoVenda;               // TIPO_VENDA.COD_TPV of the sale
extern int iCodTipoVendaPadrao;         // PARAMETROS.TIPO_VENDA_PADRAO_VENDA
extern int iCodTipoVendaPrazo;          // PARAMETROS.TIPO_VENDA_PADRAO_PRAZO
extern int iTipoVendaPrazo;             // the same, changed by the closing (copy kept below)
extern int iTipoVendaPrazoPadrao;
extern int iCodClientePadrao;           // PARAMETROS.CLIENTE_PADRAO_VENDA
extern int iCodFormaPagamentoVenda;     // payment form of the sale (cash by default)
extern int iCooVendaAtual;
extern bool bCaixaLivre;                // no sale on the screen
extern QString sNomeOperador;           // USUARIO.NOME_USU of the logged-in user

// Imported documents and tabs, and what the table screens hand over.
extern int iCodPreVenda, iCodOrcamento, iCodOrdemServico, iCodContaClienteDigitada, iCodContaCliente,
    iCodClienteConta;
extern int iCerConferenciaMesa, iCooConferenciaMesa, iCaixaConferenciaMesa, iCodVendedorMesa;
// Numbers of the imported documents printed on the receipt (PRE_VENDA.SEQUENCIA_PAF,
// ORCAMENTO.SEQUENCIA_DAV, ORDEM_SERVICO.SEQUENCIA_DAV), and the pre-sale's
// discount, which the closing offers.
extern qint64 iNumeroPreVenda, iNumeroOrcamento, iNumeroOrdemServico;
extern Currency cDescontoPreVenda;

// The customer of the sale (set by the customer choice) and its credit.
extern Currency cLimiteDisponivelCliente;
extern bool bControlarLimite;
extern Currency cDescontoConvenio;
extern QString sTipoCreditoCliente;
extern bool bPrecoAtacado;              // a wholesale customer

// Release flags of the release-password dialog, by its Tag (0, 1, 3, 4).
extern bool bVendaLiberada, bDescontoLiberado, bPesoLiberado, bSaidaLiberada;

// Price columns of the sale: PRODUTO columns read as VALOR_PRO and as
// PRECO_PRAZO_PRO, chosen at the first item and emptied for a new sale.
extern QString sTipoPreco, sTipoPreco2;

// Receipt customer handed to the closing (read from the sale's customer
// when the sale opens).
extern QString sNomeClienteCupom, sEnderecoClienteCupom, sCpfCnpjClienteCupom;

// The register's second monitor (CAIXA.MONITOR_DUPLO).
extern bool bMonitorDuplo;

// Loaded when the sale screen is created: the loyalty programme, the draw
// campaign's coupon value, the quick product search, the register's
// options and the picture shown between sales.
extern int iCodProgramaFidelidade;
extern Currency cValorCupomCampanha;
extern bool bConsultaProdutoAvancada;
extern bool bImprimirComprovanteEcf;
extern bool bExibirPopUp;
extern QString sArquivoImagemCaixa;

// ---- Settings of the company (PARAMETROS), loaded by the sale screen ----------
extern bool bDescontoItem, bDescontoTotal;
extern Currency cDescontoMaximo, cDescontoMaximoGerencia;
extern int iTamanhoCodigoBalanca;       // digits of the product code in a scale label
extern int iPrecoPesoBalanca;           // 0: scale labels carry a price; else a weight
extern Currency cQuantidadeMaxima;      // 0: no limit
extern Currency cValorMaximoVenda;      // 0: no limit
extern int iDiasCarencia, iAtrasoMaximo;
extern Currency cJurosAtraso;
extern bool bAlterarParcelas;
extern bool bIniciarVendaFormaPagamento;
extern bool bConsultarProduto;
extern bool bSaidasEstoqueNegativo;     // stock may go below zero
extern bool bVenOrcRegConferencia;
extern bool bExibirSituacaoCliente;
extern int iTempoTecla;                 // key-hold time in ms (0: off)
extern int iDiasBloqueioDav;

// Back to the values of a fresh run (tests).
void ReiniciaEstadoVenda();

// The date and time the sale's promotions are judged by. Tests fix it.
QDateTime AgoraVenda();
void DefineRelogioVenda(std::function<QDateTime()> relogio);
