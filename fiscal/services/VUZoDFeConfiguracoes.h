#pragma once
// Configuration of a fiscal component: five groups of settings. The groups
// keep the component's SSL service in step with themselves, compute default
// folders, build the folder a document is saved in, load the service-URL
// table text, keep the certificate password scrambled in memory and write
// themselves to and read themselves from an INI.
//
// Groups are made by virtual factories. C++ cannot dispatch to a derived
// class from a base constructor, so a derived configuration constructs its
// base with SemGrupos{} and calls CriarGrupos() in its own constructor.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "fiscal/document/DFeEnums.h"
#include "fiscal/services/DFeSSL.h"
#include "fiscal/services/VUZoIni.h"

class TVUZoComponente;
class TVUZoDFe;
class TConfiguracoes;

// Time zone of the date-times written in documents.
enum class TTimeZoneModoDeteccao : uint8_t { tzSistema, tzPCN, tzManual };

struct TTimeZoneConf {
    TTimeZoneModoDeteccao ModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString TimeZoneStr; // "-03:00" under tzManual
    void Assign(const TTimeZoneConf &De) { *this = De; }
};

enum class TTagOrdenacaoPath : uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
    void Assign(const TOrdenacaoPathItem &De) { Item = De.Item; }
    QString GetDisplayName() const;
};

class TOrdenacaoPath {
public:
    TOrdenacaoPathItem &Add();
    int Count() const { return static_cast<int>(m_itens.size()); }
    TOrdenacaoPathItem &Items(int i) { return m_itens.at(static_cast<size_t>(i)); }
    const TOrdenacaoPathItem &Items(int i) const { return m_itens.at(static_cast<size_t>(i)); }
    void Clear() { m_itens.clear(); }
    void Assign(const TOrdenacaoPath &De) { m_itens = De.m_itens; }

private:
    std::vector<TOrdenacaoPathItem> m_itens;
};

struct TDownloadConf {
    QString PathDownload;
    bool SepararPorNome = false;
    void Assign(const TDownloadConf &De) { *this = De; }
};

// The symmetric keyed cipher of the stored passwords: byte i is combined by
// exclusive-or with key byte (i mod key length), except that a byte equal to
// its key byte stays as it is. Applying it twice with one key restores a text.
QByteArray EncodeDecodeSenha(const QByteArray &Texto, const QByteArray &Chave);

// Base of the groups: the back reference to the container.
class TGrupoConf {
public:
    explicit TGrupoConf(TConfiguracoes *AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}
    virtual ~TGrupoConf() = default;
    TGrupoConf(const TGrupoConf &) = delete;
    TGrupoConf &operator=(const TGrupoConf &) = delete;
    TConfiguracoes *Configuracoes() const { return fpConfiguracoes; }

protected:
    // The owner component's SSL service, or null (no owner, or not made yet).
    TDFeSSL *SSL() const;
    TVUZoDFe *Dono() const;
    QString Sessao() const; // SessaoIni of the container
    TConfiguracoes *fpConfiguracoes;
};

class TGeralConf : public TGrupoConf {
public:
    explicit TGeralConf(TConfiguracoes *AConfiguracoes);

