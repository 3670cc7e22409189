/*
 * Builds the support window and passes its clicks to a replaceable ISuporte. Each click asks
 * Suporte() at that moment, so an object installed while the window is open is used from the next
 * click on; with none installed, g_padrao answers.
 */
#include "core/screens/FrmSuporte.h"

#include "core/routines/ISuporte.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

QPointer<TfrmSuporte> frmSuporte;

namespace {

class SuportePadrao : public SuporteRegistrado {};

SuportePadrao g_padrao;
ISuporte *g_suporte = nullptr;

// Returns the button, not the panel around it; the panel is the button's parentWidget(), which the
// constructor uses to hide a whole entry.
QPushButton *botaoEmPainel(QWidget *dono, QVBoxLayout *layout, const QString &nomePainel, const QString &nome)
{
    auto *painel = new QWidget(dono);
    painel->setObjectName(nomePainel);
    painel->setAutoFillBackground(true);
    QPalette p = painel->palette();
    p.setColor(QPalette::Window, Qt::white);
    painel->setPalette(p);
    auto *l = new QVBoxLayout(painel);
    l->setContentsMargins(0, 0, 0, 0);
    auto *b = new QPushButton(painel);
    b->setObjectName(nome);
    b->setProperty("Tag", 100);
    b->setMinimumSize(200, 60);
    l->addWidget(b);
    layout->addWidget(painel);
    return b;
}

} // namespace

ISuporte &Suporte()
{
    return g_suporte ? *g_suporte : static_cast<ISuporte &>(g_padrao);
}

// The pointer is kept without taking ownership, so the object must outlive its use here. The
// previous one is returned for the caller to put back; null brings g_padrao back.
ISuporte *InstalaSuporte(ISuporte *suporte)
{
    ISuporte *anterior = g_suporte;
    g_suporte = suporte;
    return anterior;
}

TfrmSuporte::TfrmSuporte(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSuporte"));
    setWindowTitle(QStringLiteral("Suporte"));
    // The window deletes itself on closing, so it has to be created with new, not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    btnTeamViewer = botaoEmPainel(this, layout, QStringLiteral("Panel1"), QStringLiteral("btnTeamViewer"));
    btnVAzurUded = botaoEmPainel(this, layout, QStringLiteral("Panel2"), QStringLiteral("btnVAzurUded"));
    btnAnyDesk = botaoEmPainel(this, layout, QStringLiteral("Panel3"), QStringLiteral("btnAnyDesk"));
    // Hiding the panel takes its white background away along with the button, which still exists
    // and stays connected below.
    btnAnyDesk->parentWidget()->hide();
    // Without the tools' logos a button says what it opens.
    btnTeamViewer->setText(QStringLiteral("TeamViewer"));
    btnVAzurUded->setText(QStringLiteral("Suporte Remoto"));
    btnAnyDesk->setText(QStringLiteral("AnyDesk"));
    for (QPushButton *b : {btnTeamViewer, btnVAzurUded, btnAnyDesk})
        b->setToolTip(b->text());
    connect(btnTeamViewer, &QPushButton::clicked, this, [] { Suporte().AbreTeamViewer(); });
    connect(btnVAzurUded, &QPushButton::clicked, this, [] { Suporte().AbreSuporteRemoto(); });
    connect(btnAnyDesk, &QPushButton::clicked, this, [] { Suporte().AbreAnyDesk(); });
}
