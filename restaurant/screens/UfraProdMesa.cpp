/*
 * Implements a product button that feeds the screen owning it. On the table screen it fills that
 * screen's fields and calls their exit handlers in the order a user typing would, then launches
 * the item; on the sale screen it hands the quantity to DigitaNaVenda. The quantity lives in three
 * edits: the visible one, and two hidden ones with the starting value and the step. Owners set
 * iTela before DefineProduto, which builds the style from it.
 */
#include "restaurant/screens/UfraProdMesa.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "platform/ui/TextoElidido.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/USaboresAdicionais.h"
#include "sale/screens/EditValor.h"
#include "scales/VUZoBAL.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// A colour as the board rows store it: a name of the colour constants
// ("clYellow") or a number (decimal or "$" hex, blue-green-red order).
QColor CorDaLinha(const QString &texto)
{
    // The keys are lower case because the lookup lowers the text first; a name added with capitals
    // would never match.
    static const QHash<QString, QColor> nomes = {
        {QStringLiteral("clblack"), QColor(0, 0, 0)},        {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clgreen"), QColor(0, 128, 0)},      {QStringLiteral("clolive"), QColor(128, 128, 0)},
        {QStringLiteral("clnavy"), QColor(0, 0, 128)},       {QStringLiteral("clpurple"), QColor(128, 0, 128)},
        {QStringLiteral("clteal"), QColor(0, 128, 128)},     {QStringLiteral("clgray"), QColor(128, 128, 128)},
        {QStringLiteral("clsilver"), QColor(192, 192, 192)}, {QStringLiteral("clred"), QColor(255, 0, 0)},
        {QStringLiteral("cllime"), QColor(0, 255, 0)},       {QStringLiteral("clyellow"), QColor(255, 255, 0)},
        {QStringLiteral("clblue"), QColor(0, 0, 255)},       {QStringLiteral("clfuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("claqua"), QColor(0, 255, 255)},     {QStringLiteral("clwhite"), QColor(255, 255, 255)},
        {QStringLiteral("clmoneygreen"), QColor(192, 220, 192)}, {QStringLiteral("clskyblue"), QColor(166, 202, 240)},
        {QStringLiteral("clcream"), QColor(255, 251, 240)},  {QStringLiteral("clmedgray"), QColor(160, 160, 164)},
    };
    const QString t = texto.trimmed();
    // An invalid QColor means "no colour of its own", and DefineProduto then adds no background.
    // Empty text, unknown words and negative numbers all end that way.
    if (t.isEmpty())
        return QColor();
    if (const auto it = nomes.constFind(t.toLower()); it != nomes.constEnd())
        return *it;
    bool ok = false;
    const qlonglong n = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok || n < 0)
        return QColor();
    // Red is in the lowest byte, the reverse of the usual web notation. "$0000FFFF" gives red 255,
    // green 255, blue 0, which is yellow; decimal 255 is pure red.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// raw() counts units of 1/Scale, so a whole number leaves no remainder: 2 passes, 1.5 does not.
bool Inteiro(Currency v)
{
    return v.raw() % Currency::Scale == 0;
}

} // namespace

TfraProdMesa::TfraProdMesa(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraProdMesa"));
    setFixedHeight(40);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    l->setSpacing(2);
    // A caption of any length keeps the frame's width: its start shows, the
    // whole in the tip.
    btnProduto = new pdv::ui::BotaoElidido(this);
    btnProduto->setObjectName(QStringLiteral("btnProduto"));
    // Ignored makes the layout disregard the caption's width; the button simply takes what the
    // quantity and "+" leave.
    btnProduto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    btnProduto->setFocusPolicy(Qt::NoFocus);
    EdtQuant = new EditValor(m_mascara, this);
    EdtQuant->setObjectName(QStringLiteral("EdtQuant"));
    EdtQuant->setAlignment(Qt::AlignCenter);
    EdtQuant->setFixedWidth(44);
    EdtQuant->setFocusPolicy(Qt::ClickFocus);
    btnMais = new QPushButton(QStringLiteral("+"), this);
    btnMais->setObjectName(QStringLiteral("btnMais"));
    btnMais->setFixedWidth(26);
    btnMais->setFocusPolicy(Qt::NoFocus);
    // These two edits are never shown or laid out. They hold the starting quantity and the step
    // that the reset and "+" read.
    edtQuantInicial = new EditValor(m_mascara, this);
    edtQuantInicial->setObjectName(QStringLiteral("edtQuantInicial"));
    edtQuantInicial->hide();
    edtQuantMult = new EditValor(m_mascara, this);
    edtQuantMult->setObjectName(QStringLiteral("edtQuantMult"));
    edtQuantMult->hide();
    l->addWidget(btnProduto, 1);
    l->addWidget(EdtQuant);
    l->addWidget(btnMais);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30000);
    // The timer repeats, so Timer1Timer has to stop it after putting the quantity back.
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TfraProdMesa::Timer1Timer);
    connect(btnProduto, &QPushButton::clicked, this, &TfraProdMesa::btnProdutoClick);
    connect(btnMais, &QPushButton::clicked, this, &TfraProdMesa::btnMaisClick);
    EdtQuant->installEventFilter(this);
    btnProduto->installEventFilter(this);

    pmProduto = new QMenu(this);
    pmProduto->setObjectName(QStringLiteral("pmProduto"));
    auto item = [this](const char *nome, const QString &texto, auto acao) {
        QAction *a = pmProduto->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, acao);
    };
    item("Metade1", QStringLiteral("Metade"), [this] { Fracao(2); });
    item("UmTero1", QStringLiteral("Um Terço"), [this] { Fracao(3); });
    item("UmQuarto1", QStringLiteral("Um Quarto"), [this] { Fracao(4); });
    pmProduto->addSeparator();
    item("Grande1", QStringLiteral("Grande"), [this] { Tamanho(0); });
    item("Media1", QStringLiteral("Media"), [this] { Tamanho(1); });
    item("Pequena1", QStringLiteral("Pequena"), [this] { Tamanho(2); });
    item("Suco1", QStringLiteral("Suco"), [this] { Tamanho(3); });
    item("Creme1", QStringLiteral("Creme"), [this] { Tamanho(4); });
    btnProduto->setContextMenuPolicy(Qt::CustomContextMenu);
    // iTela is tested when the menu is requested, not here in the constructor, where it still has
    // its default. The point is relative to btnProduto and must be mapped from that widget.
    connect(btnProduto, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The sale screen's buttons have no table screen to launch into.
        if (iTela == 0)
            pmProduto->popup(btnProduto->mapToGlobal(p));
    });
}