    TSSLLib SSLLib() const { return m_sslLib; }
    void SetSSLLib(TSSLLib v);
    TSSLCryptLib SSLCryptLib() const { return m_sslCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return m_sslHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return m_sslXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    TVUZoTipoEmissao FormaEmissao() const { return m_formaEmissao; }
    void SetFormaEmissao(TVUZoTipoEmissao v) { m_formaEmissao = v; }
    int FormaEmissaoCodigo() const;
    bool Salvar() const { return m_salvar; }
    void SetSalvar(bool v) { m_salvar = v; }
    bool ExibirErroSchema() const { return m_exibirErroSchema; }
    void SetExibirErroSchema(bool v) { m_exibirErroSchema = v; }
    // The stored template when it has a placeholder, else the default one.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString &v) { m_formatoAlerta = v; }
    bool RetirarAcentos() const { return m_retirarAcentos; }
    void SetRetirarAcentos(bool v) { m_retirarAcentos = v; }
    bool RetirarEspacos() const { return m_retirarEspacos; }
    void SetRetirarEspacos(bool v) { m_retirarEspacos = v; }
    bool IdentarXML() const { return m_identarXML; }
    void SetIdentarXML(bool v) { m_identarXML = v; }
    bool ValidarDigest() const { return m_validarDigest; }
    void SetValidarDigest(bool v) { m_validarDigest = v; }

    static QString FormatoAlertaPadrao();

    virtual void Assign(const TGeralConf &De);
    virtual void GravarIni(TVUZoCustomIni &AIni) const;
    virtual void LerIni(const TVUZoCustomIni &AIni);

private:
    void DerivarSSLLib();
    TSSLLib m_sslLib = TSSLLib::libNone;
    TSSLCryptLib m_sslCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib m_sslHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib m_sslXmlSignLib = TSSLXmlSignLib::xsNone;
    bool m_derivando = true;
    TVUZoTipoEmissao m_formaEmissao = TVUZoTipoEmissao::teNormal;
    bool m_salvar = true;
    bool m_exibirErroSchema = true;
    QString m_formatoAlerta;
    bool m_retirarAcentos = true;
    bool m_retirarEspacos = true;
    bool m_identarXML = false;
    bool m_validarDigest = true;
};

class TWebServicesConf : public TGrupoConf {
public:
    explicit TWebServicesConf(TConfiguracoes *AConfiguracoes);

    QString UF() const { return m_uf; }
    // One of the 27 abbreviations (letter case and blanks ignored); any other
    // value keeps the current state and is logged.
    void SetUF(const QString &v);
    int UFCodigo() const { return m_ufCodigo; }
    TVUZoTipoAmbiente Ambiente() const { return m_ambiente; }
    void SetAmbiente(TVUZoTipoAmbiente v) { m_ambiente = v; }
    int AmbienteCodigo() const;
    bool Visualizar() const { return m_visualizar; }
    void SetVisualizar(bool v) { m_visualizar = v; }
    bool Salvar() const { return m_salvar; }
    void SetSalvar(bool v) { m_salvar = v; }
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int v);
    bool TimeOutPorThread() const { return m_timeOutPorThread; }
    void SetTimeOutPorThread(bool v);
    unsigned AguardarConsultaRet() const { return m_aguardarConsultaRet; }
    void SetAguardarConsultaRet(unsigned v) { m_aguardarConsultaRet = v; }
    bool AjustaAguardaConsultaRet() const { return m_ajustaAguardaConsultaRet; }
    void SetAjustaAguardaConsultaRet(bool v) { m_ajustaAguardaConsultaRet = v; }
    int Tentativas() const { return m_tentativas; }
    void SetTentativas(int v) { m_tentativas = v <= 0 ? 5 : v; }
    unsigned IntervaloTentativas() const { return m_intervaloTentativas; }
    void SetIntervaloTentativas(unsigned v) { m_intervaloTentativas = v < 1000 ? 1000 : v; }
    TSSLType SSLType() const { return m_sslType; }
    void SetSSLType(TSSLType v);
    QString QuebradeLinha() const { return m_quebradeLinha; }
    void SetQuebradeLinha(const QString &v) { m_quebradeLinha = v; }
    QString ProxyHost() const { return m_proxyHost; }
    void SetProxyHost(const QString &v);
    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString &v);
    QString ProxyUser() const { return m_proxyUser; }
    void SetProxyUser(const QString &v);
    QString ProxyPass() const { return m_proxyPass; }
    void SetProxyPass(const QString &v);
    TTimeZoneConf &TimeZoneConf() { return m_timeZoneConf; }
    const TTimeZoneConf &TimeZoneConf() const { return m_timeZoneConf; }
    // The service-URL table text, one line per entry.
    QStringList &Params() { return m_params; }
    const QStringList &Params() const { return m_params; }
    QString ResourceName() const { return m_resourceName; }
    void SetResourceName(const QString &v) { m_resourceName = v; }

    // IBGE code of a state abbreviation; 0 for an unknown one.
    static int CodigoUF(const QString &uf);

    virtual QByteArray LerParamsIniServicos() const;
    virtual QByteArray LerParamsInterno() const;
    virtual void Assign(const TWebServicesConf &De);
    virtual void GravarIni(TVUZoCustomIni &AIni) const;
    virtual void LerIni(const TVUZoCustomIni &AIni);
    // Fills Params: the table file when there is one, else the built-in table.
    virtual void LerParams();

