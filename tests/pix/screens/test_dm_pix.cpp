// The PIX data module's set-up: the provider's addresses, certificate and
// key as content, the station's token kept for the form it was issued for,
// and the Banco do Brasil answer repair.
#include "apoio_pix.h"

#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/screens/udmPix.h"
#include "tests/core/test_dm_fixture.h"

#include <QDir>
#include <QDirIterator>

using namespace pix_teste;
using pdv::testpix::LoopbackPsp;

namespace {

// Fixture for the module tests: a loopback provider of its own, whose address and CA go into
// VidOdo.ini before a module is configured. The tests write payment form 4 in the database, then
// either inspect a configured module or charge through CobraComModuloNovo and read what it left in
// derereririv.ini. State passes between charges through the database, the INI files and the
// provider, which counts the tokens it issues.
class ModuloPix : public DmDemo {
protected:
    ModuloPix() : psp(OpcoesInter()) {}
    void SetUp() override
    {
        DmDemo::SetUp();
        EmpresaRecebedora();
        ApontaInterPara(psp);
    }
    // A charge made through a new module, as after a restart; true when made.
    bool CobraComModuloNovo()
    {
        // Local to the call, so a token held in its memory cannot reach the next charge; one that
        // is reused has come from the INI file. Form 4 is read anew each time, so a test changes
        // the form before calling.
        TdmPixCobranca modulo;
        if (!modulo.ConfiguraPix(4))
            return false;
        auto &cob = modulo.PSP()->epCob().CobSolicitada();
        cob.setchave(kChave);
        cob.calendario().setexpiracao(600);
        cob.valor().setoriginal(*Currency::parse(QStringLiteral("1.00")));
        // Kept in a variable so that the event loop can run while the module still exists;
        // returning here would destroy it first.
        const bool ok = modulo.CriaCobranca();
        // The token is written to the INI file on the program's thread.
        QTest::qWait(20);
        return ok;
    }
    QString Ini(const char *chave)
    {
        return LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QString::fromLatin1(chave));
    }

    LoopbackPsp psp;
};

} // namespace

TEST_F(ModuloPix, TheProviderGetsTheFormsSettingsTheAddressesAndItsCertificateAsContent)
{
    GravaFormaPix(*base, 4);
    TdmPixCobranca modulo;
    ASSERT_TRUE(modulo.ConfiguraPix(4)) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_EQ(modulo.PSPConfigurado, pspInter);
    EXPECT_EQ(modulo.iCobrancaExpiracao, 3600);
    EXPECT_EQ(modulo.VUZoPixCD1.Ambiente(), ambTeste);
    EXPECT_EQ(modulo.VUZoPixCD1.TimeOut(), 90000);
    EXPECT_EQ(modulo.VUZoPixCD1.Recebedor().Nome(), "Loja Teste");
    TVUZoPSP *p = modulo.PSP();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ChavePIX(), kChave);
    EXPECT_EQ(p->ClientID(), "cliente-loopback");
    // Both names hold the loopback's address because ApontaInterPara writes the two of them,
    // whichever environment the form selects.
    EXPECT_EQ(EnderecosDoPSP(p)->Valor(QStringLiteral("sandbox")), psp.urlHost());
    EXPECT_EQ(EnderecosDoPSP(p)->Valor(QStringLiteral("producao")), psp.urlHost());
    const auto &certs = pdv::testnet::TestCertificates::get();
    // The pointer is read again after the second ConfiguraPix, so the test relies on the module
    // keeping the same provider object when it is configured again with the same form.
    auto *c = dynamic_cast<TVUZoPSPCertificate *>(p);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ChavePrivada(), Conteudo(certs.clientKey));
    EXPECT_EQ(c->Certificado(), Conteudo(certs.clientCert));
    // The key came from the form as bytes, so no file path may be set beside it.
    EXPECT_TRUE(c->ArquivoChavePrivada().isEmpty());

    // A certificate changed in the form is the one used next; no copy of a
    // key is left in any folder of the station.
    auto con = base->connect();
    pdv::db::Transaction tr(con.get());
    tr.startTransaction();
    pdv::db::Query q(con.get(), &tr);
    q.setSQL(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET PIX_SENHA_PFX = :C WHERE CODIGO = 4"));
    // Any content different from the first certificate serves here: no charge is made, so it need
    // not match the private key.
    q.paramByName(QStringLiteral("C")).setBytes(Conteudo(certs.otherCaCert));
    q.execSQL();
    // The change must be committed before the form is read again, since other transactions do not
    // see it until then.
    tr.commit();
    ASSERT_TRUE(modulo.ConfiguraPix(4));
    EXPECT_EQ(c->Certificado(), Conteudo(certs.otherCaCert));
    QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_FALSE(QFileInfo(f).fileName().startsWith(QLatin1String("PIX_"))) << f.toStdString();
    }
}

