/*
 * Runs the main window of the point of sale, from the first database connection to the end of the
 * program. Construction builds the widgets and menus, and FormCreate then opens the database,
 * keeping the connection in m_bancoVerificado or setting m_encerrar. The first show loads the
 * register's settings into globals, deals with a register left open and starts the one-second
 * timer. Commands ask CriaTela for screens by name and show them as modal windows, as tabs, or in
 * place of this window. Most queries here share DM->IBTransaction or DM->qConsulta, so values are
 * copied out before the commit. Closing runs FormClose once and ends the message loop.
 */
#include "core/screens/UPadraoVidOdo.h"

#include "core/data/FusoDaLoja.h"
#include "core/data/Gaveta.h"
#include "core/data/Modulos.h"
#include "core/data/Tributos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/FalhaPartida.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmEsperaBanco.h"
#include "core/screens/USelEmp.h"
#include "platform/base/DateUtils.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Engine.h"
#include "platform/device/PortNames.h"
#include "platform/os/FileHolders.h"
#include "platform/os/WindowTitleRegistry.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

QPointer<TFrmPadraoVidODo> FrmPadraoVidODo;
// Optional hooks that FormClose calls last, FechaPorta before FinalizaLeitura. An empty one is
// skipped.
std::function<void()> TFrmPadraoVidODo::FechaPorta;
std::function<void(int)> TFrmPadraoVidODo::FinalizaLeitura;

