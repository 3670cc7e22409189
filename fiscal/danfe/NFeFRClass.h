#pragma once
// The DANFC-e report engine: eighteen named datasets filled from a note, an
// event or a number voiding, the layouts built into the program (80 mm and
// 58 mm rolls, A4, events, voiding) drawn from those datasets, and the
// prepared pages that go to the printer, the preview or a PDF file.
//
// A layout is chosen by the template setting of the DANFC-e printer: the
// file names the shop's settings give ("DANFeNFCeSuperCompacto.fr3",
// "DANFeNFCe58mm.fr3", "DANFeNFCeA4.fr3", "EVENTOS.fr3") or the layout's
// own name ("80mm", "58mm", "A4", "EVENTOS", "INUTILIZACAO"). No template
// file is read, so none has to exist.
//
// Every preparation fills the datasets anew from the document being printed
// and lays it out at once: nothing of one note can show on the next.

#include "fiscal/danfe/DanfeDataSet.h"
#include "fiscal/document/VUZoException.h"
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"
#include "platform/print/ReportModel.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <memory>

class QIODevice;
class TEventoNFe;
class TNFe;
class TRetInutNFe;
class TVUZoDFeDANFeReport;
class TVUZoNFeDANFCEClass;
class TinutNFe;

// Failures of the report engine (template, missing event or voiding, output).
class EVUZoNFeDANFEFR : public EVUZoException {
public:
    using EVUZoException::EVUZoException;
};

enum class TfrxPrintMode : uint8_t { pmDefault, pmSplit, pmJoin, pmScale };
enum class TfrxZoomMode : uint8_t { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TBorderIcon : unsigned { biSystemMenu = 1u, biMinimize = 2u, biMaximize = 4u, biHelp = 8u };

enum class TLayoutDANFe : uint8_t { Bobina80, Bobina58, A4, Eventos, Inutilizacao };

// Where prepared pages go. The default sends them to the printer through
// platform/print and shows the preview window; tests and the program's own
// start-up may put another in its place.
class TDANFeSaida {
public:
    virtual ~TDANFeSaida() = default;
    // False with a Portuguese message in *erro when nothing was printed.
    virtual bool Imprimir(const pdv::print::RenderedDocument &paginas, const pdv::print::PrintOptions &opcoes,
                          QString *erro) = 0;
    virtual void Visualizar(const pdv::print::RenderedDocument &paginas, const pdv::print::PrintOptions &opcoes,
                            TfrxZoomMode zoom) = 0;
};

// The printer and the preview window of this machine.
TDANFeSaida &SaidaImpressoraPadrao();

class TVUZoNFeFRClass {
public:
    // AOwner is the DANFC-e printer whose settings the reports follow;
    // without one: EVUZoNFeException "AOwner deve ser do tipo
    // TVUZoDFeDANFeReport".
    explicit TVUZoNFeFRClass(TVUZoDFeDANFeReport *AOwner);
    ~TVUZoNFeFRClass();
    TVUZoNFeFRClass(const TVUZoNFeFRClass &) = delete;
    TVUZoNFeFRClass &operator=(const TVUZoNFeFRClass &) = delete;

    TVUZoDFeDANFeReport &DANFEClassOwner() const { return *m_owner; }

    // ---- Options (kept by the DANFC-e printer as its own). ----
    QString FastFile;             // receipt layout
    QString FastFileEvento;       // event layout
    QString FastFileInutilizacao; // voiding layout
    TfrxPrintMode PrintMode = TfrxPrintMode::pmDefault;
    int PrintOnSheet = 0;
    unsigned BorderIcon = biSystemMenu | biMinimize | biMaximize;
    bool ExibeCaptionButton = false;
    TfrxZoomMode ZoomModePadrao = TfrxZoomMode::zmDefault;
    bool IncorporarBackgroundPdf = true;
    bool IncorporarFontesPdf = true;
    bool OtimizaImpressaoPdf = true;
    bool ThreadSafe = false;

    // The event batch and the voiding request printed by the event and
    // voiding reports (the NF-e component's own; not owned).
    TEventoNFe *EventoNFe = nullptr;
    TinutNFe *InutNFe = nullptr;

    // Where prepared pages go; null: SaidaImpressoraPadrao().
    void SetSaida(TDANFeSaida *ASaida) { m_saida = ASaida; }
    TDANFeSaida &Saida() const { return m_saida ? *m_saida : SaidaImpressoraPadrao(); }