TEST_F(ModuloPix, TheStationsTokenServesOnlyTheFormItWasIssuedForAndOnlyWhileValid)
{
    GravaFormaPix(*base, 4, QStringLiteral("Inter"), 600, QStringLiteral("S"));
    ASSERT_TRUE(CobraComModuloNovo());
    // The provider's count tells a reused token from a new one. Through this test it goes 1, 1
    // (reused), 2 (other TokenChave), 3 (unreadable Validade) and 4 (form set to N).
    EXPECT_EQ(psp.tokensEmitidos(), 1);
    EXPECT_EQ(Ini("Token"), psp.ultimoToken());
    const QDateTime validade = LeValidadeTokenPix(Ini("Validade"));
    EXPECT_GT(validade, QDateTime::currentDateTime());
    EXPECT_FALSE(Ini("TokenChave").isEmpty());

    // After a restart the kept token is used.
    ASSERT_TRUE(CobraComModuloNovo());
    EXPECT_EQ(psp.tokensEmitidos(), 1);

    // Issued for other credentials, or of an unreadable date: not used, and
    // the new token replaces it.
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QStringLiteral("TokenChave"),
                  QStringLiteral("outra"));
    ASSERT_TRUE(CobraComModuloNovo());
    EXPECT_EQ(psp.tokensEmitidos(), 2);
    EXPECT_EQ(Ini("Token"), psp.ultimoToken());
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QStringLiteral("Validade"),
                  QStringLiteral("amanhã"));
    ASSERT_TRUE(CobraComModuloNovo());
    EXPECT_EQ(psp.tokensEmitidos(), 3);

    // A form that does not keep its token reads and writes nothing.
    GravaFormaPix(*base, 4, QStringLiteral("Inter"), 600, QStringLiteral("N"));
    // The file still holds the token of the charge before. A fourth token issued shows that it was
    // not read, and the same text afterwards shows that it was not overwritten.
    const QString guardado = Ini("Token");
    ASSERT_TRUE(CobraComModuloNovo());
    EXPECT_EQ(psp.tokensEmitidos(), 4);
    EXPECT_EQ(Ini("Token"), guardado);
}

TEST(ValidadeTokenPix, DateAndTimeOrABareDateThatEndsAtItsStart)
{
    EXPECT_EQ(LeValidadeTokenPix(QStringLiteral("10/03/2026 14:05:09")), QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9)));
    // A bare date means midnight at the start of that day, so a token dated today counts as
    // already expired.
    EXPECT_EQ(LeValidadeTokenPix(QStringLiteral("10/03/2026")), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    // The last one has the right shape but names a day that does not exist; the third has year,
    // month and day in the wrong order.
    for (const char *t : {"", "amanhã", "2026-03-10", "31/02/2026"})
        EXPECT_FALSE(LeValidadeTokenPix(QString::fromUtf8(t)).isValid()) << t;
    EXPECT_EQ(TextoValidadeTokenPix(QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9))), "10/03/2026 14:05:09");
}

TEST(RespostaBancoDoBrasil, PaymentsCarryTheirPayerInTheirInformation)
{
    // E1 has a payer and E2 has none, so one answer covers both the payment that is changed and
    // the one that must stay as it is.
    const QByteArray resposta =
        R"({"txid":"T1","pix":[{"endToEndId":"E1","infoPagador":"obrigado","pagador":{"cpf":"12345678909","nome":"Fulano"}},)"
        R"({"endToEndId":"E2","infoPagador":"sem pagador"}]})";
    QByteArray r = resposta;
    TdmPixCobranca::RepareInfoPagador(QStringLiteral("https://api.bb/pix/v2/cob/T1"), QStringLiteral("GET"), 200, r);
    // The payer's document and name are appended to the existing text: "obrigado" becomes
    // "obrigado 12345678909 - Fulano". The comparison is by bytes, so the order of the fields must
    // also be kept.
    EXPECT_EQ(r, QByteArray(R"({"txid":"T1","pix":[{"endToEndId":"E1","infoPagador":"obrigado 12345678909 - Fulano",)"
                            R"("pagador":{"cpf":"12345678909","nome":"Fulano"}},{"endToEndId":"E2","infoPagador":"sem pagador"}]})"));

    // Here the payment is the root object and has no infoPagador: the field is added at the end,
    // its text starting with the space that would follow an existing one.
    QByteArray raiz = R"({"endToEndId":"E3","pagador":{"cnpj":"11222333000181","nome":"Empresa"}})";
    TdmPixCobranca::RepareInfoPagador(QStringLiteral("https://api.bb/pix/v2/pix/E3"), QStringLiteral("GET"), 200, raiz);
    EXPECT_EQ(raiz, QByteArray(R"({"endToEndId":"E3","pagador":{"cnpj":"11222333000181","nome":"Empresa"},)"
                               R"("infoPagador":" 11222333000181 - Empresa"})"));

    // Other answers pass as they came.
    struct Caso {
        // Each case departs from the accepted request in one respect: the method, the status, the
        // address or a body that cannot be parsed.
        const char *url, *metodo;
        int codigo;
        QByteArray corpo;
    } casos[] = {
        {"https://api.bb/pix/v2/cob/T1", "PATCH", 200, resposta},
        {"https://api.bb/pix/v2/cob/T1", "GET", 404, resposta},
        {"https://api.bb/oauth/token", "GET", 200, resposta},
        {"https://api.bb/pix/v2/cob/T1", "GET", 200, "não é JSON"},
    };
    for (const Caso &c : casos) {
        // The repair works in place, so it gets a copy and the case keeps the bytes to compare
        // with.
        QByteArray b = c.corpo;
        TdmPixCobranca::RepareInfoPagador(QString::fromLatin1(c.url), QString::fromLatin1(c.metodo), c.codigo, b);
        EXPECT_EQ(b, c.corpo) << c.url << ' ' << c.metodo;
    }
}
