#pragma once
// What the PIX screen tests share: a payment form charging at the loopback
// provider through the Inter adapter (its test environment, client
// certificate and key stored in the form), the provider's address and CA in
// VidOdo.ini, the screen's timings shortened, and a wait that runs the
// event loop.
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "pix/screens/uPixRecebimento.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/net/TestServers.h"
#include "tests/support/pix/LoopbackPsp.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pix_teste {

inline const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

// Inter's test environment on the loopback host.
inline pdv::testpix::LoopbackPsp::Opcoes OpcoesInter()
{
    pdv::testpix::LoopbackPsp::Opcoes o;
    o.caminhoBase = QStringLiteral("/pix/v2");
    o.caminhoToken = QStringLiteral("/oauth/v2/token");
    return o;
}

inline QByteArray Conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Payment form `codigo` charges at `psp` with the loopback's credentials,
// the test client key and certificate as its blobs.
inline void GravaFormaPix(const pdv::test::TempDatabase &base, int codigo, const QString &psp = QStringLiteral("Inter"),
                          int expiracao = 3600, const QString &autenticacao = QStringLiteral("N"),
                          const QString &chave = kChave)
{
    const auto &certs = pdv::testnet::TestCertificates::get();
    auto c = base.connect();
    pdv::db::Transaction tr(c.get());
    tr.startTransaction();
    pdv::db::Query q(c.get(), &tr);
    q.setSQL(QStringLiteral(
        "UPDATE FORMAS_PAGAMENTO SET PIX = 'S', PIX_PSP = :PSP, PIX_AMBIENTE = '0', PIX_TIPO = 'Aleatoria', "
        "PIX_CHAVE = :CHAVE, PIX_CLIENT_ID = 'cliente-loopback', PIX_CLIENT_SECRET = 'segredo-loopback', "
        "PIX_ARQUIVO_PFX = :ARQ, PIX_SENHA_PFX = :SEN, PIX_EXPIRACAO = :EXP, PIX_AUTENTICACAO = :AUT "
        "WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("PSP")).setString(psp);
    q.paramByName(QStringLiteral("CHAVE")).setString(chave);
    q.paramByName(QStringLiteral("ARQ")).setBytes(Conteudo(certs.clientKey));
    q.paramByName(QStringLiteral("SEN")).setBytes(Conteudo(certs.clientCert));
    q.paramByName(QStringLiteral("EXP")).setInteger(expiracao);
    q.paramByName(QStringLiteral("AUT")).setString(autenticacao);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
    tr.commit();
}

// Short timings for the screen, put back at the end.
class TemposCurtos {
public:
    TemposCurtos()
    {
        TemposPix().consultaMs = 60;
        TemposPix().cronometroMs = 40;
        TemposPix().fechaMs = 40;
        TemposPix().esperaRemocaoMs = 10;
        TemposPix().esperaFinalMs = 10;
    }
    ~TemposCurtos() { TemposPix() = m_antes; }

private:
    TemposTelaPix m_antes = TemposPix();
};

// Runs the event loop until the condition holds or the time passes.
inline bool Espera(const std::function<bool()> &condicao, int ms = 15000)
{
    return QTest::qWaitFor(condicao, ms);
}

// The loopback host as Inter's addresses of the station (VidOdo.ini), with
// the test CA, and a company of the session that can receive.
inline void ApontaInterPara(const pdv::testpix::LoopbackPsp &psp)
{
    for (const char *tipo : {"producao", "sandbox"})
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Pix_Inter"), QString::fromLatin1(tipo), psp.urlHost());
    GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Pix_Inter"), QStringLiteral("ArquivoCA"),
                  pdv::testnet::TestCertificates::get().caCert);
}

inline void EmpresaRecebedora()
{
    sNomeFantasia = QStringLiteral("Loja Teste");
    sCidadeEmpresa = QStringLiteral("Goiania");
    sEstadoEmpresa = QStringLiteral("GO");
    sCEPEmpresa = QStringLiteral("74000-000");
}

} // namespace pix_teste
