/*
 * Sets up the PIX provider of a payment form and carries out charges, queries, removals and
 * refunds through it. Configura reads the form's row, picks that provider's adapter, loads its
 * credentials, addresses and saved token, and attaches it to VUZoPixCD1, which the requests then
 * use; a set-up must therefore succeed before a charge is made. ResolveCobrancasAbertas goes
 * through the charges recorded as open, setting up each one's form in turn, and records, removes,
 * closes or refunds them by what the provider answers. Requests run inside ExecutaSemTravar, and
 * the token cache is shared with the adapters' authentication callbacks.
 */
#include "pix/screens/udmPix.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/engine/VUZoPIXHttp.h"
#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPBancoDoBrasil.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPPixPDV.h"
#include "pix/psp/VUZoPSPSantander.h"
#include "pix/psp/VUZoPSPShipay.h"
#include "platform/base/Win1252.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/ChamadaServico.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// The station's INI file. Its Pix section keeps the token between runs, under the names Token,
// Validade and TokenChave.
const QString kIniEstacao = QStringLiteral("derereririv.ini");
const QString kSecaoPix = QStringLiteral("Pix");

// A name column or a text that names a file: Windows names are mapped.
QString Arquivo(const QString &nome)
{
    // An empty name stays empty instead of being mapped, so a blank column clears a file setting
    // rather than naming some folder.
    const QString n = nome.trimmed();
    return n.isEmpty() ? QString() : pdv::paths::mapPath(n);
}

// A private key or a certificate given as a text: PEM content, or the name
// of its file.
void ChavePrivadaDoTexto(TVUZoPSPCertificate &c, const QByteArray &texto)
{
    if (PixPareceTextoPem(texto))
        c.setChavePrivada(texto);
    else
        c.setArquivoChavePrivada(Arquivo(win1252::decode(texto)));
}

// Same rule as for the private key: PEM text is used as it is, and other content is decoded from
// Windows-1252 and taken as a file name.
void CertificadoDoTexto(TVUZoPSPCertificate &c, const QByteArray &texto)
{
    if (PixPareceTextoPem(texto))
        c.setCertificado(texto);
    else
        c.setArquivoCertificado(Arquivo(win1252::decode(texto)));
}

// The twelve scopes of the charges, due-date charges, PIX, webhooks and locations.
TVUZoPSPScopes EscoposPadrao()
{
    return {scCobWrite,     scCobRead,     scCobVWrite,    scCobVRead,    scLoteCobVWrite,        scLoteCobVRead,
            scPixWrite,     scPixRead,     scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead};
}

