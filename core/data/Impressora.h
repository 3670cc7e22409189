#pragma once
// Printers of the station: logical names ("@@COZINHA") resolved per station
// through CONFIG_IMPRESSORAS on the server database, the default printer, the
// A4 / roll choice, the map of receipt printers to raw destinations, and the
// one way a laid-out document reaches the screen or a printer.
#include "platform/print/RawOutput.h"
#include "platform/print/RenderedDocument.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// ---- Printer resolution ------------------------------------------------------

// The Windows-style printer name a setting stands for. A setting without
// "@@" is returned as it is. A logical name is looked up for this station;
// the configured printer is matched against the installed ones by base name
// (without case and without a "(... REDIRECIONADA n)" suffix), the last
// match winning. Unresolved: a message and, with bPerguntar, the printer
// set-up window; "" when still nothing. Database errors reach the caller.
QString RetornaCaminhoImpressora(const QString &sImpressora, bool bPerguntar = true);

// Upper-cased name without the bracketed suffix remote sessions add
// ("EPSON TM-T20 (REDIRECIONADA 7)" -> "EPSON TM-T20").
QString NomeBaseImpressora(const QString &sNome);

// The station's default printer: the system's default one; on a machine
// without one, the register's receipt printer when it takes pages (a PDF
// printer or a printer of the system). "" when there is none.
QString ImpressoraPadrao();

// Shows the A4 / roll choice with the given width; the answer is left in
// sFormatoImpressao ("A4", "BOBINA", or "" when printing was cancelled).
void EscolheFormatoImpressao(int iLargura);

// The receipt printer of the register (the DANFC-e printer): by default
// CAIXA.NFCE_IMPRESSORA of the register and company, resolved for the
// station. The NF-e set-up may install its own answer.
QString ImpressoraNFCe();
void DefineImpressoraNFCe(std::function<QString()> fn);

// Station name used as COMPUTADOR of CONFIG_IMPRESSORAS, upper case.
QString NomeComputadorImpressoras();

// Replaceable pieces (tests, and the station-identity routine once the
// start-up wires it): the system's printers in its order, the station name,
// the set-up window (logical name, station -> chosen printer,
// "" when cancelled) and the format window (width).
using ListaImpressorasFn = std::function<QStringList()>;
using NomeComputadorFn = std::function<QString()>;
using ConfiguraImpressoraFn = std::function<QString(const QString &sLogica, const QString &sComputador)>;
using FormatoImpressaoFn = std::function<void(int iLargura)>;
void DefineListaImpressoras(ListaImpressorasFn fn);       // empty: the system's list
void DefineNomeComputadorImpressoras(NomeComputadorFn fn); // empty: INI NomeComputador or host name
void DefineConfiguraImpressora(ConfiguraImpressoraFn fn);  // empty: TfrmConfigImpressoras
void DefineFormatoImpressao(FormatoImpressaoFn fn);        // empty: TfrmSelecionaFormatoImpressaoA4Bobina
// The windows used where no replacement is set: TfrmConfigImpressoras and
// TfrmSelecionaFormatoImpressaoA4Bobina, installed by InstalaJanelasNucleo.
void DefineJanelasImpressora(ConfiguraImpressoraFn configura, FormatoImpressaoFn formato);
// The printers of this station: the system's, then the PDF printers of
// derereririv.ini [Impressoras] not among them.
QStringList ImpressorasInstaladas();

// ---- Raw receipt printers ---------------------------------------------------

// Receipt printers driven with raw bytes (ESC/POS, the drawer pulse): names
// as the shop stores them, mapped to a destination ("cups:FILA",
// "/dev/usb/lp0", "tcp://10.0.0.5", "file:/tmp/x"). Loaded from
// derereririv.ini [Impressoras] (key: printer name, value: destination).
// A destination "pdf:FOLDER" makes a PDF printer instead: each document
// printed on it becomes a PDF file in that folder (a relative folder is
// inside the data folder), and raw bytes (the drawer pulse) are dropped.
pdv::print::PrinterMap &MapaImpressoras();
void CarregaMapaImpressoras();
// The folder of a PDF printer; "" when the printer is not one.
QString PastaImpressoraPDF(const QString &sImpressora);

// ---- Output of laid-out documents --------------------------------------------

class ErroImpressao : public std::runtime_error {
public:
    explicit ErroImpressao(const QString &mensagem);
    QString mensagem() const { return QString::fromUtf8(what()); }
};

struct SaidaImpressao {
    QString impressora;      // "" = the station's default printer (ImpressoraPadrao)
    bool visualizar = false; // preview on screen; its print button prints on `impressora`, no dialog
    bool dialogo = false;    // set-up dialog before printing on a printer of the system
    int copias = 1;
    QString titulo;          // job name
    int zoom = 0;            // preview zoom in percent; 0 = page width
};

// Preview or print. A printing failure raises ErroImpressao.
void EnviaDocumento(const pdv::print::RenderedDocument &documento, const SaidaImpressao &saida);
// Raw bytes to a mapped or named receipt printer. Raises ErroImpressao.
void EnviaBytesImpressora(const QString &sImpressora, const QByteArray &bytes);

// Tests catch what would be printed.
using SaidaDocumentoFn = std::function<void(const pdv::print::RenderedDocument &, const SaidaImpressao &)>;
void DefineSaidaDocumento(SaidaDocumentoFn fn); // empty: preview / printer
