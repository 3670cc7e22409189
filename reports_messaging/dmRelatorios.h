#pragma once
// Report module: the printed documents of the program with the queries that
// feed them. Created at start-up after the central data module and alive
// until the program ends. Here: the non-fiscal sale receipt (models 3 and
// 4) and the management text print's buffer and layouts.
//
// The core knows the module through its interface (core/data/Modulos.h, global
// dmRelatorios); this is the module itself. InstalaModuloRelatorios
// registers it, and the start-up creates it after the central data module.
#include "core/data/Modulos.h"
#include "platform/base/Currency.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/print/RenderedDocument.h"
#include "platform/print/ReportModel.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace relatorios {

class TdmRelatorios final : public ::TdmRelatorios {
public:
    TdmRelatorios();
    ~TdmRelatorios() override;
    TdmRelatorios(const TdmRelatorios &) = delete;
    TdmRelatorios &operator=(const TdmRelatorios &) = delete;

    void DataModuleCreate();

    // Prints receipt model 3 (ppRelCF) or model 4 (ppRelCF4) of a recorded
    // sale: on screen when bVisualizar, otherwise straight to the
    // register's receipt printer. Database and printer errors reach the
    // caller.
    void ImpressaoCupomNaoFiscal(int iCodVenda, bool bVisualizar) override;
    void ImpressaoCupomNaoFiscal4(int iCodVenda, bool bVisualizar) override;

    // The receipt laid out (the queries are opened for the sale). modelo: 3 or 4.
    pdv::print::RenderedDocument DocumentoCupomNaoFiscal(int iModelo, int iCodVenda);

    // Management text print: the buffer is the inherited slTextoGerencial;
    // the two layouts (80: 72 mm, 58: 48 mm).
    std::shared_ptr<pdv::print::Report> ppRelGerencial(const QString &sCodigo);
    std::shared_ptr<pdv::print::Report> ppRelGerencial58(const QString &sCodigo);

    // Item values net of the line discount, four decimals.
    static Currency CalcTotal(Currency cValor, Currency cQuant, Currency cDesconto);
    static Currency CalcVrUnit(Currency cValor, Currency cQuant, Currency cDesconto);
    // Receipt model 4's quantity: whole quantities without decimals, weighed
    // ones with theirs ("2", "0,35", "1,255").
    static QString QuantidadeModelo4(Currency cQuant);

    pdv::db::Transaction IBTROrcamento;
    pdv::db::Transaction IBTrCliente;
    pdv::db::Query IBSVenda;
    pdv::db::Query IBSItensVenda;
    pdv::db::Query IBSFPaga;

private:
    // The queries follow the central data module in use: a module created
    // before it, or kept across a new one, still reads the right database.
    void LigaBanco();
    void AbreVenda(int iCodVenda);
    std::shared_ptr<pdv::print::Report> MontaCupom(int iModelo, int iCodVenda);

    // Data pipelines of the layouts.
    std::shared_ptr<pdv::print::TableDataSource> ppDBVendas, ppDBItensVenda, ppDBFPaga, ppDBEmpCnf;
};

// Registers the module as the program's report module; the start-up
// creates it in its place.
void InstalaModuloRelatorios();

} // namespace relatorios