private:
    QString m_uf = QStringLiteral("SP");
    int m_ufCodigo = 35;
    TVUZoTipoAmbiente m_ambiente = TVUZoTipoAmbiente::taHomologacao;
    bool m_visualizar = false;
    bool m_salvar = false;
    int m_timeOut = 5000;
    bool m_timeOutPorThread = false;
    unsigned m_aguardarConsultaRet = 0;
    bool m_ajustaAguardaConsultaRet = false;
    int m_tentativas = 5;
    unsigned m_intervaloTentativas = 1000;
    TSSLType m_sslType = TSSLType::LT_TLSv1_2;
    QString m_quebradeLinha = QStringLiteral("|");
    QString m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPass;
    TTimeZoneConf m_timeZoneConf;
    QStringList m_params;
    QString m_resourceName = QStringLiteral("VUZoServicos");
};

class TCertificadosConf : public TGrupoConf {
public:
    explicit TCertificadosConf(TConfiguracoes *AConfiguracoes) : TGrupoConf(AConfiguracoes) {}

    QString URLPFX() const { return m_urlPFX; }
    void SetURLPFX(const QString &v);
    QString ArquivoPFX() const { return m_arquivoPFX; }
    void SetArquivoPFX(const QString &v);
    QByteArray DadosPFX() const { return m_dadosPFX; }
    void SetDadosPFX(const QByteArray &v);
    QString NumeroSerie() const { return m_numeroSerie; }
    // Blanks removed, upper case.
    void SetNumeroSerie(const QString &v);
    // The plain password; in memory it is kept scrambled with a clock key.
    QByteArray Senha() const;
    void SetSenha(const QByteArray &v);
    bool VerificarValidade() const { return m_verificarValidade; }
    void SetVerificarValidade(bool v) { m_verificarValidade = v; }

    virtual void Assign(const TCertificadosConf &De);
    virtual void GravarIni(TVUZoCustomIni &AIni) const;
    virtual void LerIni(const TVUZoCustomIni &AIni);

    // The scrambling key in use (tests check that an unchanged password keeps it).
    QByteArray ChaveSenha() const { return m_chaveSenha; }

private:
    QString m_urlPFX, m_arquivoPFX;
    QByteArray m_dadosPFX;
    QString m_numeroSerie;
    QByteArray m_senha;      // scrambled
    QByteArray m_chaveSenha; // "hhnnsszzz" of the moment it was set
    bool m_verificarValidade = true;
};

class TArquivosConf : public TGrupoConf {
public:
    explicit TArquivosConf(TConfiguracoes *AConfiguracoes) : TGrupoConf(AConfiguracoes) {}

    // Folders end with "/" once read. Empty ones get their default under the
    // program folder when the configuration belongs to a component.
    QString PathSalvar() const;
    void SetPathSalvar(const QString &v) { m_pathSalvar = v; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString &v) { m_pathSchemas = v; }
    QString IniServicos() const;
    void SetIniServicos(const QString &v) { m_iniServicos = v; }
    bool Salvar() const { return m_salvar; }
    void SetSalvar(bool v) { m_salvar = v; }
    bool AdicionarLiteral() const { return m_adicionarLiteral; }
    void SetAdicionarLiteral(bool v);
    bool SepararPorCNPJ() const { return m_separarPorCNPJ; }
    void SetSepararPorCNPJ(bool v);
    bool SepararPorIE() const { return m_separarPorIE; }
    void SetSepararPorIE(bool v);
    bool SepararPorModelo() const { return m_separarPorModelo; }
    void SetSepararPorModelo(bool v);
    bool SepararPorAno() const { return m_separarPorAno; }
    void SetSepararPorAno(bool v);
    bool SepararPorMes() const { return m_separarPorMes; }
    void SetSepararPorMes(bool v); // false also clears SepararPorDia
    bool SepararPorDia() const { return m_separarPorDia; }
    void SetSepararPorDia(bool v); // true also sets SepararPorMes
    // An order filled here by the caller is kept; one filled from the flags
    // by GetPath follows later changes of the flags.
    TOrdenacaoPath &OrdenacaoPath() { return m_ordenacaoPath; }
    const TOrdenacaoPath &OrdenacaoPath() const { return m_ordenacaoPath; }
    TDownloadConf &DownloadDFe() { return m_downloadDFe; }
    const TDownloadConf &DownloadDFe() const { return m_downloadDFe; }

