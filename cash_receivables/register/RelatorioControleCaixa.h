#pragma once
// The register-control report ("Fechamento do Caixa"): the A4 print of a
// register review's load, section by section, ending with a summary page
// that works out the cash expected in the drawer.

#include "cash_receivables/register/ConferenciaCaixa.h"
#include "platform/print/RenderedDocument.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace caixa {

struct CabecalhoControle {
    QString empresa;     // "01-LOJA"
    QString codCaixa;    // "Caixa: " + period id
    QString caixa;       // "01-CAIXA 01"
    QString usuario;     // "Operador: 01-ADMIN"
    QString abertura;    // "Abertura: dd/mm/yyyy hh:mm:ss"
    QString fechamento;  // "Fechamento: ..." or "CAIXA ABERTO"
    bool fechado = false;
    QDateTime impressao;
};

// The period the report is about: in register-period mode the selected
// period, otherwise the first period the operator opened at the register
// on the start date. existe false when there is none.
struct PeriodoControle {
    bool existe = false;
    bool aberto = false;  // no closing yet
    CabecalhoControle cabecalho;
};
PeriodoControle BuscaPeriodoControle(const SelecaoConferencia &s, const QString &textoEmpresa,
                                     const QString &textoCaixa, const QString &textoUsuario);

// What the report reads besides the load.
struct FontesControle {
    // Items of a sale; unset: no item lists.
    std::function<pdv::db::ResultSetPtr(int codVenda)> itens;
    std::function<pdv::db::ResultSetPtr(int codCredito)> chequesCredito;
    std::function<pdv::db::ResultSetPtr(int conta)> lancamentos;
    std::function<Currency(int conta)> saldoInicial;
};
// The sources over a review's data for a selection.
FontesControle FontesConferencia(const SelecaoConferencia &s, bool exibirItens);

pdv::print::RenderedDocument RelatorioControleCaixa(const ConferenciaCarregada &c, const CabecalhoControle &cab,
                                                    const FontesControle &fontes);

// The texts of the selection as the review's lists show them.
struct TextosSelecao {
    QString empresa, caixa, usuario;
};
// The report of a loaded review: with bAuto the PDF is written without
// asking and its full path returned; otherwise the output dialog offers it
// and the report's name is returned. "" when no period matches (after
// "Não Existe caixa aberto para esta data") or when the report of a period
// still open is not released (special password "G89937").
QString FecharCaixa(const SelecaoConferencia &s, const TextosSelecao &textos, const ConferenciaCarregada &c,
                    bool exibirItens, bool bAuto);

// "Controle_de_Caixa_" + the register's two-digit code + "_" + month, day,
// year, minutes and seconds of the moment.
QString NomeRelatorioControle(const QString &codigoCaixa, const QDateTime &momento);

} // namespace caixa
