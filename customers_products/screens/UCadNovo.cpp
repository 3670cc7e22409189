/*
 * Builds a window with a title band, a tool bar of record buttons, an empty Panel1 for content and
 * a status bar. Function keys go through TeclaForm to the click() of the matching button, so key
 * and mouse share one path and a disabled button blocks both. Only BtnSair is connected here; the
 * other buttons do nothing until their clicked signal is connected elsewhere. The first show
 * starts the key helper on the window and runs FormShow.
 */
#include "customers_products/screens/UCadNovo.h"

#include "core/data/UDM.h"
#include "core/routines/TeclasForm.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QAction>
#include <QVBoxLayout>

TFrmCadastroNovo::TFrmCadastroNovo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCadastroNovo"));
    setWindowTitle(QStringLiteral("Cadastro"));
    resize(1024, 700);
    if (DM)
        DM->VerificaConexaoBanco();

    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setFixedHeight(45);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setAutoFillBackground(true);
    lblTitulo->setStyleSheet(QStringLiteral("background: green; color: white; font: 32pt \"Segoe UI\";"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    auto botao = [this](const char *nome, const char *texto, const char *dica) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(QString::fromUtf8(texto));
        b->setToolTip(QString::fromUtf8(dica));
        b->setStatusTip(QString::fromUtf8(dica));
        b->setMinimumSize(82, 45);
        // Focus by Tab only: a mouse click on the bar leaves the focus in the field being edited.
        b->setFocusPolicy(Qt::TabFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    BtnNovo = botao("BtnNovo", "Novo (F5)", "Incluir Registro (F5)");
    BtnGravar = botao("BtnGravar", "Gravar (F6)", "Salvar Registro (F6)");
    BtnCancelar = botao("BtnCancelar", "Cancelar (F7)", "Cancelar Registro (F7)");
    BtnAlterar = botao("BtnAlterar", "Alterar (F8)", "Alterar Registro (F8)");
    btnImpressao = botao("btnImpressao", "Impressão (F12)", "Impressão");
    // A widget in a QToolBar is shown or hidden through its action, not directly. This line must
    // directly follow the creation of btnImpressao, because last() would otherwise return another
    // button's action.
    m_acaoImpressao = ToolBar1->actions().last();
    m_acaoImpressao->setVisible(false);
    BtnExcluir = botao("BtnExcluir", "Excluir (F9)", "Excluir Registro (F9)");
    ToolBar1->addSeparator();
    BtnConsultar = botao("BtnConsultar", "Consultar (F2)", "Localizar Registro (F2)");
    BtnSair = botao("BtnSair", "Sair (ESC)", "Sair [ESC]");

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblTitulo);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1, 1);
    layout->addWidget(SB);

    connect(BtnSair, &QToolButton::clicked, this, [this] { BtnSairClick(); });
    m_teclas = new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });
}

bool TFrmCadastroNovo::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    auto pressiona = [this](QToolButton *b) {
        // A button whose action is hidden can still be enabled, so F12 needs the extra visibility
        // test. The result is true even when nothing was clicked, so the key counts as handled.
        if (b->isEnabled() && (b != btnImpressao || m_acaoImpressao->isVisible()))
            b->click();
        return true;
    };
    switch (e->key()) {
    case Qt::Key_Escape:
        return pressiona(BtnSair);
    case Qt::Key_F5:
        return pressiona(BtnNovo);
    case Qt::Key_F6:
        return pressiona(BtnGravar);
    case Qt::Key_F7:
        return pressiona(BtnCancelar);
    case Qt::Key_F8:
        return pressiona(BtnAlterar);
    case Qt::Key_F9:
        return pressiona(BtnExcluir);
    case Qt::Key_F12:
        return pressiona(btnImpressao);
    case Qt::Key_F2:
        // Not while a record is being entered or changed.
        if (BtnNovo->isEnabled())
            pressiona(BtnConsultar);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a tool button is not taken here, so it does not turn into a move to the next
        // control.
        if (qobject_cast<QToolButton *>(alvo))
            return false;
        FocaProximoControle(this);
        return true;
    default:
        return false;
    }
}

void TFrmCadastroNovo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows skip this block. By the first one the constructors of derived classes have
    // finished, so their controls exist.
    if (!m_mostrado) {
        m_mostrado = true;
        m_teclas->Acompanha(this);
        FormShow();
    }
}

void TFrmCadastroNovo::FormShow()
{
    // Read at show time, so a window title set after this constructor still reaches the band.
    lblTitulo->setText(windowTitle());
}

void TFrmCadastroNovo::BtnSairClick()
{
    close();
}

bool TFrmCadastroNovo::FocoNaBarra() const
{
    const QWidget *f = QApplication::focusWidget();
    // There may be no focused widget at all. The bar is compared separately because a widget does
    // not count as its own ancestor.
    return f && (f == ToolBar1 || ToolBar1->isAncestorOf(f));
}
