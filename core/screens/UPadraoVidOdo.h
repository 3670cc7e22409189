#pragma once
// The program's main window: menus, the bar of large buttons, the register
// number and period, the child screens as tabs, the warning of NFC-e not yet
// authorized, the certificate label and the status bar with user, company,
// date, time and version. Its creation only checks that the register
// database can be reached; its first show loads the register.

#include "core/routines/Telas.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace pdv::os {
class WindowTitleRegistry;
}

// "yy.m.d.4795" + three blanks from the program file's date (a year above
// 2000 loses 2000; numbers without leading zeros).
QString MontaVersao(const QDate &dataArquivo);
// Date of the program file.
QDate DataArquivoPrograma();

// The window's designed size; it opens with it where the screen has room for
// it and its frame, and maximized on a smaller screen (1024 x 768).
inline constexpr QSize TAMANHO_JANELA_PRINCIPAL{1216, 818};
bool CabeNaTela(const QSize &disponivel);

class TFrmPadraoVidODo : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmPadraoVidODo(QWidget *parent = nullptr);
    ~TFrmPadraoVidODo() override;

    // ---- Events -------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void Timer1Timer();

    bool Is4DigitYear() const;
    void CarregaCaixa();
    void ConfiguraMenu();
    void OcultaMenuVendas();
    void AtualizaNFCeNaoAutorizadas();
    // Adds a screen shown non-modally inside the window as a tab; the
    // pending-NFC-e warning stays off from then on.
    void AdicionaFormMenuMdi(QWidget *FrmMenuMDI);

    // True when creation found the register database unreachable (the
    // program must end; the message has been shown).
    bool EncerramentoSolicitado() const { return m_encerrar; }
    // The window's close has run (its close handler, or "&Sair", which
    // skips it): an end from outside does not run it again.
    bool Fechada() const { return m_fechado; }
    // How long the start-up waits for a database another program holds
    // (tests shorten it).
    static inline int EsperaBancoMs = 20000;
    // The register database the creation's check connected to, still open,
    // for the central data module to take over instead of attaching again
    // (once; nullptr afterwards or when the check failed).
    std::unique_ptr<pdv::db::Database> EntregaBancoVerificado() { return std::move(m_bancoVerificado); }

    // Status bar panels 0 to 7.
    void DefineTextoStatus(int painel, const QString &texto);
    QString TextoStatus(int painel) const;

    // ---- Commands -----------------------------------------------------------
    void L001Click();
    void L007Click();
    void L013Click();
    void L014Click();
    void C204Click();
    void M001Click();
    void EscondeQuandoAtiva(QWidget *tela);
    void VoltaAoPrimeiroPlano();
    void btnEcfClick();
    void M015Click();
    void M016Click();
    void M017Click();
    void btnMesasAtendimentoClick();
    void M018Click();
    // The receivables screen (receiving instalments at the checkout).
    void M019Click();
    void MenuTEF1Click();
    void MI_CAD_CLI_SIMPClick();
    void MI_CAD_PRO_SIMPClick();
    void AlteraodePreoporCodBarra1Click();
    void chkNFCE_SIT_NORMALClick();
    void chkNFCE_SIT_CONTINGENCIAClick();
    void chkNFCE_SIT_AUTOMATICOClick();
    void AplicaFormaEnvioNFCe();
    void SelCliClick();
    void SelCliFecClick();
    void AgrupaItensMesa1Click();
    void AbreGaveta1Click();
    void AtualizaTabelaIBPT1Click();
    void AtualizaPromoo1Click();
    void btnEnviarEmailClick();
    void btnSuporteClick();
    void btnNfceNaoAutorizadasClick();
    void btnGerenciarNFCeClick();
    // The NFC-e management screen as a tab, created when it is not open;
    // bTodasAsDatas lists every date (the warning's way). The warning stays
    // off while the screen exists.
    void AbreGerenciarNFCe(bool bTodasAsDatas);
    void Sair1Click();
    void MI_CADASTROSClick();

    // Form Tag: 1 once the first show has run.
    int Tag = 0;
    // Tick counter and the last minute seen by the clock.
    int iContadorTimer = 0;
    int iUltimoMinuto = 0;
    // NFC-e emission form chosen by the send-mode items (0 normal, 8 offline
    // contingency), handed to the NFC-e configuration.
    int iFormaEmissaoNFCe = 0;

    // ---- Components ---------------------------------------------------------
    QFrame *RzPanel1 = nullptr;
    QFrame *pnlM001 = nullptr;
    QToolButton *btnEcf = nullptr;
    QFrame *pnlMesa02 = nullptr;
    QToolButton *btnMesasAtendimento = nullptr;
    QFrame *pnlM026 = nullptr;
    QToolButton *btnGerenciarNFCe = nullptr;
    QToolButton *btnEnviarEmail = nullptr;
    QFrame *pnlButons = nullptr;
    QLabel *imgNFe = nullptr;
    QLabel *imgNFeHomologacao = nullptr;
    QToolButton *btnSuporte = nullptr;
    QFrame *RzPanel2 = nullptr;
    QLabel *lblCaixa = nullptr;
    QLabel *lblidCaixa = nullptr;
    QMdiArea *MenuMdi2 = nullptr;
    QPushButton *btnNfceNaoAutorizadas = nullptr;
    QLabel *imgZelkor = nullptr;
    QLabel *imgPradvine = nullptr;
    QLabel *lblCertificado = nullptr;
    QProgressBar *PBEstoque = nullptr;
    QStatusBar *SB = nullptr;
    // The register number at the head of the status bar.
    QLabel *lblCaixaStatus = nullptr;
    QTimer *Timer1 = nullptr;
    // Tag of pnlButons (first ticks) and of btnNfceNaoAutorizadas (1: the
    // warning never shows again).
    int pnlButonsTag = 0;
    int btnNfceNaoAutorizadasTag = 0;

    // Menu items by their component names.
    QMenu *MI_CADASTROS = nullptr, *Produto = nullptr, *AbreFechaCaixa1 = nullptr, *L005 = nullptr,
          *M000 = nullptr, *M014 = nullptr, *EF1 = nullptr, *NFCe1 = nullptr, *SituaoEnvio1 = nullptr,
          *Opes1 = nullptr;
    QAction *MI_CAD_CLI_SIMP = nullptr, *MI_CAD_PRO_SIMP = nullptr, *AlteraodePreoporCodBarra1 = nullptr,
            *L001 = nullptr, *L007 = nullptr, *L013 = nullptr, *L014 = nullptr, *C204 = nullptr,
            *M001 = nullptr, *M015 = nullptr, *M016 = nullptr, *M017 = nullptr, *M018 = nullptr, *M019 = nullptr,
            *MenuTEF1 = nullptr, *AdministraoTEF1 = nullptr, *chkNFCE_SIT_NORMAL = nullptr,
            *chkNFCE_SIT_CONTINGENCIA = nullptr, *chkNFCE_SIT_AUTOMATICO = nullptr, *SelCli = nullptr,
            *SelCliFec = nullptr, *AgrupaItensMesa1 = nullptr, *AbreGaveta1 = nullptr,
            *AtualizaTabelaIBPT1 = nullptr, *AtualizaPromoo1 = nullptr, *Sair1 = nullptr,
            *GerenciarNFCe1 = nullptr;

    // Device shutdown at close: P05.DLL FechaPorta and PcScale.dll
    // FinalizaLeitura(0). No driver on this platform: empty unless a device
    // layer sets them.
    static std::function<void()> FechaPorta;
    static std::function<void(int)> FinalizaLeitura;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The start's checks run again when a lost connection is back (TDM::AoReconectar).
    int m_aoReconectar = 0;
    void CriaComponentes();
    // The designed size centred on the screen, or maximized when it does not fit.
    void AjustaATela();
    void CriaMenus();
    void VerificaBancoAcessivel();
    void RegistroAbertoDiaAnterior();
    void LeBalanca();
    // Opens a child screen as a tab, creating it only when it is not open.
    void AbreAba(const QString &nome, const PedidoTela &pedido);
    void AbreModal(const QString &nome, const PedidoTela &pedido);

    QLabel *m_paineis[8] = {};
    bool m_encerrar = false;
    bool m_fechado = false;
    std::unique_ptr<pdv::db::Database> m_bancoVerificado;
    QPointer<QWidget> m_cozinha;
    QHash<QString, QPointer<QWidget>> m_abas;
    pdv::os::WindowTitleRegistry *m_registroTitulo = nullptr;
};

extern QPointer<TFrmPadraoVidODo> FrmPadraoVidODo;