namespace {

const char *kVidOdo = "VidOdo.ini";

// A menu item is switched off apart from being hidden; Qt disables every
// hidden action, so a switched-off item also carries "Habilitado" false.
bool ItemHabilitado(const QAction *item)
{
    // A visible item answers with its own enabled state. A hidden one answers with the
    // "Habilitado" property, and counts as switched on when the property was never set: M001
    // hidden by ConfiguraMenu still lets the big sales button work.
    const QVariant v = item->property("Habilitado");
    if (item->isVisible())
        return item->isEnabled();
    return !v.isValid() || v.toBool();
}

QString Ini(const char *arquivo, const char *secao, const char *chave)
{
    return LeValorIni(QString::fromLatin1(arquivo), QString::fromLatin1(secao), QString::fromLatin1(chave));
}

// Connection parameters of VidOdo.ini, as the central data module builds them.
QStringList ParametrosConexao(const QString &usuario, const QString &senha)
{
    QStringList p;
    // The character set of the attachment: Firebird converts texts between the database and
    // WIN1252 for this connection.
    p << QStringLiteral("lc_ctype=WIN1252");
    p << QStringLiteral("user_name=") + (usuario.isEmpty() ? QStringLiteral("SYSDBA") : usuario);
    if (senha.isEmpty())
        p << QStringLiteral("password=quolbinet");
    else if (senha == QLatin1String("JYSGTP6"))
        p << QStringLiteral("password=k4+2/p9-3/w6*1");
    else
        p << QStringLiteral("password=") + senha;
    return p;
}

QString TrocaExtensao(const QString &nome, const QString &de, const QString &para)
{
    QString r = nome;
    // The search ignores case but the new extension is written as given: "loja.gdb" becomes
    // "loja.FDB". A name without the old extension comes back unchanged, and the caller then skips
    // it as already tried.
    r.replace(de, para, Qt::CaseInsensitive);
    return r;
}

// A status-bar panel: the designed width when there is room, never less
// than its text, except the company name, which gives way first.
class PainelStatus : public QLabel {
public:
    PainelStatus(int largura, bool encolhe, QWidget *pai) : QLabel(pai), m_largura(largura), m_encolhe(encolhe) {}
    QSize sizeHint() const override
    {
        const QSize s = QLabel::sizeHint();
        // A panel designed 45 wide whose text needs 60 asks for 60; with a text of 20 it stays at
        // 45.
        return {qMax(m_largura, s.width()), s.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize s = QLabel::minimumSizeHint();
        // The shrinking panel lets the layout squeeze it down to 40 pixels whatever its text. The
        // others keep QLabel's own minimum, so their text stays whole.
        return m_encolhe ? QSize(qMin(s.width(), 40), s.height()) : s;
    }

protected:
    // A name wider than its room ends in "…", never cut mid-letter (its
    // whole text is the panel's tool tip).
    void paintEvent(QPaintEvent *e) override
    {
        // The text area is worked out as contents less the label's margin, and the same rectangle
        // is used for measuring and for drawing. A text that fits is left to QLabel.
        const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        if (!m_encolhe || fontMetrics().horizontalAdvance(text()) <= r.width()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }

private:
    int m_largura;
    bool m_encolhe;
};

QFrame *Painel(QWidget *pai, const char *nome)
{
    auto *f = new QFrame(pai);
    // The object name is what a style sheet selector such as "#RzPanel1" matches, so renaming a
    // panel can cost it its colours.
    f->setObjectName(QString::fromLatin1(nome));
    return f;
}

QToolButton *BotaoGrande(QFrame *painel, const char *nome, const QString &legenda)
{
    auto *b = new QToolButton(painel);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(legenda);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(90, 70);
    b->setAutoRaise(true);
    // The button is alone in its panel's layout, so hiding the panel (pnlM001, pnlMesa02, pnlM026)
    // takes the button off the bar and gives its room to the others.
    auto *l = new QVBoxLayout(painel);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(b);
    return b;
}

// Ends the message loop. Without a running loop (the window driven
// directly) there is nothing to end, and asking would make the next loop of
// the thread return at once.
void EncerraLaco()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace

QString MontaVersao(const QDate &dataArquivo)
{
    // The version is the file's date and the build number: 7 March 2026 gives "26.3.7." followed
    // by the build and three blanks. Months and days are not padded with zeros, so these texts do
    // not sort by date.
    int ano = dataArquivo.year();
    if (ano > 2000)
        ano -= 2000;
    return QString::number(ano) + QLatin1Char('.') + QString::number(dataArquivo.month()) + QLatin1Char('.') +
           QString::number(dataArquivo.day()) + QLatin1Char('.') + QString::number(NUMERO_BUILD) +
           QStringLiteral("   ");
}

bool CabeNaTela(const QSize &disponivel)
{
    // The frame a window manager adds: borders and a title bar.
    constexpr int kMolduraLargura = 16;
    // The window needs its own size plus this frame. A desktop exactly as large as the window does
    // not count as room enough, and AjustaATela then maximizes.
    constexpr int kMolduraAltura = 40;
    return disponivel.width() >= TAMANHO_JANELA_PRINCIPAL.width() + kMolduraLargura &&
           disponivel.height() >= TAMANHO_JANELA_PRINCIPAL.height() + kMolduraAltura;
}

QDate DataArquivoPrograma()
{
    // The date is the executable's last modification, so the version shown changes when the
    // program file is replaced by one with another date.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.lastModified().date();
}

TFrmPadraoVidODo::TFrmPadraoVidODo(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmPadraoVidODo"));
    setWindowTitle(QStringLiteral(" "));
    // The window is not deleted by its own close; its owner does that.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QStringLiteral("TFrmPadraoVidODo { background-color: white; }"));
    // The order matters: FormCreate uses labels made by CriaComponentes, and screens or messages
    // it brings up may already look for FrmPadraoVidODo. The window is sized before any of that
    // can be seen.
    CriaComponentes();
    CriaMenus();
    AjustaATela();
    FrmPadraoVidODo = this;
    FormCreate();
}

TFrmPadraoVidODo::~TFrmPadraoVidODo()
{
    if (Timer1)
        Timer1->stop();
    // These hooks hold this window's pointer in static members of the data module, which can
    // outlive it. Emptied here, they cannot call into a destroyed window; the reconnection
    // callback is removed for the same reason.
    TDM::ExecutaAberturaCaixa = nullptr;
    TDM::ExecutaFechamentoCaixa = nullptr;
    TDM::MostraIdCaixa = nullptr;
    if (DM && m_aoReconectar)
        DM->RemoveAoReconectar(m_aoReconectar);
    // The tabs go with the window: their end must not reach it half destroyed.
    for (const QPointer<QWidget> &aba : std::as_const(m_abas))
        if (aba)
            aba->disconnect(this);
}

void TFrmPadraoVidODo::AjustaATela()
{
    QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen known, the window's own size stands in for the desktop. CabeNaTela then says
    // no, since there is no room for the frame, and the window is maximized.
    const QRect disponivel = tela ? tela->availableGeometry() : QRect(QPoint(0, 0), TAMANHO_JANELA_PRINCIPAL);
    if (CabeNaTela(disponivel.size())) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        resize(TAMANHO_JANELA_PRINCIPAL);
        // Centred on the desktop.
        move(disponivel.center() - QPoint(TAMANHO_JANELA_PRINCIPAL.width() / 2, TAMANHO_JANELA_PRINCIPAL.height() / 2));
    } else {
        // The normal size is set as well, so leaving the maximized state does not give a window
        // larger than the desktop.
        resize(disponivel.size());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TFrmPadraoVidODo::CriaComponentes()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlCentral"));
    auto *vbox = new QVBoxLayout(central);
    vbox->setContentsMargins(0, 0, 0, 0);
    vbox->setSpacing(0);

    // Top bar of large buttons.
    RzPanel1 = Painel(central, "RzPanel1");
    RzPanel1->setFixedHeight(87);
    // The focused button carries a thick yellow frame: a cashier without a
    // mouse sees at once what Enter will press.
    RzPanel1->setStyleSheet(QStringLiteral(
        "#RzPanel1 { background-color: #00aa00; } QLabel { color: white; } "
        "QToolButton { color: white; font-weight: bold; border: 3px solid transparent; border-radius: 4px; "
        "padding: 2px; } "
        "QToolButton:hover { background-color: #008800; } "
        "QToolButton:focus { border: 3px solid #ffd400; background-color: #006400; }"));
    auto *barra = new QHBoxLayout(RzPanel1);
    barra->setContentsMargins(4, 4, 4, 4);

    pnlM001 = Painel(RzPanel1, "pnlM001");
    btnEcf = BotaoGrande(pnlM001, "btnEcf", QStringLiteral("Vendas NFCE"));
    pnlMesa02 = Painel(RzPanel1, "pnlMesa02");
    btnMesasAtendimento = BotaoGrande(pnlMesa02, "btnMesasAtendimento", QStringLiteral("Atende Mesas"));
    pnlM026 = Painel(RzPanel1, "pnlM026");
    btnGerenciarNFCe = BotaoGrande(pnlM026, "btnGerenciarNFCe", QStringLiteral("Gerenciar NFC-e"));
    // Built but hidden. GerenciarNFCe1 in the NFC-e menu runs the same handler as this button.
    pnlM026->hide();
    btnEnviarEmail = new QToolButton(RzPanel1);
    btnEnviarEmail->setObjectName(QStringLiteral("btnEnviarEmail"));
    btnEnviarEmail->setText(QStringLiteral("Email"));
    btnEnviarEmail->setToolTip(QStringLiteral("Enviar Email"));
    btnEnviarEmail->setAutoRaise(true);
    barra->addWidget(pnlM001);
    barra->addWidget(pnlMesa02);
    barra->addWidget(pnlM026);
    barra->addWidget(btnEnviarEmail);
    barra->addStretch();

    pnlButons = Painel(RzPanel1, "pnlButons");
    auto *direita = new QHBoxLayout(pnlButons);
    direita->setContentsMargins(0, 0, 0, 0);
    imgNFe = new QLabel(QStringLiteral("NFC-e"), pnlButons);
    imgNFe->setObjectName(QStringLiteral("imgNFe"));
    imgNFe->setToolTip(QStringLiteral("NFCe Produção"));
    imgNFeHomologacao = new QLabel(QStringLiteral("NFC-e (H)"), pnlButons);
    imgNFeHomologacao->setObjectName(QStringLiteral("imgNFeHomologacao"));
    imgNFeHomologacao->setToolTip(QStringLiteral("NFCe Homologação"));
    // Both environment marks start hidden; nothing is claimed about production or test before the
    // settings are known.
    imgNFe->hide();
    imgNFeHomologacao->hide();
    btnSuporte = new QToolButton(pnlButons);
    btnSuporte->setObjectName(QStringLiteral("btnSuporte"));
    btnSuporte->setText(QStringLiteral("Suporte"));
    btnSuporte->setAutoRaise(true);
    RzPanel2 = Painel(pnlButons, "RzPanel2");
    auto *caixa = new QVBoxLayout(RzPanel2);
    auto *lblTituloCaixa = new QLabel(QStringLiteral("Caixa"), RzPanel2);
    lblTituloCaixa->setObjectName(QStringLiteral("Label1"));
    lblCaixa = new QLabel(RzPanel2);
    lblCaixa->setObjectName(QStringLiteral("lblCaixa"));
    QFont grande = lblCaixa->font();
    grande.setPointSize(18);
    grande.setBold(true);
    lblCaixa->setFont(grande);
    lblidCaixa = new QLabel(RzPanel2);
    lblidCaixa->setObjectName(QStringLiteral("lblidCaixa"));
    caixa->addWidget(lblTituloCaixa);
    caixa->addWidget(lblCaixa);
    caixa->addWidget(lblidCaixa);
    direita->addWidget(imgNFe);
    direita->addWidget(imgNFeHomologacao);
    direita->addWidget(btnSuporte);
    direita->addWidget(RzPanel2);
    barra->addWidget(pnlButons);
    vbox->addWidget(RzPanel1);

    // Child screens as tabs, tabs at the bottom edge.
    MenuMdi2 = new QMdiArea(central);
    MenuMdi2->setObjectName(QStringLiteral("MenuMdi2"));
    // In tabbed view QMdiArea shows one screen at a time, and AbreAba switches between screens by
    // making their sub-window active.
    MenuMdi2->setViewMode(QMdiArea::TabbedView);
    MenuMdi2->setTabPosition(QTabWidget::South);
    MenuMdi2->setTabsClosable(true);
    MenuMdi2->setBackground(Qt::white);
    vbox->addWidget(MenuMdi2, 1);

    // The brand labels lie directly on the viewport, outside any layout, so they take no room from
    // the tabs and have to be placed and sized by hand.
    imgZelkor = new QLabel(QStringLiteral("ZelkorSoft"), MenuMdi2->viewport());
    imgZelkor->setObjectName(QStringLiteral("imgZelkor"));
    QFont marca = imgZelkor->font();
    marca.setPointSize(36);
    marca.setBold(true);
    imgZelkor->setFont(marca);
    imgZelkor->setStyleSheet(QStringLiteral("color: #cfe8cf;"));
    imgZelkor->move(40, 40);
    imgZelkor->adjustSize();
    imgPradvine = new QLabel(QStringLiteral("Pradvine"), MenuMdi2->viewport());
    imgPradvine->setObjectName(QStringLiteral("imgPradvine"));
    imgPradvine->hide();

    auto *rodape = new QHBoxLayout;
    lblCertificado = new QLabel(QStringLiteral("Certificado Vencendo"), central);
    lblCertificado->setObjectName(QStringLiteral("lblCertificado"));
    lblCertificado->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblCertificado->hide();
    btnNfceNaoAutorizadas = new QPushButton(QStringLiteral("NFCe"), central);
    btnNfceNaoAutorizadas->setObjectName(QStringLiteral("btnNfceNaoAutorizadas"));
    btnNfceNaoAutorizadas->setStyleSheet(QStringLiteral("background-color: #d00000; color: white; font-weight: bold;"));
    btnNfceNaoAutorizadas->hide();
    PBEstoque = new QProgressBar(central);
    PBEstoque->setObjectName(QStringLiteral("PBEstoque"));
    PBEstoque->hide();
    rodape->addWidget(lblCertificado);
    rodape->addStretch();
    rodape->addWidget(PBEstoque);
    // Beside the status bar, not in it: there the warning took the company
    // name's room on a 1024 screen.
    rodape->addWidget(btnNfceNaoAutorizadas);
    vbox->addLayout(rodape);
    setCentralWidget(central);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    // The register comes first: on a narrow screen it stays in view while
    // the company name gives way.
    lblCaixaStatus = new QLabel(SB);
    lblCaixaStatus->setObjectName(QStringLiteral("lblCaixaStatus"));
    lblCaixaStatus->setStyleSheet(QStringLiteral("font-weight: bold;"));
    SB->addWidget(lblCaixaStatus);
    // Designed widths by panel index. Panel 3, the company name, is the only one that stretches
    // with the window and the only one allowed to shrink below its text.
    const int larguras[8] = {45, 150, 50, 410, 100, 100, 150, 50};
    for (int i = 0; i < 8; ++i) {
        m_paineis[i] = new PainelStatus(larguras[i], i == 3, SB);
        m_paineis[i]->setObjectName(QStringLiteral("SB_%1").arg(i));
        SB->addWidget(m_paineis[i], i == 3 ? 1 : 0);
    }
    // Panels 0 and 2 hold fixed captions for the panels to their right.
    m_paineis[0]->setText(QStringLiteral("Usuário"));
    m_paineis[2]->setText(QStringLiteral("Empresa"));
    setStatusBar(SB);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only configured here. FormShow starts it once the register has been loaded, so no tick works
    // with half-loaded settings.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmPadraoVidODo::Timer1Timer);

    connect(btnEcf, &QToolButton::clicked, this, &TFrmPadraoVidODo::btnEcfClick);
    connect(btnMesasAtendimento, &QToolButton::clicked, this, &TFrmPadraoVidODo::btnMesasAtendimentoClick);
    connect(btnGerenciarNFCe, &QToolButton::clicked, this, &TFrmPadraoVidODo::btnGerenciarNFCeClick);
    connect(btnEnviarEmail, &QToolButton::clicked, this, &TFrmPadraoVidODo::btnEnviarEmailClick);
    connect(btnSuporte, &QToolButton::clicked, this, &TFrmPadraoVidODo::btnSuporteClick);
    connect(btnNfceNaoAutorizadas, &QPushButton::clicked, this, &TFrmPadraoVidODo::btnNfceNaoAutorizadasClick);
}

void TFrmPadraoVidODo::CriaMenus()
{
    QMenuBar *barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu1"));
    // Menus and actions are stored through references to the members, so each member must be
    // filled by its call here before a handler looks at it. The name goes on both the menu and its
    // action, so either can be found by it.
    auto topo = [&](QMenu *&m, const char *nome, const QString &legenda) {
        m = barra->addMenu(legenda);
        m->setObjectName(QString::fromLatin1(nome));
        m->menuAction()->setObjectName(QString::fromLatin1(nome));
        // A dropped connection is repaired before any command of the menu runs.
        connect(m, &QMenu::aboutToShow, this, &TFrmPadraoVidODo::MI_CADASTROSClick);
    };
    auto sub = [&](QMenu *pai, QMenu *&m, const char *nome, const QString &legenda) {
        m = pai->addMenu(legenda);
        m->setObjectName(QString::fromLatin1(nome));
        m->menuAction()->setObjectName(QString::fromLatin1(nome));
    };
    auto item = [&](QMenu *pai, QAction *&a, const char *nome, const QString &legenda, void (TFrmPadraoVidODo::*f)()) {
        a = pai->addAction(legenda);
        a->setObjectName(QString::fromLatin1(nome));
        // An item given no handler is created without a command, as AdministraoTEF1, which is
        // hidden right after.
        if (f)
            connect(a, &QAction::triggered, this, f);
    };

    topo(MI_CADASTROS, "MI_CADASTROS", QStringLiteral("Cadastros"));
    item(MI_CADASTROS, MI_CAD_CLI_SIMP, "MI_CAD_CLI_SIMP", QStringLiteral("Cliente"), &TFrmPadraoVidODo::MI_CAD_CLI_SIMPClick);
    sub(MI_CADASTROS, Produto, "Produto", QStringLiteral("Produto"));
    item(Produto, MI_CAD_PRO_SIMP, "MI_CAD_PRO_SIMP", QStringLiteral("Produto"), &TFrmPadraoVidODo::MI_CAD_PRO_SIMPClick);
    item(Produto, AlteraodePreoporCodBarra1, "AlteraodePreoporCodBarra1",
         QStringLiteral("Alteração de Preço por Cod. Barra"), &TFrmPadraoVidODo::AlteraodePreoporCodBarra1Click);
    // Stays hidden until FormShow reads PDV_ATIVAR_GESTAO as "S" for this company. If that read
    // fails, it stays hidden.
    MI_CADASTROS->menuAction()->setVisible(false);

    topo(AbreFechaCaixa1, "AbreFechaCaixa1", QStringLiteral("Abre/Fecha Caixa"));
    item(AbreFechaCaixa1, L001, "L001", QStringLiteral("&Abertura do Caixa"), &TFrmPadraoVidODo::L001Click);
    item(AbreFechaCaixa1, L007, "L007", QStringLiteral("&Fechamento do Caixa"), &TFrmPadraoVidODo::L007Click);
    sub(AbreFechaCaixa1, L005, "L005", QStringLiteral("Sangria/Suprimento de Valores"));
    item(L005, L013, "L013", QStringLiteral("&Sangria"), &TFrmPadraoVidODo::L013Click);
    item(L005, L014, "L014", QStringLiteral("Su&primento"), &TFrmPadraoVidODo::L014Click);
    item(AbreFechaCaixa1, C204, "C204", QStringLiteral("Conferência de Caixa"), &TFrmPadraoVidODo::C204Click);

    topo(M000, "M000", QStringLiteral("&Movimento"));
    item(M000, M001, "M001", QStringLiteral("&Vendas ECF"), &TFrmPadraoVidODo::M001Click);
    sub(M000, M014, "M014", QStringLiteral("&Restaurante"));
    item(M014, M015, "M015", QStringLiteral("&Self-Service"), &TFrmPadraoVidODo::M015Click);
    item(M014, M016, "M016", QStringLiteral("&Mesas Fechamento"), &TFrmPadraoVidODo::M016Click);
    item(M014, M017, "M017", QStringLiteral("Mesas Atendimento"), &TFrmPadraoVidODo::M017Click);
    item(M014, M018, "M018", QStringLiteral("Cozinha"), &TFrmPadraoVidODo::M018Click);
    item(M000, M019, "M019", QStringLiteral("Contas a &Receber"), &TFrmPadraoVidODo::M019Click);
    M019->setShortcut(QKeySequence(Qt::Key_F8));

    topo(EF1, "EF1", QStringLiteral("TEF"));
    item(EF1, MenuTEF1, "MenuTEF1", QStringLiteral("Menu TEF"), &TFrmPadraoVidODo::MenuTEF1Click);
    item(EF1, AdministraoTEF1, "AdministraoTEF1", QStringLiteral("Administração TEF"), nullptr);
    AdministraoTEF1->setVisible(false);

    topo(NFCe1, "NFCe1", QStringLiteral("NFC-e"));
    sub(NFCe1, SituaoEnvio1, "SituaoEnvio1", QStringLiteral("Situação Envio"));
    item(SituaoEnvio1, chkNFCE_SIT_NORMAL, "chkNFCE_SIT_NORMAL", QStringLiteral("Normal"),
         &TFrmPadraoVidODo::chkNFCE_SIT_NORMALClick);
    item(SituaoEnvio1, chkNFCE_SIT_CONTINGENCIA, "chkNFCE_SIT_CONTINGENCIA", QStringLiteral("Contigência"),
         &TFrmPadraoVidODo::chkNFCE_SIT_CONTINGENCIAClick);
    item(SituaoEnvio1, chkNFCE_SIT_AUTOMATICO, "chkNFCE_SIT_AUTOMATICO", QStringLiteral("Automático"),
         &TFrmPadraoVidODo::chkNFCE_SIT_AUTOMATICOClick);
    // The three are checkable on their own, with no action group: AplicaFormaEnvioNFCe is what
    // keeps exactly one ticked after a choice.
    for (QAction *a : {chkNFCE_SIT_NORMAL, chkNFCE_SIT_CONTINGENCIA, chkNFCE_SIT_AUTOMATICO})
        a->setCheckable(true);
    // The management screen, also when no receipt is pending.
    item(NFCe1, GerenciarNFCe1, "GerenciarNFCe1", QStringLiteral("&Gerenciar NFC-e"),
         &TFrmPadraoVidODo::btnGerenciarNFCeClick);
    GerenciarNFCe1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));

