#pragma once
// Bases of the printers of fiscal documents (DANFE, DANFC-e):
// - TVUZoDFeReport: what every document report needs (output folder and
//   file name, printer, copies, preview, margins, logo, footer, decimals);
// - TVUZoDFeDANFeReport: the link to the NF-e component, the print
//   operations, and the rules that turn parts of a document into printed
//   texts (codes, quantities, item descriptions, additional information,
//   net values, the per-document PDF folder).
// The print operations of the bases fail with "<operation> não implementado
// em: <class>"; the DANFC-e printer (fiscal/danfe) implements them. Every
// text rule is virtual so that a printer may change one.

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/NFeConversao.h"
#include "fiscal/services/VUZoComponente.h"
#include "platform/base/Currency.h"

#include <QString>

#include <cstdint>

class QIODevice;
class TNFe;
class TVUZoNFe;
class TpagCollectionItem;

enum class TDetFormato : uint8_t { tdetInteger, tdetMascara };

// How quantities, unit values and rates are printed.
class TCasasDecimais {
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    int qCom() const { return m_qCom; }
    void SetqCom(int v);         // clamped to 0..4
    int vUnCom() const { return m_vUnCom; }
    void SetvUnCom(int v);       // clamped to 0..10
    int Aliquota() const { return m_aliquota; }
    void SetAliquota(int v);     // clamped to 0..4
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");
    QString MaskAliquota = QStringLiteral(",0.00");

private:
    int m_qCom = 2;
    int m_vUnCom = 2;
    int m_aliquota = 2;
};

// Placement of an expanded logo; kept with the settings, not used by the
// layouts.
struct TExpandeLogoMarcaConfig {
    int Altura = 0, Esquerda = 0, Topo = 0, Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

// Footer of the printed documents when the shop sets none.
inline const QString kSistemaPadraoDANFe = QStringLiteral("Emitido pelo PDV - Emissor de NFC-e");

class TVUZoDFeReport : public TVUZoComponente {
public:
    TVUZoDFeReport() = default;

    // The class name the "não implementado" failures show.
    virtual QString NomeClasse() const { return QStringLiteral("TVUZoDFeReport"); }

    QString Impressora;         // empty: the system's default printer
    bool MostraPreview = true;  // preview instead of printing
    bool MostraSetup = false;   // print dialog before printing
    bool MostraStatus = true;
    bool UsaSeparadorPathPDF = false; // PDFs in per-document folders
    QString Logo;               // a picture file name, or the picture's bytes
    QString Sistema = kSistemaPadraoDANFe; // footer; author of the PDFs
    QString Usuario;
    QString Site;
    QString Email;
    double MargemInferior = 8.0;
    double MargemSuperior = 8.0;
    double MargemEsquerda = 6.0;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    bool FormularioContinuo = false;
    // 1-based number of the note to print alone; 0 or less: every note.
    int IndexImpressaoIndividual = 0;
    // 1-based number of the event to print; 0 is taken as 1.
    int IndexImpressaoEventosIndividual = 0;

    int NumCopias() const { return m_numCopias; }
    void SetNumCopias(int v); // a negative value is ignored

    // Output file name. A name with a folder moves the folder to PathPDF; a
    // name without extension gets ".pdf"; an empty one clears the name, so
    // the next PDF takes the document's own name again.
    QString NomeDocumento() const { return m_nomeDocumento; }
    void SetNomeDocumento(const QString &AValue);
    // Output folder, ending with a separator. A value that ends in a file
    // name hands that name to NomeDocumento. Read back: the program folder +
    // "pdf/" while none is set; the per-document folder when
    // UsaSeparadorPathPDF.
    QString PathPDF();
    void SetPathPDF(const QString &AValue);
    // Full name of the last PDF written ("" when the last export wrote none).
    QString ArquivoPDF() const { return m_arquivoPDF; }

    virtual QString AjustarPathPDF(const QString &APath) { return APath; }
    // With a fractional part, or when forced: in the quantity mask; else the
    // plain number ("2").
    virtual QString FormatarQuantidade(double dValor, bool dForcarDecimais = true);
    virtual QString FormatarValorUnitario(double dValor);
    virtual QString FormatarAliquota(double dValor);

protected:
    void DefinirArquivoPDF(const QString &AValue) { m_arquivoPDF = AValue; }
    // Raises EVUZoNFeException "<operation> não implementado em: <class>".
    [[noreturn]] void GerarErroNaoImplementado(const QString &AOperacao) const;

private:
    int m_numCopias = 1;
    QString m_nomeDocumento;
    QString m_pathPDF;
    QString m_arquivoPDF;
};

enum class TnfeTributos : uint8_t { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd : uint8_t { infNenhum, infDescricao, infSeparadamente };

// Adjustments of an item's net value.
enum TValorLiquidoFlag : unsigned {
    TVLDesconto = 1u << 0,
    TVLOutros = 1u << 1,
    TVLFrete = 1u << 2,
    TVLSeguros = 1u << 3,
};
inline constexpr unsigned TVLTodos = TVLDesconto | TVLOutros | TVLFrete | TVLSeguros;

class TVUZoDFeDANFeReport : public TVUZoDFeReport {
public:
    TVUZoDFeDANFeReport() = default;
    ~TVUZoDFeDANFeReport() override;

