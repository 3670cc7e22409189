#pragma once
// The NF-e/NFC-e component: the fiscal component base with the NF-e
// configuration, the collection of notes and the link to the receipt
// printer. It answers the NF-e specifics the base asks for (model prefix,
// namespace, schema names), the cStat rules, which schema a document is
// validated against, and the NFC-e texts: QR code, consultation address and
// contingency key (NFeQRCode.cpp).
//
// The web services (sending, consultation, events, voiding) join it later.

#include <QString>

#include <memory>

#include "fiscal/document/NFeModelo.h"
#include "fiscal/document/NFeServicos.h"
#include "fiscal/services/DANFeReport.h"
#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoNFeConfiguracoes.h"

class TNotasFiscais;
class TVUZoNFe;

// Exceptions of the NF-e component and of its note collection.
class EVUZoNFeException : public EVUZoDFeException {
public:
    using EVUZoDFeException::EVUZoDFeException;
};

class TVUZoNFe : public TVUZoDFe {
public:
    TVUZoNFe();
    ~TVUZoNFe() override;

    TConfiguracoesNFe &Configuracoes() const { return static_cast<TConfiguracoesNFe &>(TVUZoDFe::Configuracoes()); }
    TNotasFiscais &NotasFiscais() const { return *m_notasFiscais; }

    TVUZoDFeDANFeReport *DANFE() const { return m_danfe; }
    // Links both ways; the old report's back link is cleared.
    void SetDANFE(TVUZoDFeDANFeReport *AValue);

    TStatusVUZoNFe Status() const { return m_status; }
    void SetStatus(TStatusVUZoNFe stNewStatus);

    // ---- NF-e answers to the base. ----
    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override;
    QString NomeServicoToNomeSchema(const QString &NomeServico) const override;
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                     const QStringList &sCC = {}, const QStringList &Anexos = {}, const QByteArray &StreamNFe = {},
                     const QString &NomeArq = {}, const QStringList &sReplyTo = {},
                     const QStringList &sBCC = {}) override;

    // ---- Rules. ----
    static bool CstatConfirmada(int AValue);
    static bool CstatProcessado(int AValue);
    static bool CstatCancelada(int AValue);
    // Authorization services (rather than the older reception) apply.
    static bool EhAutorizacao(TnfeVersaoDF AVersao, TnfeModeloDF AModelo, int AUFCodigo);
    static TSchemaNFe IdentificaSchema(const QString &AXML);
    // Full name of the schema file of a layout and version in
    // Arquivos.PathSchemas; empty when the layout has none.
    QString GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    QString GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

    // ---- NFC-e texts (NFeQRCode.cpp). ----
    static TnfeVersaoQrCode AjustarVersaoQRCode(TnfeVersaoQrCode AVersaoQRCode, TnfeVersaoDF AVersaoXML);
    // QR code of a signed NFC-e. Raises EVUZoNFeException when the CSC is
    // missing (versions 1 and 2) and EVUZoDFeException when the service
    // table has no address for the state and environment.
    QString GetURLQRCode(const TNFe &ANFe);
    QString GetURLQRCode(int CUF, TVUZoTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                         const QString &Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                         Currency ValorTotalICMS, const QString &DigestValue, double Versao);
    QString GetURLConsultaNFCe(int CUF, TVUZoTipoAmbiente TipoAmbiente, double Versao);
    static QString GerarChaveContingencia(const TNFe &ANFe);

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;
    void Notification(TVUZoComponente *AComponent) override;

private:
    QString URLDoServicoNFCe(int CUF, TVUZoTipoAmbiente TipoAmbiente, const QString &Servico, double Versao);
    // UTC offset of the configured time zone for a state and moment.
    QString FusoDoDocumento(int CUF, const QDateTime &DataHora) const;

    std::unique_ptr<TNotasFiscais> m_notasFiscais;
    TVUZoDFeDANFeReport *m_danfe = nullptr;
    TStatusVUZoNFe m_status = TStatusVUZoNFe::stIdle;
};
