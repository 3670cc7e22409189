#pragma once
// Tax and fiscal look-ups of the shared routine library: approximate tax
// burden of an item (IBPT table), IBGE municipality code, GTIN check digit,
// NFC-e still waiting for authorization, and the fiscal stock movement type
// of a sale.
#include <QString>

#include <functional>

// Approximate tax rate of an item in percent: federal-national + state +
// municipal rates of the NCM (the product's COD_NCM when the NCM is empty)
// in the IBPT table of the company's state and the current table version.
// The table is loaded once and kept in memory; the IBPT refresh runs at most
// once per version in the run. Never raises: 0 for every failure.
double BuscaTaxImposto(const QString &sNCM, int iCodProduto);

// At start-up, after the company choice: reads the IBPT table of the
// company's state and the version known without the network, and tells once
// which lines it left out, or that it refused the file. Never raises.
void AvisaTabelaIBPT();

// IBGE code of a municipality by code (iCodigo > 0) or by name and state;
// cidade and estado take the row's name and state. A name not found gives
// the default municipality (iPadrao, then 5208707). 0 on a database error,
// or when not even the default exists (city and state then as prepared).
int BuscaCodigoMunicipio(QString &sCidade, QString &sEstado, int iCodigo, int iPadrao);

// GS1 check digit of a GTIN-8, -12, -13 or -14; false for a blank text.
bool ValidaGTIN(const QString &sCodigo);

// NFC-e of the company with a number and no protocol (server database);
// 0 when the count cannot be made.
int ContaNFCePendentes();

// Gives the sale the register's fiscal stock movement type (CAIXA.COD_ES_F)
// when it has one that differs from the non-fiscal one and the sale's.
void AtualizaESVendaFiscal(int iCodVenda);

// No web look-up of NCM codes: always empty.
QString ConsultaNCMWeb(const QString &sTexto);

// Where the IBPT table is looked for, in order: the working folder, then the
// folders the IBPT refresh fills (c:\ZelkorPaf, c:\ZelkorSoft as mapped).
QStringList PastasTabelaIBPT();

// Tests and tools: the table version and the refresh used by
// BuscaTaxImposto (empty: RetornaVersaoIBPT and AtualizaTabelaIBPT).
void DefineVersaoIBPT(std::function<QString()> versao);
void DefineAtualizacaoIBPT(std::function<void()> atualiza);