    topo(Opes1, "Opes1", QStringLiteral("Opções"));
    item(Opes1, SelCli, "SelCli", QStringLiteral("Informar CPF - Final da Venda"), &TFrmPadraoVidODo::SelCliClick);
    item(Opes1, SelCliFec, "SelCliFec", QStringLiteral("Seleciona Cliente Fecha Mesa"), &TFrmPadraoVidODo::SelCliFecClick);
    item(Opes1, AgrupaItensMesa1, "AgrupaItensMesa1", QStringLiteral("Agrupa Itens Mesa"),
         &TFrmPadraoVidODo::AgrupaItensMesa1Click);
    // A click flips the mark; the handler writes the new value.
    for (QAction *a : {SelCli, SelCliFec, AgrupaItensMesa1})
        a->setCheckable(true);
    item(Opes1, AbreGaveta1, "AbreGaveta1", QStringLiteral("Abre Gaveta"), &TFrmPadraoVidODo::AbreGaveta1Click);
    item(Opes1, AtualizaTabelaIBPT1, "AtualizaTabelaIBPT1", QStringLiteral("Atualiza Tabela IBPT"),
         &TFrmPadraoVidODo::AtualizaTabelaIBPT1Click);
    item(Opes1, AtualizaPromoo1, "AtualizaPromoo1", QStringLiteral("Atualiza Promoção"),
         &TFrmPadraoVidODo::AtualizaPromoo1Click);

