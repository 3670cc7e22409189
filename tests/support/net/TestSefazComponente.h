#pragma once
// Points an NF-e component at the loopback tax authority: its service
// table, the client certificate of the test CA, the CA of the authority's
// server, the repository's schemas and a folder for the saved files; NFC-e,
// layout 4.00, homologation, the given state. The component must have been
// made after TDFeSSLOpenSSL::Instalar(), as the program makes it.

#include "fiscal/services/NotasFiscaisComponente.h"
#include "tests/support/Caminhos.h"
#include "tests/support/net/TestSefaz.h"

#include <QString>

inline void ConfigurarParaTestSefaz(TVUZoNFe &nfe, const pdv::testnet::TestSefaz &sefaz, const QString &pastaArquivos,
                                    const QString &uf = QStringLiteral("GO"))
{
    const auto &certs = pdv::testnet::TestCertificates::get();
    TConfiguracoesNFe &c = nfe.Configuracoes();
    c.WebServices().Params() = sefaz.tabelaServicos();
    nfe.LerParamsIni(false);
    c.WebServices().SetUF(uf);
    c.WebServices().SetAmbiente(TVUZoTipoAmbiente::taHomologacao);
    // The loopback authority answers at once, but a busy machine (load 50)
    // took over 10 s for the handshake and answer; a test of silence sets
    // its own short limit.
    c.WebServices().SetTimeOut(60000);
    // The notes' times in the state's offset, as the station writes them
    // with its shop's: never the machine's, which may be one no note takes
    // (+14:00).
    c.WebServices().TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
    c.Geral().SetModeloDF(TnfeModeloDF::moNFCe);
    c.Geral().SetVersaoDF(TnfeVersaoDF::ve400);
    c.Certificados().SetArquivoPFX(certs.clientPfx);
    c.Certificados().SetSenha(certs.pfxPassword.toUtf8());
    nfe.SSL().ArquivoCA = certs.caCert;
    c.Arquivos().SetPathSalvar(pastaArquivos);
    c.Arquivos().SetPathSchemas(pdv::test::schemasDir() + QStringLiteral("/PL_009_V4"));
}
