#pragma once
// Small named values read from the maker's remote configuration service
// ("Configbackup.asp?s=<code>&<NAME>=S", the answer body is the value) and
// the IBPT table version taken from it.
//
// Servers: VidOdo.ini [Servicos] ServidorConfiguracao and
// ServidorConfiguracao2 (base addresses); access code: CodigoConfiguracao.

#include <QString>

// The value from the first server; "-1" when the request failed, "-2" when
// there is no internet (no request then). Never raises.
QString LeConfiguracaoRemota(const QString &nome);

// The value from the first server, else from the second; a failure of the
// second reaches the caller (pdv::net::NetError).
QString BuscaConfiguracaoRemota(const QString &nome);

// Address of the request for `nome` on a server base address.
QString EnderecoConfiguracaoRemota(const QString &servidor, const QString &nome);

// Version of the IBPT tables ("25.2.C" when the service gives none); empty
// while there was no internet at the first call.
QString RetornaVersaoIBPT();
// Tests: forget the remembered version.
void ReiniciaVersaoIBPT();