    // An action placed straight on the menu bar: it has no submenu, so the click runs Sair1Click
    // at once.
    Sair1 = barra->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    connect(Sair1, &QAction::triggered, this, &TFrmPadraoVidODo::Sair1Click);
}

// ---- Creation ---------------------------------------------------------------

bool TFrmPadraoVidODo::Is4DigitYear() const
{
    // Day and month are both 12, so "2026" can only come from a year written in full: 12/12/2026
    // passes and 12/12/26 does not.
    return DateToStr(QDate(2026, 12, 12)).contains(QStringLiteral("2026"));
}

void TFrmPadraoVidODo::FormCreate()
{
    iContadorTimer = 0;
    iUltimoMinuto = 0;
    // 0 means no register session is open. L001Click relies on it to allow an opening.
    iIdCaixa = 0;

    if (!Is4DigitYear())
        MensagemAviso(QStringLiteral("Acerte o formato do ano para 4 Dígitos"));

    sVersao = MontaVersao(DataArquivoPrograma());
    const QDate hoje = QDate::currentDate();
    wAnoAtual = hoje.year();
    wMesAtual = hoje.month();
    wDiaAtual = hoje.day();

    setWindowTitle(PdvApplication::title());
    try {
        // On failure the check itself reports and sets m_encerrar; the steps after it still run,
        // so the window is complete either way.
        VerificaBancoAcessivel();
    } catch (...) {
        // Anything else in the check is not the user's concern here.
    }
    imgZelkor->show();
    imgPradvine->hide();

    // The window answers to its title: a close request closes it as its close
    // box would, a show request brings it back.
    m_registroTitulo = new pdv::os::WindowTitleRegistry(this);
    // Going through close() means closeEvent and FormClose run for such a request too.
    m_registroTitulo->onClose = [this] { close(); };
    m_registroTitulo->onShow = [this] {
        showNormal();
        raise();
        activateWindow();
    };
    m_registroTitulo->registerTitle(windowTitle());

    // The data module can ask for an opening or a closing, and can show the session number,
    // without knowing this window. The destructor takes these hooks away again.
    TDM::ExecutaAberturaCaixa = [this] { L001Click(); };
    TDM::ExecutaFechamentoCaixa = [this] { L007Click(); };
    TDM::MostraIdCaixa = [this](int id) { lblidCaixa->setText(QString::number(id)); };
}

void TFrmPadraoVidODo::VerificaBancoAcessivel()
{
    // Held by a smart pointer so that success can hand the open connection over; on a failure it
    // goes away with this method.
    auto conexao = std::make_unique<pdv::db::Database>();
    pdv::db::Database &banco = *conexao;
    const QString nome = Ini(kVidOdo, "ConfiguracaoLocal", "CaminhoBancoPAF").trimmed();
    banco.setParams(ParametrosConexao(Ini(kVidOdo, "ConfiguracaoLocal", "UsuarioDB").trimmed(),
                                      Ini(kVidOdo, "ConfiguracaoLocal", "SenhaDB").trimmed()));
    // The INI's name first, then the extension swaps; what the engine said
    // about each, to explain the failure with the file that is really there.
    QStringList tentados;
    QHash<QString, QString> erros;
    auto abre = [&](const QString &n) {
        // Opening reports by exception. Each failure is stored under the name it was tried with,
        // preferring the engine's own text, so that the message can quote the error belonging to
        // the file found on disk.
        try {
            banco.setDatabaseName(n);
            banco.open();
            return true;
        } catch (const std::exception &e) {
            const auto *db = dynamic_cast<const pdv::db::DbError *>(&e);
            erros.insert(n, db ? db->engineText() : QString::fromUtf8(e.what()));
            return false;
        }
    };
    auto tenta = [&](const QString &n) {
        // The extension swaps may lead back to a name already tried, and a second attempt would
        // only fail the same way.
        if (tentados.contains(n))
            return false;
        tentados << n;
        return abre(n);
    };
    // The engine's locks beside the database, before its first attach.
    QString avisoTravas;
    const QString semTravas = pdv::db::useLockFolderOfDatabase(nome, &avisoTravas);
    for (const QString &m : {semTravas, avisoTravas})
        if (!m.isEmpty()) {
            std::fprintf(stderr, "pdv: %s\n", qPrintable(m));
            ExceptionGuard::errorLog().write(windowTitle(), m);
        }
    bool ok = !nome.isEmpty() && tenta(nome);
    if (!ok && !nome.isEmpty()) {
        // With "LOJA.FDB" in the INI the first swap changes nothing and is skipped, and "LOJA.GDB"
        // is tried next. With "loja.gdb" the attempts are "loja.gdb", "loja.FDB" and "loja.GDB",
        // which are different files where names are case-sensitive.
        const QString fdb = TrocaExtensao(nome, QStringLiteral(".GDB"), QStringLiteral(".FDB"));
        ok = tenta(fdb) || tenta(TrocaExtensao(fdb, QStringLiteral(".FDB"), QStringLiteral(".GDB")));
    }
    // The first name tried that exists as a file. It picks the error that is explained, and
    // without such a file there is nothing to wait for.
    QString arquivo;
    for (const QString &t : tentados)
        if (QFileInfo(t).isFile()) {
            arquivo = t;
            break;
        }
    // Another program holds the file (a tool, a Firebird server): it may let
    // it go soon. Wait for it, a bounded time, saying who holds it.
    if (!ok && !arquivo.isEmpty() && BancoEmUsoPorOutro(erros.value(arquivo))) {
        // Marks the start as waiting for as long as the wait lasts; it has to be cleared again
        // whether or not the file became free.
        DefinePartidaEmEspera(true);
        std::fprintf(stderr, "pdv: o banco de dados %s está em uso por outro programa (%s); aguardando até %d s\n",
                     qPrintable(arquivo), qPrintable(pdv::os::describeHolders(pdv::os::fileLockHolders(arquivo))),
                     EsperaBancoMs / 1000);
        // The retry calls abre and not tenta, because tenta refuses a name that was already tried.
        // The second callback asks again who holds the file, so the text can follow a change of
        // holder.
        ok = TfrmEsperaBanco::Espera(
            arquivo, EsperaBancoMs, [&] { return abre(arquivo); },
            [&] { return pdv::os::describeHolders(pdv::os::fileLockHolders(arquivo)); });
        DefinePartidaEmEspera(false);
    }
    if (!ok) {
        // The error of the file that exists is preferred; with no file found, the one for the name
        // in the INI is used.
        const QString erroMotor = arquivo.isEmpty() ? erros.value(nome) : erros.value(arquivo);
        RegistraFalhaPartida(windowTitle(),
                             DescreveFalhaBanco(tentados.isEmpty() ? QStringList{nome} : tentados, erroMotor,
                                                QStringLiteral("CaminhoBancoPAF")));
        // A constructor has no result to return, so the failure is left in this flag and
        // m_bancoVerificado stays empty.
        m_encerrar = true;
        return;
    }
    // The shop's clock from the first connection on: a new data folder has
    // no FusoLoja yet, and the connection log is named by the day of its
    // first line, which the central data module writes when it takes this
    // connection over.
    bool empresaLida = false;
    // toInt reports whether the text was a number. A missing or unreadable company leaves the
    // shop's clock as it is, since a plain 0 could not be told from a real code.
    const int empresa = Ini(kVidOdo, "ConfiguracaoLocal", "Empresa").trimmed().toInt(&empresaLida);
    if (empresaLida)
        DefineFusoDaLojaPeloBanco(banco, empresa);
    // All further database work goes through the central data module, which
    // takes this connection over: the engine opens the file once.
    m_bancoVerificado = std::move(conexao);
}

void TFrmPadraoVidODo::DefineTextoStatus(int painel, const QString &texto)
{
    // An index outside 0 to 7 is ignored, so a wrong panel number cannot reach past the array.
    if (painel < 0 || painel >= 8)
        return;
    m_paineis[painel]->setText(texto);
    // The company's name may be cut short on a narrow screen.
    if (painel == 3)
        m_paineis[painel]->setToolTip(texto);
}

QString TFrmPadraoVidODo::TextoStatus(int painel) const
{
    return painel >= 0 && painel < 8 ? m_paineis[painel]->text() : QString();
}

// ---- First show -------------------------------------------------------------

void TFrmPadraoVidODo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs at each show, also when the window comes back after a sale. Tag inside FormShow keeps
    // the loading to the first time.
    FormShow();
}

