#pragma once
// A charge component and the helpers that point a provider's adapter at a
// loopback provider: every address of the adapter to the loopback host,
// the loopback's credentials, the test client certificate and CA.

#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"
#include "tests/pix/MensagemPix.h"
#include "tests/support/pix/LoopbackPsp.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testpix::LoopbackPsp;
using J = nlohmann::ordered_json;

inline const QString kChavePix = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

// The certificate material an adapter presents: a PFX, or a PEM
// certificate and key (the providers that configure them apart).
enum class Material { Pfx, PemArquivos, Nenhum };

inline void ligarAoServidor(TVUZoPSP &psp, LoopbackPsp &s, Material material = Material::Pfx)
{
    const auto &certs = pdv::testnet::TestCertificates::get();
    if (TVUZoPSPEnderecos *e = EnderecosDoPSP(&psp))
        e->DefinirTodos(s.urlHost());
    psp.setClientID(QStringLiteral("cliente-loopback"));
    psp.setClientSecret(QStringLiteral("segredo-loopback"));
    psp.Http().Settings().caFile = certs.caCert;
    psp.Http().Settings().useSystemCAs = false;
    if (auto *c = dynamic_cast<TVUZoPSPCertificate *>(&psp)) {
        c->setSenhaPFX(certs.pfxPassword);
        if (material == Material::Pfx) {
            c->setArquivoPFX(certs.clientPfx);
        } else if (material == Material::PemArquivos) {
            c->setArquivoCertificado(certs.clientCert);
            c->setArquivoChavePrivada(certs.clientKey);
        }
    }
}

// HMAC-SHA256 with OpenSSL's own one-shot routine, as lower-case hex.
inline QByteArray hmacOpenSSL(const QByteArray &chave, const QByteArray &dados)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), chave.constData(), int(chave.size()), reinterpret_cast<const unsigned char *>(dados.constData()),
         size_t(dados.size()), md, &n);
    return QByteArray(reinterpret_cast<const char *>(md), int(n)).toHex();
}

inline J corpoJson(const QByteArray &b)
{
    try {
        return J::parse(b.toStdString());
    } catch (const std::exception &) {
        return J();
    }
}

inline QString txt(const J &j, const char *nome)
{
    const auto it = j.find(nome);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

inline CannedResponse respostaJson(const J &j, int status = 200)
{
    return CannedResponse::json(QByteArray::fromStdString(j.dump()), status);
}

// The header line of that name as it came (name and value), empty when absent.
inline QByteArray linhaCabecalho(const RecordedRequest &r, const QByteArray &nome)
{
    for (const QByteArray &l : r.rawHeaderLines)
        if (l.left(l.indexOf(':')).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return l;
    return QByteArray();
}

// A charge of the amount with the shop's key and an order reference.
inline void prepararCobranca(TVUZoPSP &psp, const QString &valor = QStringLiteral("10.50"))
{
    auto &cob = psp.epCob().CobSolicitada();
    cob.setchave(kChavePix);
    cob.calendario().setexpiracao(3600);
    cob.valor().setoriginal(*Currency::parse(valor));
    TVUZoPIXInfoAdicional &ref = cob.infoAdicionais().New();
    ref.setnome(QStringLiteral("order_ref"));
    ref.setvalor(QStringLiteral("VENDA-42"));
}

class PspTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cd.setName(QStringLiteral("VUZoPixCD1"));
        cd.Recebedor().setNome(QStringLiteral("Loja Teste"));
        cd.Recebedor().setCidade(QStringLiteral("São Paulo"));
        cd.Recebedor().setUF(QStringLiteral("SP"));
        cd.Recebedor().setCEP(QStringLiteral("01310-100"));
        cd.setArqLOG(dir.filePath(QStringLiteral("pix.log")));
        cd.setNivelLog(4);
    }

    QString log() const
    {
        QFile f(cd.ArqLOG());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    TVUZoPixCD cd;
};
