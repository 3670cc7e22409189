#pragma once
// Phone carrier: the carrier of a customer's phone number, asked of a
// look-up service over HTTPS, and its update on CLIENTE_TELEFONES.
//
// The service comes from VidOdo.ini [Servicos]: OperadoraURL (GET, the
// number's digits in the query field "numero") and OperadoraToken (sent as
// a bearer token when set). It answers either a JSON object with the field
// "operadora" or the carrier's name as plain text. Without an address the
// look-up answers "" at once, and so does any failure: a phone is always
// registered, with or without its carrier.
#include "core/data/Modulos.h"

#include <QString>

#include <memory>

// Updates the carrier of one phone of a customer; "Erro ao Atualizar
// Telefone!" and a rollback on failure.
void AtualizaOperadoraTelefone(int iCodCli, int iCodigo, const QString &sOperadora);

// Whoever answers the carrier of a number (digits only).
class IConsultaOperadora {
public:
    virtual ~IConsultaOperadora() = default;
    virtual QString Consulta(const QString &sDigitos) = 0;
};

// The HTTP look-up service of the settings above.
class ConsultaOperadoraHttp : public IConsultaOperadora {
public:
    // Empty url: read from the settings at each call.
    explicit ConsultaOperadoraHttp(QString url = QString(), QString token = QString());
    QString Consulta(const QString &sDigitos) override;

private:
    QString m_url, m_token;
};

class TdmPortabilidadeServico : public TdmPortabilidade {
public:
    // nullptr: the HTTP service.
    explicit TdmPortabilidadeServico(std::unique_ptr<IConsultaOperadora> consulta = nullptr);
    // "" at once unless the brand asks for carriers ("PAF_TAVOND"), the
    // number has digits and PARAMETROS.BUSCA_OPERADORA of the company is
    // not "N".
    QString BuscaOperadora(const QString &sTelefone) override;

private:
    std::unique_ptr<IConsultaOperadora> m_consulta;
};

// Registers the carrier module as the program's phone-carrier module; the
// start-up creates it in its place.
void InstalaPortabilidade();
