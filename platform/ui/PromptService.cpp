#include "platform/ui/PromptService.h"

#include "platform/ui/ChamadaServico.h"

#include <QApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QScreen>
#include <QSpacerItem>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

PromptService *g_instalado = nullptr;

QtPromptService &qtService()
{
    static QtPromptService service;
    return service;
}

QtPromptService::AttentionPresenter &attentionPresenter()
{
    static QtPromptService::AttentionPresenter presenter;
    return presenter;
}

// Centres a box on its owner when it shows (or on the screen without one):
// a window manager left alone may put it anywhere.
class CentraNoDono : public QObject {
public:
    explicit CentraNoDono(QWidget *box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_dentro) {
            // The box takes its final size in its own show handler: let it
            // run first, then centre (the window is not on screen yet).
            m_dentro = true;
            QCoreApplication::sendEvent(watched, event);
            m_dentro = false;
            auto *box = static_cast<QWidget *>(watched);
            QWidget *dono = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            QRect area = dono && dono->isVisible() ? dono->frameGeometry() : QRect();
            if (area.isEmpty())
                if (QScreen *tela = box->screen())
                    area = tela->availableGeometry();
            if (!area.isEmpty())
                box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
            return true;
        }
        return false;
    }

private:
    bool m_dentro = false;
};

// The width a box needs for its whole caption as the window manager shows
// it (the program's name follows the box's own title), within the smallest
// screen: a box narrower than its title gets the title cut.
int LarguraParaTitulo(const QString &titulo)
{
    QString naTela = titulo;
    const QString programa = QGuiApplication::applicationDisplayName();
    if (!programa.isEmpty() && !titulo.endsWith(programa))
        naTela = titulo.isEmpty() ? programa : titulo + QStringLiteral(" \u2014 ") + programa;
    // The title bar's buttons and margins take about 120 pixels.
    return qMin(QFontMetrics(QApplication::font()).horizontalAdvance(naTela) + 120, 1000);
}

void LarguraDoTitulo(QMessageBox *box, const QString &titulo)
{
    auto *grade = qobject_cast<QGridLayout *>(box->layout());
    if (!grade)
        return;
    grade->addItem(new QSpacerItem(LarguraParaTitulo(titulo), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                   grade->rowCount(), 0, 1, grade->columnCount());
}

QString tituloOuAplicacao(const QString &titulo)
{
    if (!titulo.isEmpty())
        return titulo;
    return QApplication::applicationDisplayName();
}

} // namespace

PromptService &PromptService::current()
{
    return g_instalado ? *g_instalado : static_cast<PromptService &>(qtService());
}

PromptService *PromptService::install(PromptService *service)
{
    PromptService *anterior = g_instalado;
    g_instalado = service;
    return anterior;
}

PromptAnswer PromptService::inputBox(const QString &titulo, const QString &rotulo, const QString &valorInicial)
{
    PromptRequest r;
    r.kind = PromptKind::Entrada;
    r.titulo = titulo;
    r.texto = rotulo;
    r.valorInicial = valorInicial;
    r.padrao = PromptButton::Ok;
    return ask(r);
}

PromptAnswer PromptService::senha(const QString &titulo, const QString &rotulo)
{
    PromptRequest r;
    r.kind = PromptKind::Senha;
    r.titulo = titulo;
    r.texto = rotulo;
    r.padrao = PromptButton::Ok;
    return ask(r);
}

// ---- Qt ----

void QtPromptService::setAttentionPresenter(AttentionPresenter presenter)
{
    attentionPresenter() = std::move(presenter);
}

bool QtPromptService::hasAttentionPresenter()
{
    return bool(attentionPresenter());
}

void QtPromptService::beep()
{
    QApplication::beep();
}

QMessageBox *QtPromptService::buildMessageBox(const PromptRequest &request, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(tituloOuAplicacao(request.titulo));
    box->setText(request.texto);
    new CentraNoDono(box);
    // A message must be answered before anything else of the program is
    // used: it blocks the whole application.
    box->setWindowModality(Qt::ApplicationModal);
    if (request.kind == PromptKind::Pergunta) {
        box->setIcon(QMessageBox::Question);
        QPushButton *sim = box->addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
        QPushButton *nao = box->addButton(QStringLiteral("Não"), QMessageBox::NoRole);
        sim->setObjectName(QStringLiteral("btnSim"));
        nao->setObjectName(QStringLiteral("btnNao"));
        box->setDefaultButton(request.padrao == PromptButton::Sim ? sim : nao);
        box->setEscapeButton(nao);
    } else {
        box->setIcon(request.informacao ? QMessageBox::Information : QMessageBox::Warning);
        QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("btnOK"));
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    LarguraDoTitulo(box, box->windowTitle());
    // Answered only by what is typed once it shows (a question after a wait).
    pdv::ui::SoTeclasDepoisDeMostrada(box);
    return box;
}

