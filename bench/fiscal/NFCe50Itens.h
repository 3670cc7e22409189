/*
 * Fills a note model with fixed data, so that runs differ only in the item count and in what each
 * caller changes afterwards. Signing is left to the caller, which may first override fields such
 * as the environment or the amount paid.
 */
#pragma once
// The NFC-e the fiscal benchmarks time (50 items unless asked otherwise): a
// shop in São Paulo, one product repeated, paid in cash.

#include "fiscal/document/NFeModelo.h"

namespace bench_fiscal {

// The parse result is dereferenced unchecked, so pass only literals known to parse.
inline Currency C(const char *t) { return *Currency::parse(QString::fromLatin1(t)); }

// Items and the payment are appended and nothing is cleared, so pass a fresh note: after a second
// call the totals would count only the newer items.
inline void PreencherNFCe(TNFe &n, int itens = 50)
{
    n.infNFe.Versao = 4.00;
    TIde &ide = n.Ide;
    ide.cUF = 35;
    ide.natOp = QStringLiteral("VENDA AO CONSUMIDOR");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 4567;
    ide.dEmi = ToTDateTime(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0)));
    ide.tpNF = TTipoNFe::tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = TVUZoTipoImpressao::tiNFCe;
    ide.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    ide.indFinal = TnfeConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TnfePresencaComprador::pcPresencial;
    ide.verProc = QStringLiteral("PDV 1.0");
    TEmit &e = n.Emit;
    e.CNPJCPF = QStringLiteral("12345678000195");
    e.xNome = QStringLiteral("LOJA DEMO LTDA");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.nro = QStringLiteral("100");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    // Held as an integer, so the leading zero of the eight-digit code is dropped.
    e.EnderEmit.CEP = 1001000;
    e.IE = QStringLiteral("111222333444");
    e.CRT = TnfeCRT::crtSimplesNacional;
    for (int i = 1; i <= itens; ++i) {
        TDetCollectionItem &d = n.Det.Add();
        d.Prod.nItem = i;
        d.Prod.cProd = QString::number(1000 + i);
        d.Prod.cEAN = QStringLiteral("7891000100103");
        d.Prod.cEANTrib = d.Prod.cEAN;
        d.Prod.xProd = QStringLiteral("PRODUTO DE TESTE %1").arg(i);
        d.Prod.NCM = QStringLiteral("21069090");
        d.Prod.CFOP = QStringLiteral("5102");
        d.Prod.uCom = d.Prod.uTrib = QStringLiteral("UN");
        d.Prod.qCom = d.Prod.qTrib = C("1");
        d.Prod.vUnCom = d.Prod.vUnTrib = 2.5;
        d.Prod.vProd = C("2.50");
        // CSOSN codes go with the Simples Nacional regime set in CRT; change the two together.
        d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
        d.Imposto.PIS.CST = TCSTPis::pis07;
        d.Imposto.COFINS.CST = TCSTCofins::cof07;
    }
    // Must match the vProd of each item: 50 items give 125.00, and the DANFC-e benchmark's 150.00
    // paid with 25.00 change relies on that.
    const Currency total = C("2.50") * itens;
    n.Total.ICMSTot.vProd = total;
    n.Total.ICMSTot.vNF = total;
    n.Transp.modFrete = TnfeModalidadeFrete::mfSemFrete;
    TpagCollectionItem &p = n.pag.Add();
    p.tPag = TnfeFormaPagamento::fpDinheiro;
    p.vPag = total;
}

}
