#pragma once
// The endpoints of the PIX API: one object per group of operations, owned
// by the provider adapter. Each knows its path, holds the request and
// answer records and the problem record of the last refusal, and runs one
// request per operation through the adapter's cycle:
//   log line; argument and request checks (EVUZoPixException, no request);
//   PrepararHTTP; path and query parameters; body through AjustarCorpo as
//   "application/json"; Clear (records emptied, the body already taken);
//   AcessarEndPoint; on the success code the answer is read into its
//   record, else TratarRetornoComErro fills Problema and the call returns
//   false.

#include "pix/VUZoPIXSchemasCobR.h"
#include "pix/VUZoPIXSchemasCobV.h"
#include "pix/VUZoPIXSchemasWebhook.h"
#include "pix/engine/VUZoPIXPSP.h"

class TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPoint(TVUZoPSP *AOwner, const QString &AEndPoint);
    virtual ~TVUZoPixEndPoint() = default;
    TVUZoPixEndPoint(const TVUZoPixEndPoint &) = delete;
    TVUZoPixEndPoint &operator=(const TVUZoPixEndPoint &) = delete;

    TVUZoPIXProblema &Problema() { return fProblema; }
    QString EndPoint() const { return fpEndPoint; }
    // Empties the problem and every record.
    virtual void Clear() { fProblema.Clear(); }

protected:
    struct Requisicao {
        QString Method;
        QStringList PathParams;
        QList<QPair<QString, QString>> Query;
        const TVUZoPIXSchema *Corpo = nullptr;  // serialised before Clear
        bool ComCorpo = false;                  // sends the body even when the record is null
        int CodigoSucesso = 200;
        TVUZoPIXSchema *Resposta = nullptr;     // read on the success code
    };
    bool Executar(const Requisicao &r);
    // PUT {path}/{txid} with a txid, else POST {path}; success on 201.
    bool Criar(const QString &TxId, const TVUZoPIXSchema &corpo, TVUZoPIXSchema &resposta);

    // Raises "Componente VUZoPSP não atribuido" without a PSP.
    void ExigirPSP() const;
    // The records follow the PSP's central-bank layout flag.
    void AplicarBacen(std::initializer_list<TVUZoPIXSchema *> registros) const;

    void RegistrarLog(const QString &ALinha, int aNivelLog = 2);
    [[noreturn]] void Disparar(const QString &mensagem);
    // "Parâmetros %s inválido ou não informado" when the trimmed value is empty.
    void ChecarParametro(const QString &valor, const QString &nome);
    // "Objeto %s não preenchido" when the record is empty.
    void ChecarObjeto(const TVUZoPIXSchema &objeto, const QString &nome);
    // Digits of a CPF or CNPJ, checked; more than 11 digits go as "cnpj".
    void AdicionarDocumento(QList<QPair<QString, QString>> &query, const QString &CpfCnpj);
    // "inicio" and "fim" as "yyyy-MM-ddTHH:mm:ss.zzzZ", from the values given.
    static void AdicionarPeriodo(QList<QPair<QString, QString>> &query, const QDateTime &Inicio, const QDateTime &Fim);
    static void AdicionarPaginacao(QList<QPair<QString, QString>> &query, int PagAtual, int ItensPorPagina);
    // The copy-and-paste text built locally when the provider sent only the location.
    void GerarCopiaECola(TVUZoPIXCobBaseCopiaCola &cob, const QString &location);
    bool IsBacen() const;

    TVUZoPSP *fPSP;
    TVUZoPIXProblema fProblema;
    QString fpEndPoint;
};