void TfraProdMesa::DefineProduto(int codProduto, const QString &legenda, const QString &cor)
{
    m_codProduto = codProduto;
    btnProduto->setProperty("Tag", codProduto);
    btnProduto->setText(legenda);
    btnProduto->setToolTip(legenda);
    // On the table screen the button the keyboard is on carries a thick
    // frame over its colour; the sale screen's buttons never take the focus.
    QString estilo = iTela == 0 ? QStringLiteral("QPushButton:focus { border: 3px solid black; }") : QString();
    const QColor c = CorDaLinha(cor);
    // Text colour follows the background's lightness, the mean of its largest and smallest
    // component. clNavy (0, 0, 128) gives 64, below 110, so white text; clYellow (255, 255, 0)
    // gives 127, so black.
    if (c.isValid())
        estilo += QStringLiteral("QPushButton { background-color: %1; color: %2; font-weight: bold; }")
                      .arg(c.name(), c.lightness() < 110 ? QStringLiteral("white") : QStringLiteral("black"));
    if (!estilo.isEmpty())
        btnProduto->setStyleSheet(estilo);
}

void TfraProdMesa::DefineQuantidades(Currency inicial, Currency passo)
{
    // The step counts as well as the start: from 1 in steps of 0.5 the first "+" reaches 1.5,
    // which needs the decimal mask. With 1 and 1 the mask is ",#0".
    m_mascara = Inteiro(inicial) && Inteiro(passo) ? QStringLiteral(",#0") : QStringLiteral(",#0.0");
    for (EditValor *e : {EdtQuant, edtQuantInicial, edtQuantMult})
        e->setMascara(m_mascara);
    edtQuantInicial->setValor(inicial);
    edtQuantMult->setValor(passo);
    EdtQuant->setValor(inicial);
}

Currency TfraProdMesa::Quantidade() const
{
    return EdtQuant->Valor();
}

void TfraProdMesa::DefineTamanho(bool semQuantidade, int altura)
{
    // Hiding does not clear the quantity; a click still reads the value in the hidden edit.
    EdtQuant->setVisible(!semQuantidade);
    btnMais->setVisible(!semQuantidade);
    setFixedHeight(altura);
}

