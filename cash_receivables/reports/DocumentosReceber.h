#pragma once
// The printed documents of the receivables, with the queries that feed
// them: the payment booklet (ppCarne00, two stubs per instalment on A4, and
// ppCarne01, one slip per instalment), the promissory note (ppDuplicata), the
// receipt or collection notice (ppRecibo on A4, ppRecibo80 on the roll) and
// the statement of a customer's open instalments.
//
// The instalments are chosen by one of three keys: the instalments of a
// sale, one instalment, or the instalments settled by one receipt. A key not
// given selects nothing.
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"
#include "platform/print/ReportModel.h"

#include <QString>

#include <memory>
#include <optional>

struct SelecaoDocumento {
    std::optional<int> iCodVenda;
    std::optional<int> iCodCtr, iSeq;
    std::optional<int> iCodRecebimento;
};

class DocumentosReceber {
public:
    DocumentosReceber();
    ~DocumentosReceber();
    DocumentosReceber(const DocumentosReceber &) = delete;
    DocumentosReceber &operator=(const DocumentosReceber &) = delete;

    // QBuscaParc: the chosen instalments with the sale's invoice number, the
    // payment form and its booklet texts, the classification and the
    // company; PARCELA_FINAL the number of instalments of their sale (-1
    // without a sale). Also the instalment total. Database errors reach the
    // caller.
    void AbreParcelas(const SelecaoDocumento &selecao);
    // QCliente and QEmpRecibo.
    void AbreCliente(int iCodCli);
    void AbreEmpresa(int iCodEmp);

    int QuantidadeParcelas() const;
    Currency TotalParcelas() const { return m_total; }
    QString NomeCliente() const;
    QString EmailCliente() const;
    // A field of the first instalment ("" when none).
    QString CampoParcela(const QString &campo) const;

    // The layouts over what was opened; a report lives as long as this
    // object. sTitulo replaces the receipt's own title when given.
    std::shared_ptr<pdv::print::Report> ppCarne00();
    std::shared_ptr<pdv::print::Report> ppCarne01();
    std::shared_ptr<pdv::print::Report> ppDuplicata();
    std::shared_ptr<pdv::print::Report> ppRecibo(const QString &sTitulo = QString());
    std::shared_ptr<pdv::print::Report> ppRecibo80(const QString &sTitulo = QString());
    // The booklet layout PARAMETROS.MODELOCARNE names (0 or 1); none for
    // any other value.
    std::shared_ptr<pdv::print::Report> Carne(int iModelo);

private:
    struct Dados;
    std::unique_ptr<Dados> m_dados;
    Currency m_total;
};

// "Extrato Contas a Receber": the open instalments as the receivables
// screen listed them (with ACRESCIMO and TOTAL), under the company's name,
// CNPJ and logo, with their totals.
std::shared_ptr<pdv::print::Report> ExtratoReceber(const pdv::db::ResultSetPtr &abertas);

// The booklet's text for one instalment's scanner code in ppCarne01:
// "CTR" + COD_CTR + "#" + SEQUENCIA_CTR.
QString CodigoLeitorCarne(int iCodCtr, int iSeq);
