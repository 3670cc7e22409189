#pragma once
// Program-wide state of the checkout: set at start-up, login, company choice
// and register load, read everywhere.
//
// The session fields that audit rows record (user, register, company,
// version, release context) are references into the audit context of
// core/routines/Logs.h, so writing the global is all it takes to keep the audit rows
// right; there is no second copy to forget.
#include "core/routines/Logs.h"
#include "platform/base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// ---- Brand and program -----------------------------------------------------
extern QString sSistema;        // brand selector, "PAF_ZELKOR" for this program
extern QString &sVersao;        // "yy.m.d.4795" + three blanks
extern QString sSoftwareHouse;  // window title + " - " + support phones
extern QString sPastaPrograma;  // program folder (fixed at the first INI access)
extern QString sArquivoLogConexao; // digits of the first connection-log line of the run
inline constexpr int NUMERO_BUILD = 4795;
inline constexpr const char *SISTEMA_PADRAO = "PAF_ZELKOR";

// ---- Session ---------------------------------------------------------------
extern int &iCodEmpresa;
extern int &iCodCaixa;
extern int &iCodUsuario;
extern QString sNomeUsuario;
extern bool bSuperUsuario;
extern bool bOnline;            // OFFLINE = 0: register and server databases apart
extern int iStatusInternet;     // -1 not checked yet

// Company of the session (EMPRESA, as stored).
extern QString sNomeFantasia, sSlogan, sRazaoSocial, sCNPJEmpresa, sEmailEmpresa, sResponsavelEmpresa,
    sCidadeEmpresa, sEstadoEmpresa, sEnderecoEmpresa, sTelefoneEmpresa, sTelefone2Empresa,
    sTelefoneAtendimento, sSiteEmpresa, sSkypeEmpresa, sBairroEmpresa, sNumeroEmpresa, sCEPEmpresa,
    sCaminhoFotoEmpresa;

// ---- Register --------------------------------------------------------------
// Open register period: ABRE_FECHA_CAIXA.CODIGO; 0 none, -1 an earlier day's
// period that may not be used, -2 held by another user.
extern int iIdCaixa;
extern int iCodUsuarioCaixa;
extern QString sUsuarioCaixa;
inline constexpr int MODELO_NFCE = 7;
inline constexpr int MODELO_NAO_FISCAL = 99;
extern int iModeloDocumentoCaixa; // the register's: 7 NFC-e, 99 non-fiscal
extern int iModeloDocumento;      // the current sale's
extern int iIndiceGaveta;
extern bool bTruncar;
extern bool bTefCaixa;            // CAIXA.TEF_CAI = "S"
extern int iTefModo;              // CAIXA.TEF_MODO
extern QString sOperadorasCartaoCaixa;
extern int iCodES;
extern bool bAlterarPreco;
extern bool bTabelaPrecoPrazo;
extern double fFatorAcrescimoTPV;
extern QString sFormaEnvioNFCe;   // "N", "C" or "A"
extern QString sFormatoImpressao;
extern QString sCaminhoImpressora; // printer port / share of the receipt printer
extern int iModeloBalanca;
extern QString sPortaBalanca;
extern int iBaudBalanca;
extern bool bBalancaAtiva;

// ---- Dates -----------------------------------------------------------------
extern QDateTime dDataHoraAtual;  // the main window's clock
extern int wAnoAtual, wMesAtual, wDiaAtual;
// dDataHoraAtual, or the machine's clock before the first tick.
QDateTime DataHoraAtual();

// ---- Release context (special password) ------------------------------------
extern int &iLibCodCliente, &iLibCodFornecedor, &iLibCodReceber, &iLibCodPagar, &iLibCodOrcamento,
    &iLibCodVenda, &iLibCodNF, &iLibCodProduto, &iLibCodCredDeb, &iLibCodVendedor, &iLibCodOS;
extern int &iLibUsuarioAutorizou;
extern QString sMotivoLiberacao;
void LimpaContextoLiberacao();

// Back to the values of a fresh run (tests).
void ReiniciaGlobais();
