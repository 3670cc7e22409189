/*
 * Builds and feeds a separate window, placed on the second screen when there is one, that stacks
 * three pages: a logo, a QR code panel with a status and a value, and a sale's items with their
 * total. Showing the window always returns it to the logo page and reloads the picture.
 * CarregaItens reads a whole sale, while AcrescentaItens adds rows to the one already listed; both
 * end on the items page. The sale code in m_venda and the model's last order number decide between
 * the two. The constructor uses DM's database, so DM must exist first.
 */
#include "sale/screens/UMonitorDuplo.h"

#include "core/data/Arquivos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "platform/base/Format.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/ItensVenda.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// Set at the end of the constructor and cleared on closing; being a QPointer, it also turns null
// if the window is destroyed without being closed.
QPointer<TfrmMonitorDuplo> frmMonitorDuplo;

TfrmMonitorDuplo::TfrmMonitorDuplo(QWidget *parent)
    : QWidget(parent, Qt::Window), IBTRItensGrid(&DM->IBDatabase)
{
    setObjectName(QStringLiteral("frmMonitorDuplo"));
    setWindowTitle(QStringLiteral("Monitor Duplo"));
    // Together with the NoFocus policies, this keeps the keyboard in the window being used when
    // this one appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    pc = new QStackedWidget(this);
    pc->setObjectName(QStringLiteral("pc"));

    tsLogo = new QWidget;
    tsLogo->setObjectName(QStringLiteral("tsLogo"));
    tsLogo->setAutoFillBackground(true);
    tsLogo->setStyleSheet(QStringLiteral("background-color: white;"));
    Image = new QLabel(tsLogo);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(tsLogo))->addWidget(Image);

    tsPix = new QWidget;
    tsPix->setObjectName(QStringLiteral("tsPix"));
    pnlQrCode = new QWidget(tsPix);
    pnlQrCode->setObjectName(QStringLiteral("pnlQrCode"));
    // Page 1 stays blank until this panel is shown, even when it is the current page.
    pnlQrCode->hide();
    pnFluxoStatus = new QLabel(QStringLiteral("RECEBENDO"), pnlQrCode);
    pnFluxoStatus->setObjectName(QStringLiteral("pnFluxoStatus"));
    pnFluxoStatus->setAlignment(Qt::AlignCenter);
    pnFluxoStatus->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 20pt; background-color: #1f6f3a;"));
    imgQrCode = new QLabel(pnlQrCode);
    imgQrCode->setObjectName(QStringLiteral("imgQrCode"));
    imgQrCode->setAlignment(Qt::AlignCenter);
    imgQrCode->setScaledContents(false);
    edtValor = new EditValor(QStringLiteral("R$ ,#0.00"), pnlQrCode);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setReadOnly(true);
    edtValor->setAlignment(Qt::AlignCenter);
    edtValor->setFocusPolicy(Qt::NoFocus);
    auto *pix = new QVBoxLayout(pnlQrCode);
    pix->addWidget(pnFluxoStatus);
    pix->addWidget(imgQrCode, 1);
    pix->addWidget(edtValor);
    (new QVBoxLayout(tsPix))->addWidget(pnlQrCode);

    tsItens = new QWidget;
    tsItens->setObjectName(QStringLiteral("tsItens"));
    qBuscaItensGrid = new ModeloItensVenda(this);
    gridItens = new GradeItensVenda(tsItens);
    gridItens->setObjectName(QStringLiteral("gridItens"));
    gridItens->setModel(qBuscaItensGrid);
    gridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridItens->setFocusPolicy(Qt::NoFocus);
    gridItens->verticalHeader()->hide();
    QFont f = gridItens->font();
    f.setPointSize(14);
    gridItens->setFont(f);
    qBuscaItensGrid->setFonte(f);
    gridItens->setColumnWidth(0, 30);
    gridItens->setColumnWidth(1, 335);
    gridItens->setColumnWidth(2, 65);
    gridItens->setColumnWidth(3, 80);
    gridItens->setColumnWidth(4, 100);
    auto *barra = new QWidget(tsItens);
    barra->setObjectName(QStringLiteral("pnlTotal"));
    barra->setStyleSheet(QStringLiteral("background-color: #808080; color: white;"));
    auto *rotulo = new QLabel(QStringLiteral("Valor Total (R$)"), barra);
    edtRzTotalVenda = new QLabel(QStringLiteral("0,00"), barra);
    edtRzTotalVenda->setObjectName(QStringLiteral("edtRzTotalVenda"));
    edtRzTotalVenda->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtRzTotalVenda->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 28pt;"));
    auto *lb = new QHBoxLayout(barra);
    lb->addWidget(rotulo);
    lb->addWidget(edtRzTotalVenda, 1);
    auto *li = new QVBoxLayout(tsItens);
    li->addWidget(gridItens, 1);
    li->addWidget(barra);

    // The order of these calls fixes the indexes MostraPagina takes: 0 logo, 1 QR code, 2 items.
    pc->addWidget(tsLogo);
    pc->addWidget(tsPix);
    pc->addWidget(tsItens);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pc);

    // The description takes the room the window has, once it has its size.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(3000);
    Timer2->setSingleShot(true);
    // The other four columns take 30 + 65 + 80 + 100 = 275 pixels, so 340 leaves 65 spare: a
    // window 1024 wide gives the description 684. Below 440 the minimum of 100 holds. From here on
    // m_larguraFinal lets resizeEvent apply the same sum.
    connect(Timer2, &QTimer::timeout, this, [this] {
        m_larguraFinal = true;
        gridItens->setColumnWidth(1, qMax(100, width() - 340));
    });
    frmMonitorDuplo = this;
}

