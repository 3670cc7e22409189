#pragma once
// Base of the fiscal-document component (the NF-e/NFC-e component derives
// from it). It owns the configuration and the SSL service, keeps the
// service-URL table of the tax authorities in memory and answers which URL,
// service name, SOAP action and layout version serve a document model,
// state, environment and service; it finds schema files, saves XML texts,
// sends documents by e-mail and funnels logging and errors through one hook.
//
// Construction: the configuration and the SSL service come from virtual
// factories. A derived component constructs this base with SemInicializar{}
// and calls Inicializar() at the end of its own constructor, so that its
// factories are the ones used.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

#include "fiscal/document/DFeEnums.h"
#include "fiscal/services/DFeMail.h"
#include "fiscal/services/DFeSSL.h"
#include "fiscal/services/VUZoComponente.h"
#include "fiscal/services/VUZoDFeConfiguracoes.h"
#include "fiscal/services/VUZoDFeException.h"
#include "fiscal/services/VUZoIni.h"

using TDFeOnTransmit = std::function<void(const QByteArray &Dados, const QString &URL, const QString &SoapAction,
                                          const QString &MimeType, QByteArray &Resposta, int &HTTPResultCode,
                                          int &InternalErrorCode)>;
using TDFeOnTransmitError = std::function<void(int HttpError, int InternalError, const QString &URL,
                                               const QByteArray &DadosEnviados, const QString &SoapAction,
                                               bool &Retentar, bool &Tratado)>;
using TDFeOnTransmitted = std::function<void(const QByteArray &XML, int HTTPResultCode)>;
using TDFeOnGerarLog = std::function<void(const QString &ALogLine, bool &Tratado)>;
using TNotifyEvent = std::function<void(TVUZoComponente *Sender)>;

class TVUZoDFe : public TVUZoComponente {
public:
    TVUZoDFe();
    ~TVUZoDFe() override;

    TConfiguracoes &Configuracoes() const { return *m_configuracoes; }
    TDFeSSL &SSL() const { return *m_ssl; }
    // Null only while the component is being made.
    TDFeSSL *SSLOuNulo() const { return m_ssl.get(); }

    TVUZoMailBase *MAIL() const { return m_mail; }
    void SetMAIL(TVUZoMailBase *AValue);
    TVUZoComponente *Integrador() const { return m_integrador; }
    void SetIntegrador(TVUZoComponente *AValue);

    TDFeOnTransmit OnTransmit;
    TDFeOnTransmitError OnTransmitError;
    TDFeOnTransmitted OnTransmitted;
    TNotifyEvent OnStatusChange;
    TDFeOnGerarLog OnGerarLog;
    // Kept in the SSL service.
    TDFeAntesDeAssinar OnAntesDeAssinar() const { return m_ssl->OnAntesDeAssinar; }
    void SetOnAntesDeAssinar(const TDFeAntesDeAssinar &v) { m_ssl->OnAntesDeAssinar = v; }

    // Fills the service table from WebServices.Params (loading it first when
    // empty). With ApenasSeNaoLido, a table already loaded is kept.
    virtual void LerParamsIni(bool ApenasSeNaoLido = true);
    // Schema base name of a service key; the base knows none.
    virtual QString NomeServicoToNomeSchema(const QString &NomeServico) const;
    // "nfe_v4.00.xsd" -> "4.00"; empty without "_v".
    virtual QString NomeSchemaToVersao(const QString &NomeArquivo) const;
    // 4 -> "4.00"; empty for 0 or less.
    virtual QString VersaoSchemaFloatToStr(double Versao) const;
    // The number in the text; 0 when it is none.
    virtual double VersaoSchemaStrToFloat(const QString &Versao) const;
    // Full path of the schema Nome for Versao (in: wanted; out: found) in
    // Arquivos.PathSchemas; empty when none fits. Raises when the folder has
    // no schema at all.
    virtual QString LocalizarSchema(const QString &Nome, double &Versao);
    virtual QString GetNomeModeloDFe() const;
    virtual QString GetNameSpaceURI() const;

    // Any list may be empty; StreamNFe, when not empty, is attached as NomeArq.
    virtual void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             const QStringList &sCC = {}, const QStringList &Anexos = {},
                             const QByteArray &StreamNFe = {}, const QString &NomeArq = {},
                             const QStringList &sReplyTo = {}, const QStringList &sBCC = {});

    virtual double LerVersaoDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                                     const QString &NomeServico, double VersaoBase);
    virtual QString LerURLDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                                   const QString &NomeServico, double VersaoBase);

    // Section ModeloDFe_UF_P (production) or _H; "Usar" names the section
    // used for what a section does not list. Versao in: wanted; out: found.
    void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                            const QString &NomeServico, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction);
    void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TVUZoTipoAmbiente TipoAmbiente,
                            const QString &NomeServico, double &Versao, QString &URL);
    // One section: NomeServico_<version> (exact, else the highest not above
    // the wanted one), else the bare NomeServico.
    void LerServicoChaveDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao,
                                 QString &URL);
    void LerDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao, QString &Servico);

    // Saves an XML text with one UTF-8 declaration. The file is replaced in
    // one rename: a stopped program never leaves a cut document behind.
    // The files are copies of what the database keeps, so the save waits
    // on no synchronous disk write. Folder: the name's own, else aPath,
    // else Arquivos.PathSalvar.
    bool Gravar(const QString &NomeArquivo, const QByteArray &ConteudoXML, const QString &aPath = QString(),
                bool ConteudoEhUTF8 = true);
    bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath = QString());

    void FazerLog(const QString &Msg, bool &Tratado);
    // Logs "ERRO: " + text and raises EVUZoDFeException unless the log hook
    // handled it. The text is Msg, plus a line break and E's message.
    void GerarException(const QString &Msg, const std::exception *E = nullptr);

    // The loaded service table (tests and the web services read it).
    const TVUZoMemIni &TabelaServicos() const { return m_tabelaServicos; }

protected:
    struct SemInicializar {};
    explicit TVUZoDFe(SemInicializar) {}
    void Inicializar();

    virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();
    virtual std::unique_ptr<TDFeSSL> CreateSSL();
    void Notification(TVUZoComponente *AComponent) override;

private:
    std::unique_ptr<TConfiguracoes> m_configuracoes;
    std::unique_ptr<TDFeSSL> m_ssl;
    TVUZoMailBase *m_mail = nullptr;
    TVUZoComponente *m_integrador = nullptr;
    QStringList m_schemas;
    QString m_pastaSchemas;
    TVUZoMemIni m_tabelaServicos;
    bool m_tabelaLida = false;
    QString m_separadorVersao = QStringLiteral("_v");
};
