#pragma once
// The DANFC-e printer: prints, previews and exports to PDF the consumer
// receipt of an NFC-e, the report of an event (a cancellation) and the
// report of a number voiding, through the report engine of NFeFRClass.h.
//
// The sale emission calls, on the printer linked to its NF-e component:
//   ImprimirDANFE(&nota.NFe())  print one receipt (preview or dialog as set)
//   ImprimirDANFE()             every loaded note in one document
//   nota.ImprimirPDF()          "<key>-nfe.pdf" in PathPDF; see ArquivoPDF()
//   ImprimirEVENTO()            the event batch's event, with its note

#include "fiscal/danfe/NFeFRClass.h"
#include "fiscal/services/DANFeReport.h"

#include <memory>

enum TDescricaoPagamento : unsigned { icaTipo = 1u, icaBandeira = 2u, icaAutorizacao = 4u };

// Settings of the consumer receipt and the payment description.
class TVUZoNFeDANFCEClass : public TVUZoDFeDANFeReport {
public:
    // Its print format is the consumer receipt's, so a note made while it is
    // linked is an NFC-e the authority accepts (portrait is refused).
    TVUZoNFeDANFCEClass() { SetTipoDANFE(TVUZoTipoImpressao::tiNFCe); }
    QString NomeClasse() const override { return QStringLiteral("TVUZoNFeDANFCEClass"); }

    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    int EspacoFinal = 38;
    unsigned DescricaoPagamentos = icaTipo | icaBandeira;
    bool FormatarNumeroDocumento = true;
    // Change given, used when the document carries none.
    Currency vTroco;
    // The printed copy is the consumer's.
    bool ViaConsumidor = false;

    bool ImprimeEmUmaLinha() const { return m_umaLinha; }
    void SetImprimeEmUmaLinha(bool v); // true clears ImprimeEmDuasLinhas
    bool ImprimeEmDuasLinhas() const { return m_duasLinhas; }
    void SetImprimeEmDuasLinhas(bool v); // true clears ImprimeEmUmaLinha

    // Payment type, brand and authorization as DescricaoPagamentos asks:
    // with the default, "Cartão de Crédito Visa ".
    virtual QString ManterDescricaoPagamentos(const TpagCollectionItem &aPagto) const;

private:
    bool m_umaLinha = false;
    bool m_duasLinhas = false;
};

class TVUZoNFeDANFCEFR : public TVUZoNFeDANFCEClass {
public:
    TVUZoNFeDANFCEFR();
    ~TVUZoNFeDANFCEFR() override;

    QString NomeClasse() const override { return QStringLiteral("TVUZoNFeDANFCEFR"); }
    bool IndiceImpressaoBaseUm() const override { return true; }

    TVUZoNFeFRClass &Motor() const { return *m_motor; }

    // Layouts: "DANFeNFCeSuperCompacto.fr3" (80 mm), "DANFeNFCe58mm.fr3",
    // "DANFeNFCeA4.fr3", "EVENTOS.fr3", or the layout names of NFeFRClass.h.
    QString FastFile() const { return m_motor->FastFile; }
    void SetFastFile(const QString &v) { m_motor->FastFile = v; }
    QString FastFileEvento() const { return m_motor->FastFileEvento; }
    void SetFastFileEvento(const QString &v) { m_motor->FastFileEvento = v; }
    QString FastFileInutilizacao() const { return m_motor->FastFileInutilizacao; }
    void SetFastFileInutilizacao(const QString &v) { m_motor->FastFileInutilizacao = v; }
    // The event batch and the voiding request to print (not owned).
    void SetEventoNFe(TEventoNFe *AEvento) { m_motor->EventoNFe = AEvento; }
    void SetInutNFe(TinutNFe *AInut) { m_motor->InutNFe = AInut; }
    // Where pages go instead of the printer and the preview window.
    void SetSaida(TDANFeSaida *ASaida) { m_motor->SetSaida(ASaida); }

    const pdv::print::RenderedDocument *PreparedReport() { return m_motor->GetPreparedReport(); }
    const pdv::print::RenderedDocument *PreparedReportEvento() { return m_motor->GetPreparedReportEvento(); }
    const pdv::print::RenderedDocument *PreparedReportInutilizacao()
    {
        return m_motor->GetPreparedReportInutilizacao();
    }

    using TVUZoDFeDANFeReport::ImprimirDANFEPDF;
    using TVUZoDFeDANFeReport::ImprimirEVENTOPDF;
    using TVUZoDFeDANFeReport::ImprimirINUTILIZACAOPDF;
    void ImprimirDANFE(TNFe *NFE = nullptr) override;
    void ImprimirDANFEResumido(TNFe *NFE = nullptr) override;
    void ImprimirDANFEPDF(TNFe *NFE = nullptr) override;
    void ImprimirDANFEPDF(QIODevice *AStream, TNFe *ANFe = nullptr) override;
    void ImprimirEVENTO(TNFe *NFE = nullptr) override;
    void ImprimirEVENTOPDF(TNFe *NFE = nullptr) override;
    void ImprimirEVENTOPDF(QIODevice *AStream, TNFe *ANFe = nullptr) override;
    void ImprimirINUTILIZACAO(TNFe *NFE = nullptr) override;
    void ImprimirINUTILIZACAOPDF(TNFe *NFE = nullptr) override;
    void ImprimirINUTILIZACAOPDF(QIODevice *AStream, TNFe *ANFe = nullptr) override;

private:
    std::unique_ptr<TVUZoNFeFRClass> m_motor;
};