void TFrmPadraoVidODo::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused widget must be a button of this window, visible and enabled. Otherwise Enter
        // goes on to the normal handling.
        auto *botao = qobject_cast<QAbstractButton *>(focusWidget());
        if (botao && isAncestorOf(botao) && botao->isVisible() && botao->isEnabled()) {
            botao->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TFrmPadraoVidODo::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The event arrives both when the window gains and when it loses the activation; only the gain
    // is of interest.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFrmPadraoVidODo::FormShow()
{
    // Called before the check of Tag, so the clock is right at once each time the window comes
    // back. The timer is not running at the first show, and this call leaves it stopped.
    Timer1Timer();
    if (Tag == 1)
        return;
    // Set before the loading: messages shown below run loops of their own, and a show event
    // arriving meanwhile must not start the loading again. From here on FormActivate is allowed to
    // work too.
    Tag = 1;
    // A lost connection back: what a start completes (the NFC-e of a closing
    // it interrupted, a payment left pending) is completed now.
    if (DM && !m_aoReconectar)
        m_aoReconectar = DM->AoReconectar([this] {
            VerificacoesDaPartida();
            AtualizaNFCeNaoAutorizadas();
            return QString();
        });

    // Only an exact "S" ticks an item; a missing key leaves it clear. setChecked does not emit
    // triggered, so reading the options does not write them back.
    SelCli->setChecked(Ini(kVidOdo, "VENDAS", "SELCLI") == QLatin1String("S"));
    SelCliFec->setChecked(Ini(kVidOdo, "VENDAS", "SelCliFec") == QLatin1String("S"));
    AgrupaItensMesa1->setChecked(Ini("Paf_Ecf.ini", "CONFIGURACOES", "AGRUPAR_ITENS") == QLatin1String("S"));

    try {
        MI_CADASTROS->menuAction()->setVisible(
            DM->RetornaStringTabela(QStringLiteral("PDV_ATIVAR_GESTAO"), QStringLiteral("PARAMETROS"),
                                    QStringLiteral("COD_EMP"), iCodEmpresa) == QLatin1String("S"));
    } catch (const std::exception &e) {
        ExceptionGuard::reportError(windowTitle(), QString::fromUtf8(e.what()));
    }
    bTabelaPrecoPrazo = false;
    DefineTextoStatus(4, DateToStr(QDate::currentDate()));
    DefineTextoStatus(6, QStringLiteral("Versão: ") + MontaVersao(DataArquivoPrograma()));

    // Loads the register before the steps that follow, as it decides through ConfiguraMenu which
    // sales entries are offered.
    CarregaCaixa();

    // Stays false when the user cannot be read, so a database error hides the sales entries
    // instead of offering them.
    bool caixa = false;
    try {
        caixa = DM->RetornaStringTabela(QStringLiteral("OPERADOR_CAIXA"), QStringLiteral("USUARIO"),
                                        QStringLiteral("COD_USU"), iCodUsuario) == QLatin1String("S");
    } catch (const std::exception &e) {
        ExceptionGuard::reportError(windowTitle(), QString::fromUtf8(e.what()));
    }
    if (caixa)
        RegistroAbertoDiaAnterior();
    else
        OcultaMenuVendas();

    LeBalanca();

    // Asked with isVisibleTo, which looks at the panel's own setting up to this window and not at
    // what is on the screen yet. Only "N" hides it; a missing key leaves the button.
    if (pnlMesa02->isVisibleTo(this) && Ini(kVidOdo, "VISIVEL", "MESA02") == QLatin1String("N"))
        pnlMesa02->hide();

    // The first big button takes the focus: Enter opens it.
    for (QToolButton *b : {btnEcf, btnMesasAtendimento, btnEnviarEmail})
        if (b->isVisibleTo(this)) {
            b->setFocus(Qt::OtherFocusReason);
            break;
        }
    // The window takes the keyboard: on a station without a window manager
    // no window would, and the menu's Alt keys ("&Sair") reach only the
    // active window.
    activateWindow();

    Timer1->start();
    // The first tick comes now instead of a second later. If pnlButonsTag started at 0, the call
    // at the top made it 1 and this one fills in the register's number, after CarregaCaixa has
    // run.
    Timer1Timer();
}

void TFrmPadraoVidODo::CarregaCaixa()
{
    using namespace pdv::db;
    Transaction &tr = DM->IBTransaction;
    try {
        ReiniciaTransacao(tr);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT * FROM CAIXA WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        if (q.isEmpty()) {
            MensagemAtencao(QStringLiteral("Caixa não Cadastrado"));
        } else {
            auto campo = [&](const char *n) { return q.fieldByName(QString::fromLatin1(n)); };
            // Only the mark "NFC-E", blanks at the ends aside, selects the NFC-e model. Any other
            // text, or an empty one, makes the register non-fiscal.
            iModeloDocumento = campo("R01_MARCA_ECF").asString().trimmed() == QLatin1String("NFC-E") ? MODELO_NFCE
                                                                                                  : MODELO_NAO_FISCAL;
            iModeloDocumentoCaixa = iModeloDocumento;
            iIndiceGaveta = campo("INDICE_GAVETA").asInteger();
            bTruncar = campo("TRUNCAR_CAI").asString().trimmed() == QLatin1String("S");
            bTefCaixa = campo("TEF_CAI").asString().trimmed() == QLatin1String("S");
            iTefModo = campo("TEF_MODO").asInteger();
            // Offline, the code comes from the register's row; online, the value already in the
            // global is kept.
            if (!bOnline)
                iCodES = campo("COD_ES").asInteger();
            bAlterarPreco = campo("ALTERAR_PRECO_PRODUTO").asString() == QLatin1String("S");
        }
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Buscar o Caixa"));
    }
    // Runs after a missing register or a failed read as well, and then works with the model the
    // global held before.
    ConfiguraMenu();
}

void TFrmPadraoVidODo::ConfiguraMenu()
{
    // A row read by CarregaCaixa gives one of these two models, so the menu item is hidden for
    // every register loaded. The other branch is met only with a model left from elsewhere.
    if (iModeloDocumento == MODELO_NAO_FISCAL || iModeloDocumento == MODELO_NFCE)
        M001->setVisible(false);
    else
        pnlMesa02->show();
}

void TFrmPadraoVidODo::OcultaMenuVendas()
{
    M001->setVisible(false);
    // Hiding the panel takes the big sales button along, so neither way into the sale screen is
    // offered. The first focus in FormShow then falls to the next visible button.
    pnlM001->hide();
}

void TFrmPadraoVidODo::RegistroAbertoDiaAnterior()
{
    using namespace pdv::db;
    Query &q = DM->qConsulta;
    int codigo = 0, codUsu = 0;
    QDate dataAbre;
    try {
        ReiniciaTransacao(*q.transaction());
        q.close();
        // Emptied first, because sqlAdd appends and qConsulta may still hold the text of another
        // query.
        q.setSQL(QString());
        q.sqlAdd(QStringLiteral("SELECT CODIGO, DATA_ABRE, COD_USU "));
        q.sqlAdd(QStringLiteral("FROM ABRE_FECHA_CAIXA "));
        q.sqlAdd(QStringLiteral("WHERE DATA_ABRE < :DATA AND COD_CAI = :CODCAI AND COD_EMP = :CODEMP AND DATA_FECHA IS NULL"));
        q.sqlAdd(QStringLiteral("ORDER BY CODIGO DESC"));
        // Today is the shop's date from DataHoraAtual, and the comparison is strict: a session
        // opened today does not show up here.
        q.paramByName(QStringLiteral("DATA")).setDate(DataHoraAtual().date());
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        // The newest open session comes first because of the descending order. With no session the
        // code is expected to read as 0, which the checks below take as nothing to close.
        codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        codUsu = q.fieldByName(QStringLiteral("COD_USU")).asInteger();
        dataAbre = q.fieldByName(QStringLiteral("DATA_ABRE")).asDate();
        q.close();
        q.transaction()->commit();
    } catch (const std::exception &e) {
        q.transaction()->rollbackQuietly();
        ExceptionGuard::reportError(windowTitle(), QString::fromUtf8(e.what()));
        return;
    }

    // A session of another operator is only announced. It is not taken over: iIdCaixa is left
    // alone and no closing screen opens.
    if (codUsu != iCodUsuario && codUsu > 0) {
        sUsuarioCaixa = QLatin1Char('[') + QString::number(codUsu) + QLatin1Char('-') +
                        DM->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                                QStringLiteral("COD_USU"), codUsu) +
                        QLatin1Char(']');
        MensagemAtencao(QStringLiteral("Este caixa esta aberto com o usuário ") + sUsuarioCaixa);
        return;
    }
    if (codigo > 0 && dataAbre != DataHoraAtual().date()) {
        // The session becomes the current one before the closing screen opens, and its opening
        // date goes along. With one opened on 9 March and today the 10th, the closing is asked for
        // the 9th.
        iIdCaixa = codigo;
        PedidoTela p;
        p.campos.insert(QStringLiteral("sDataCaixaFechamento"), DateToStr(dataAbre));
        AbreModal(Telas::Fechamento, p);
    }
    // Reached with nothing left open and also after the closing screen, whatever was done there.
    // After a failed read or another operator's session the method has already returned.
    DM->VerificaCaixaAberto(0);
}

void TFrmPadraoVidODo::LeBalanca()
{
    using namespace pdv::db;
    // Cleared first, so that a failed read leaves no port or speed from an earlier register; the
    // model is set to 0 in the handler.
    iBaudBalanca = 0;
    sPortaBalanca.clear();
    Transaction &tr = DM->IBTransaction;
    try {
        ReiniciaTransacao(tr);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT INDICE_BALANCA, PORTA_BALANCA2, BAUD_BALANCA, COD_OPERADORAS_CARTAO FROM CAIXA "
                                "WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        iModeloBalanca = q.fieldByName(QStringLiteral("INDICE_BALANCA")).asInteger();
        sPortaBalanca = q.fieldByName(QStringLiteral("PORTA_BALANCA2")).asString();
        iBaudBalanca = q.fieldByName(QStringLiteral("BAUD_BALANCA")).asInteger();
        sOperadorasCartaoCaixa = q.fieldByName(QStringLiteral("COD_OPERADORAS_CARTAO")).asString();
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        iModeloBalanca = 0;
        MensagemAviso(QStringLiteral("Erro ao buscar o Índice da Balança"));
    }
    // The register names its scale port "COMn"; the station's settings say
    // which device node that is here.
    portas::CarregarMapa(CaminhoArquivoIni(QStringLiteral("derereririv.ini")));
}

// ---- Activation: daily stock refresh ---------------------------------------

void TFrmPadraoVidODo::FormActivate()
{
    // Only online stations refresh the stock, and not before the first show has set Tag: an
    // activation during the start would come before the settings are loaded.
    if (!bOnline || !DM || Tag != 1)
        return;
    using namespace pdv::db;
    Transaction &tr = DM->IBTransaction;
    QDate data;
    try {
        ReiniciaTransacao(tr);
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT DATA_ATUALIZACAO_ESTOQUE FROM PARAMETROS WHERE COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        data = q.fieldByName(QStringLiteral("DATA_ATUALIZACAO_ESTOQUE")).asDate();
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("erro ao buscar a data do estoque"));
        // Without the date the refresh is skipped.
        return;
    }
    // Paints the window at once, as the refresh below runs in this thread and would hold an
    // ordinary paint event back.
    repaint();
    // Also true for a date that was never set, since an invalid date differs from today's. Until
    // the stored date is today's, each activation starts the refresh again.
    if (data != QDate::currentDate()) {
        PBEstoque->show();
        DM->AtualizaEstoque(PBEstoque);
        PBEstoque->hide();
    }
}

// ---- Clock -----------------------------------------------------------------

