#pragma once
// The services of the road of a note: authorization (NFeServicosAutorizacao.cpp),
// receipt queries, document consultation (NFeServicosConsulta.cpp),
// number-range voiding and event sending (NFeServicosEventos.cpp).
//
// Three rules hold for every answer read here:
// - an answer that never arrived (connection refused, time-out, an answer
//   that cannot be read) leaves cStat 0 and an empty reason, so a caller can
//   tell "could not reach the authority" from "the authority refused";
// - a batch still in processing (103, 105) is neither authorized nor
//   refused: the receipt is queried until it is final or the attempts run out;
// - a protocol goes only into the note whose key it names and whose
//   signature digest it carries; the note is wrapped into nfeProc with the
//   authority's protNFe exactly as received.

#include "fiscal/document/EventoRetorno.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/services/NFeMensagens.h"
#include "fiscal/services/NFeWebService.h"

#include <cstdint>
#include <memory>

class NotaFiscal;
class TEventoNFe;
class TinutNFe;
class TNotasFiscais;
class TNFeRetRecepcao;

// Sends the loaded notes as one enviNFe batch. An NFC-e always goes alone
// and synchronously; its answer carries the protocol, which is written into
// the note together with its nfeProc, and the note is saved.
class TNFeRecepcao : public TNFeWebService {
public:
    TNFeRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeRecepcao() override;
    QString ClassName() const override { return QStringLiteral("TNFeRecepcao"); }
    void Clear() override;

    // The batch number: sent exactly as set, read trimmed.
    QString Lote() const { return m_lote.trimmed(); }
    void SetLote(const QString &AValue) { m_lote = AValue; }
    // The sending mode. A call of an NFC-e turns Sincrono on: after
    // Executar it tells the mode really used.
    bool Sincrono = false;
    bool Zipado = false;

    // ---- Outcome of the last call (read by the sale after Envia) ----
    // Status and reason: the protocol's when there is one, else the answer's.
    // Both empty (0 and "") when no answer of the authority was read.
    int cStat() const { return m_cStat; }
    QString xMotivo() const { return m_xMotivo; }
    // The authority's answer was read. False after a connection refused,
    // a time-out or an unreadable answer: the sale falls back to contingency.
    bool Respondeu() const { return m_respondeu; }
    // The batch was received but not processed yet (103 or 105).
    bool EmProcessamento() const { return m_emProcessamento; }
    // The protocol went into a loaded note (it carries procNFe and its
    // nfeProc text in XMLOriginal).
    bool ProtocoloAplicado() const { return m_protocoloAplicado; }
    // Emission type of the batch's notes as sent (teNormal, or teOffLine for
    // a note issued in contingency and sent afterwards).
    TVUZoTipoEmissao TipoEmissao() const { return m_tipoEmissao; }
    QString Protocolo() const { return m_protocolo; }
    QString Recibo() const { return m_recibo.trimmed(); }
    QString versao() const { return m_versao; }
    TVUZoTipoAmbiente TpAmb() const { return m_tpAmb; }
    QString verAplic() const { return m_verAplic; }
    int cUF() const { return m_cUF; }
    TDateTime dhRecbto() const { return m_dhRecbto; }
    int TMed() const { return m_TMed; }
    TRetConsSitNFe &NFeRetornoSincrono() const { return *m_retornoSincrono; }
    TretEnvDFe &NFeRetorno() const { return *m_retorno; }

    // After the receipt query that followed this batch: its final status,
    // reason and protocol become this call's outcome.
    void AssumirResultado(const TNFeRetRecepcao &ARetorno, bool AConfirmada);

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString MontarPrefixoArquivo() override;
    bool TratarResposta() override;
    const LimitesDaResposta &Limites() const override { return limites_resposta::Autorizacao; }
    QString MontarMsgLog() override;

private:
    bool Assincrono() const;
    bool TratarRespostaSincrona();

    TNotasFiscais &m_notasFiscais;
    QString m_lote;
    QString m_recibo;
    QString m_versao;
    TVUZoTipoAmbiente m_tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString m_verAplic;
    int m_cStat = 0;
    int m_cUF = 0;
    QString m_xMotivo;
    TDateTime m_dhRecbto = 0;
    int m_TMed = 0;
    QString m_protocolo;
    bool m_respondeu = false;
    bool m_emProcessamento = false;
    bool m_protocoloAplicado = false;
    TVUZoTipoEmissao m_tipoEmissao = TVUZoTipoEmissao::teNormal;
    TnfeVersaoDF m_versaoDF = TnfeVersaoDF::ve400;
    std::unique_ptr<TRetConsSitNFe> m_retornoSincrono;
    std::unique_ptr<TretEnvDFe> m_retorno;
};