// Immediate charges, the only group the shop's own flow uses.
class TVUZoPixEndPointCob : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointCob(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXCobSolicitada &CobSolicitada() { return fCobSolicitada; }
    TVUZoPIXCobGerada &CobGerada() { return fCobGerada; }
    TVUZoPIXCobRevisada &CobRevisada() { return fCobRevisada; }
    TVUZoPIXCobCompleta &CobCompleta() { return fCobCompleta; }
    TVUZoPIXCobsConsultadas &CobsConsultadas() { return fCobsConsultadas; }

    // POST /cob, or PUT /cob/{txid} when a txid is given; 201 -> CobGerada.
    bool CriarCobrancaImediata(const QString &TxId = QString());
    // PATCH /cob/{txid}; 200 -> CobGerada.
    bool RevisarCobrancaImediata(const QString &TxId);
    // GET /cob/{txid}[?revisao=n]; 200 -> CobCompleta.
    bool ConsultarCobrancaImediata(const QString &TxId, int Revisao = 0);
    // GET /cob?inicio&fim[&cpf|cnpj]&locationPresente[&status][&paging]; 200 -> CobsConsultadas.
    bool ConsultarCobrancas(const QDateTime &Inicio, const QDateTime &Fim, const QString &CpfCnpj = QString(),
                            bool LocationPresente = false, TVUZoPIXStatusCobranca AStatus = stcNENHUM,
                            int PagAtual = 0, int ItensPorPagina = 100);

private:
    TVUZoPIXCobCompleta fCobCompleta;
    TVUZoPIXCobRevisada fCobRevisada;
    TVUZoPIXCobsConsultadas fCobsConsultadas;
    TVUZoPIXCobSolicitada fCobSolicitada;
    TVUZoPIXCobGerada fCobGerada;
};

// Received payments and their refunds.
class TVUZoPixEndPointPix : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointPix(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIX &Pix() { return fPix; }
    TVUZoPIXConsultados &PixConsultados() { return fPixConsultados; }
    TVUZoPIXDevolucao &Devolucao() { return fDevolucao; }
    TVUZoPIXDevolucaoSolicitada &DevolucaoSolicitada() { return fDevolucaoSolicitada; }

    bool ConsultarPix(const QString &e2eid);
    bool ConsultarPixRecebidos(const QDateTime &Inicio, const QDateTime &Fim, const QString &TxId = QString(),
                               const QString &CpfCnpj = QString(), int PagAtual = 0, int ItensPorPagina = 100);
    // PUT /pix/{e2eid}/devolucao/{idDevolucao}; 201 -> Devolucao.
    bool SolicitarDevolucaoPix(const QString &e2eid, const QString &idDevolucao);
    bool ConsultarDevolucaoPix(const QString &e2eid, const QString &idDevolucao);

private:
    TVUZoPIX fPix;
    TVUZoPIXConsultados fPixConsultados;
    TVUZoPIXDevolucao fDevolucao;
    TVUZoPIXDevolucaoSolicitada fDevolucaoSolicitada;
};

// Due-date charges.
class TVUZoPixEndPointCobV : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointCobV(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXCobVSolicitada &CobVSolicitada() { return fCobVSolicitada; }
    TVUZoPIXCobVRevisada &CobVRevisada() { return fCobVRevisada; }
    TVUZoPIXCobVGerada &CobVGerada() { return fCobVGerada; }
    TVUZoPIXCobVCompleta &CobVCompleta() { return fCobVCompleta; }
    TVUZoPIXCobsVConsultadas &CobsVConsultadas() { return fCobsVConsultadas; }

    // PUT /cobv/{txid}; 201 -> CobVGerada.
    bool CriarCobranca(const QString &TxId);
    bool RevisarCobranca(const QString &TxId);
    bool ConsultarCobranca(const QString &TxId, int Revisao = 0);
    bool ConsultarCobrancas(const QDateTime &aInicio, const QDateTime &aFim, const QString &aCpfCnpj = QString(),
                            bool aLocationPresente = false, TVUZoPIXStatusCobranca aStatus = stcNENHUM,
                            int aPagAtual = 0, int aItensPorPagina = 100);

private:
    TVUZoPIXCobVSolicitada fCobVSolicitada;
    TVUZoPIXCobVRevisada fCobVRevisada;
    TVUZoPIXCobVGerada fCobVGerada;
    TVUZoPIXCobVCompleta fCobVCompleta;
    TVUZoPIXCobsVConsultadas fCobsVConsultadas;
};