void TFrmPadraoVidODo::Timer1Timer()
{
    // The timer rests during the tick, so a wait or message with a loop of its own cannot start a
    // second tick inside this one.
    const bool ativo = Timer1->isActive();
    Timer1->stop();
    struct Restaura {
        QTimer *t;
        bool ativo;
        // The destructor restarts the timer on every way out, the early return included, but only
        // if it was running: the direct calls from FormShow do not start it before its time.
        ~Restaura()
        {
            if (ativo)
                t->start();
        }
    } restaura{Timer1, ativo};

    // 1 means the register's panel still has to be filled and 2 that it has been. Values below 1
    // count up one step per tick, which puts the filling off to a later tick.
    if (pnlButonsTag == 1) {
        pnlButons->hide();
        pnlButons->show();
        pnlButonsTag = 2;
        // The number is padded to three digits: register 7 is shown as "007", and as "Caixa 007"
        // in the status bar.
        lblCaixa->setText(QStringLiteral("%1").arg(iCodCaixa, 3, 10, QLatin1Char('0')));
        lblCaixaStatus->setText(QStringLiteral("Caixa ") + lblCaixa->text());
        lblidCaixa->setText(QString::number(iIdCaixa));
    } else if (pnlButonsTag < 1) {
        ++pnlButonsTag;
    }

    dDataHoraAtual = QDateTime::currentDateTime();
    DefineTextoStatus(5, TimeToStr(dDataHoraAtual));
    wAnoAtual = dDataHoraAtual.date().year();
    wMesAtual = dDataHoraAtual.date().month();
    wDiaAtual = dDataHoraAtual.date().day();

    // A connection a look-up found lost, with no window over this one: the
    // station waits for it now instead of looking ready.
    if (DM && DM->ConexaoPerdida() && !QApplication::activeModalWidget()) {
        // This tick ends here, so the count of pending receipts is not asked for on a connection
        // just found lost. The next tick goes on as usual.
        DM->VerificaConexaoBanco();
        return;
    }
    // The count is renewed when the minute changes. iUltimoMinuto starts at 0, so a first tick at
    // 10:00 would see no change; the counter below covers that case.
    const int minuto = dDataHoraAtual.time().minute();
    if (minuto != iUltimoMinuto) {
        iUltimoMinuto = minuto;
        AtualizaNFCeNaoAutorizadas();
    }
    // Runs from 1 to 60 and then back to 0, so ticks 1, 61 and 121 ask for the count, whatever the
    // clock says.
    ++iContadorTimer;
    if (iContadorTimer == 1)
        AtualizaNFCeNaoAutorizadas();
    if (iContadorTimer >= 60)
        iContadorTimer = 0;
}

void TFrmPadraoVidODo::AtualizaNFCeNaoAutorizadas()
{
    // Any value but 0 holds the warning back, as while the NFC-e management screen is open. The
    // return comes before the count, so the server is not asked either.
    if (btnNfceNaoAutorizadasTag != 0 || !DM)
        return;
    // The shop server's count; 0 when it cannot be made.
    const int n = ContaNFCePendentes();
    // Hidden first, so a count of 0 takes an earlier warning away.
    btnNfceNaoAutorizadas->hide();
    if (n > 0) {
        btnNfceNaoAutorizadas->setText(QStringLiteral("NFC-e não autorizados [") + QString::number(n) +
                                       QStringLiteral("] "));
        if (btnNfceNaoAutorizadasTag == 0)
            btnNfceNaoAutorizadas->show();
    }
}

// ---- Close ------------------------------------------------------------------

void TFrmPadraoVidODo::closeEvent(QCloseEvent *event)
{
    // Once only: FormClose writes the exit to the logs and may send a message, and a second close
    // event must not repeat that. Sair1Click sets the flag beforehand to skip it.
    if (!m_fechado) {
        m_fechado = true;
        FormClose();
    }
    QMainWindow::closeEvent(event);
    // Being the main window, its close ends the program.
    EncerraLaco();
}

void TFrmPadraoVidODo::FormClose()
{
    // No tick may come while the window is going down and the ports are being closed.
    Timer1->stop();
    RegistraLogUsuario(QStringLiteral("Saiu"), QString());
    GravaLogOperacao(QStringLiteral("Sair"));
    try {
        const QString numeros =
            DM ? DM->RetornaStringTabela(QStringLiteral("EVENTO_SMS_FECHA_PAF"), QStringLiteral("PARAMETROS"),
                                         QStringLiteral("COD_EMP"), iCodEmpresa)
               : QString();
        // Numbers to notify; a value without digits (an S/N flag) sends nothing.
        if (!SomenteNumeros(numeros).isEmpty() && dmSms) {
            // The shop's name is cut to 10 characters, and the same text serves for both names of
            // the message.
            const QString nome = sNomeFantasia.left(10);
            // The operator name of the sale screen: empty while no sale screen
            // has set it.
            const QString operador = property("sNomeOperador").toString();
            const QString texto = QStringLiteral("Fechamento PAF-ECF\rDataHora: ") +
                                  DataHoraAtual().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('\r') +
                                  QStringLiteral("Caixa: ") + QString::number(iCodCaixa) + QLatin1Char('\r') +
                                  QStringLiteral("Usuario: ") + operador;
            QString resposta;
            dmSms->InsereSms(nome, nome, numeros, texto, false, 1, resposta);
        }
    } catch (const std::exception &e) {
        // Written to the log without a message on the screen, so a failed notification does not
        // hold up the closing and the hooks below still run.
        ExceptionGuard::errorLog().write(windowTitle(), QString::fromUtf8(e.what()));
    }
    if (FechaPorta)
        FechaPorta();
    if (FinalizaLeitura)
        FinalizaLeitura(0);
}

// ---- Commands -----------------------------------------------------------------

void TFrmPadraoVidODo::AbreModal(const QString &nome, const PedidoTela &pedido)
{
    // A null result means no screen was made for this name, and the command ends without doing
    // anything.
    QWidget *tela = CriaTela(nome, this, pedido);
    if (!tela)
        return;
    if (auto *dlg = qobject_cast<QDialog *>(tela)) {
        // Screens that free themselves on close are gone already.
        QPointer<QDialog> vivo(dlg);
        // exec() returns only when the dialog has ended, which is what lets L007Click look at the
        // register again after the closing. A screen that is not a dialog is only shown, and the
        // caller goes on while it is open.
        dlg->exec();
        delete vivo.data();
    } else {
        tela->setAttribute(Qt::WA_DeleteOnClose);
        tela->setWindowModality(Qt::ApplicationModal);
        tela->show();
    }
}

void TFrmPadraoVidODo::AbreAba(const QString &nome, const PedidoTela &pedido)
{
    // One entry per screen name. The QPointer turns null when the tab is closed, so a closed
    // screen is created again and an open one is brought to the front.
    QPointer<QWidget> &existente = m_abas[nome];
    if (existente) {
        for (QMdiSubWindow *sw : MenuMdi2->subWindowList()) {
            if (sw->widget() == existente) {
                sw->showMaximized();
                MenuMdi2->setActiveSubWindow(sw);
                return;
            }
        }
    }
    // Created without a parent, because addSubWindow puts it inside a sub-window of its own.
    QWidget *tela = CriaTela(nome, nullptr, pedido);
    if (!tela)
        return;
    existente = tela;
    // Closing the tab has to free both the screen and its sub-window; otherwise the entry in
    // m_abas would stay set and point to a screen no longer in view.
    tela->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sw = MenuMdi2->addSubWindow(tela);
    sw->setAttribute(Qt::WA_DeleteOnClose);
    sw->showMaximized();
    AdicionaFormMenuMdi(tela);
}

void TFrmPadraoVidODo::AdicionaFormMenuMdi(QWidget *FrmMenuMDI)
{
    // This part runs before the check for null, so even a call without a screen holds the NFC-e
    // warning back.
    btnNfceNaoAutorizadas->hide();
    btnNfceNaoAutorizadasTag = 1;
    if (!FrmMenuMDI)
        return;
    // Screens that opened themselves are put into the tab set here.
    for (QMdiSubWindow *sw : MenuMdi2->subWindowList())
        if (sw->widget() == FrmMenuMDI)
            return;
    QMdiSubWindow *sw = MenuMdi2->addSubWindow(FrmMenuMDI);
    sw->setAttribute(Qt::WA_DeleteOnClose);
    sw->showMaximized();
}

void TFrmPadraoVidODo::L001Click()
{
    // The right to run a register is read from the user's row on each call, so a change made there
    // counts without a new start.
    if (DM->RetornaStringTabela(QStringLiteral("OPERADOR_CAIXA"), QStringLiteral("USUARIO"), QStringLiteral("COD_USU"),
                                iCodUsuario) != QLatin1String("S")) {
        MensagemAtencao(QStringLiteral("Operador não é Caixa"));
        return;
    }
    // A session number other than 0 means one is already open; it has to be closed before another
    // is opened.
    if (iIdCaixa != 0) {
        MensagemAtencao(QStringLiteral("Caixa já esta aberto"));
        return;
    }
    AbreModal(Telas::AberturaCaixa, {});
}