// What the two receipt queries share: the request of one receipt and the
// reading of its answer.
class TNFeConsultaRecibo : public TNFeWebService {
public:
    TNFeConsultaRecibo(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeConsultaRecibo() override;

    QString Recibo;

    QString versao() const { return m_versao; }
    TVUZoTipoAmbiente TpAmb() const { return m_tpAmb; }
    QString verAplic() const { return m_verAplic; }
    int cStat() const { return m_cStat; }
    QString xMotivo() const { return m_xMotivo; }
    int cUF() const { return m_cUF; }
    int cMsg() const { return m_cMsg; }
    QString xMsg() const { return m_xMsg; }
    TRetConsReciDFe &NFeRetorno() const { return *m_nfeRetorno; }

protected:
    // Empties the answer and makes a new reader.
    void LimparResposta();
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // Reads the answer into the fields; false when a log handler took the
    // error of an unreadable answer.
    bool LerResposta();

    TNotasFiscais &m_notasFiscais;
    QString m_versao;
    TVUZoTipoAmbiente m_tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString m_verAplic;
    int m_cStat = 0;
    QString m_xMotivo;
    int m_cUF = 0;
    int m_cMsg = 0;
    QString m_xMsg;
    TnfeVersaoDF m_versaoDF = TnfeVersaoDF::ve400;
    std::unique_ptr<TRetConsReciDFe> m_nfeRetorno;
};

// Queries a receipt until the batch is processed (or the attempts run out)
// and writes each protocol into its note.
class TNFeRetRecepcao : public TNFeConsultaRecibo {
public:
    TNFeRetRecepcao(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRetRecepcao"); }
    void Clear() override;
    // Waits, then queries up to Tentativas + 1 times while the batch is in
    // processing; true when the batch was processed and a note confirmed.
    bool Executar() override;

    // Key and protocol of the first protocol of the last answer.
    QString Protocolo;
    QString ChaveNFe;
    // The last answer still said "in processing" (103 or 105).
    bool EmProcessamento() const { return m_cStat == 103 || m_cStat == 105; }

protected:
    QString MontarPrefixoArquivo() override { return Recibo.trimmed(); }
    bool TratarResposta() override;
    const LimitesDaResposta &Limites() const override { return limites_resposta::Recibo; }
    void ConcluirServico() override;
    QString MontarMsgLog() override;

private:
    bool AplicarProtocolos();
};

// One query of a receipt; the answer is only exposed, never applied.
class TNFeRecibo : public TNFeConsultaRecibo {
public:
    TNFeRecibo(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRecibo"); }
    void Clear() override;

protected:
    bool TratarResposta() override;
    const LimitesDaResposta &Limites() const override { return limites_resposta::Recibo; }
    QString MontarMsgLog() override;
};

// The situation of one document by its access key: its protocol, an
// old-style cancellation and its events. A loaded note of that key is
// completed with what the answer brings. Executar is true when the document
// is authorized or cancelled; any other answer (217: not found) is false,
// with the reason in Msg.
class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TVUZoNFe *AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeConsulta() override;
    QString ClassName() const override { return QStringLiteral("TNFeConsulta"); }
    void Clear() override;

    // Stored as digits; a value that is not a valid key raises
    // "Chave \"<value>\" inválida." and keeps the stored one.
    QString NFeChave() const { return m_chave; }
    void SetNFeChave(const QString &AValue);
    bool ExtrairEventos = false;

    // The document's protocol, or the cancellation's when it was cancelled.
    QString Protocolo() const { return m_protocolo; }
    TDateTime DhRecbto() const { return m_dhRecbto; }
    QString XMotivo() const { return m_xMotivo; }
    QString versao() const { return m_versao; }
    TVUZoTipoAmbiente TpAmb() const { return m_tpAmb; }
    QString verAplic() const { return m_verAplic; }
    int cStat() const { return m_cStat; }
    int cUF() const { return m_cUF; }
    // The document with its events (NFeDFe), or empty.
    QString RetNFeDFe() const { return m_retNFeDFe; }
    TProcNFe &protNFe() const { return *m_protNFe; }
    TRetCancNFe &retCancNFe() const { return *m_retCancNFe; }
    TRetEventoNFeCollection &procEventoNFe() const { return *m_procEventoNFe; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString MontarUFSoap() override;
    QString MontarPrefixoArquivo() override { return m_chave.trimmed(); }
    bool TratarResposta() override;
    const LimitesDaResposta &Limites() const override { return limites_resposta::Consulta; }
    QString MontarMsgLog() override;

private:
    // Refuses an answer about another key or environment than asked.
    void ConferirDocumentoPedido(TRetConsSitNFe &ARet) const;
    // Completes the loaded note of the key; true when it was updated.
    bool CompletarNota(NotaFiscal &ANota, const TRetConsSitNFe &ARet);
    // The registered events' texts, each standing alone, and their
    // version; empty without events.
    QString TextoEventos(QString &AVersao) const;
    // Saves each registered event as received.
    void SalvarEventos();

    TNotasFiscais &m_notasFiscais;
    QString m_chave;
    QString m_protocolo;
    TDateTime m_dhRecbto = 0;
    QString m_xMotivo;
    QString m_versao;
    TVUZoTipoAmbiente m_tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString m_verAplic;
    int m_cStat = 0;
    int m_cUF = 0;
    QString m_retNFeDFe;
    std::unique_ptr<TProcNFe> m_protNFe;
    std::unique_ptr<TRetCancNFe> m_retCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> m_procEventoNFe;
};

// Voids a range of numbers that will never be used and keeps the record
// (ProcInutNFe) of a registered voiding.
class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TVUZoNFe *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeInutilizacao"); }
    void Clear() override;

