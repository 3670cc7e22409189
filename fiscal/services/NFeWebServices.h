#pragma once
// The holder of the NF-e component's web services, one object of each,
// reused call after call. Envia sends the loaded notes for authorization
// (querying the receipt when needed) and Inutiliza voids a range of numbers;
// the other services are run through their own Executar.

#include <QString>

#include <cstdint>
#include <memory>

class TAdministrarCSCNFCe;
class TDistribuicaoDFe;
class TNFeConsulta;
class TNFeConsultaCadastro;
class TNFeEnvEvento;
class TNFeEnvioWebService;
class TNFeInutilizacao;
class TNFeRecepcao;
class TNFeRecibo;
class TNFeRetRecepcao;
class TNFeStatusServico;
class TVUZoNFe;

class TWebServices {
public:
    explicit TWebServices(TVUZoNFe *AOwner);
    ~TWebServices();
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TVUZoNFe &VUZoNFe() const { return *m_owner; }

    TNFeStatusServico &StatusServico() const { return *m_statusServico; }
    TNFeRecepcao &Enviar() const { return *m_enviar; }
    TNFeRetRecepcao &Retorno() const { return *m_retorno; }
    TNFeRecibo &Recibo() const { return *m_recibo; }
    TNFeConsulta &Consulta() const { return *m_consulta; }
    TNFeInutilizacao &Inutilizacao() const { return *m_inutilizacao; }
    TNFeConsultaCadastro &ConsultaCadastro() const { return *m_consultaCadastro; }
    TNFeEnvEvento &EnvEvento() const { return *m_envEvento; }
    TAdministrarCSCNFCe &AdministrarCSCNFCe() const { return *m_administrarCSCNFCe; }
    TDistribuicaoDFe &DistribuicaoDFe() const { return *m_distribuicaoDFe; }
    TNFeEnvioWebService &EnvioWebService() const { return *m_envioWebService; }

    // Sends the loaded notes; when the authority only received the batch
    // (103, or asynchronous sending) its receipt is queried until final.
    // True when a note was authorized (it then carries its protocol and
    // nfeProc), or it raises with the authority's reason or the transport's
    // failure. What happened stays readable in Enviar(): cStat, xMotivo,
    // Protocolo, Respondeu (false: the authority could not be reached),
    // EmProcessamento, Sincrono and TipoEmissao (the mode really used).
    bool Envia(const QString &ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(int64_t ALote, bool ASincrono = false, bool AZipado = false);
    // Raises on failure.
    void Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

private:
    TVUZoNFe *m_owner;
    std::unique_ptr<TNFeStatusServico> m_statusServico;
    std::unique_ptr<TNFeRecepcao> m_enviar;
    std::unique_ptr<TNFeRetRecepcao> m_retorno;
    std::unique_ptr<TNFeRecibo> m_recibo;
    std::unique_ptr<TNFeConsulta> m_consulta;
    std::unique_ptr<TNFeInutilizacao> m_inutilizacao;
    std::unique_ptr<TNFeConsultaCadastro> m_consultaCadastro;
    std::unique_ptr<TNFeEnvEvento> m_envEvento;
    std::unique_ptr<TAdministrarCSCNFCe> m_administrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> m_distribuicaoDFe;
    std::unique_ptr<TNFeEnvioWebService> m_envioWebService;
};