void TFrmPadraoVidODo::L007Click()
{
    if (DM->RetornaStringTabela(QStringLiteral("OPERADOR_CAIXA"), QStringLiteral("USUARIO"), QStringLiteral("COD_USU"),
                                iCodUsuario) != QLatin1String("S"))
        return;
    using namespace pdv::db;
    Query &q = DM->qConsulta;
    int codigo = 0, codUsu = 0;
    QDate dataAbre;
    // The same search as in RegistroAbertoDiaAnterior but without the date, so a session opened
    // today can be closed too. Nothing is caught here: a database error goes to the caller.
    ReiniciaTransacao(*q.transaction());
    q.close();
    q.setSQL(QString());
    q.sqlAdd(QStringLiteral("SELECT CODIGO, DATA_ABRE, COD_USU "));
    q.sqlAdd(QStringLiteral("FROM ABRE_FECHA_CAIXA "));
    q.sqlAdd(QStringLiteral("WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP AND DATA_FECHA IS NULL"));
    q.sqlAdd(QStringLiteral("ORDER BY CODIGO DESC"));
    q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.open();
    codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
    codUsu = q.fieldByName(QStringLiteral("COD_USU")).asInteger();
    dataAbre = q.fieldByName(QStringLiteral("DATA_ABRE")).asDate();
    q.close();
    q.transaction()->commit();

    // Only the operator who opened the session may close it. For another one the name is fetched
    // and shown as "[4-MARIA]", and nothing changes.
    if (codUsu != iCodUsuario && codUsu > 0) {
        sUsuarioCaixa = QLatin1Char('[') + QString::number(codUsu) + QLatin1Char('-') +
                        DM->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                                QStringLiteral("COD_USU"), codUsu) +
                        QLatin1Char(']');
        MensagemAtencao(QStringLiteral("Este caixa esta aberto com o usuário ") + sUsuarioCaixa);
        return;
    }
    // 0 is what is left when the query found no open session.
    if (codigo < 1) {
        MensagemAtencao(QStringLiteral("Não Existe Caixa para Fechar"));
        return;
    }
    // Set before the screen opens, so the closing works on the session just found and not on an
    // older number.
    iIdCaixa = codigo;
    PedidoTela p;
    p.campos.insert(QStringLiteral("sDataCaixaFechamento"), DateToStr(dataAbre));
    AbreModal(Telas::Fechamento, p);
    // Asked once more after the screen, because the closing may have been completed or given up.
    DM->VerificaCaixaAberto(0);
}

void TFrmPadraoVidODo::L013Click()
{
    if (!DM->VerificaSituacaoCaixa())
        return;
    PedidoTela p;
    // Withdrawal and supply share one screen, told apart by this tag: 0 for Sangria, 1 for
    // Suprimento.
    p.tag = 0;
    AbreModal(Telas::EntradaValores, p);
}

void TFrmPadraoVidODo::L014Click()
{
    if (!DM->VerificaSituacaoCaixa())
        return;
    PedidoTela p;
    p.tag = 1;
    AbreModal(Telas::EntradaValores, p);
}

void TFrmPadraoVidODo::C204Click()
{
    // The permission is asked before the tab is made, so a refused user does not get the screen at
    // all.
    if (!DM->Acesso(QStringLiteral("C204"), QStringLiteral("I"), -1)) {
        MensagemAtencao(QStringLiteral("Você não tem permissão para efetuar esta operação."));
        return;
    }
    AbreAba(Telas::ConsVendaCaixa, {});
}

void TFrmPadraoVidODo::M001Click()
{
    if (!DM->VerificaSituacaoCaixa())
        return;
    // The register's settings hide the menu item on every NFC-e or
    // non-fiscal register; only an item both hidden and disabled refuses.
    if (!M001->isVisible() && !ItemHabilitado(M001)) {
        MensagemAtencao(QStringLiteral("Não autorizado"));
        return;
    }
    // The clock and the count of pending receipts rest for the whole sale. The start at the end of
    // this method is reached with or without a screen.
    Timer1->stop();
    RegistraLogUsuario(QStringLiteral("Entrou"), QStringLiteral("FrmVendasCaixa"));
    GravaLogOperacao(QStringLiteral("Criar - FrmVendasCaixa"));
    PedidoTela p;
    p.tag = 0; // a sale of the checkout, not of a table
    QWidget *tela = CriaTela(Telas::VendasCaixa, this, p);
    if (tela) {
        // The screen may free itself while it runs. The guarded pointer is null in that case, and
        // deleting null does nothing.
        QPointer<QWidget> vivo(tela);
        // Set up before exec(), which does not return until the sale screen ends.
        EscondeQuandoAtiva(tela);
        if (auto *dlg = qobject_cast<QDialog *>(tela))
            dlg->exec();
        delete vivo.data();
        VoltaAoPrimeiroPlano();
    }
    Timer1->start();
}

// Back on the screen with the keyboard: without a window manager nobody
// else gives it, and the cashier's next key would reach no window.
void TFrmPadraoVidODo::VoltaAoPrimeiroPlano()
{
    // This show runs FormShow again, but with Tag at 1 it only renews the clock.
    show();
    raise();
    // On an online station the activation also leads to FormActivate, so the date of the stock is
    // checked again after each sale.
    activateWindow();
}

// The main window leaves the screen once the screen standing in for it has
// the keyboard, not before: hidden first, it would take with it the keys
// typed while the new screen opens (the X server sends them to the window
// that had the focus).
void TFrmPadraoVidODo::EscondeQuandoAtiva(QWidget *tela)
{
    class Vigia : public QObject {
    public:
        // The watcher is a child of the screen it watches and goes away with it. Its delayed call
        // goes too, so a screen closed within 1.5 seconds does not hide the main window after it
        // has come back.
        Vigia(QWidget *janela, QWidget *tela) : QObject(tela), m_janela(janela)
        {
            tela->installEventFilter(this);
            // A screen that never gets the keyboard (no window manager
            // giving it) must not leave the main window behind it for good.
            QTimer::singleShot(1500, this, [this] { esconde(); });
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::WindowActivate)
                esconde();
            // The event is only observed and goes on to the screen as usual.
            return false;
        }

    private:
        void esconde()
        {
            if (m_janela)
                m_janela->hide();
            // Deleted later and not at once, because this can run inside the watcher's own event
            // filter. If both the activation and the timer get here first, the second hide changes
            // nothing.
            deleteLater();
        }
        QPointer<QWidget> m_janela;
    };
    new Vigia(this, tela);
}

void TFrmPadraoVidODo::btnEcfClick()
{
    const bool tinhaFoco = focusWidget() == btnEcf;
    // Disabled while the sale runs, so another Enter or click cannot open a second sale screen
    // over the first.
    btnEcf->setEnabled(false);
    M001Click();
    btnEcf->setEnabled(true);
    // Disabling the button passed the focus on; it comes back for the next Enter.
    if (tinhaFoco)
        btnEcf->setFocus(Qt::OtherFocusReason);
}

void TFrmPadraoVidODo::M015Click()
{
    AbreModal(Telas::SelfService, {});
}

void TFrmPadraoVidODo::M016Click()
{
    // The command follows the state of the whole Restaurante menu: hidden or disabled, it does
    // nothing and says nothing.
    if (!M014->menuAction()->isVisible() || !M014->menuAction()->isEnabled())
        return;
    AbreModal(Telas::Mesas, {});
}

void TFrmPadraoVidODo::M017Click()
{
    if (!DM->VerificaSituacaoCaixa())
        return;
    // Stricter than M001Click: being hidden is enough for a refusal here.
    if (!M017->isVisible() || !M017->isEnabled()) {
        MensagemAtencao(QStringLiteral("Não autorizado"));
        return;
    }
    PedidoTela p;
    p.tag = 0;
    QWidget *tela = CriaTela(Telas::MesasAtendimento, this, p);
    if (tela) {
        QPointer<QWidget> vivo(tela);
        EscondeQuandoAtiva(tela);
        if (auto *dlg = qobject_cast<QDialog *>(tela)) {
            // The table screen hides itself while the sale of a tab runs and
            // comes back after it: it ends when closed, not when hidden (which
            // would end exec()).
            QEventLoop laco;
            // Two ways out: finished when the screen is closed, destroyed when it is deleted
            // without that. Without the second, a deleted screen would leave this loop waiting for
            // good.
            connect(dlg, &QDialog::finished, &laco, &QEventLoop::quit);
            connect(dlg, &QObject::destroyed, &laco, &QEventLoop::quit);
            // exec() would make the dialog modal by itself; with show() and a loop of its own it
            // has to be set by hand, before the show.
            dlg->setWindowModality(Qt::ApplicationModal);
            dlg->show();
            laco.exec(QEventLoop::DialogExec);
        }
        delete vivo.data();
        VoltaAoPrimeiroPlano();
    }
}

void TFrmPadraoVidODo::btnMesasAtendimentoClick()
{
    // The button takes the menu's path, so the checks of the register and of the permission hold
    // for both.
    M017Click();
}

void TFrmPadraoVidODo::M019Click()
{
    AbreModal(Telas::ContasRecRec, {});
}

void TFrmPadraoVidODo::M018Click()
{
    // The kitchen screen is kept between calls. While m_cozinha holds one, the command shows that
    // same screen again and does not make another; it is not modal, so this window stays usable
    // beside it.
    if (!m_cozinha) {
        m_cozinha = CriaTela(Telas::ControleDeCozinha, nullptr, {});
        if (!m_cozinha)
            return;
    }
    m_cozinha->show();
    m_cozinha->raise();
}

