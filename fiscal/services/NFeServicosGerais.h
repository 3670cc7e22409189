#pragma once
// The NF-e services beside the road of a note: the authority's service
// status, the taxpayer register query, the NFC-e security-code (CSC)
// administration, the distribution of documents addressed to a taxpayer
// (saved as files) and the sending of a ready XML text to a given address.

#include "fiscal/services/NFeMensagensDistribuicao.h"
#include "fiscal/services/NFeWebService.h"

#include <QStringList>

#include <memory>

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TVUZoNFe *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeStatusServico"); }
    void Clear() override;

    QString versao() const { return m_versao; }
    TVUZoTipoAmbiente tpAmb() const { return m_tpAmb; }
    QString verAplic() const { return m_verAplic; }
    int cStat() const { return m_cStat; }
    QString xMotivo() const { return m_xMotivo; }
    int cUF() const { return m_cUF; }
    TDateTime dhRecbto() const { return m_dhRecbto; }
    // Average answer time in seconds.
    int TMed() const { return m_TMed; }
    TDateTime dhRetorno() const { return m_dhRetorno; }
    QString xObs() const { return m_xObs; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString MontarMsgErro(const std::exception &E) override;

private:
    QString m_versao;
    TVUZoTipoAmbiente m_tpAmb = TVUZoTipoAmbiente::taHomologacao;
    QString m_verAplic;
    int m_cStat = 0;
    QString m_xMotivo;
    int m_cUF = 0;
    TDateTime m_dhRecbto = 0;
    int m_TMed = 0;
    TDateTime m_dhRetorno = 0;
    QString m_xObs;
};

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TVUZoNFe *AOwner);
    ~TNFeConsultaCadastro() override;
    QString ClassName() const override { return QStringLiteral("TNFeConsultaCadastro"); }
    void Clear() override;

    QString versao() const { return m_versao; }
    QString verAplic() const { return m_verAplic; }
    int cStat() const { return m_cStat; }
    QString xMotivo() const { return m_xMotivo; }
    // Empty: the configured state.
    QString UF() const { return m_UF; }
    void SetUF(const QString &AValue) { m_UF = AValue; }
    // One of IE, CNPJ and CPF identifies the taxpayer: setting one to a
    // non-empty value empties the other two.
    QString IE() const { return m_IE; }
    void SetIE(const QString &AValue);
    QString CNPJ() const { return m_CNPJ; }
    void SetCNPJ(const QString &AValue);
    QString CPF() const { return m_CPF; }
    void SetCPF(const QString &AValue);
    int cUF() const { return m_cUF; }
    TDateTime DhCons() const { return m_DhCons; }
    TRetConsCad &RetConsCad() const { return *m_retConsCad; }

protected:
    void PrepararServico() override;
    void ConcluirServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString MontarUFSoap() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;

private:
    bool EhMT400() const;

    QString FOldBodyElement;
    QString m_versao, m_verAplic, m_xMotivo;
    int m_cStat = 0;
    QString m_UF, m_IE, m_CNPJ, m_CPF;
    int m_cUF = 0;
    TDateTime m_DhCons = 0;
    std::unique_ptr<TRetConsCad> m_retConsCad;
};

class TAdministrarCSCNFCe : public TNFeWebService {
public:
    explicit TAdministrarCSCNFCe(TVUZoNFe *AOwner);
    ~TAdministrarCSCNFCe() override;
    QString ClassName() const override { return QStringLiteral("TAdministrarCSCNFCe"); }
    void Clear() override;

    QString RaizCNPJ;
    TnfeIndOperacao indOP = TnfeIndOperacao::ioConsultaCSC;
    int idCsc = 0;
    QString codigoCsc;
    TRetAdmCSCNFCe &retAdmCSCNFCe() const { return *m_ret; }

protected:
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString MontarMsgErro(const std::exception &E) override;

private:
    std::unique_ptr<TRetAdmCSCNFCe> m_ret;
};

class TDistribuicaoDFe : public TNFeWebService {
public:
    explicit TDistribuicaoDFe(TVUZoNFe *AOwner);
    ~TDistribuicaoDFe() override;
    QString ClassName() const override { return QStringLiteral("TDistribuicaoDFe"); }
    void Clear() override;

    int cUFAutor = 0;
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    QString chNFe;
    // The last file name and every saved file's full name.
    QString NomeArq() const { return m_nomeArq; }
    const QStringList &ListaArqs() const { return m_listaArqs; }
    TRetDistDFeInt &retDistDFeInt() const { return *m_ret; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    const LimitesDaResposta &Limites() const override { return limites_resposta::Distribuicao; }
    QString MontarMsgLog() override;
    QString MontarMsgErro(const std::exception &E) override;

private:
    QString PastaDocumento(const TdocZipCollectionItem &AItem) const;

    QString m_nomeArq;
    QStringList m_listaArqs;
    std::unique_ptr<TRetDistDFeInt> m_ret;
};

// Sends XMLEnvio to URLEnvio and gives back the body of the answer.
class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TVUZoNFe *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeEnvioWebService"); }
    void Clear() override;

    QString XMLEnvio;
    QString URLEnvio;
    // The action sent; the namespace of the message wrapper is ServicoEnvio,
    // or, when empty, the action without its last "/part".
    QString SoapActionEnvio;
    QString ServicoEnvio;
    QString Versao() const { return m_versao; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString GerarVersaoDadosSoap() override;
    bool TratarResposta() override;
    QString MontarMsgErro(const std::exception &E) override;

private:
    QString m_versao;
};
