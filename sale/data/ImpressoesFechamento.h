#pragma once
// Printouts of a closed sale: the promissory note and the tab voucher
// ("COMPROVANTE DE PENDURA") of a sale on promissory notes, the sale receipt
// ("COMPROVANTE DE VENDA") and the sale document ("DOCUMENTO AUXILIAR DE
// VENDA - ORÇAMENTO") of sales without a fiscal receipt, and the voucher of
// a static PIX code.
//
// Text layouts are character grids (the receipt 55 columns, the tab voucher
// 48, the sale document 90 columns by 33 lines): a receipt printer mapped to
// a raw destination gets them as ESC/POS, any other printer as pages in a
// monospace font. The promissory note and the other tab voucher layouts go
// through the management text print. Printer errors raise ErroImpressao
// (core/data/Impressora.h); database errors reach the caller unless said.
#include "platform/base/Currency.h"
#include "platform/print/ReportModel.h"
#include "platform/print/TextPrinter.h"

#include <QString>
#include <QStringList>

#include <memory>

// What the printouts take from the closing and the sale screen.
struct DadosImpressaoFechamento {
    int iCodVenda = 0;
    int iCodCliente = 0;
    QString sNomeClienteCupom, sCpfCnpjClienteCupom, sEnderecoClienteCupom;
    QString sCodVendedor, sNomeVendedor;
    Currency cValorVenda; // gross, before the discount
    Currency cDesconto;
    Currency cTaxaServico, cTaxaCover, cQuantCover;
    Currency cTotalPromissoria; // the "PR" total
    int iCodFormaPromissoria = 0;
};

// Promissory note through the management text print (80 mm). A failing
// instalment query shows "Erro ao buscar as parcelas" and prints the rest.
void ImprimePromissoria(const DadosImpressaoFechamento &d);
QStringList LinhasPromissoria(const DadosImpressaoFechamento &d);

// Tab voucher, when the promissory form asks for it (IMPRIMIRPENDURA "S"),
// by its PENDURA_MODELO: 0 the text layout,
// 1 and 2 the management text print (80 / 58); other values print nothing.
// Its printer is PENDURA_IMPRESSORA ("Visualizar", "Abrir Configuração" or
// a printer name).
void ImprimeComprovantePendura(const DadosImpressaoFechamento &d);
pdv::print::TextPrinter LayoutPendura(const DadosImpressaoFechamento &d);
QStringList LinhasPendura(const DadosImpressaoFechamento &d);

// Sale receipt on the register's receipt printer, and sale document on the
// station's default printer; both previewed when Paf_Ecf.ini
// [CONFIGURACOES] visualizarrelatorios is "S".
void ImprimeComprovanteVenda(const DadosImpressaoFechamento &d);
void ImprimeDocumentoVenda(const DadosImpressaoFechamento &d);
pdv::print::TextPrinter LayoutComprovanteVenda(const DadosImpressaoFechamento &d);
pdv::print::TextPrinter LayoutDocumentoVenda(const DadosImpressaoFechamento &d);

// The static PIX voucher (72 mm roll): the company, the customer, the sale
// or budget, the amount and the QR code of the copy-and-paste text. The
// company source must outlive the report.
struct DadosVoucherPix {
    QString sNomeCliente;
    int iCodVenda = 0, iCodOrcamento = 0;
    QString sCodReceber; // the receivable of a receiving screen ("Rec.: "), when set
    Currency cValor;
    QString sCopiaECola;
};
std::shared_ptr<pdv::print::TableDataSource> EmpresaVoucherPix();
std::shared_ptr<pdv::print::Report> RelatorioPixBobina(const DadosVoucherPix &d, const pdv::print::DataSource *empresa);
// The voucher of the current company through the report output dialog; an
// error is told to the cashier.
void ImprimeVoucherPix(const DadosVoucherPix &d);