TfrmMonitorDuplo::~TfrmMonitorDuplo()
{
    // The items are read in this window's own transaction, which ends here with it.
    IBTRItensGrid.rollbackQuietly();
}

void TfrmMonitorDuplo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmMonitorDuplo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_larguraFinal)
        gridItens->setColumnWidth(1, qMax(100, width() - 340));
}

// Called from showEvent, when the native window already exists and windowHandle() can be given a
// screen. The move comes before maximizing so that the window fills the second screen and not the
// one it was on. With a single screen it is just maximized where it is.
void TfrmMonitorDuplo::FormShow()
{
    const QList<QScreen *> telas = QGuiApplication::screens();
    if (telas.size() >= 2 && windowHandle())
        windowHandle()->setScreen(telas.at(1));
    if (telas.size() >= 2)
        move(telas.at(1)->geometry().topLeft());
    setWindowState(windowState() | Qt::WindowMaximized);
    MostraPagina(0);
    Timer2->start();
    CarregaLogo();
}

// Takes the first configured file that exists, in the order CAIXA_ABERTO, NFCE, NFE,
// ORC_MODELO_03.
void TfrmMonitorDuplo::CarregaLogo()
{
    const auto existe = [](const QString &f) { return !f.isEmpty() && QFileInfo::exists(f); };
    QString arquivo = RetornaArquivoBanco(QStringLiteral("CAIXA_ABERTO"));
    if (!existe(arquivo))
        arquivo = RetornaArquivoBanco(QStringLiteral("NFCE"));
    if (!existe(arquivo)) {
        arquivo = RetornaArquivoBanco(QStringLiteral("NFE"));
        if (existe(arquivo)) {
            // The banner shows only while the NFE file cannot be loaded as a picture; otherwise
            // the logo replaces it below.
            QPixmap banner(QStringLiteral("BannerPaf.png"));
            if (!banner.isNull())
                Image->setPixmap(banner);
        } else {
            arquivo = RetornaArquivoBanco(QStringLiteral("ORC_MODELO_03"));
        }
    }
    m_logo = existe(arquivo) ? arquivo : QString();
    if (m_logo.isEmpty())
        return;
    const QPixmap logo(m_logo);
    // Fits the picture within 800 x 600 without distortion, so 1600 x 900 becomes 800 x 450;
    // smaller ones are enlarged.
    if (!logo.isNull())
        Image->setPixmap(logo.scaled(QSize(800, 600), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmMonitorDuplo::CarregaItens(int iCodigoVenda, Currency cTotal)
{
    // No sale counts as loaded during the read: if it throws, the next AcrescentaItens finds a
    // different code and reloads everything.
    m_venda = -1;
    qBuscaItensGrid->Carrega(LeItensVenda(DM->IBDatabase, IBTRItensGrid, iCodigoVenda), bTruncar);
    m_venda = iCodigoVenda;
    if (qBuscaItensGrid->rowCount() > 0)
        gridItens->scrollToBottom();
    edtRzTotalVenda->setText(FormatFloat(QStringLiteral("##0.00"), cTotal));
    MostraPagina(2);
}

void TfrmMonitorDuplo::AcrescentaItens(int iCodigoVenda, int depoisDe, const pdv::db::ResultSetPtr &novos,
                                       Currency cTotal)
{
    // New rows are appended only if the list holds this sale and ends exactly at depoisDe. With a
    // list ending at 7, rows following 7 are added; rows following 9 would leave a gap, so the
    // sale is read again and novos is not used.
    if (m_venda != iCodigoVenda || qBuscaItensGrid->UltimaOrdem() != depoisDe) {
        CarregaItens(iCodigoVenda, cTotal);
        return;
    }
    qBuscaItensGrid->Acrescenta(novos, bTruncar);
    if (qBuscaItensGrid->rowCount() > 0)
        gridItens->scrollToBottom();
    edtRzTotalVenda->setText(FormatFloat(QStringLiteral("##0.00"), cTotal));
    MostraPagina(2);
}

void TfrmMonitorDuplo::MostraPagina(int pagina)
{
    // Out-of-range pages are clamped: -1 shows the logo, 5 the items.
    pc->setCurrentIndex(qBound(0, pagina, 2));
}

int TfrmMonitorDuplo::Pagina() const
{
    return pc->currentIndex();
}

void TfrmMonitorDuplo::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Cleared at once because deleteLater destroys the window only when control is back in the
    // event loop, and until then the pointer would still lead to a closed window.
    frmMonitorDuplo = nullptr;
    deleteLater();
}
