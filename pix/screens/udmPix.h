#pragma once
// The PIX data module (dmPix): turns one payment form's PIX settings
// (FORMAS_PAGAMENTO) into a charge component ready to charge at that form's
// payment service provider. Created at start-up (InstalaPix) and alive
// until the program ends; the charge screen works through it.
//
// Besides the form, the set-up reads:
//  - the provider's addresses, from VidOdo.ini, section "Pix_" + the
//    provider's name ([Pix_Inter], [Pix_Itau], ...), one key per kind of
//    address the adapter has ("producao", "sandbox", "token", ...), and
//    "ArquivoCA", a CA file that then replaces the system's authorities;
//  - the receiver, from the company of the session.
//
// Certificates and keys stored in the form go to the adapter as content,
// never through files in a shared folder; a name column names a file.
// The provider's token is kept in derereririv.ini [Pix] ("Token",
// "Validade", and "TokenChave", which ties it to the form, provider and
// client id it was issued for) when the form asks for it (PIX_AUTENTICACAO).
#ifndef Q_MOC_RUN
#include "core/data/Modulos.h"
#include "pix/engine/VUZoPIXCD.h"
#include "pix/engine/VUZoPIXPSP.h"
#include "pix/psp/VUZoPSPCatalogo.h"
#endif

#include "pix/screens/TabelaPix.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

// What one query of a charge found.
struct SituacaoCobrancaPix {
    bool bConsultada = false; // the provider answered
    TVUZoPIXStatusCobranca status = stcNENHUM;
    QString sE2E;             // the first payment, when paid
    Currency cValorPago;
    QString sTitulo, sDetalhe; // the problem of a refused query
    bool paga() const { return !sE2E.isEmpty(); }
};

// A payment found by the check of the charges left open.
struct PixResolvido {
    RegistroPix pix;          // the creation row with the payment (sE2E, cValorRecebido), recorded
    VendaDoPix venda = VendaDoPix::Nenhuma; // where the charge's sale stood
    bool bDevolvido = false;  // given back to the payer: the sale had been received another way
    QString sErroDevolucao;   // the refund was due and the provider refused it (asked again next time)
};

class TdmPixCobranca : public TdmPix {
public:
    TdmPixCobranca();
    ~TdmPixCobranca() override;
    TdmPixCobranca(const TdmPixCobranca &) = delete;
    TdmPixCobranca &operator=(const TdmPixCobranca &) = delete;

    // The charge component; its PSP is the adapter of the last form configured.
    TVUZoPixCD VUZoPixCD1;
    // PIX_EXPIRACAO of the last form configured: the charge's lifetime in seconds.
    int iCobrancaExpiracao = 0;
    // The form and the provider of the last successful set-up.
    int iFormaConfigurada = 0;
    TVUZoPSPId PSPConfigurado = pspNenhum;
    // What the next charge pays ("VENDA 12"...), for providers whose orders
    // need a reference of the shop's own (Shipay's order_ref).
    QString sReferenciaCobranca;

    // Configures VUZoPixCD1 and its provider from payment form
    // iFormaPagamento. "[0] PSP configurado é inválido" for a form without a
    // provider this program has, "[1] PSP configurado é inválido" for
    // settings the provider refuses (or a form that cannot be read); both
    // shown, and then false: no charge may be made with this set-up.
    bool ConfiguraPix(int iFormaPagamento);
    // The same without the messages (false says nothing about why).
    bool ConfiguraPixSemAviso(int iFormaPagamento);

    // The charge requests at the configured provider. They run while the
    // screen stays painted (user input waits); an exception of the engine
    // (a set-up it cannot use) reaches the caller.
    // Creates the charge of CobSolicitada (the provider gives the txid).
    bool CriaCobranca();
    // Queries the charge (CobCompleta holds it afterwards).
    SituacaoCobrancaPix ConsultaCobranca(const QString &sTxID);
    // Removes it at the provider (status REMOVIDA_PELO_USUARIO_RECEBEDOR).
    bool RemoveCobranca(const QString &sTxID);

    // Settles the charges that may still be paid at their provider (of the
    // sale, of the customer credit, or of this station when both are 0; of
    // the last days): each one paid has its payment recorded and is
    // returned; one the provider removed is ended; one still open is removed
    // there when bRemoveAbertas, and then queried once more. A charge whose
    // provider does not answer stays as it is. A payment of a charge whose
    // sale the cashier received another way (ENCERRADA "D") is given back
    // to its payer once that sale is closed or cancelled; while the sale is
    // open it is the sale's payment. iTimeOutMs > 0: the provider's time-out
    // for these requests.
    QList<PixResolvido> ResolveCobrancasAbertas(int iCodVen, int iCodCredito, bool bRemoveAbertas, int iTimeOutMs = 0);
    // The same within a time limit for all of its requests (`espera.prazo`):
    // each waits at most what is left of it (and iTimeOutMs); the charges
    // it leaves unasked once the limit is spent, and those whose provider
    // did not answer, come back in `espera.semResposta`; those still open
    // whose removal the provider refused (payable still) in
    // `espera.naoRemovidas`.
    struct EsperaPixAbertas {
        int iTimeOutMs = 0;
        QDeadlineTimer prazo{QDeadlineTimer::Forever};
        // Told before each charge is asked for: which, and its place.
        std::function<void(const RegistroPix &r, int atual, int total)> aoConsultar;
        QList<RegistroPix> semResposta;
        QList<RegistroPix> naoRemovidas;
    };
    QList<PixResolvido> ResolveCobrancasAbertas(int iCodVen, int iCodCredito, bool bRemoveAbertas,
                                                EsperaPixAbertas &espera);

    // Asks the payment's provider to give the whole amount back to its payer
    // and records the refund. The refund's id comes from the payment, so a
    // request repeated never gives back twice. False, with the provider's
    // reason in sErro, when it was refused or not answered.
    bool DevolvePix(const RegistroPix &pago, QString &sErro);

    // The adapter VUZoPixCD1 points at (nullptr before a successful set-up).
    TVUZoPSP *PSP() const { return VUZoPixCD1.PSP(); }

    // The Banco do Brasil answer hook: payments carry "infoPagador" rebuilt
    // with the payer ("<info> <cpf/cnpj> - <name>").
    static void RepareInfoPagador(const QString &AURL, const QString &AMethod, int AResultCode, QByteArray &RespostaHttp);

private:
    bool Configura(int iFormaPagamento, bool bAvisa);
    TVUZoPSP *Adaptador(TVUZoPSPId id);
    void ConfiguraTokenGuardado(TVUZoPSP &psp, bool bGuardar, const QString &chave);

    std::map<int, std::unique_ptr<TVUZoPSP>> m_adaptadores;
    // The cached token of derereririv.ini, read on the screen's thread at the
    // set-up; the adapter may ask for it from the thread of its request.
    struct TokenGuardado {
        QString chave, token;
        QDateTime validade;
    };
    std::shared_ptr<TokenGuardado> m_token = std::make_shared<TokenGuardado>();
};

// The PIX data module of the program; nullptr when the start-up created
// none (a stand-in module then sits in dmPix).
TdmPixCobranca *DmPix();

// The "Validade" of the token cache: "dd/MM/yyyy hh:mm:ss", or a bare date
// "dd/MM/yyyy", which counts until the start of that day. Anything else is
// no date at all (the cache is then not used).
QDateTime LeValidadeTokenPix(const QString &texto);
QString TextoValidadeTokenPix(const QDateTime &validade);