// Recurrences (automatic PIX).
class TVUZoPixEndPointRec : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointRec(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXRecSolicitada &RecorrenciaSolicitada() { return fRecorrenciaSolicitada; }
    TVUZoPIXRecRevisada &RecorrenciaRevisada() { return fRecorrenciaRevisada; }
    TVUZoPIXRecGerada &RecorrenciaGerada() { return fRecorrenciaGerada; }
    TVUZoPIXRecCompleta &RecorrenciaCompleta() { return fRecorrenciaCompleta; }
    TVUZoPIXRecsConsultadas &RecorrenciasConsultadas() { return fRecorrenciasConsultadas; }

    bool CriarRecorrencia();
    bool RevisarRecorrencia(const QString &aIdRec);
    bool ConsultarRecorrencia(const QString &aIdRec, const QString &aTxId = QString());
    // The agreement code is only logged.
    bool ConsultarRecorrencias(const QDateTime &aInicio, const QDateTime &aFim, const QString &aCpfCnpj = QString(),
                               bool aLocationPresente = false, TVUZoPIXStatusRecorrencia aStatus = strNENHUM,
                               const QString &aConvenio = QString(), int aPagAtual = 0, int aItensPorPagina = 100);

private:
    TVUZoPIXRecSolicitada fRecorrenciaSolicitada;
    TVUZoPIXRecRevisada fRecorrenciaRevisada;
    TVUZoPIXRecGerada fRecorrenciaGerada;
    TVUZoPIXRecCompleta fRecorrenciaCompleta;
    TVUZoPIXRecsConsultadas fRecorrenciasConsultadas;
};

// Solicitations that propose a recurrence to a payer.
class TVUZoPixEndPointSolicRec : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointSolicRec(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXSolicitacaoRecSolicitada &SolicitacaoSolicitada() { return fSolicitacaoSolicitada; }
    TVUZoPIXSolicitacaoRecRevisada &SolicitacaoRevisada() { return fSolicitacaoRevisada; }
    TVUZoPIXSolicitacaoRecCompleta &SolicitacaoGerada() { return fSolicitacaoGerada; }
    TVUZoPIXSolicitacaoRecCompleta &SolicitacaoCompleta() { return fSolicitacaoCompleta; }

    bool CriarSolicitacaoConfirmacao();
    // PATCH /solicrec/{id}; succeeds on 201.
    bool RevisarSolicitacao(const QString &aIdSolicRec);
    bool ConsultarSolicitacao(const QString &aIdSolicRec);

private:
    TVUZoPIXSolicitacaoRecSolicitada fSolicitacaoSolicitada;
    TVUZoPIXSolicitacaoRecRevisada fSolicitacaoRevisada;
    TVUZoPIXSolicitacaoRecCompleta fSolicitacaoGerada;
    TVUZoPIXSolicitacaoRecCompleta fSolicitacaoCompleta;
};

// Locations of recurrences.
class TVUZoPixEndPointLocRec : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointLocRec(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXRecLocation &LocationGerada() { return fLocationGerada; }
    TVUZoPIXRecLocation &LocationCompleta() { return fLocationCompleta; }
    TVUZoPIXRecLocConsultadas &LocationsConsultadas() { return fLocationsConsultadas; }

    bool CriarLocation();
    // DELETE /locrec/{id}/idRec; 200 -> LocationCompleta.
    bool DesvincularLocation(qint64 aId);
    bool ConsultarLocation(qint64 aId);
    // The presence flag is only logged.
    bool ConsultarLocations(const QDateTime &aInicio, const QDateTime &aFim, bool idRecPresente = false,
                            const QString &aConvenio = QString(), int aPagAtual = 0, int aItensPorPagina = 100);

private:
    TVUZoPIXRecLocation fLocationGerada;
    TVUZoPIXRecLocation fLocationCompleta;
    TVUZoPIXRecLocConsultadas fLocationsConsultadas;
};

