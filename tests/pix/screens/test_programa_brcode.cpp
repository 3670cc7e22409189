// The BR Code a provider hands back, read through the program's own
// start-up: a Shipay charge made by the PIX module the start-up created
// takes the charge's location from the provider's code, whose amount
// (field 54) comes in any form EMV allows ("10", "10.", "10.5"); a field 54
// that is not an amount leaves the charge without a location read from it.
#include "apoio_pix.h"

#include "pix/VUZoPIXBRCode.h"
#include "pix/VUZoPIXUtil.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/screens/udmPix.h"
#include "tests/support/ProgramaFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

using namespace pix_teste;
using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testpix::LoopbackPsp;

namespace {

const QString kLocation = QStringLiteral("pix.loopback.test/qr/v2/cobv/5f1c2a3b4d5e6f708192a3b4c5d6e7f8");

// A dynamic code of the location whose field 54 holds `valor` as given.
QString CodigoComValor(const QString &valor)
{
    TVUZoPIXQRCodeDinamico qr;
    qr.setMerchantName(QStringLiteral("Loja Teste"));
    qr.setMerchantCity(QStringLiteral("Goiania"));
    qr.setURL(kLocation);
    qr.setTransactionAmount(Currency::fromInt(49));
    QString texto = qr.AsString();
    texto.chop(4); // the CRC, made again below
    const QString campo = QStringLiteral("540549.00");
    const qsizetype pos = texto.indexOf(campo);
    if (pos < 0)
        return QString();
    texto.replace(pos, campo.size(), QStringLiteral("54%1").arg(valor.size(), 2, 10, QLatin1Char('0')) + valor);
    return texto + CalcularCRC16PIX(texto);
}

// Shipay's API takes no client certificate.
LoopbackPsp::Opcoes OpcoesShipay()
{
    LoopbackPsp::Opcoes o;
    o.exigirCertificado = false;
    return o;
}

class ProgramaBRCode : public ProgramaFixture {
protected:
    ProgramaBRCode() : psp(OpcoesShipay()) {}
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        GravaFormaPix(*base, 4, QStringLiteral("Shipay"));
        for (const char *tipo : {"producao", "sandbox"})
            GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Pix_Shipay"), QString::fromLatin1(tipo), psp.urlHost());
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Pix_Shipay"), QStringLiteral("ArquivoCA"),
                 pdv::testnet::TestCertificates::get().caCert);
        // The order API: a token, and each new order with the code of the test.
        psp.setAntes([this](RecordedRequest &req) -> std::optional<CannedResponse> {
            const QByteArray caminho = req.path;
            QJsonObject o;
            if (caminho == "/v1/wallets") {
                const QJsonObject pix{{QStringLiteral("wallet"), QStringLiteral("pix")},
                                      {QStringLiteral("friendly_name"), QStringLiteral("Pix")},
                                      {QStringLiteral("active"), true}};
                return CannedResponse::json(QJsonDocument(QJsonArray{pix}).toJson(QJsonDocument::Compact), 200);
            }
            if (caminho == "/pdvauth") {
                o[QStringLiteral("access_token")] = psp.emitirToken();
                o[QStringLiteral("refresh_token")] = QStringLiteral("r");
            } else if (req.method == "POST" && caminho == "/order") {
                std::lock_guard lock(m);
                o[QStringLiteral("order_id")] = QStringLiteral("5f1c2a3b-4d5e-6f70-8192-a3b4c5d6e7f8");
                o[QStringLiteral("status")] = QStringLiteral("pending");
                o[QStringLiteral("wallet")] = QStringLiteral("pix");
                o[QStringLiteral("pix_psp")] = QStringLiteral("Loopback");
                o[QStringLiteral("qr_code_text")] = codigo;
                o[QStringLiteral("expiration_date")] = QStringLiteral("2030-01-02T03:04:05.000-03:00");
            } else {
                return std::nullopt;
            }
            return CannedResponse::json(QJsonDocument(o).toJson(QJsonDocument::Compact), 200);
        });
    }

    LoopbackPsp psp;
    std::mutex m;
    QString codigo;
};

} // namespace

TEST_F(ProgramaBRCode, CobrancaShipayLeOValorDoCodigoNasFormasDoEMV)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    TdmPixCobranca *dm = DmPix();
    ASSERT_TRUE(dm);
    const struct {
        const char *valor;
        bool lido;
    } casos[] = {
        {"49.00", true}, {"49", true},     {"49.", true},     {"49.5", true},   {"123.9", true},
        {"1.2.3", false}, {"49,5", false}, {".50", false},    {"+49.00", false}, {"1e5", false}, {"0.00", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        {
            std::lock_guard lock(m);
            codigo = CodigoComValor(QString::fromLatin1(c.valor));
        }
        ASSERT_FALSE(codigo.isEmpty());
        ASSERT_TRUE(dm->ConfiguraPix(4)) << Mensagens();
        TVUZoPixEndPointCob &cob = dm->PSP()->epCob();
        cob.CobSolicitada().Clear();
        cob.CobSolicitada().valor().setoriginal(Currency::fromInt(49));
        ASSERT_TRUE(dm->CriaCobranca()) << cob.Problema().AsJSON().toStdString() << Mensagens();
        // The code the customer pays is the provider's, as it came.
        EXPECT_EQ(cob.CobGerada().pixCopiaECola(), codigo);
        EXPECT_EQ(cob.CobGerada().location(), c.lido ? kLocation : QString());
    }
}