    virtual void Assign(const TArquivosConf &De);
    virtual void GravarIni(TVUZoCustomIni &AIni) const;
    virtual void LerIni(const TVUZoCustomIni &AIni);
    // The folder for a document's files, ending with "/", created with its
    // parents when missing. Data invalid means now. Throws EVUZoDFeException
    // when the folder cannot be created.
    virtual QString GetPath(const QString &APath, const QString &ALiteral, const QString &CNPJ = QString(),
                            const QString &IE = QString(), const QDateTime &Data = QDateTime(),
                            const QString &ModeloDescr = QString());
    QString GetPathDownload(const QString &xNome = QString(), const QString &CNPJ = QString(),
                            const QString &IE = QString(), const QDateTime &Data = QDateTime());
    QString GetPathDownloadEvento(TVUZoTipoEvento tipoEvento, const QString &xNome = QString(),
                                  const QString &CNPJ = QString(), const QString &IE = QString(),
                                  const QDateTime &Data = QDateTime());

private:
    void FlagsMudaram();
    mutable QString m_pathSalvar, m_pathSchemas, m_iniServicos;
    bool m_salvar = true;
    bool m_adicionarLiteral = false;
    bool m_separarPorCNPJ = false, m_separarPorIE = false, m_separarPorModelo = false;
    bool m_separarPorAno = false, m_separarPorMes = false, m_separarPorDia = false;
    TOrdenacaoPath m_ordenacaoPath;
    bool m_ordenacaoAutomatica = false;
    TDownloadConf m_downloadDFe;
};

class TRespTecConf : public TGrupoConf {
public:
    explicit TRespTecConf(TConfiguracoes *AConfiguracoes) : TGrupoConf(AConfiguracoes) {}
    int IdCSRT() const { return m_idCSRT; }
    void SetIdCSRT(int v) { m_idCSRT = v; }
    QString CSRT() const { return m_csrt; }
    void SetCSRT(const QString &v) { m_csrt = v; }

    virtual void Assign(const TRespTecConf &De);
    virtual void GravarIni(TVUZoCustomIni &AIni) const;
    virtual void LerIni(const TVUZoCustomIni &AIni);

private:
    int m_idCSRT = 0;
    QString m_csrt;
};

class TConfiguracoes {
public:
    // AOwner, when given, must be a fiscal component (TVUZoDFe), else
    // EVUZoDFeException "Owner de TConfiguracoes deve ser do tipo TVUZoDFe".
    explicit TConfiguracoes(TVUZoComponente *AOwner = nullptr);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes &) = delete;
    TConfiguracoes &operator=(const TConfiguracoes &) = delete;

    TVUZoDFe *Owner() const { return m_owner; }

    TGeralConf &Geral() const { return *m_geral; }
    TWebServicesConf &WebServices() const { return *m_webServices; }
    TCertificadosConf &Certificados() const { return *m_certificados; }
    TArquivosConf &Arquivos() const { return *m_arquivos; }
    TRespTecConf &RespTec() const { return *m_respTec; }

    QString SessaoIni() const { return m_sessaoIni; }
    QByteArray ChaveCryptINI() const { return m_chaveCryptINI; }
    void SetChaveCryptINI(const QByteArray &v) { m_chaveCryptINI = v; }

    virtual void Assign(const TConfiguracoes &De);
    virtual void GravarIni(TVUZoCustomIni &AIni) const;
    virtual void LerIni(const TVUZoCustomIni &AIni);

protected:
    struct SemGrupos {};
    TConfiguracoes(TVUZoComponente *AOwner, SemGrupos);
    // Makes the five groups through the factories, in the order Geral,
    // WebServices, Certificados, Arquivos, RespTec.
    void CriarGrupos();

    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
    virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();

    QString m_sessaoIni;

private:
    TVUZoDFe *m_owner = nullptr;
    QByteArray m_chaveCryptINI;
    std::unique_ptr<TGeralConf> m_geral;
    std::unique_ptr<TWebServicesConf> m_webServices;
    std::unique_ptr<TCertificadosConf> m_certificados;
    std::unique_ptr<TArquivosConf> m_arquivos;
    std::unique_ptr<TRespTecConf> m_respTec;
};