void TFrmPadraoVidODo::MenuTEF1Click()
{
    // iTefModo comes from the register's row in CarregaCaixa. The modes other than 2 and 3 get the
    // explanation and no screen.
    if (iTefModo != 2 && iTefModo != 3) {
        MensagemAtencao(QStringLiteral("O TEF não está ativo neste caixa.\r"
                                       "O menu TEF funciona com o TEF discado: no cadastro do caixa, modo de TEF 2 ou 3."));
        return;
    }
    PedidoTela p;
    p.tag = 1;
    // The administrative menu only: no sale, cheque or cheque query buttons.
    p.campos.insert(QStringLiteral("OcultaBotoes"), QStringList{QStringLiteral("btnVendas"), QStringLiteral("btnCheque"),
                                                                QStringLiteral("btnConsultarCheque")});
    AbreModal(Telas::TefDiscado, p);
}

void TFrmPadraoVidODo::MI_CAD_CLI_SIMPClick()
{
    // With Cadastros hidden for this company the command does nothing, however it was reached. The
    // product command below keeps the same rule.
    if (!MI_CADASTROS->menuAction()->isVisible() || !MI_CAD_CLI_SIMP->isVisible())
        return;
    AbreAba(Telas::CadClienteSimplificado, {});
}

void TFrmPadraoVidODo::MI_CAD_PRO_SIMPClick()
{
    if (!MI_CADASTROS->menuAction()->isVisible() || !MI_CAD_PRO_SIMP->isVisible())
        return;
    AbreAba(Telas::CadProdutoSimplificado, {});
}

void TFrmPadraoVidODo::AlteraodePreoporCodBarra1Click()
{
    AbreAba(Telas::AlteracaoDePrecoCodBarra, {});
}

void TFrmPadraoVidODo::chkNFCE_SIT_NORMALClick()
{
    // The handlers only set the letter: "N", "C" or "A". The rest follows from it in
    // AplicaFormaEnvioNFCe, so the ticks and the emission code cannot drift apart.
    sFormaEnvioNFCe = QStringLiteral("N");
    AplicaFormaEnvioNFCe();
}

void TFrmPadraoVidODo::chkNFCE_SIT_CONTINGENCIAClick()
{
    sFormaEnvioNFCe = QStringLiteral("C");
    AplicaFormaEnvioNFCe();
}

void TFrmPadraoVidODo::chkNFCE_SIT_AUTOMATICOClick()
{
    sFormaEnvioNFCe = QStringLiteral("A");
    AplicaFormaEnvioNFCe();
}

void TFrmPadraoVidODo::AplicaFormaEnvioNFCe()
{
    // Turns the letter into an emission code and a tick: "N" gives 0, "C" gives 8 and "A" gives 0
    // as well, so normal and automatic differ only in the letter. An unknown letter leaves the
    // code and the ticks as they were.
    QAction *marcado = nullptr;
    if (sFormaEnvioNFCe == QLatin1String("N")) {
        iFormaEmissaoNFCe = 0;
        marcado = chkNFCE_SIT_NORMAL;
    } else if (sFormaEnvioNFCe == QLatin1String("C")) {
        iFormaEmissaoNFCe = 8;
        marcado = chkNFCE_SIT_CONTINGENCIA;
    } else if (sFormaEnvioNFCe == QLatin1String("A")) {
        iFormaEmissaoNFCe = 0;
        marcado = chkNFCE_SIT_AUTOMATICO;
    }
    // setChecked does not emit triggered, so correcting the ticks does not run the three handlers
    // again.
    for (QAction *a : {chkNFCE_SIT_NORMAL, chkNFCE_SIT_CONTINGENCIA, chkNFCE_SIT_AUTOMATICO})
        if (marcado)
            a->setChecked(a == marcado);
    // Keep the item ticked even when the user clicked the ticked one.
    if (!marcado)
        return;
    // The new code is passed on only when a routine is registered for it; the globals and the
    // ticks have been changed by then in any case.
    if (RotinaDisponivel(Telas::AplicaFormaEmissao)) {
        PedidoTela p;
        p.campos.insert(QStringLiteral("FormaEmissao"), iFormaEmissaoNFCe);
        ExecutaRotina(Telas::AplicaFormaEmissao, p);
    }
}

namespace {

void GravaMarca(QAction *a, const char *arquivo, const char *secao, const char *chave)
{
    // The item's mark was flipped by the click; the key follows it.
    try {
        // "S" and "N" are the values FormShow reads back at the next start, so file, section and
        // key must be the same in both places.
        GravaValorIni(QString::fromLatin1(arquivo), QString::fromLatin1(secao), QString::fromLatin1(chave),
                      a->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    } catch (const std::exception &e) {
        // The mark goes back to what is stored: it must never show an option
        // that was not kept.
        a->setChecked(LeValorIni(QString::fromLatin1(arquivo), QString::fromLatin1(secao), QString::fromLatin1(chave)) ==
                      QLatin1String("S"));
        MensagemAtencao(QString::fromUtf8(e.what()));
    }
}

} // namespace

void TFrmPadraoVidODo::SelCliClick()
{
    GravaMarca(SelCli, kVidOdo, "VENDAS", "SELCLI");
}

void TFrmPadraoVidODo::SelCliFecClick()
{
    GravaMarca(SelCliFec, kVidOdo, "VENDAS", "SelCliFec");
}

void TFrmPadraoVidODo::AgrupaItensMesa1Click()
{
    GravaMarca(AgrupaItensMesa1, "Paf_Ecf.ini", "CONFIGURACOES", "AGRUPAR_ITENS");
}

void TFrmPadraoVidODo::AbreGaveta1Click()
{
    // The drawer index was read from the register's row. The result is the reason for a failure,
    // and an empty text means there is nothing to tell.
    const QString motivo = AbreGavetaMotivo(iIndiceGaveta);
    if (!motivo.isEmpty())
        MensagemAtencao(motivo);
}

void TFrmPadraoVidODo::AtualizaTabelaIBPT1Click()
{
    // The update starts with the connectivity check and stops silently when
    // it fails: the command says so instead.
    if (LeServico(QStringLiteral("TesteInternet")).isEmpty()) {
        MensagemAtencao(QStringLiteral("A tabela IBPT não foi atualizada: a verificação de conexão com a internet não "
                                       "está configurada.\rInforme os endereços em VidOdo.ini [Servicos] TesteInternet."));
        return;
    }
    // The cashier asked for it: test the connection again even after an
    // earlier failure.
    if (iStatusInternet == 0)
        iStatusInternet = -1;
    // An earlier failure is remembered as 0 in iStatusInternet, which is why it was put to -1
    // above: this call then tests the addresses again.
    if (!VerificaInternet()) {
        MensagemAtencao(QStringLiteral("A tabela IBPT não foi atualizada: sem conexão com a internet (nenhum endereço "
                                       "de VidOdo.ini [Servicos] TesteInternet respondeu)."));
        return;
    }
    ExecutaRotina(Telas::AtualizaTabelaIBPT);
}

void TFrmPadraoVidODo::AtualizaPromoo1Click()
{
    AbreModal(Telas::AtualizaPromocao, {});
}

void TFrmPadraoVidODo::btnEnviarEmailClick()
{
    AbreModal(Telas::SendEmail, {});
}

void TFrmPadraoVidODo::btnSuporteClick()
{
    ExecutaRotina(Telas::AbreAcessoRemoto);
}

void TFrmPadraoVidODo::btnNfceNaoAutorizadasClick()
{
    // Hidden at once, before the screen is created, so the warning cannot be pressed a second time
    // meanwhile.
    btnNfceNaoAutorizadas->hide();
    AbreGerenciarNFCe(true);
}

void TFrmPadraoVidODo::btnGerenciarNFCeClick()
{
    AbreGerenciarNFCe(false);
}

void TFrmPadraoVidODo::AbreGerenciarNFCe(bool bTodasAsDatas)
{
    // A screen already open is brought to the front and told by name to show all dates, so
    // MostraTodasAsDatas must stay a slot or an invokable method there. A new screen gets the same
    // wish as a field when it is created.
    if (QWidget *aberta = m_abas.value(Telas::GerenciarNFCe)) {
        AbreAba(Telas::GerenciarNFCe, {});
        if (bTodasAsDatas)
            QMetaObject::invokeMethod(aberta, "MostraTodasAsDatas");
        return;
    }
    PedidoTela p;
    if (bTodasAsDatas)
        p.campos.insert(QStringLiteral("TodasAsDatas"), true);
    AbreAba(Telas::GerenciarNFCe, p);
    // AbreAba returns nothing, so the screen is looked up in m_abas; null means it was not created
    // and the warning is not held back.
    QWidget *tela = m_abas.value(Telas::GerenciarNFCe);
    if (!tela)
        return;
    // Held off while the screen exists; back when it closes.
    btnNfceNaoAutorizadas->hide();
    btnNfceNaoAutorizadasTag = 1;
    // Once the screen is gone the tag returns to 0, and the next count can show the warning again.
    // The destructor cuts this connection first, so a tab that dies with the window does not call
    // back into it.
    connect(tela, &QObject::destroyed, this, [this] { btnNfceNaoAutorizadasTag = 0; });
}

void TFrmPadraoVidODo::Sair1Click()
{
    // Ends the program at once, without the close handler.
    m_fechado = true;
    EncerraLaco();
}

void TFrmPadraoVidODo::MI_CADASTROSClick()
{
    // Tied to the opening of each top menu, not only Cadastros, so a lost connection is noticed
    // before an item can be chosen.
    if (DM)
        DM->VerificaConexaoBanco();
}