    // ---- Datasets. ----
    // The dataset of that name (any of the eighteen); std::out_of_range
    // for another name.
    TDanfeDataSet &DataSet(const QString &ANome) const;
    // Every dataset in the order they are handed to the layouts.
    QList<TDanfeDataSet *> DataSets() const;
    // The datasets the layouts may read now, in registration order (filled
    // by SetDataSetsToFrxReport before every preparation).
    const QList<TDanfeDataSet *> &DataSetsRegistrados() const { return m_registrados; }
    // The text dump of every dataset, in registration order.
    QString DumpDataSets() const;

    // The document being printed (none between prints).
    TNFe *NFe() const { return m_nfe; }
    void SetNFe(TNFe *ANFe) { m_nfe = ANFe; }
    // Report variables ("PossuiNFe").
    QString Variavel(const QString &ANome) const { return m_variaveis.value(ANome); }

    void SetDataSetsToFrxReport();
    void CarregaDadosNFe();
    void CarregaDadosEventos();
    void CarregaDadosInutilizacao();
    void CarregaParametros();
    void CarregaIdentificacao();
    void CarregaEmitente();
    void CarregaDestinatario();
    void CarregaDadosProdutos();
    void CarregaCalculoImposto();
    void CarregaTransportador();
    void CarregaVeiculo();
    void CarregaVolumes();
    void CarregaDuplicatas();
    void CarregaISSQN();
    void CarregaLocalRetirada();
    void CarregaLocalEntrega();
    void CarregaFatura();
    void CarregaPagamentos();
    void CarregaInformacoesAdicionais();

    // ---- Preparation: true when pages were prepared. ----
    bool PrepareReport(TNFe *ANFE = nullptr);
    bool PrepareReportEvento(TNFe *ANFE = nullptr);
    bool PrepareReportInutilizacao();
    // The pages of the last preparation.
    const pdv::print::RenderedDocument &Paginas() const { return m_paginas; }
    // The layout of the last template loaded.
    TLayoutDANFe Layout() const { return m_layout; }

    // Prepared and not printed; null when no template is set or nothing was
    // prepared.
    const pdv::print::RenderedDocument *GetPreparedReport();
    const pdv::print::RenderedDocument *GetPreparedReportEvento();
    const pdv::print::RenderedDocument *GetPreparedReportInutilizacao();

    // ---- Output. ----
    void ImprimirDANFE(TNFe *ANFE);
    void ImprimirDANFEResumido(TNFe *ANFE);
    void ImprimirEVENTO(TNFe *ANFE);
    void ImprimirINUTILIZACAO(TNFe *ANFE);
    void ImprimirDANFEPDF(TNFe *ANFE, QIODevice *AStream = nullptr);
    void ImprimirEVENTOPDF(TNFe *ANFE, QIODevice *AStream = nullptr);
    void ImprimirINUTILIZACAOPDF(TNFe *ANFE, QIODevice *AStream = nullptr);
    // The file name of the last PDF export ("" when it wrote nothing).
    QString ArquivoExportado() const { return m_arquivoExportado; }

    // The QR-code text of the document: infNFeSupl.qrCode when it is the
    // document's own, else the one the NF-e component builds from the
    // document (the component's log says why). Without a component a code
    // that is not the document's raises.
    QString TextoQRCode() const;

private:
    enum class TTipoRelatorio : uint8_t { Danfe, Evento, Inutilizacao };
    TVUZoNFeDANFCEClass *DonoDANFCe() const;
    // The layout a template setting names; throws the report's failures.
    void CarregarLayout(TTipoRelatorio ATipo);
    // Lays the current document (or event or voiding) out; appends the
    // pages, or replaces those prepared before.
    void Renderizar(bool AAcrescentar);
    void AntesDeImprimir(const QString &ANome, bool &AVisivel, pdv::print::ReportObject *AObjeto) const;
    void LigarRegras(pdv::print::Report &ARelatorio) const;
    void Enviar(TTipoRelatorio ATipo);
    // The name a print goes by (the printer's job, a PDF printer's file).
    QString NomeDaImpressao(TTipoRelatorio ATipo) const;
    void ExportarPDF(TTipoRelatorio ATipo, QIODevice *AStream);
    void EsvaziarDadosNFe();
    TRetInutNFe *RetornoInutilizacao() const;

    TVUZoDFeDANFeReport *m_owner;
    TNFe *m_nfe = nullptr;
    QHash<QString, TDanfeDataSet *> m_porNome;
    std::vector<std::unique_ptr<TDanfeDataSet>> m_dataSets;
    QList<TDanfeDataSet *> m_registrados;
    QHash<QString, QString> m_variaveis;
    TLayoutDANFe m_layout = TLayoutDANFe::Bobina80;
    std::unique_ptr<pdv::print::Report> m_relatorio;
    pdv::print::RenderedDocument m_paginas;
    QImage m_logo;
    QString m_qrCode;
    QString m_arquivoExportado;
    TDANFeSaida *m_saida = nullptr;
};