QInputDialog *QtPromptService::buildInputDialog(const PromptRequest &request, QWidget *parent)
{
    auto *dlg = new QInputDialog(parent);
    dlg->setWindowTitle(tituloOuAplicacao(request.titulo));
    dlg->setLabelText(request.texto);
    dlg->setInputMode(QInputDialog::TextInput);
    dlg->setTextEchoMode(request.kind == PromptKind::Senha ? QLineEdit::Password : QLineEdit::Normal);
    dlg->setTextValue(request.kind == PromptKind::Senha ? QString() : request.valorInicial);
    dlg->setOkButtonText(QStringLiteral("OK"));
    dlg->setCancelButtonText(QStringLiteral("Cancelar"));
    dlg->setWindowModality(Qt::ApplicationModal);
    // The box sizes itself to its layout: the field carries the width
    // (less the box's margins).
    if (auto *campo = dlg->findChild<QLineEdit *>())
        campo->setMinimumWidth(LarguraParaTitulo(dlg->windowTitle()) - 24);
    new CentraNoDono(dlg);
    // Typed into only once it shows: what was typed before (a held Enter
    // too) neither fills nor confirms it.
    pdv::ui::SoTeclasDepoisDeMostrada(dlg);
    return dlg;
}

QWidget *QtPromptService::ownerWindow()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

PromptAnswer QtPromptService::ask(const PromptRequest &request)
{
    QWidget *parent = ownerWindow();
    switch (request.kind) {
    case PromptKind::Atencao: {
        if (!attentionPresenter())
            throw PromptIndisponivel("janela de atenção não criada");
        attentionPresenter()(request);
        return {PromptButton::Ok, {}};
    }
    case PromptKind::Aviso:
    case PromptKind::Pergunta: {
        std::unique_ptr<QMessageBox> box(buildMessageBox(request, parent));
        box->exec();
        QAbstractButton *clicked = box->clickedButton();
        if (request.kind == PromptKind::Aviso)
            return {PromptButton::Ok, {}};
        const bool sim = clicked && box->buttonRole(clicked) == QMessageBox::YesRole;
        return {sim ? PromptButton::Sim : PromptButton::Nao, {}};
    }
    case PromptKind::Entrada:
    case PromptKind::Senha: {
        std::unique_ptr<QInputDialog> dlg(buildInputDialog(request, parent));
        if (dlg->exec() == QDialog::Accepted)
            return {PromptButton::Ok, dlg->textValue()};
        return {PromptButton::Cancelar, {}};
    }
    }
    return {PromptButton::Nenhum, {}};
}

// ---- Scripted ----

ScriptedPromptService::ScriptedPromptService()
{
    m_anterior = PromptService::install(this);
}

ScriptedPromptService::~ScriptedPromptService()
{
    PromptService::install(m_anterior);
}

PromptAnswer ScriptedPromptService::ask(const PromptRequest &request)
{
    m_registros.append(request);
    if (request.kind == PromptKind::Atencao && !m_atencaoDisponivel)
        throw PromptIndisponivel("janela de atenção não criada");
    // A box with only OK takes no decision: it leaves the script to the
    // questions and input boxes that follow.
    if (request.kind == PromptKind::Aviso || request.kind == PromptKind::Atencao)
        return {PromptButton::Ok, {}};
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    switch (request.kind) {
    case PromptKind::Entrada:
        return {PromptButton::Ok, request.valorInicial};
    case PromptKind::Senha:
        return {PromptButton::Ok, {}};
    case PromptKind::Pergunta:
        return {request.padrao, {}};
    default:
        return {PromptButton::Ok, {}};
    }
}

QStringList ScriptedPromptService::textos(PromptKind kind) const
{
    QStringList out;
    for (const PromptRequest &r : m_registros)
        if (r.kind == kind)
            out << r.texto;
    return out;
}