// A field that is missing or not a string gives an empty text, so the caller can join fields
// without checking each and without a type exception from get.
std::string Texto(const nlohmann::ordered_json &o, const char *nome)
{
    const auto it = o.find(nome);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// Accepts the date with or without a time; a date alone means midnight at the start of that day.
// Other text gives an invalid date, and ConfiguraTokenGuardado does not hand out a token whose
// date is invalid.
QDateTime LeValidadeTokenPix(const QString &texto)
{
    const QString t = texto.trimmed();
    QDateTime d = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (d.isValid())
        return d;
    const QDate dia = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return dia.isValid() ? QDateTime(dia, QTime(0, 0)) : QDateTime();
}

// The counterpart of LeValidadeTokenPix: the same format, so what is written can be read back, to
// the second. An invalid date becomes an empty text, which reads back as invalid.
QString TextoValidadeTokenPix(const QDateTime &validade)
{
    return validade.isValid() ? validade.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

TdmPixCobranca::TdmPixCobranca()
{
    VUZoPixCD1.setName(QStringLiteral("VUZoPixCD1"));
    VUZoPixCD1.Recebedor().setCodCategoriaComerciante(0);
    VUZoPixCD1.DadosAutomacao().NomeSoftwareHouse = QStringLiteral("TavondSoft Gestão");
    VUZoPixCD1.DadosAutomacao().NomeAplicacao = QStringLiteral("TavondSoft");
    VUZoPixCD1.DadosAutomacao().VersaoAplicacao = QStringLiteral("1.0");
}

TdmPixCobranca::~TdmPixCobranca()
{
    // The component is detached first, while the adapters still exist: the members are destroyed
    // after this body, and VUZoPixCD1 must not be left pointing at one of them.
    VUZoPixCD1.setPSP(nullptr);
}

TdmPixCobranca *DmPix()
{
    // Gives null when dmPix is null or is an object of another class, so callers have to check the
    // result.
    return dynamic_cast<TdmPixCobranca *>(dmPix);
}

TVUZoPSP *TdmPixCobranca::Adaptador(TVUZoPSPId id)
{
    // One adapter per provider is created on first use and then reused. Two forms of the same
    // provider share it, so a set-up must overwrite or clear whatever the previous form left in
    // it. When creation fails the entry stays empty and the next call tries again.
    auto &a = m_adaptadores[id];
    if (!a) {
        a = PixCriarPSP(id);
        if (!a)
            return nullptr;
        a->setName(QStringLiteral("VUZoPSP%1").arg(PixNomeDoPSP(id)));
        a->setScopes(EscoposPadrao());
    }
    return a.get();
}

void TdmPixCobranca::ConfiguraTokenGuardado(TVUZoPSP &psp, bool bGuardar, const QString &chave)
{
    // The adapter may still carry the callbacks of another form of the same provider; they are
    // taken off, or this form would read and overwrite that form's token.
    if (!bGuardar) {
        psp.OnAntesAutenticar = nullptr;
        psp.OnDepoisAutenticar = nullptr;
        return;
    }
    // The station keeps one token: it serves only the form, provider and
    // client it was issued for, and one without a readable date is not used.
    if (m_token->chave != chave) {
        // The cache is emptied before the INI file is looked at. If the file holds the token of
        // another key, the cache stays empty and the first callback offers nothing.
        m_token->chave.clear();
        m_token->token.clear();
        m_token->validade = QDateTime();
        if (LeValorIni(kIniEstacao, kSecaoPix, QStringLiteral("TokenChave")) == chave) {
            m_token->chave = chave;
            m_token->token = LeValorIni(kIniEstacao, kSecaoPix, QStringLiteral("Token"));
            m_token->validade = LeValidadeTokenPix(LeValorIni(kIniEstacao, kSecaoPix, QStringLiteral("Validade")));
        }
    }
    // The callbacks hold the cache by shared pointer and not through this object, so it lives as
    // long as either of them does.
    const std::shared_ptr<TokenGuardado> cache = m_token;
    psp.OnAntesAutenticar = [cache, chave](QString &aToken, QDateTime &aValidade) {
        // The key is compared again at the time of the call, because the cache may have passed to
        // another form since the callback was installed. On a mismatch both arguments are left
        // untouched.
        if (cache->chave != chave || !cache->validade.isValid())
            return;
        aToken = cache->token;
        aValidade = cache->validade;
    };
    psp.OnDepoisAutenticar = [cache, chave](const QString &aToken, const QDateTime &aValidade) {
        // The memory copy changes at once, so a following request can use the new token before the
        // queued write to the INI file has run.
        cache->chave = chave;
        cache->token = aToken;
        cache->validade = aValidade;
        // The request may run on a worker thread: the INI file is written on
        // the program's own.
        const QString validade = TextoValidadeTokenPix(aValidade);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [chave, aToken, validade] {
                GravaValorIni(kIniEstacao, kSecaoPix, QStringLiteral("Token"), aToken);
                GravaValorIni(kIniEstacao, kSecaoPix, QStringLiteral("Validade"), validade);
                GravaValorIni(kIniEstacao, kSecaoPix, QStringLiteral("TokenChave"), chave);
            },
            Qt::QueuedConnection);
    };
}

bool TdmPixCobranca::ConfiguraPix(int iFormaPagamento)
{
    return Configura(iFormaPagamento, true);
}

bool TdmPixCobranca::ConfiguraPixSemAviso(int iFormaPagamento)
{
    return Configura(iFormaPagamento, false);
}

// Both public variants end here; bAvisa decides whether a failure is shown to the cashier or just
// returned as false, as the check of open charges needs.
bool TdmPixCobranca::Configura(int iFormaPagamento, bool bAvisa)
{
    // A set-up that fails leaves no provider: no charge may go to the
    // provider of an earlier form.
    VUZoPixCD1.setPSP(nullptr);
    iFormaConfigurada = 0;
    PSPConfigurado = pspNenhum;
    try {
        if (!DM)
            throw std::runtime_error("sem banco de dados");
        Transaction tr(&DM->IBDatabase);
        tr.setReadOnly(true);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral(
            "SELECT CODIGO, DESCRICAO, PIX, PIX_AMBIENTE, PIX_ARQUIVO_PFX, PIX_AUTENTICACAO, PIX_CHAVE, "
            "PIX_CLIENT_ID, PIX_CLIENT_SECRET, PIX_EXPIRACAO, PIX_NOME_ARQUIVO_PFX, PIX_NOME_SENHA_PFX, PIX_PSP, "
            "PIX_SENHA_PFX, PIX_TIPO, PIX_SENHA_ARQUIVO_PFX FROM FORMAS_PAGAMENTO WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iFormaPagamento);
        q.open();
        // A form that is not in the table is handled like one without a provider: both end as
        // pspNenhum.
        const TVUZoPSPId id = q.isEmpty() ? pspNenhum : PixPSPIdPorNome(q.fieldByName(QStringLiteral("PIX_PSP")).asString());
        if (id == pspNenhum) {
            // The transaction is ended before the message, so it is not held open while the
            // warning is on the screen.
            tr.commit();
            if (bAvisa)
                MensagemAtencao(QStringLiteral("[0] PSP configurado é inválido"));
            return false;
        }
        // Two ways to read a column: trimmed text for names and credentials, and untouched bytes
        // for contents such as a PFX, which trimming or decoding would damage.
        const auto texto = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asString().trimmed(); };
        const auto bytes = [&](const char *c) { return q.fieldByName(QString::fromLatin1(c)).asBytes(); };

        TVUZoPSP *psp = Adaptador(id);
        VUZoPixCD1.setPSP(psp);
        auto *cert = dynamic_cast<TVUZoPSPCertificate *>(psp);
        if (cert) {
            // Nothing of another form's certificate stays behind.
            cert->setArquivoPFX(QString());
            cert->setArquivoCertificado(QString());
            cert->setArquivoChavePrivada(QString());
            cert->setSenhaPFX(QString());
        }
        const QString chave = texto("PIX_CHAVE");
        const QString clientId = texto("PIX_CLIENT_ID");
        const QString secret = texto("PIX_CLIENT_SECRET");
        // Content stored in the row wins over a file name. With a null nome there is no file to
        // fall back on, and an empty blob sets nothing. The lambda uses cert unchecked, so it may
        // be called just for adapters that derive from TVUZoPSPCertificate.
        const auto blobOuArquivo = [&](const char *blob, const char *nome, void (TVUZoPSPCertificate::*conteudo)(const QByteArray &),
                                       void (TVUZoPSPCertificate::*arquivo)(const QString &)) {
            const QByteArray b = bytes(blob);
            if (!b.isEmpty())
                (cert->*conteudo)(b);
            else if (nome)
                (cert->*arquivo)(Arquivo(texto(nome)));
        };
        const auto basico = [&] {
            psp->setChavePIX(chave);
            psp->setClientID(clientId);
            psp->setClientSecret(secret);
        };
        // The same columns mean different things by provider, so a column's name does not tell its
        // use. PIX_SENHA_PFX, for instance, holds the PFX itself for Banco do Brasil, the
        // certificate for Itaú and the password for Bradesco.
        switch (id) {
        case pspShipay: {
            auto *s = static_cast<TVUZoPSPShipay *>(psp);
            s->setClientID(clientId);
            s->setSecretKey(secret);
            s->setAccessKey(win1252::decode(bytes("PIX_ARQUIVO_PFX")).trimmed());
            // An order needs a reference of the shop's own.
            s->QuandoEnviarOrder = [this](TShipayOrder &o) {
                if (!o.order_ref.trimmed().isEmpty())
                    return;
                // The reference is read when the order is sent, not at set-up. With
                // sReferenciaCobranca "VENDA 123" at register 2 the result is "VENDA-123-CX2-"
                // followed by 15 digits of date and time down to the millisecond, so a second
                // order of the same sale gets another reference.
                QString ref = sReferenciaCobranca.trimmed();
                ref.replace(QLatin1Char(' '), QLatin1Char('-'));
                o.order_ref = (ref.isEmpty() ? QStringLiteral("PDV") : ref) + QStringLiteral("-CX%1-").arg(iCodCaixa) +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmsszzz"));
            };
            break;
        }
        case pspBancoDoBrasil: {
            auto *bb = static_cast<TVUZoPSPBancoDoBrasil *>(psp);
            bb->QuandoReceberRespostaHttp = [](const QString &url, const QString &metodo, const pdv::net::HeaderList &,
                                               int &codigo, QByteArray &resposta) {
                // The answer is passed by reference and rewritten in place, so the payer's data
                // ends up inside infoPagador.
                RepareInfoPagador(url, metodo, codigo, resposta);
            };
            basico();
            bb->setDeveloperApplicationKey(texto("PIX_NOME_ARQUIVO_PFX"));
            bb->setBBAPIVersao(apiVersao2);
            blobOuArquivo("PIX_SENHA_PFX", nullptr, &TVUZoPSPCertificate::setPFX, &TVUZoPSPCertificate::setArquivoPFX);
            cert->setSenhaPFX(texto("PIX_SENHA_ARQUIVO_PFX"));
            break;
        }
        case pspItau:
            basico();
            ChavePrivadaDoTexto(*cert, bytes("PIX_ARQUIVO_PFX"));
            CertificadoDoTexto(*cert, bytes("PIX_SENHA_PFX"));
            break;
        case pspSantander: {
            auto *s = static_cast<TVUZoPSPSantander *>(psp);
            psp->setChavePIX(chave);
            s->setConsumerKey(clientId);
            s->setConsumerSecret(secret);
            blobOuArquivo("PIX_ARQUIVO_PFX", "PIX_NOME_ARQUIVO_PFX", &TVUZoPSPCertificate::setPFX,
                          &TVUZoPSPCertificate::setArquivoPFX);
            cert->setSenhaPFX(texto("PIX_NOME_SENHA_PFX"));
            break;
        }
        case pspSicredi:
            basico();
            ChavePrivadaDoTexto(*cert, bytes("PIX_ARQUIVO_PFX"));
            // Here the certificate comes by file name alone, while the private key may be PEM text
            // or a file name.
            cert->setArquivoCertificado(Arquivo(texto("PIX_NOME_SENHA_PFX")));
            break;
        case pspSicoob:
            psp->setChavePIX(chave);
            psp->setClientID(clientId);
            // The secret is emptied, whatever PIX_CLIENT_SECRET holds in the row.
            psp->setClientSecret(QString());
            blobOuArquivo("PIX_ARQUIVO_PFX", "PIX_NOME_ARQUIVO_PFX", &TVUZoPSPCertificate::setChavePrivada,
                          &TVUZoPSPCertificate::setArquivoChavePrivada);
            blobOuArquivo("PIX_SENHA_PFX", "PIX_NOME_SENHA_PFX", &TVUZoPSPCertificate::setCertificado,
                          &TVUZoPSPCertificate::setArquivoCertificado);
            break;
        case pspPagSeguro:
            basico();
            blobOuArquivo("PIX_ARQUIVO_PFX", "PIX_NOME_ARQUIVO_PFX", &TVUZoPSPCertificate::setChavePrivada,
                          &TVUZoPSPCertificate::setArquivoChavePrivada);
            blobOuArquivo("PIX_SENHA_PFX", "PIX_NOME_SENHA_PFX", &TVUZoPSPCertificate::setCertificado,
                          &TVUZoPSPCertificate::setArquivoCertificado);
            break;
        case pspGerenciaNet:
            basico();
            blobOuArquivo("PIX_ARQUIVO_PFX", "PIX_NOME_ARQUIVO_PFX", &TVUZoPSPCertificate::setPFX,
                          &TVUZoPSPCertificate::setArquivoPFX);
            break;
        case pspBradesco:
            basico();
            // This blob column holds the name of the PFX file, not its content, so it is decoded
            // and mapped like the other file names.
            cert->setArquivoPFX(Arquivo(win1252::decode(bytes("PIX_ARQUIVO_PFX"))));
            cert->setSenhaPFX(win1252::decode(bytes("PIX_SENHA_PFX")).trimmed());
            break;
        case pspPixPDV: {
            auto *p = static_cast<TVUZoPSPPixPDV *>(psp);
            p->setAPIVersao(TVUZoPIXPDVAPIVersao::apiVersao1);
            // This provider takes the PIX_CHAVE column as its CNPJ and PIX_CLIENT_ID as its token.
            p->setCNPJ(chave);
            p->setToken(clientId);
            p->setClientSecret(secret);
            break;
        }
        case pspInter:
            basico();
            blobOuArquivo("PIX_ARQUIVO_PFX", "PIX_NOME_ARQUIVO_PFX", &TVUZoPSPCertificate::setChavePrivada,
                          &TVUZoPSPCertificate::setArquivoChavePrivada);
            blobOuArquivo("PIX_SENHA_PFX", nullptr, &TVUZoPSPCertificate::setCertificado,
                          &TVUZoPSPCertificate::setArquivoCertificado);
            break;
        default:
            break;
        }

        // The provider's addresses and the authorities trusted for them.
        const QString secao = QStringLiteral("Pix_") + PixNomeDoPSP(id);
        // The addresses are defined again at each set-up, for adapters that have configurable
        // ones, so a changed INI value takes effect the next time a form is configured.
        if (TVUZoPSPEnderecos *e = EnderecosDoPSP(psp))
            for (const QString &tipo : e->Tipos())
                e->Definir(tipo, LeValorIni(QStringLiteral("VidOdo.ini"), secao, tipo).trimmed());
        const QString ca = LeValorIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("ArquivoCA")).trimmed();
        // Naming an authority file turns the system's authorities off; without one, the system's
        // are used. The two are not combined.
        psp->Http().Settings().caFile = ca.isEmpty() ? QString() : Arquivo(ca);
        psp->Http().Settings().useSystemCAs = ca.isEmpty();

        VUZoPixCD1.Recebedor().setNome(sNomeFantasia);
        VUZoPixCD1.Recebedor().setCEP(sCEPEmpresa);
        VUZoPixCD1.Recebedor().setCidade(sCidadeEmpresa);
        VUZoPixCD1.Recebedor().setUF(sEstadoEmpresa);

        bool ok = false;
        const int ambiente = texto("PIX_AMBIENTE").toInt(&ok);
        // Text that is not a number, an empty column included, or a value outside the range goes
        // to the catch below, which detaches the provider attached above.
        if (!ok || ambiente < ambTeste || ambiente > ambPreProducao)
            throw std::runtime_error("ambiente do PIX inválido");
        VUZoPixCD1.setAmbiente(TVUZoPixCDAmbiente(ambiente));
        // 90 seconds, set again by each set-up. A caller that wants a shorter wait must therefore
        // set it after configuring, as ResolveCobrancasAbertas does.
        VUZoPixCD1.setTimeOut(90000);
        iCobrancaExpiracao = q.fieldByName(QStringLiteral("PIX_EXPIRACAO")).asInteger();

        // The first 32 hexadecimal digits of a SHA-256 over "form|provider|client id". A change in
        // any of the three gives another key, so the saved token no longer matches and is not
        // used, and the client id is not written to the INI file in clear. Name and id are filled
        // in by one arg call, so a percent sign in them is not taken for a placeholder.
        const QString chaveToken = QString::fromLatin1(
            QCryptographicHash::hash(QStringLiteral("%1|%2|%3").arg(iFormaPagamento).arg(PixNomeDoPSP(id), clientId).toUtf8(),
                                     QCryptographicHash::Sha256)
                .toHex()
                .left(32));
        ConfiguraTokenGuardado(*psp, texto("PIX_AUTENTICACAO") == QLatin1String("S"), chaveToken);
        tr.commit();
        // Set at the very end, so a nonzero iFormaConfigurada means the whole set-up went through;
        // DevolvePix relies on that to skip a second one.
        iFormaConfigurada = iFormaPagamento;
        PSPConfigurado = id;
        return true;
    } catch (const std::exception &) {
        VUZoPixCD1.setPSP(nullptr);
        if (bAvisa)
            MensagemAtencao(QStringLiteral("[1] PSP configurado é inválido"));
        return false;
    }
}

