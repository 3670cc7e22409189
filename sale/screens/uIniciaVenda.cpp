/*
 * Shows a full-screen "CAIXA ABERTO" window that waits for the first product code and passes it to
 * the sale screen. The window works on the sale screen through m_venda, copying its look and check
 * box on opening and writing changes back as they happen. Key presses go through Tecla, while
 * eventFilter watches for the release of Ctrl, which ends what the press began. Enter with a code
 * fills the sale screen's field, starts its Timer2 and closes this window. The document model and
 * the current sale are shared globals.
 */
#include "sale/screens/uIniciaVenda.h"

#include "core/data/Arquivos.h"
#include "core/data/Gaveta.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/rules/ProdutoVenda.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmIniciaVenda::TfrmIniciaVenda(TFrmVendasCaixa *venda, QWidget *parent) : QDialog(parent), m_venda(venda)
{
    setObjectName(QStringLiteral("frmIniciaVenda"));
    setWindowTitle(QStringLiteral("Inicia Venda"));
    // A frameless window has no title bar to close it with, hence the X button and the keys.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("#frmIniciaVenda { background-color: white; } "
                                 "QLineEdit:focus { border: 3px solid #FFB000; }"));

    auto *topo = new QLabel(QStringLiteral("CAIXA ABERTO"), this);
    topo->setObjectName(QStringLiteral("pnlTopo"));
    topo->setAlignment(Qt::AlignCenter);
    QFont grande = font();
    grande.setPointSize(26);
    grande.setBold(true);
    topo->setFont(grande);
    topo->setStyleSheet(QStringLiteral("background-color: #008000; color: white; padding: 6px;"));

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    // The custom policy makes the label emit a signal on right click; its point is relative to the
    // label and must be mapped to the screen for the menu.
    Image->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    QAction *tamanho = PopupMenu1->addAction(QStringLiteral("Visualizar Tamanho Imagem"));
    tamanho->setObjectName(QStringLiteral("VisualizarTamanhoPainel1"));
    connect(tamanho, &QAction::triggered, this, &TfrmIniciaVenda::VisualizarTamanhoPainel1Click);
    connect(Image, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(Image->mapToGlobal(p)); });

    auto *barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("pnlBarra"));
    barra->setStyleSheet(QStringLiteral("#pnlBarra { background-color: #E3E3E3; }"));
    EdtCodBarra = new QLineEdit(barra);
    EdtCodBarra->setObjectName(QStringLiteral("EdtCodBarra"));
    QFont medio = font();
    medio.setPointSize(20);
    EdtCodBarra->setFont(medio);
    EdtCodBarra->setMinimumWidth(320);
    MaiusculasAoDigitar(EdtCodBarra);
    chkCpfNoCupom = new QCheckBox(QStringLiteral("CPF NO CUPOM"), barra);
    chkCpfNoCupom->setObjectName(QStringLiteral("chkCpfNoCupom"));
    // The check box and the X button take no focus, so typing keeps going to the code field.
    chkCpfNoCupom->setFocusPolicy(Qt::NoFocus);
    auto *dicas = new QLabel(QStringLiteral("[F2] Consulta Produto   [F4] Troca Cliente   [Alt + P] Consulta Produto Avulso   "
                                            "[Alt + G] Abre Gaveta   [Alt + F4] ou [ESC] Fechar"),
                             barra);
    dicas->setWordWrap(true);
    AdvOfficeImage1 = new QPushButton(QStringLiteral("X"), barra);
    AdvOfficeImage1->setObjectName(QStringLiteral("AdvOfficeImage1"));
    AdvOfficeImage1->setToolTip(QStringLiteral("Sair"));
    AdvOfficeImage1->setFocusPolicy(Qt::NoFocus);
    connect(AdvOfficeImage1, &QPushButton::clicked, this, &QDialog::reject);
    auto *lb = new QHBoxLayout(barra);
    lb->addWidget(EdtCodBarra);
    lb->addWidget(chkCpfNoCupom);
    lb->addWidget(dicas, 1);
    lb->addWidget(AdvOfficeImage1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(topo);
    layout->addWidget(Image, 1);
    layout->addWidget(barra);

    connect(chkCpfNoCupom, &QCheckBox::clicked, this, &TfrmIniciaVenda::chkCpfNoCupomClick);
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) { return Tecla(ke, alvo); });
    // Needed beside TeclasForm for the key releases of the code field, which eventFilter handles.
    EdtCodBarra->installEventFilter(this);
}

TfrmIniciaVenda::~TfrmIniciaVenda() = default;

