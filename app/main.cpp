// The pdv program: the application object with its exception guard, then the
// start-up sequence (running window, modules, main window, databases, login,
// company choice, schema commands) and the message loop.

#include "cash_receivables/InstalaCaixa.h"
#include "core/CreditoCliente.h"
#include "core/FrmAtencao.h"
#include "core/GuardaExcecoes.h"
#include "core/Impressora.h"
#include "core/Inicio.h"
#include "core/Operadora.h"
#include "fiscal/services/SslOpenSSL.h"
#include "reports_messaging/dmRelatorios.h"
#include "reports_messaging/udmWhatsapp.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/QtTranslations.h"

#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    PdvApplication app(argc, argv);
    // Closing the login or a message box must not end the run by itself:
    // the main window's close and "&Sair" do.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own buttons, menus and dialogs in Portuguese.
    QString pastaTraducoes;
    if (!pdv::ui::installQtTranslations(&pastaTraducoes))
        std::fprintf(stderr, "pdv: traduções do Qt não encontradas em %s (pacote qt6-translations-l10n)\n",
                     qPrintable(pastaTraducoes));

    // The INI files and the operation log are found in the current folder,
    // the program folder of the original; here that is the data root.
    const QString programFolder = AppPaths::programFolder();
    if (!QDir::setCurrent(programFolder))
        std::fprintf(stderr, "pdv: pasta de dados inacessível: %s\n", qPrintable(programFolder));

    // Errors that escape a screen go to the daily log and the attention window.
    CriaFrmAtencao();
    InstalaGuardaExcecoes();

    // The real modules of the areas built so far; the start-up fills the
    // others with stand-ins.
    TDFeSSLOpenSSL::Instalar();
    InstalaWhatsapp();
    relatorios::CriaModuloRelatorios();
    InstalaCreditoCliente();
    InstalaPortabilidade();
    InstalaCaixa();
    CarregaMapaImpressoras();

    const int resultado = ExecutaPrograma();
    DestroiFrmAtencao();
    return resultado;
}
