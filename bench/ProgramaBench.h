#pragma once
// The program as the cashier runs it, inside a benchmark's process: a data
// folder made by `./pdv.sh run`'s own preparation (the demo shop issuing
// NFC-e, the authority out of reach, so every receipt goes to offline
// contingency), the start-up of main() (app/Programa.h and
// core/startup/Inicio.h) with the cashier's login, and the sale screen
// opened from the main window, driven by its keys. What a benchmark times
// on it is the program's own path: its calls, its transactions, its
// screens.

#include <QString>

#include <functional>

class ScriptedPromptService;
class TFrmPadraoVidODo;
class TFrmVendasCaixa;

namespace bench_programa {

// The data folder `pasta` as `./pdv.sh run` prepares a new one (pdv.sh's
// prepare_data, with the benchmark build's database tool): the demo
// database pdv.fdb, the INI files, the NF-e schemas, the demo certificate
// and the service table with no reachable authority; with PDV_BENCH_PAGINA
// set (8192), a database of pages of that size, as a shop's file made before
// new files had pages of 4096 bytes has them.
// Throws when it fails. The database file's path.
QString PreparaDados(const QString &pasta);

// The program started on that folder as main() starts it, the cashier
// (CAIXA / 1234) logged in: the main window, shown. Throws when the run
// ended at the start-up.
TFrmPadraoVidODo *Inicia(const QString &pasta);
// The end of the run as main() ends it (the process goes on).
void Finaliza();

// The cashier opens the register for the day from the main window (100,00
// in the drawer, no voucher printed), answering its questions through
// `prompt`. Throws when no period was opened.
void AbreCaixa(TFrmPadraoVidODo &janela, ScriptedPromptService &prompt);

// `corpo` runs on the sale screen opened by the main window's sale button,
// inside its modal loop; the screen is left when it returns. False when the
// sale screen did not open.
bool NaTelaDeVenda(TFrmPadraoVidODo &janela, const std::function<void(TFrmVendasCaixa &)> &corpo);

// A code typed into the sale screen's code field, then its Enter, as a
// scanner sends it. True when the grid got one more item.
bool EntraCodigo(TFrmVendasCaixa &tela, const QString &codigo);

// Once the closing screen is up (the next turn of the event loop),
// `noFechamento` runs on it, then PageDown confirms it; `confirmado` tells
// whether the sale was closed. `confirmado` must outlive the screen.
void ConfirmaFechamentoAoAbrir(bool &confirmado, const std::function<void()> &noFechamento = {});

// F5 on the sale screen; once the closing screen is up, `noFechamento`
// runs on it (nothing typed: the whole amount stays on the sale's own
// payment form), then PageDown confirms it. Returns when the sale screen
// has its keys back; true when the closing was confirmed and closed.
bool FechaVenda(TFrmVendasCaixa &tela, const std::function<void()> &noFechamento = {});

// The demo's bar code of product `codigo` of a catalogue grown by the item
// benchmark (EAN-13 "789" + 9 digits + check digit).
QString CodigoBarra(int codigo);

}
