#pragma once
// The NF-e/NFC-e component: the fiscal component base with the NF-e
// configuration, the collection of notes and the link to the receipt
// printer. It answers the NF-e specifics the base asks for (model prefix,
// namespace, schema names), the cStat rules, which schema a document is
// validated against, and the NFC-e texts: QR code, consultation address and
// contingency key (NFeQRCode.cpp). It holds the web services
// (NFeWebServices.h), the event batch, the voiding request and the
// correction-letter batch, and drives the services (NFeComponenteServicos.cpp).

#include <QString>

#include <cstdint>
#include <memory>

#include "fiscal/document/NFeModelo.h"
#include "fiscal/document/NFeServicos.h"
#include "fiscal/services/DANFeReport.h"
#include "fiscal/services/VUZoDFe.h"
#include "fiscal/services/VUZoNFeConfiguracoes.h"

class TEventoNFe;
class TinutNFe;
class TNotasFiscais;
class TVUZoNFe;
class TWebServices;

// Exceptions of the NF-e component and of its note collection.
class EVUZoNFeException : public EVUZoDFeException {
public:
    using EVUZoDFeException::EVUZoDFeException;
};

// Holder of the correction-letter batch.
class TCartaCorrecao {
public:
    TCartaCorrecao();
    ~TCartaCorrecao();
    TEventoNFe &CCe() const { return *m_cce; }

private:
    std::unique_ptr<TEventoNFe> m_cce;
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
    // Fires OnStatusChange when the value changes.
    void SetStatus(TStatusVUZoNFe stNewStatus);

    TWebServices &WebServices() const { return *m_webServices; }
    TEventoNFe &EventoNFe() const { return *m_eventoNFe; }
    TinutNFe &InutNFe() const { return *m_inutNFe; }
    TCartaCorrecao &CartaCorrecao() const { return *m_cartaCorrecao; }

    // ---- Service table by layout (the section follows the emission type:
    // "SVC-AN", "SVC-RS" or the configured state). ----
    using TVUZoDFe::LerServicoDeParams;
    using TVUZoDFe::LerVersaoDeParams;
    void LerServicoDeParams(TLayOut LayOutServico, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction);
    // The version found for the configured state, as "4.00".
    QString LerVersaoDeParams(TLayOut LayOutServico);

    // ---- Operations on documents and events (NFeComponenteServicos.cpp). ----
    bool Enviar(int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(const QString &ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Consultar(const QString &AChave = QString(), bool AExtrairEventos = false);
    bool Cancelamento(const QString &AJustificativa, int64_t ALote = 0);
    bool EnviarCartaCorrecao(int64_t idLote);
    bool EnviarEvento(int64_t idLote);
    bool Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie, int ANumInicial,
                    int ANumFinal);
    bool AdministrarCSC(const QString &ARaizCNPJ, TnfeIndOperacao AIndOP, int AIdCSC, const QString &ACodigoCSC);
    bool DistribuicaoDFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                         const QString &AchNFe = QString());
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AchNFe);
    // The linked report prints; without one "Componente DANFE não associado.".
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // The event batch XML (generated first when empty).
    bool GravarStream(QByteArray &AStream);
    void EnviarEmailEvento(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                           const QStringList &sCC = {}, const QStringList &Anexos = {},
                           const QStringList &sReplyTo = {});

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
    // Why the NFC-e's infNFeSupl.qrCode is not its own (the whole message);
    // empty when it is or there is none. Beyond what the document fixes
    // (ConferirQRCodeNFCe), the address must be the state's for the code's
    // version and environment, and the hash is computed again when the
    // document is the shop's (issuer of the certificate, configured
    // environment and token).
    QString ConferirQRCode(const TNFe &ANFe);
    static QString GerarChaveContingencia(const TNFe &ANFe);
    // UTC offset ("-03:00") of the configured time zone for a state and moment.
    QString FusoDoDocumento(int CUF, const QDateTime &DataHora) const;

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;
    void Notification(TVUZoComponente *AComponent) override;

private:
    QString URLDoServicoNFCe(int CUF, TVUZoTipoAmbiente TipoAmbiente, const QString &Servico, double Versao);

    TVUZoDFeDANFeReport &DANFEObrigatorio() const;

    std::unique_ptr<TNotasFiscais> m_notasFiscais;
    std::unique_ptr<TCartaCorrecao> m_cartaCorrecao;
    std::unique_ptr<TEventoNFe> m_eventoNFe;
    std::unique_ptr<TinutNFe> m_inutNFe;
    std::unique_ptr<TWebServices> m_webServices;
    TVUZoDFeDANFeReport *m_danfe = nullptr;
    TStatusVUZoNFe m_status = TStatusVUZoNFe::stIdle;
    // Schema files found, by layout and version, for the folder they were
    // found in: each note of a run validates without a search.
    struct SchemaResolvido {
        TLayOut layout;
        double versao;
        QString arquivo;
    };
    QList<SchemaResolvido> m_schemasResolvidos;
    QString m_pastaSchemasResolvidos;
};