    // Request: identifier (set from the request after each call), model
    // (55 or 65), series, issuer CNPJ, year, the range (both included).
    QString ID;
    int Modelo = 0;
    int Serie = 0;
    QString CNPJ;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    // Trimmed; empty or shorter than 15 characters is refused.
    QString Justificativa() const { return m_justificativa; }
    void SetJustificativa(const QString &AValue);
    // Full name of the last saved record.
    QString NomeArquivo;

    QString Protocolo() const { return m_protocolo; }
    QString versao() const { return m_versao; }
    TVUZoTipoAmbiente TpAmb() const { return m_tpAmb; }
    QString verAplic() const { return m_verAplic; }
    int cStat() const { return m_cStat; }
    QString xMotivo() const { return m_xMotivo; }
    int cUF() const { return m_cUF; }
    TDateTime dhRecbto() const { return m_dhRecbto; }
    QString XML_ProcInutNFe() const { return m_xmlProcInutNFe; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString MontarPrefixoArquivo() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;

private:
    // The request as sent: environment and state configured, year, CNPJ,
    // model, series and range.
    void PreencherPedido(TinutNFe &AInut) const;

    QString m_justificativa;
    QString m_protocolo;
    QString m_versao;
    TVUZoTipoAmbiente m_tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString m_verAplic;
    int m_cStat = 0;
    QString m_xMotivo;
    int m_cUF = 0;
    TDateTime m_dhRecbto = 0;
    QString m_xmlProcInutNFe;
};

// Sends the component's event batch: every event signed, the batch and each
// event's detail checked against their schemas, each registered event
// wrapped into procEventoNFe with its own answer.
class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TVUZoNFe *AOwner, TEventoNFe &AEvento);
    ~TNFeEnvEvento() override;
    QString ClassName() const override { return QStringLiteral("TNFeEnvEvento"); }
    void Clear() override;

    int64_t idLote = 0;

    int cStat() const { return m_cStat; }
    QString xMotivo() const { return m_xMotivo; }
    TVUZoTipoAmbiente TpAmb() const { return m_tpAmb; }
    TRetEventoNFe &EventoRetorno() const { return *m_eventoRetorno; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString MontarPrefixoArquivo() override { return QString::number(idLote); }
    bool TratarResposta() override;
    const LimitesDaResposta &Limites() const override { return limites_resposta::Evento; }
    QString MontarMsgLog() override;

private:
    QString ProcEvento(const QString &AIdEvento, const QString &AInfEventoRetorno, const QString &AVersao) const;

    TEventoNFe &m_evento;
    int m_cStat = 0;
    QString m_xMotivo;
    TVUZoTipoAmbiente m_tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString m_CNPJ;
    QString m_IE;
    std::unique_ptr<TRetEventoNFe> m_eventoRetorno;
};

// ---- Protocols and notes (shared by the services above) ----

// An answer's protocol (TProcDFe, TProtDFeCollectionItem) as a note keeps it.
template <typename TProtocolo>
void CopiarProtocolo(const TProtocolo &De, TProcNFe &Para)
{
    Para.tpAmb = De.tpAmb;
    Para.verAplic = De.verAplic;
    Para.chNFe = De.chDFe;
    Para.dhRecbto = De.dhRecbto == 0 ? QDateTime() : ToQDateTime(De.dhRecbto);
    Para.nProt = De.nProt;
    Para.digVal = De.digVal;
    Para.cStat = De.cStat;
    Para.xMotivo = De.xMotivo;
    Para.cMsg = De.cMsg;
    Para.xMsg = De.xMsg;
}
// The protocol's values and text (not its envelope settings).
void AtribuirProtocolo(const TProcNFe &De, TProcNFe &Para);

// The first loaded note of that key (digits compared); null when none.
NotaFiscal *NotaDaChave(TNotasFiscais &ANotas, const QString &AChave);
// The nfeProc of the note: its signed document (`ADocumento`) with the
// authority's protocol text as received. Empty, with the reason in
// `AMotivo`, when the protocol is not this note's or cannot be read.
QString EnvelopeDaNota(const NotaFiscal &ANota, const QString &ADocumento, const QString &AProtocolo,
                       const QString &AVersao, const TDFeWebService &AServico, QString &AMotivo);
// The protocol's digest agrees with the note's signature (a side without
// one agrees).
bool DigestConfere(const NotaFiscal &ANota, const QString &ADigVal);
// Saves a note that got its protocol: over the file it was loaded from and
// under its standard name, as the configuration asks.
void GravarNotaComProtocolo(NotaFiscal &ANota, TVUZoNFe &ANFe);
