#pragma once
// Management text print: receipts that are not fiscal documents (register
// vouchers, promissory notes, table checks, TEF and kitchen texts) are a
// list of lines printed under the company header and "NÃO É DOCUMENTO
// FISCAL", on the 80 mm roll (72 mm printed) or the 58 mm roll (48 mm).
#include "platform/base/Currency.h"
#include "platform/print/ReportModel.h"
#include "platform/print/TextPrinter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The line buffer (one entry per printed line; empty entries are blank
// lines): the report module's slTextoGerencial, or a list of its own while
// no module exists yet.
QStringList &TextoGerencial();

void LimpaTextoGerencial();
void AdicionaLinhaGerencial(const QString &sLinha);

// Printer choice texts.
inline const QString IMPRESSAO_VISUALIZAR = QStringLiteral("Visualizar");
inline const QString IMPRESSAO_CONFIGURACAO = QStringLiteral("Abrir Configuração");

// Prints the buffer (which stays as it is). sImpressora: "" (the register's
// receipt printer, or the preview when Paf_Ecf.ini [CONFIGURACOES]
// visualizarrelatorios is "S"), "Visualizar", "Abrir Configuração" or a
// printer name. iLargura: 80 or 58; any other width prints nothing. A
// printer mapped to a raw destination gets the text as ESC/POS. Print errors
// raise ErroImpressao.
void ImprimeTextoGerencial(const QString &sImpressora, int iLargura);

// Register vouchers.
void ImprimeSangria(const QString &sObs, Currency cValor);
void ImprimeSuprimento(const QString &sObs, Currency cValor);
// Prints until the operator confirms that the voucher came out.
void ImprimeAberturaCaixa(Currency cValorFundo, const QDateTime &dDataHora);

// What the print needs from the sale screen: the current sale code (for the
// "Cod.: " label) and the operator's name. Unset: 0 and sNomeUsuario.
void DefineVendaAtualGerencial(std::function<int()> fn);
void DefineOperadorGerencial(std::function<QString()> fn);

// ---- Layouts (also used by the report module) -------------------------------

// The current company (FANTASIA_EMP, END_EMP, NUMERO_EMP, BAI_EMP, CID_EMP,
// EST_EMP, CEP_EMP, CNPJ_EMP, INSC_EMP, TEL_EMP), from the central data
// module's company query when it is open, else from EMPRESA.
std::shared_ptr<pdv::print::TableDataSource> DadosEmpresaRelatorio();

// ppRelGerencial (72 mm, iLargura 80) or ppRelGerencial58 (48 mm, 58).
// The company source must outlive the report.
std::shared_ptr<pdv::print::Report> MontaRelGerencial(int iLargura, const pdv::print::DataSource *empresa,
                                                      const QString &sCodigo, const QStringList &linhas,
                                                      const QDateTime &impressao);

// The same text on a character grid for raw receipt printers: 48 columns on
// the 80 mm roll, 32 on the 58 mm roll.
pdv::print::TextPrinter MontaTextoGerencialGrade(int iLargura, const pdv::print::DataSource *empresa,
                                                 const QString &sCodigo, const QStringList &linhas,
                                                 const QDateTime &impressao);