void TdmPixCobranca::RepareInfoPagador(const QString &AURL, const QString &AMethod, int AResultCode,
                                       QByteArray &RespostaHttp)
{
    // Successful GET answers from an address containing "/pix" are the ones reworked; the rest
    // pass unchanged.
    if (AMethod.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0 || AResultCode != 200 ||
        !AURL.contains(QLatin1String("/pix")))
        return;
    using J = nlohmann::ordered_json;
    // Parsing without exceptions: a body that is not a JSON object is left exactly as it came. The
    // ordered type keeps the fields in their order when it is written back.
    J j = J::parse(RespostaHttp.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return;
    // A payment without its payer keeps the text it came with.
    const auto monta = [](J &o) {
        const auto p = o.find("pagador");
        if (p == o.end() || !p->is_object())
            return;
        // With infoPagador "Mesa 4", cpf "123" and nome "ANA" the text becomes "Mesa 4 123 - ANA".
        // The cpf and cnpj are joined without a separator, as an absent one is just empty.
        o["infoPagador"] = Texto(o, "infoPagador") + " " + Texto(*p, "cpf") + Texto(*p, "cnpj") + " - " + Texto(*p, "nome");
    };
    const auto pix = j.find("pix");
    // A list of payments has each item reworked; otherwise the object itself is taken as one
    // payment, and without a "pagador" object nothing in it changes.
    if (pix != j.end() && pix->is_array() && !pix->empty()) {
        for (J &item : *pix)
            if (item.is_object())
                monta(item);
    } else {
        monta(j);
    }
    RespostaHttp = QByteArray::fromStdString(j.dump());
}

namespace {

// Turns a missing provider into an exception before any request starts, so a failed set-up cannot
// lead to a null access.
TVUZoPSP &Exige(TVUZoPSP *psp)
{
    if (!psp)
        throw EVUZoPixException(QStringLiteral("Componente VUZoPSP não atribuido"));
    return *psp;
}

} // namespace

// Just sends the charge; its data must already be in the provider's epCob. False means the request
// did not succeed.
bool TdmPixCobranca::CriaCobranca()
{
    TVUZoPSP &psp = Exige(PSP());
    bool ok = false;
    ExecutaSemTravar([&] { ok = psp.epCob().CriarCobrancaImediata(); });
    return ok;
}

// When bConsultada is false the status and payment fields say nothing about the charge, and the
// title and detail carry the provider's problem; callers must test it first.
SituacaoCobrancaPix TdmPixCobranca::ConsultaCobranca(const QString &sTxID)
{
    TVUZoPSP &psp = Exige(PSP());
    SituacaoCobrancaPix s;
    ExecutaSemTravar([&] { s.bConsultada = psp.epCob().ConsultarCobrancaImediata(sTxID, 0); });
    TVUZoPixEndPointCob &cob = psp.epCob();
    if (!s.bConsultada) {
        s.sTitulo = cob.Problema().title;
        s.sDetalhe = cob.Problema().detail;
        return s;
    }
    s.status = cob.CobCompleta().status();
    // The first payment of the charge is the one reported.
    if (cob.CobCompleta().pix().Count() > 0) {
        s.sE2E = cob.CobCompleta().pix()[0].endToEndId();
        s.cValorPago = cob.CobCompleta().pix()[0].valor();
    }
    return s;
}

bool TdmPixCobranca::RemoveCobranca(const QString &sTxID)
{
    TVUZoPSP &psp = Exige(PSP());
    // Cleared first, so that the revision carries the new status and nothing left from an earlier
    // one.
    psp.epCob().CobRevisada().Clear();
    psp.epCob().CobRevisada().setstatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    bool ok = false;
    ExecutaSemTravar([&] { ok = psp.epCob().RevisarCobrancaImediata(sTxID); });
    // True says the removal was accepted, not that no payment had arrived before it;
    // ResolveCobrancasAbertas queries once more for that reason.
    return ok;
}

QList<PixResolvido> TdmPixCobranca::ResolveCobrancasAbertas(int iCodVen, int iCodCredito, bool bRemoveAbertas,
                                                            int iTimeOutMs)
{
    // The lists of unsettled charges are filled in this local object and are lost on return; a
    // caller that needs them uses the other overload.
    EsperaPixAbertas espera;
    espera.iTimeOutMs = iTimeOutMs;
    return ResolveCobrancasAbertas(iCodVen, iCodCredito, bRemoveAbertas, espera);
}

// Returns the charges found paid. The provider of the last charge looked at stays configured,
// since just the time-out is restored, so a caller must set up its own form again before charging.
QList<PixResolvido> TdmPixCobranca::ResolveCobrancasAbertas(int iCodVen, int iCodCredito, bool bRemoveAbertas,
                                                            EsperaPixAbertas &espera)
{
    // A request shorter than this is not worth starting.
    constexpr qint64 kMinimoMs = 1000;
    QList<PixResolvido> pagas;
    espera.semResposta.clear();
    espera.naoRemovidas.clear();
    // The charge screen's own time-out is given back afterwards.
    struct Devolve {
        TVUZoPixCD &cd;
        int antes;
        ~Devolve() { cd.setTimeOut(antes); }
    } devolve{VUZoPixCD1, VUZoPixCD1.TimeOut()};
    // A charge lives for its lifetime at the provider: a few days cover it.
    const QList<RegistroPix> abertas = CobrancasPixAbertas(iCodVen, iCodCredito, QDate::currentDate().addDays(-3));
    // The cashier's Esc ends the whole check: what is left stays for the next time.
    const DesistenciaDaEspera desistencia;
    for (int i = 0; i < abertas.size(); ++i) {
        const RegistroPix &r = abertas[i];
        if (desistencia.Pedida()) {
            // The loop goes on instead of stopping, so that each remaining charge is reported to
            // the caller as unanswered.
            espera.semResposta << r;
            continue;
        }
        // Here -1 stands for no deadline. With 800 ms left, below the minimum, the charge is
        // listed as unanswered without a request.
        const qint64 resta = espera.prazo.isForever() ? -1 : espera.prazo.remainingTime();
        if (resta >= 0 && resta < kMinimoMs) {
            espera.semResposta << r;
            continue;
        }
        // These tell the catch below how far this charge got: whether its first query was
        // answered, and whether a removal was under way.
        bool respondeu = false, removendo = false;
        try {
            // A form that can no longer be set up leaves its charge recorded as open and in
            // neither list.
            if (!ConfiguraPixSemAviso(r.iCodForma))
                continue;
            if (espera.aoConsultar)
                espera.aoConsultar(r, i + 1, int(abertas.size()));
            // Takes the smaller of the time-out per request and what is left of the deadline: 5000
            // and 3200 ms give 3200. Without either, the time-out of the set-up stays. A spent
            // deadline counts as 1 ms, because 0 would leave the old time-out in place. It is
            // called again before each request, as the remainder shrinks.
            const auto limita = [&] {
                qint64 ms = espera.iTimeOutMs;
                if (!espera.prazo.isForever()) {
                    const qint64 resto = std::max<qint64>(espera.prazo.remainingTime(), 1);
                    ms = ms > 0 ? std::min<qint64>(ms, resto) : resto;
                }
                if (ms > 0)
                    VUZoPixCD1.setTimeOut(int(ms));
            };
            limita();
            SituacaoCobrancaPix s = ConsultaCobranca(r.sTxID);
            if (!s.bConsultada) {
                espera.semResposta << r;
                continue;
            }
            respondeu = true;
            if (!s.paga() && s.status == stcATIVA && bRemoveAbertas) {
                removendo = true;
                limita();
                if (RemoveCobranca(r.sTxID)) {
                    limita();
                    // The payer may have paid just before the removal, so the state is read again
                    // and what follows is decided on this newer answer.
                    s = ConsultaCobranca(r.sTxID);
                }
                removendo = false;
                // Refused, or still open after it: its code can still be paid.
                // (Not answered when the cashier stopped waiting for it.)
                if (s.bConsultada && !s.paga() && s.status == stcATIVA)
                    (desistencia.Pedida() ? espera.semResposta : espera.naoRemovidas) << r;
            }
            if (s.paga()) {
                PixResolvido p;
                p.pix = r;
                p.pix.sE2E = s.sE2E;
                p.pix.cValorRecebido = s.cValorPago;
                p.venda = SituacaoVendaPix(r.iCodVen);
                // The money goes back when the record asks for it and the sale is already closed
                // or cancelled. Otherwise the payment is recorded and handed to the caller.
                const bool devolver =
                    r.bDevolverSePaga() && (p.venda == VendaDoPix::Fechada || p.venda == VendaDoPix::Cancelada);
                // A payment still to be given back keeps its charge on the list.
                GravaPagamentoPix(p.pix, !devolver);
                if (devolver)
                    p.bDevolvido = DevolvePix(p.pix, p.sErroDevolucao);
                pagas << p;
            } else if (s.bConsultada && s.status != stcATIVA && s.status != stcNENHUM) {
                EncerraCobrancaPix(r.sTxID);
            }
        } catch (const std::exception &) {
            // Not settled now: the next time.
            if (!respondeu || (removendo && desistencia.Pedida()))
                espera.semResposta << r;
            else if (removendo)
                espera.naoRemovidas << r;
        }
    }
    return pagas;
}

// Refunds the whole amount received. Failures do not leave as exceptions: they return false with a
// text in sErro.
bool TdmPixCobranca::DevolvePix(const RegistroPix &pago, QString &sErro)
{
    sErro.clear();
    try {
        // Set up again just when another form is configured or no provider is attached; right
        // after a query of the same charge the present set-up is kept.
        if ((iFormaConfigurada != pago.iCodForma || !PSP()) && !ConfiguraPixSemAviso(pago.iCodForma)) {
            sErro = QStringLiteral("PSP da forma de pagamento %1 não configurado").arg(pago.iCodForma);
            return false;
        }
        TVUZoPixEndPointPix &ep = PSP()->epPix();
        ep.DevolucaoSolicitada().Clear();
        ep.DevolucaoSolicitada().setvalor(pago.cValorRecebido);
        ep.DevolucaoSolicitada().setnatureza(ndORIGINAL);
        const QString referencia = pago.iCodVen > 0 ? QStringLiteral("venda %1").arg(pago.iCodVen) : pago.sTxID;
        ep.DevolucaoSolicitada().setdescricao(QStringLiteral("Devolucao do Pix da ") + referencia);
        // One id per payment: the provider answers a repeated request with
        // the refund it already made.
        QString id = QStringLiteral("D");
        // Keeps ASCII letters and digits, since isLetterOrNumber also accepts accented ones. A
        // 32-character payment id gives 33 characters with the leading D, within the 35 kept
        // below.
        for (const QChar c : pago.sE2E)
            if (c.isLetterOrNumber() && c.unicode() < 128)
                id += c;
        bool ok = false;
        ExecutaSemTravar([&] { ok = ep.SolicitarDevolucaoPix(pago.sE2E, id.left(35)); });
        if (!ok) {
            const QString titulo = ep.Problema().title, detalhe = ep.Problema().detail;
            // Joins title and detail with a colon when both exist and otherwise takes the one
            // there is, with a fixed text as last resort, so a refusal does not come back without
            // a reason.
            sErro = detalhe.isEmpty() ? titulo : titulo.isEmpty() ? detalhe : titulo + QStringLiteral(": ") + detalhe;
            if (sErro.isEmpty())
                sErro = QStringLiteral("o provedor não respondeu");
            return false;
        }
        // The money went back: a refund row that cannot be written must not
        // turn that into a refusal (the cashier would give it back again).
        // The next request of this payment gets the same refund and writes it.
        try {
            GravaDevolucaoPix(pago);
        } catch (const std::exception &e) {
            GravaLogOperacao(QStringLiteral("Pix - devolução do pagamento %1 feita no provedor, não gravada: %2")
                                 .arg(pago.sE2E, pdv::core::TextoErro(e)));
        }
        return true;
    } catch (const std::exception &e) {
        sErro = pdv::core::TextoErro(e);
        return false;
    }
}