    QString NomeClasse() const override { return QStringLiteral("TVUZoDFeDANFeReport"); }

    // ---- Link to the NF-e component (both ways). ----
    TVUZoNFe *VUZoNFe() const { return m_vuzoNFe; }
    // A component that is not an NF-e component fails with "VUZoDANFE.NFE
    // deve ser do tipo TVUZoNFe" and leaves the link as it was.
    void SetVUZoNFe(TVUZoComponente *AValue);

    // Print format; a new note takes it as Ide.tpImp.
    virtual TVUZoTipoImpressao TipoDANFE() const { return m_tipoDANFE; }
    virtual void SetTipoDANFE(TVUZoTipoImpressao AValue) { m_tipoDANFE = AValue; }
    // Report-template printers count the notes from 1, the others from 0.
    virtual bool IndiceImpressaoBaseUm() const { return false; }

    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = false;
    TnfeTributos ImprimeTributos = TnfeTributos::trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    // Protocol text given by the caller: the number, or number "-" date and time.
    QString Protocolo;
    bool Cancelada = false;
    Currency vTribFed, vTribEst, vTribMun;
    QString FonteTributos;
    QString ChaveTributos;

    // ---- Print operations: one document, or every note when none. ----
    virtual void ImprimirDANFE(TNFe *ANFe = nullptr);
    // Prints the document marked as cancelled.
    void ImprimirDANFECancelado(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEResumido(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEPDF(QIODevice *AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(QIODevice *AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirEVENTO(TNFe *ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(QIODevice *AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe *ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(QIODevice *AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirCupomVerde(const QString &QRCode, const QString &MsgRodape, TNFe *ANFe = nullptr);

    // ---- Text rules. Item numbers are 0-based indexes. ----
    // "|", or the NF-e configuration's line-break text when linked.
    QString CaractereQuebraDeLinha() const;
    // CRLF, or " - " when QuebraLinhaEmDetalhamentos is false.
    virtual QString SeparadorDetalhamentos() const;
    virtual QString ManterCodigo(const QString &scEAN, const QString &scProd) const;
    virtual QString ManterNomeImpresso(const QString &sXNome, const QString &sXFant) const;
    virtual QString ManterUnidades(const QString &sUCom, const QString &sUTrib) const;
    virtual QString ManterQuantidades(double dQCom, double dQTrib = 0);
    virtual QString ManterValoresUnitarios(double dVCom, double dVTrib = 0);
    virtual QString ManterInfAdFisco(const TNFe &ANFe) const;
    virtual QString TrataDocumento(const QString &sCNPJCPF) const;
    virtual QString ManterinfAdProd(const TNFe &aNFE, int inItem) const;
    virtual QString ManterXPedNItemPed(const TNFe &aNFE, int inItem) const;
    virtual QString ManterInfCompl(const TNFe &ANFe) const;
    virtual QString ManterInfContr(const TNFe &ANFe) const;
    virtual QString ManterObsFisco(const TNFe &ANFe) const;
    virtual QString ManterProcreferenciado(const TNFe &ANFe) const;
    virtual QString ManterVprod(Currency dVProd, Currency dvDesc) const;
    virtual QString ManterCst(TnfeCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const;
    virtual QString ManterdvTotTrib(Currency dvTotTrib) const;
    QString ManterXProd(const TNFe &aNFE, int inItem) const;

    // ---- Values. ----
    Currency CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem, unsigned ATipoCalculo = TVLTodos) const;
    Currency CalcularValorDescontoItem(const TNFe &ANFE, int ANItem) const;
    Currency CalcularValorDescontoTotal(const TNFe &ANFE) const;

    // The folder of the note being printed under APath, by the NF-e
    // configuration's folder rules; APath itself without a linked note.
    QString AjustarPathPDF(const QString &APath) override;

protected:
    void Notification(TVUZoComponente *AComponent) override;

private:
    friend class TVUZoNFe;
    TVUZoNFe *m_vuzoNFe = nullptr;
    TVUZoTipoImpressao m_tipoDANFE = TVUZoTipoImpressao::tiRetrato;
};
