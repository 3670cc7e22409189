#pragma once
// The data of a boleto batch: the shop's bank account (the beneficiary) and
// each boleto (title) of the batch with its payer, dates, charges and the
// codes computed for it. Plain values, filled by the boleto module and read
// by the bank rules, the printed layouts and the remittance writers.
#include "platform/base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace boletos {

// The bank of an account, from CONTAS_CORRENTE.BANCO.
enum class TipoCobranca {
    Nenhum,
    BancoDoBrasil,
    BancoMercantil,
    Bancoob,
    Banrisul,
    Bradesco,
    CaixaEconomica,
    CaixaSicob,
    Itau,
    Santander,
    Sicred,
};

// Remittance file layouts (CONTAS_CORRENTE.VUZOLAYOUTREMESSA "C240"/"C400").
enum class LayoutRemessa { C240, C400 };

// Printed layouts of the slips.
enum class LayoutImpressao {
    Fatura,        // the shop's invoice block above the payment slip
    Carne,         // booklet: three slips a page, each with its stub
    Padrao,        // payer's receipt above the payment slip
    PadraoEntrega, // delivery receipt, payer's receipt and payment slip
};

// What the bank is asked to do with a title in a remittance file.
enum class TipoOcorrencia { RemessaRegistrar, RemessaBaixar };

enum class TipoPessoa { Fisica, Juridica };

struct Cedente {
    QString NomeCedente;
    TipoPessoa TipoInscricao = TipoPessoa::Juridica;
    QString CNPJCPF; // digits
    QString CodigoTransmissao;
    QString Agencia, AgenciaDigito;
    QString Conta, ContaDigito;
    QString CodigoCedente;
    QString Convenio;
    QString Modalidade;
    QString Logradouro, NumeroRes, Bairro, Cidade, UF, CEP;
};

struct Pagador {
    QString NomeSacado;
    QString CNPJCPF; // digits
    QString Logradouro, Numero, Bairro, Cidade, UF, CEP;
    QString Email;
    TipoPessoa Pessoa() const
    {
        return CNPJCPF.size() > 11 ? TipoPessoa::Juridica : TipoPessoa::Fisica;
    }
};

struct Titulo {
    // Instalment the boleto belongs to (CONTAS_RECEBER key).
    int CodCtr = 0;
    int Sequencia = 0;

    QDate Vencimento;
    QDate DataDocumento;
    QDateTime DataProcessamento;
    QString EspecieMod; // currency sign printed on the slip
    QString Carteira;
    QString EspecieDoc;
    bool Aceite = false;
    QString LocalPagamento;
    QString NumeroDocumento;
    Currency ValorDocumento;
    Pagador Sacado;

    Currency ValorMoraJuros; // interest per day, in money
    Currency PercentualJurosMes; // the instalment's monthly rate it comes from
    QDate DataMoraJuros;
    QDate DataProtesto; // null: no protest
    Currency PercentualMulta;
    Currency ValorAbatimento, ValorDesconto;
    QDate DataAbatimento, DataDesconto;
    QStringList Mensagem; // instruction lines printed on the slip
    QString Instrucao1, Instrucao2;
    TipoOcorrencia Ocorrencia = TipoOcorrencia::RemessaRegistrar;

    // The account's sequence number of this boleto (zero-padded text, as
    // stored on the instalment) and what the bank rules made of it.
    QString NossoNumero;
    QString CodigoBarras;   // 44 digits
    QString LinhaDigitavel; // the 47 digits with their dots and blanks

    int Parcela = 0, TotalParcelas = 0;
    bool Carne = false;
    // Printed again with the number it had: its registration went with the
    // batch that numbered it, a remittance leaves it out.
    bool Reimpresso = false;
};

} // namespace boletos
