#pragma once
// What every NF-e/NFC-e web service shares on top of the SOAP exchange: the
// status the component announces while the call runs (and stIdle again at
// its end, also after a failure), the layout that names the service in the
// service table, the look-up of address, namespace, action and version in
// that table, the versaoDados header of layouts before 4.00, and the
// SSL type and header element restored after each call.

#include "fiscal/document/NFeServicos.h"
#include "fiscal/services/DFeSSL.h"
#include "fiscal/services/DFeWebService.h"

#include <QStringList>

class TConfiguracoesNFe;
class TNotasFiscais;
class TVUZoNFe;

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TVUZoNFe *AOwner);

    QString ClassName() const override { return QStringLiteral("TNFeWebService"); }
    void Clear() override;

    TStatusVUZoNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }

    // The model in digits 21-22 of a key; the configured model for an empty
    // key or one whose digits name no model.
    TnfeModeloDF ModeloDFDaChave(const QString &AChave) const;

protected:
    void PrepararServico() override;
    // The configured model, state and environment.
    void DefinirURL() override;
    QString GerarVersaoDadosSoap() override;
    void ConcluirServico() override;

    // The service table's entry of this service's layout for a model prefix
    // ("NFe", "NFCe"), a state (or "AN", "SVRS", "SVC-AN"...) and a layout
    // version; VersaoServico becomes the version found.
    void LerServicoDaUF(const QString &APrefixoModelo, const QString &AUF, TnfeVersaoDF AVersao);
    // The look-up of a batch's services from its first note: its model,
    // state (unless the emission type names a contingency authority) and
    // environment, which must be the configured one; the configured model
    // and state without a note. Layout becomes AAutorizacao where the
    // authorization services apply, else ARecepcao.
    void DefinirURLDasNotas(TNotasFiscais &ANotas, TnfeVersaoDF AVersao, TLayOut AAutorizacao, TLayOut ARecepcao,
                            int &ACUF, TnfeModeloDF &AModelo);
    // The namespace and action of a 4.00 service, where the service table
    // gave none: prefix + AServico, and Servico + "/" + AOperacao.
    void DefinirNomesServico4(const QString &AServico, const QString &AOperacao);
    // The section of the service table for a state: the contingency
    // authority the emission type names ("SVC-AN", "SVC-RS"), else the state.
    QString UFDoServico(int ACUF) const;
    // Bahia's older NF-e services (state 29, model 55, layout 3.10, normal
    // emission) keep names of their own.
    bool ServicoAntigoDaBahia() const;
    // Layout before 4.00 in the configuration.
    bool LeiauteAnterior400() const;
    // Raises when the answer reader failed (AMsgErro says why) or the answer
    // carried no status code: neither is an answer of the authority. False
    // when a log handler took that error: the answer must not be used. A
    // reader that read the answer and refused it (ARecusada: a signature of
    // the authority that does not hold, an answer that contradicts itself)
    // refuses it as RecusarResposta does.
    bool ConferirResposta(bool ALido, const QString &AMsgErro, int ACStat, bool ARecusada = false);
    // An answer about something other than what was asked is refused before
    // any of it is used: raises EVUZoDFeRespostaRecusada "Resposta da SEFAZ
    // recusada: <motivo> Nada dela foi usado." (a log handler cannot take
    // it: the answer must not be used).
    [[noreturn]] void RecusarResposta(const QString &AMotivo) const;
    // "<o que foi pedido> foi <pedido>, e a resposta é <recebido> (<campo>)."
    // when they are not the same.
    void ConferirPedido(const QString &ACampo, const QString &ARecebido, const QString &APedido,
                        const QString &AOQue) const;
    // The same for the environment.
    void ConferirAmbiente(TVUZoTipoAmbiente ARecebido, TVUZoTipoAmbiente APedido, const QString &AOQue,
                          const QString &ACampo = QStringLiteral("tpAmb")) const;

    TVUZoNFe &NFe() const;
    TConfiguracoesNFe &ConfiguracoesNFe() const { return *FPConfiguracoesNFe; }

    TSSLType FOldSSLType = TSSLType::LT_TLSv1_2;
    QString FOldHeaderElement;
    TStatusVUZoNFe FPStatus = TStatusVUZoNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;
    TConfiguracoesNFe *FPConfiguracoesNFe = nullptr;
};

// "%s" placeholders of a log format filled in order.
QString FormatarLog(const QString &AFormato, const QStringList &AValores);
// "dd/MM/yyyy hh:mm:ss"; empty for the zero date.
QString DataHoraLog(double ADataHora);