void TfrmIniciaVenda::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events must not reload the picture or copy the check box state again.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmIniciaVenda::FormShow()
{
    QString figura;
    // An error here leaves figura empty, which leads to the local caixa.png just as a path to a
    // missing file does. If that cannot be loaded either, the window opens without a picture.
    try {
        figura = RetornaArquivoBanco(QStringLiteral("CAIXA_ABERTO"));
    } catch (const std::exception &) {
    }
    if (figura.isEmpty() || !QFile::exists(figura))
        figura = QDir(PastaProgramaIni()).filePath(QStringLiteral("caixa.png"));
    QPixmap p;
    if (QFile::exists(figura) && p.load(figura)) {
        // The picture's own size, noted before scaling. It is fitted into 900 x 520 with its
        // proportions kept: 1800 x 520 becomes 900 x 260.
        Image->setProperty("largura", p.width());
        Image->setProperty("altura", p.height());
        Image->setPixmap(p.scaled(QSize(900, 520), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    chkCpfNoCupom->setVisible(iModeloDocumento != MODELO_NAO_FISCAL);
    // m_venda may be null; the window then keeps its own title and an unticked box.
    if (m_venda) {
        setWindowTitle(m_venda->windowTitle());
        chkCpfNoCupom->setChecked(m_venda->chkCpfNoCupom->isChecked());
        // The code field shows the sale's document model, as the sale screen's.
        EdtCodBarra->setStyleSheet(m_venda->edtCodBarra->styleSheet());
    }
    showMaximized();
    EdtCodBarra->setFocus(Qt::OtherFocusReason);
}

bool TfrmIniciaVenda::Tecla(QKeyEvent *ke, QWidget *alvo)
{
    const int k = ke->key();
    const bool alt = ke->modifiers() & Qt::AltModifier;
    // Keys tested from here down to F4 work whichever widget has the focus.
    if (alt && (k == Qt::Key_P || k == Qt::Key_F1)) {
        ConsultaPrecoVenda(this);
        return true;
    }
    // Alt with 7 opens the drawer only from the numeric keypad; the 7 of the main row does not
    // count.
    if (alt && (k == Qt::Key_G || (k == Qt::Key_7 && (ke->modifiers() & Qt::KeypadModifier)))) {
        AbreGaveta(iIndiceGaveta);
        return true;
    }
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Plain F4 only: Alt+F4 must fall through so that it can close the window. The customer
    // reaches the sale only when one was chosen.
    if (k == Qt::Key_F4 && !alt) {
        ClienteVenda c;
        if (m_venda && SelecionaClienteVenda(this, m_venda->iCodCliente, c))
            m_venda->AplicaCliente(c);
        EdtCodBarra->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The remaining keys belong to the code field; elsewhere they are left unhandled.
    if (alvo != EdtCodBarra)
        return false;
    // Holding Ctrl for iTempoTecla milliseconds lets the sale screen's TimerEcf fire, and only
    // while no sale is open. Auto-repeated presses are skipped because each would restart the
    // timer and it would not run out. False lets the key go on as usual.
    if (k == Qt::Key_Control && !ke->isAutoRepeat() && iCodVendaAtual == 0 && iTempoTecla > 0 && m_venda) {
        m_venda->TimerEcf->setInterval(iTempoTecla);
        m_venda->TimerEcf->start();
        return false;
    }
    if (k == Qt::Key_F2) {
        ProdutoCapturado p;
        // The field gets the product code or the bar code, depending on the station's setting. The
        // code is only filled in; Enter is still needed to start the sale.
        if (ConsultaProdutoVenda(this, 8, QString(), p))
            EdtCodBarra->setText(ConsultaPorCodigoEstacao() ? QString::number(p.codProduto) : p.codigoBarra);
        EdtCodBarra->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // Blank input does not close the window; the cursor just goes back to the field.
        if (EdtCodBarra->text().trimmed().isEmpty()) {
            EdtCodBarra->setEnabled(true);
            EdtCodBarra->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // The code must be in the sale screen's field before Timer2 starts, since the timer's work
        // runs later from the event loop and not within this key press.
        if (m_venda) {
            m_venda->edtCodBarra->setEnabled(true);
            m_venda->edtCodBarra->setText(EdtCodBarra->text());
            m_venda->show();
            m_venda->Timer2->start();
        }
        EdtCodBarra->clear();
        accept();
        return true;
    }
    return false;
}

bool TfrmIniciaVenda::eventFilter(QObject *watched, QEvent *event)
{
    // Letting go of Ctrl stops the timer, so a short press changes nothing. If it did fire, the
    // document model may be another one, so the field's style and the check box's visibility are
    // read again.
    if (watched == EdtCodBarra && event->type() == QEvent::KeyRelease && m_venda) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Control && !ke->isAutoRepeat() && iCodVendaAtual == 0) {
            m_venda->TimerEcf->stop();
            EdtCodBarra->setStyleSheet(m_venda->edtCodBarra->styleSheet());
            chkCpfNoCupom->setVisible(iModeloDocumento != MODELO_NAO_FISCAL);
        }
    }
    // The release is only observed here; the base class still gets the event.
    return QDialog::eventFilter(watched, event);
}

void TfrmIniciaVenda::chkCpfNoCupomClick()
{
    if (EdtCodBarra->isEnabled())
        EdtCodBarra->setFocus(Qt::OtherFocusReason);
    // Together with the copy made in FormShow, this keeps both check boxes equal while the window
    // is open.
    if (m_venda)
        m_venda->chkCpfNoCupom->setChecked(chkCpfNoCupom->isChecked());
}

void TfrmIniciaVenda::VisualizarTamanhoPainel1Click()
{
    // Reports the size of the label, the room available to the picture, and not the size of the
    // picture itself.
    MensagemAtencao(QStringLiteral("Esta tela tem o tamanho em: \rAltura: %1px\rLargura: %2px\r\rNome do Arquivo CAIXA.PNG "
                                   "dentro da pasta do sistema")
                        .arg(Image->height())
                        .arg(Image->width()));
    EdtCodBarra->setFocus(Qt::OtherFocusReason);
}

void MostraIniciaVenda(TFrmVendasCaixa *venda)
{
    // The sale screen is both the source of the data and the Qt parent. exec() blocks until the
    // window closes, and its result is not needed because Tecla has already handed the code over.
    TfrmIniciaVenda tela(venda, venda);
    tela.exec();
}
