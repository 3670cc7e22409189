#pragma once
// A charge component wired to a certificate adapter that talks to the
// loopback provider, with the log at level 4 in a temporary file.

#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "tests/pix/MensagemPix.h"
#include "tests/support/pix/LoopbackPsp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// An adapter of the kind the providers have: its base URL and a
// client-credentials token request with Basic credentials and the scopes.
class TVUZoPSPLoopback : public TVUZoPSPCertificate {
public:
    QString URLBase, URLToken;
    QString ObterURLAmbiente(TVUZoPixCDAmbiente) override { return URLBase; }
    void Autenticar() override
    {
        TVUZoPixRequisicaoToken r;
        r.URL = URLToken;
        r.Corpo = "grant_type=client_credentials&scope=" + QUrl::toPercentEncoding(EscoposComoTexto());
        r.TipoConteudo = "application/x-www-form-urlencoded";
        AutenticarComToken(r);
    }
    // What a dialect adapter installs.
    void setQuandoReceberRespostaEndPoint(TVUZoQuandoReceberRespostaEndPoint hook)
    {
        fpQuandoReceberRespostaEndPoint = std::move(hook);
    }
};

inline const QString kChavePix = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

class PixEngine : public ::testing::Test {
protected:
    explicit PixEngine(pdv::testpix::LoopbackPsp::Opcoes opcoes = {}) : servidor(opcoes) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const auto &certs = pdv::testnet::TestCertificates::get();
        cd.setName(QStringLiteral("VUZoPixCD1"));
        cd.Recebedor().setNome(QStringLiteral("Loja Teste"));
        cd.Recebedor().setCidade(QStringLiteral("São Paulo"));
        cd.Recebedor().setCEP(QStringLiteral("01310-100"));
        cd.setArqLOG(dir.filePath(QStringLiteral("pix.log")));
        cd.setNivelLog(4);
        psp.setName(QStringLiteral("VUZoPSPLoopback1"));
        ligarAoServidor(psp);
        psp.setArquivoPFX(certs.clientPfx);
        psp.setChavePIX(kChavePix);
        cd.setPSP(&psp);
    }

    // Addresses, credentials, the certificate's password and the test CA.
    void ligarAoServidor(TVUZoPSPLoopback &p)
    {
        const auto &certs = pdv::testnet::TestCertificates::get();
        p.URLBase = servidor.urlBase();
        p.URLToken = servidor.urlToken();
        p.setClientID(QStringLiteral("cliente-loopback"));
        p.setClientSecret(QStringLiteral("segredo-loopback"));
        p.setSenhaPFX(certs.pfxPassword);
        p.Http().Settings().caFile = certs.caCert;
        // Only the test CA: quicker than the system's whole bundle per request.
        p.Http().Settings().useSystemCAs = false;
    }

    QString log() const
    {
        QFile f(cd.ArqLOG());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A new immediate charge of the amount; its txid.
    QString criarCobranca(const QString &valor = QStringLiteral("10.50"), const QString &txid = QString())
    {
        auto &cob = psp.epCob();
        cob.CobSolicitada().setchave(kChavePix);
        cob.CobSolicitada().calendario().setexpiracao(3600);
        cob.CobSolicitada().valor().setoriginal(*Currency::parse(valor));
        EXPECT_TRUE(cob.CriarCobrancaImediata(txid)) << cob.Problema().AsJSON().toStdString();
        return cob.CobGerada().txId();
    }

    pdv::testpix::LoopbackPsp servidor;
    QTemporaryDir dir;
    TVUZoPixCD cd;
    TVUZoPSPLoopback psp;
};
