#pragma once
// The loopback authority answering a sale's NFC-e: the key and digest of
// the note a request carries, and answers made for that very note.
#include "tests/fiscal/services/test_autorizacao_apoio.h"
#include "tests/support/net/TestSefaz.h"

namespace sefaz_venda {

using pdv::testnet::TestSefaz;

inline const QString kAutorizacao = QStringLiteral("NFeAutorizacao4");
inline const QString kRetorno = QStringLiteral("NFeRetAutorizacao4");
inline const QString kConsulta = QStringLiteral("NFeConsultaProtocolo4");
inline const QString kProtocolo = QStringLiteral("135260000012345");

// The key and the signature digest of the note an enviNFe request carries.
inline QString ChaveDoEnvio(const TestSefaz::Requisicao &r)
{
    const qsizetype i = r.mensagem.indexOf(QLatin1String("Id=\"NFe"));
    return i < 0 ? QString() : r.mensagem.mid(i + 7, 44);
}

inline QString DigestDoEnvio(const TestSefaz::Requisicao &r)
{
    return ConteudoElemento(r.mensagem, QStringLiteral("DigestValue"));
}

// The next send is answered with the authorization of the note it carries
// (or, with another cStat, its rejection).
inline void RespondeOProximoEnvio(TestSefaz &sefaz, int cStat = 100,
                                  const QString &xMotivo = QStringLiteral("Autorizado o uso da NF-e"))
{
    sefaz.responderCom(kAutorizacao, [cStat, xMotivo](const TestSefaz::Requisicao &r) {
        return RetEnviNFe(104, QStringLiteral("Lote processado"),
                          ProtNFe(ChaveDoEnvio(r), DigestDoEnvio(r), cStat, xMotivo, kProtocolo));
    });
}

}