// Launches the product with the quantity shown, then returns the button to its starting quantity
// whichever branch ran. Both the timer stop and the copy of the quantity come first, so a timeout
// during the launch cannot change what is sent.
void TfraProdMesa::btnProdutoClick()
{
    Timer1->stop();
    const Currency quant = EdtQuant->Valor();
    if (iTela == 0) {
        TfrmMesasAtendimento *m = frmMesasAtendimento.data();
        if (m) {
            m->EdtCodPro->setText(QString::number(m_codProduto));
            // The tag is the size index that Tamanho also sets, 0 being Grande. It is written
            // before EdtCodProExit, as in Tamanho, so an index left by an earlier size launch is
            // not in force.
            m->EdtValorTag = 0;
            m->EdtCodProExit();
            const bool pesado = DM && DM->RetornaStringTabela(QStringLiteral("PRODUTO_PESADO_PRO"), QStringLiteral("PRODUTO"),
                                                              QStringLiteral("COD_PRO"), m_codProduto)
                                              .trimmed() == QLatin1String("P");
            bool lanca = false;
            if (!pesado) {
                m->EdtQuant->setValor(quant);
                m->EdtQuantExit();
                lanca = true;
            } else if (iModeloBalanca > 0 && !sPortaBalanca.isEmpty() && m->VUZoBAL1) {
                // A weighed product takes its quantity from the scale when one is configured. An
                // exception from LePeso is not reported here; AguardaPeso decides whether the item
                // goes on, and false launches nothing.
                m->sBalancaPesado = QStringLiteral("A");
                try {
                    m->VUZoBAL1->LePeso(2000);
                } catch (const std::exception &) {
                }
                if (m->AguardaPeso()) {
                    m->EdtQuantExit();
                    lanca = true;
                }
            } else {
                // Weighed product without a usable scale: the user types the weight in the table
                // screen, and this click launches nothing.
                m->EdtQuant->setFocus(Qt::OtherFocusReason);
            }
            // The name field must have been filled for the code, otherwise nothing is launched.
            // Products with related items go through LancaProdutoSabor instead of being saved
            // directly.
            if (lanca && m->EdtNomePro->text().size() > 0) {
                if (DM && DM->BuscaItensRelacionado(m_codProduto) > 0)
                    LancaProdutoSabor(m_codProduto, 0, quant);
                else
                    m->BtnGravarClick();
            }
        }
    } else if (iTela == 1 && DigitaNaVenda) {
        // isHidden reports only an explicit hide, as DefineTamanho does, so the answer does not
        // depend on whether the surrounding window is showing.
        DigitaNaVenda(quant, !EdtQuant->isHidden());
    }
    EdtQuant->setValor(edtQuantInicial->Valor());
}

// Each click adds the step and restarts the full wait, since start() on a running timer begins
// again. From 1 with step 0.5, three clicks show 2.5, and the reset counts from the third.
void TfraProdMesa::btnMaisClick()
{
    EdtQuant->setValor(EdtQuant->Valor() + edtQuantMult->Valor());
    Timer1->start();
}

void TfraProdMesa::EdtQuantDblClick()
{
    Timer1Timer();
}

void TfraProdMesa::Timer1Timer()
{
    EdtQuant->setValor(edtQuantInicial->Valor());
    Timer1->stop();
}

// Passes the number of parts, so 3 stands for one third, along with the caption. The button's own
// quantity is neither used nor reset.
void TfraProdMesa::Fracao(int partes)
{
    if (TfrmMesasAtendimento *m = frmMesasAtendimento.data())
        m->LancaFracionado(m_codProduto, btnProduto->text(), partes);
}

// Launches the product in one size. The index goes into EdtValorTag before EdtCodProExit runs, and
// the quantity is copied to the table screen before the button's own is reset. Without an open
// table screen it only stops the timer, leaving the quantity as it is.
void TfraProdMesa::Tamanho(int indice)
{
    Timer1->stop();
    TfrmMesasAtendimento *m = frmMesasAtendimento.data();
    if (!m)
        return;
    m->EdtCodPro->setText(QString::number(m_codProduto));
    m->EdtValorTag = indice;
    m->EdtCodProExit();
    m->EdtQuant->setValor(EdtQuant->Valor());
    m->EdtQuantExit();
    EdtQuant->setValor(edtQuantInicial->Valor());
    if (!m->EdtNomePro->text().isEmpty())
        m->BtnGravarClick();
}

bool TfraProdMesa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EdtQuant && event->type() == QEvent::MouseButtonDblClick) {
        EdtQuantDblClick();
        // Consumed, so the edit does not also select text on the double click.
        return true;
    }
    // "+" on the focused button is the "+" beside it.
    if (watched == btnProduto && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Plus && btnMais->isVisible()) {
        // The key works only while "+" is visible, so a button without a quantity cannot have its
        // hidden value raised from the keyboard.
        btnMaisClick();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