// Recurring charges.
class TVUZoPixEndPointCobR : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointCobR(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXCobRSolicitada &CobRSolicitada() { return fCobRSolicitada; }
    TVUZoPIXCobRRevisada &CobRRevisada() { return fCobRRevisada; }
    TVUZoPIXCobRGerada &CobRGerada() { return fCobRGerada; }
    TVUZoPIXCobRCompleta &CobRCompleta() { return fCobRCompleta; }
    TVUZoPIXCobsRConsultadas &CobsRConsultadas() { return fCobsRConsultadas; }

    // PUT /cobr/{txid}, or POST /cobr without a txid; 201 -> CobRGerada.
    bool CriarCobranca(const QString &TxId = QString());
    bool RevisarCobranca(const QString &TxId);
    bool ConsultarCobranca(const QString &TxId);
    // POST /cobr/{txid}/retentativa/{yyyy-MM-dd}; 201 -> CobRCompleta.
    bool SolicitarRetentativa(const QString &TxId, const QDate &aDataLiquidacao);
    bool ConsultarCobrancas(const QDateTime &aInicio, const QDateTime &aFim, const QString &idRec = QString(),
                            const QString &aCpfCnpj = QString(), TVUZoPIXStatusRegistroCobranca aStatus = srcNENHUM,
                            const QString &aConvenio = QString(), int aPagAtual = 0, int aItensPorPagina = 100);

private:
    TVUZoPIXCobRSolicitada fCobRSolicitada;
    TVUZoPIXCobRRevisada fCobRRevisada;
    TVUZoPIXCobRGerada fCobRGerada;
    TVUZoPIXCobRCompleta fCobRCompleta;
    TVUZoPIXCobsRConsultadas fCobsRConsultadas;
};

// Webhook of a PIX key.
class TVUZoPixEndPointWebhook : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointWebhook(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXWebhookRequest &WebhookSolicitado() { return fWebhookSolicitado; }
    TVUZoPIXWebhookCobResponse &WebhookConsultado() { return fWebhookConsultado; }
    TVUZoPIXWebhookConsultados &WebhooksConsultados() { return fWebhooksConsultados; }

    // PUT /webhook/{chave}; succeeds on 200.
    bool ConfigurarWebhook(const QString &aChave);
    bool ConsultarWebhook(const QString &aChave);
    // DELETE /webhook/{chave}; succeeds only on 204.
    bool CancelarWebhook(const QString &aChave);
    bool ConsultarWebhooks(const QDateTime &aInicio, const QDateTime &aFim, int aPagAtual = 0, int aItensPorPagina = 100);

private:
    TVUZoPIXWebhookRequest fWebhookSolicitado;
    TVUZoPIXWebhookCobResponse fWebhookConsultado;
    TVUZoPIXWebhookConsultados fWebhooksConsultados;
};

// Webhook of recurrences.
class TVUZoPixEndPointWebhookRec : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointWebhookRec(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXWebhookRequest &WebhookRecSolicitado() { return fWebhookRecSolicitado; }
    TVUZoPIXWebhookResponse &WebhookRecConsultado() { return fWebhookRecConsultado; }

    bool ConfigurarWebhookRec();
    bool ConsultarWebhookRec();
    bool CancelarWebhookRec();

private:
    TVUZoPIXWebhookRequest fWebhookRecSolicitado;
    TVUZoPIXWebhookResponse fWebhookRecConsultado;
};

// Webhook of recurring charges, for the adapter's own PIX key.
class TVUZoPixEndPointWebhookCobR : public TVUZoPixEndPoint {
public:
    explicit TVUZoPixEndPointWebhookCobR(TVUZoPSP *AOwner);
    void Clear() override;

    TVUZoPIXWebhookRequest &WebhookCobRSolicitado() { return fWebhookCobRSolicitado; }
    TVUZoPIXWebhookResponse &WebhookCobRConsultado() { return fWebhookCobRConsultado; }

    bool ConfigurarWebhookCobR();
    bool ConsultarWebhookCobR();
    bool CancelarWebhookCobR();

private:
    // The adapter's key; "Chave Pix não informada" when it has none.
    QString ChaveDoPSP();

    TVUZoPIXWebhookRequest fWebhookCobRSolicitado;
    TVUZoPIXWebhookResponse fWebhookCobRConsultado;
};
