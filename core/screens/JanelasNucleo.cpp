/*
 * Joins hooks of the data module and the routines to the screens. InstalaJanelasNucleo only stores
 * functions, so no window opens until a hook is called. The adapters here copy plain arguments
 * into a window's fields, run it and, where there is an answer, read it back from the window or a
 * global.
 */
#include "core/screens/JanelasNucleo.h"

#include "core/data/ConfiguraNFCe.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Download.h"
#include "core/screens/FrmDownload.h"
#include "core/screens/FrmEsperaConexao.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/UConfigImpressora.h"
#include "core/screens/UPadraoVidOdo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The answer is the global bDownloadFinalizado, not the code from exec(). The window lives on this
// stack, so it is gone once the function returns.
bool BaixaPelaJanela(const QString &sPasta, const QString &sArquivo, bool bDescompactar, bool bManterPastas)
{
    TfrmDownload janela(QApplication::activeWindow());
    frmDownload = &janela;
    janela.edURL->setText(sArquivo);
    janela.edFile->setText(sPasta);
    janela.chkDescompactar->setChecked(bDescompactar);
    janela.bManterPastas = bManterPastas;
    janela.exec();
    return bDownloadFinalizado;
}

QString ConfiguraPelaJanela(const QString &sLogica, const QString &sComputador)
{
    frmConfigImpressoras = new TfrmConfigImpressoras();
    frmConfigImpressoras->lblNomeImpressora->setText(sLogica.toUpper());
    frmConfigImpressoras->lblNomeComputador->setText(sComputador.toUpper());
    // Emptied before the window runs, so a path comes back only if one is set while it is open.
    frmConfigImpressoras->sCaminhoImpressora.clear();
    frmConfigImpressoras->exec();
    // The pointer is tested again because the window may have been destroyed while it ran; the
    // answer is then empty, and the delete below does nothing on null.
    const QString escolhida = frmConfigImpressoras ? frmConfigImpressoras->sCaminhoImpressora : QString();
    delete frmConfigImpressoras.data();
    frmConfigImpressoras = nullptr;
    return escolhida;
}

void FormatoPelaJanela(int iLargura)
{
    // The window frees itself when it closes.
    frmSelecionaFormatoImpressaoA4Bobina = new TfrmSelecionaFormatoImpressaoA4Bobina();
    frmSelecionaFormatoImpressaoA4Bobina->resize(iLargura, frmSelecionaFormatoImpressaoA4Bobina->height());
    frmSelecionaFormatoImpressaoA4Bobina->exec();
}

void StatusPelaJanela(const QString &texto)
{
    // This hook carries only a text, so an empty one serves as the order to hide.
    if (texto.isEmpty())
        TfrmStatus::Esconde();
    else
        TfrmStatus::Mostra(texto);
}

// Read when the set-up runs: the main window open at that moment, if any.
const IndicadoresNFCe *IndicadoresDaJanelaPrincipal()
{
    // Static so that the returned address stays valid after the return. Each call with a main
    // window open overwrites it, and the widgets in it belong to that window, so the result must
    // not be used after the window closes.
    static IndicadoresNFCe ind;
    TFrmPadraoVidODo *j = FrmPadraoVidODo.data();
    if (!j)
        return nullptr;
    ind = {j->imgNFe, j->imgNFeHomologacao, j->pnlM026, j->lblCertificado,
           j->chkNFCE_SIT_NORMAL, j->chkNFCE_SIT_CONTINGENCIA, j->chkNFCE_SIT_AUTOMATICO};
    return &ind;
}

} // namespace

void InstalaJanelasNucleo()
{
    DefineJanelaDownload(BaixaPelaJanela);
    DefineJanelasImpressora(ConfiguraPelaJanela, FormatoPelaJanela);
    TDM::DefineJanelaStatusNFCe(StatusPelaJanela);
    TDM::EsperaConexao = TfrmEsperaConexao::Espera;
    TDM::MostraVolta = TfrmEsperaConexao::MostraVolta;
    DefineIndicadoresNFCe(IndicadoresDaJanelaPrincipal);
}
