#include "core/Inicio.h"

#include "core/Globais.h"
#include "core/Mensagens.h"
#include "core/Modulos.h"
#include "core/UDM.h"
#include "core/UPadraoVidOdo.h"
#include "core/USenha.h"
#include "platform/os/WindowTitleRegistry.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QThread>

namespace {

bool g_loginConcluido = false;

bool MostraLogin()
{
    g_loginConcluido = MostraLoginPadrao();
    return g_loginConcluido;
}

} // namespace

bool LoginConcluido()
{
    return g_loginConcluido;
}

bool VerificaJanelaAberta()
{
    using pdv::os::WindowTitleRegistry;
    if (!WindowTitleRegistry::findWindow(TITULO_JANELA_PROCURADA))
        return true;
    if (Pergunta(QStringLiteral("Este programa já está aberto!\rDeseja Fecha-la e abrir novamente?")) == IDYES) {
        // Posted: the other program closes on its own time.
        WindowTitleRegistry::postClose(TITULO_JANELA_FECHAR);
        return true;
    }
    WindowTitleRegistry::postShowNormal(TITULO_JANELA_PROCURADA);
    return false;
}

TFrmPadraoVidODo *CriaModulosEJanela()
{
    g_loginConcluido = false;
    sSistema = QString::fromLatin1(SISTEMA_PADRAO);
    QApplication::setApplicationDisplayName(PdvApplication::title());

    // The modules of the other areas, in the start-up order. The SMS module is
    // among the first, so it exists before the central data module: the
    // company choice's opening notice is sent during the login instead of
    // skipped.
    CriaModulosIniciais();

    auto *janela = new TFrmPadraoVidODo;
    if (janela->EncerramentoSolicitado()) {
        FinalizaPrograma();
        return nullptr;
    }

    DM = new TDM;
    TDM::MostraLogin = MostraLogin;
    // A connection lost for good ends the run as "&Sair" does.
    TDM::EncerraAplicacao = [] {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    };
    // Nothing of the program is usable without a login: a failed connection,
    // unusable settings, Esc at the login or "&Sair" at the company choice end
    // the program here, before the main window's first show.
    const bool ok = DM->DataModuleCreate() && g_loginConcluido && iCodUsuario > 0;
    if (!ok) {
        FinalizaPrograma();
        return nullptr;
    }
    // Reports and the rest come after the login: they work on the central
    // data module's connections.
    CriaModulosFinais();
    return janela;
}

TFrmPadraoVidODo *AbrePrograma()
{
    TFrmPadraoVidODo *janela = CriaModulosEJanela();
    if (janela)
        janela->show();
    return janela;
}

void FinalizaPrograma()
{
    delete FrmPadraoVidODo.data();
    if (DM) {
        DM->DataModuleDestroy();
        delete DM;
        DM = nullptr;
    }
    TDM::MostraLogin = nullptr;
    LiberaModulosPadrao();
}

int ExecutaPrograma()
{
    if (!VerificaJanelaAberta())
        return 0;
    if (!AbrePrograma())
        return 0;
    const int resultado = QApplication::exec();
    FinalizaPrograma();
    return resultado;
}
