#pragma once
// Station identity and connectivity: the station's name (with the terminal
// server rule), whether the internet can be reached, and the shop's public
// address. Nothing here raises for a network failure.
//
// The addresses these routines and the downloads use come from VidOdo.ini
// [Servicos]; a missing key is written back empty so the technician sees it.

#include <QString>
#include <QStringList>

#include <functional>

// ---- Settings of the outside services --------------------------------------

inline constexpr const char *INI_SERVICOS = "VidOdo.ini";
inline constexpr const char *SECAO_SERVICOS = "Servicos";

// Trimmed value of VidOdo.ini [Servicos] <chave>.
QString LeServico(const QString &chave);

// Addresses tried by VerificaInternet: [Servicos] TesteInternet (";" list);
// when empty, two public pages.
QStringList EnderecosTesteInternet();
// Public address-check page: [Servicos] PaginaIP, or a public one.
QString PaginaIPExterno();

// Time limits (ms) of the station's own requests (connectivity, address
// check, remote settings, downloads' connection phase).
struct TemposRede {
    int conexao = 5000;
    int total = 15000;
};
TemposRede &TemposLimiteRede();

// ---- Station identity ------------------------------------------------------

// derereririv.ini [ConfiguracaoLocal] NomeComputador, or the computer name
// upper-cased; on a terminal server ("VM"/"MESTRE" with "-SRV") the name
// becomes "TS_" + the Windows user and is written to the INI file.
QString RetornaNomeComputador();
// The computer name as the system gives it (at most 15 characters).
QString RetornaNomeMaquina();

// Tests: the computer name the routines see (empty: the real one).
void DefineNomeMaquina(const QString &nome);

// ---- Connectivity ----------------------------------------------------------

// True when one of the test addresses answers. Once a test failed
// (iStatusInternet 0) it answers false without testing until another part
// of the program sets iStatusInternet back to -1 or 1.
bool VerificaInternet();
// VerificaInternet for the paths the cashier waits on (each item of a
// sale): a success is trusted for `segundos` before the addresses are
// tried again; a failure stays a failure as in VerificaInternet.
bool VerificaInternetRecente(int segundos = 60);

// ip.ini [IP] IP, else the address found by ConsultaIPExterno (looked up at
// most once per run while it gives an answer).
QString RetornaIPExterno();
// The public address from the address-check page; empty on any failure.
QString ConsultaIPExterno();
// Tests: forget the remembered public address.
void ReiniciaIPExterno();
