#pragma once
// The one way the program talks to the user in a modal box: messages,
// Yes/No questions, the attention window, input boxes and password prompts.
//
// The program runs with the Qt implementation (QtPromptService, the
// default); tests install a ScriptedPromptService that answers from a queue
// and records what would have been shown.

#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;
class QMessageBox;
class QInputDialog;

enum class PromptKind {
    Aviso,    // warning box with OK
    Pergunta, // Yes/No question
    Atencao,  // the attention window
    Entrada,  // input box
    Senha,    // password prompt (masked input)
};

enum class PromptButton { Nenhum, Ok, Sim, Nao, Cancelar };

struct PromptRequest {
    PromptKind kind = PromptKind::Aviso;
    QString titulo;
    QString texto;        // message, question or the input box's label
    QString texto2;       // attention window: the second (hidden) text
    bool fechaAuto = false; // attention window: closes by itself
    int fonte = 10;       // attention window: font size
    PromptButton padrao = PromptButton::Ok; // default button
    QString valorInicial; // input box: the text it starts with
    bool informacao = false; // warning box: a success, shown with the information icon
};

struct PromptAnswer {
    PromptButton botao = PromptButton::Ok;
    QString texto; // typed text of an input box or password prompt

    bool aceito() const { return botao == PromptButton::Ok || botao == PromptButton::Sim; }
};

// Raised when a kind cannot be shown (the attention window does not exist
// yet, or failed). Callers that have a fallback catch it.
class PromptIndisponivel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PromptService {
public:
    virtual ~PromptService() = default;

    // Shows the request modally and returns the user's answer.
    virtual PromptAnswer ask(const PromptRequest &request) = 0;
    // The sound that comes before every box.
    virtual void beep() = 0;

    // The service in use: the installed one, else the Qt implementation.
    static PromptService &current();
    // Installs `service` (nullptr restores the Qt implementation) and returns
    // the one it replaces. The caller keeps ownership.
    static PromptService *install(PromptService *service);

    // Helpers over ask().
    PromptAnswer inputBox(const QString &titulo, const QString &rotulo, const QString &valorInicial = QString());
    PromptAnswer senha(const QString &titulo, const QString &rotulo);
};

// Qt dialogs. The attention window belongs to the application core, so it
// is reached through a presenter that the core registers when it creates
// the window; without one, asking for it raises PromptIndisponivel.
class QtPromptService : public PromptService {
public:
    using AttentionPresenter = std::function<void(const PromptRequest &)>;

    PromptAnswer ask(const PromptRequest &request) override;
    void beep() override;

    static void setAttentionPresenter(AttentionPresenter presenter);
    static bool hasAttentionPresenter();

    // The boxes as they are shown, built without running them, so that their
    // buttons and defaults can be checked. The caller owns the result.
    static QMessageBox *buildMessageBox(const PromptRequest &request, QWidget *parent = nullptr);
    static QInputDialog *buildInputDialog(const PromptRequest &request, QWidget *parent = nullptr);
    // The window a box belongs to: the modal dialog on screen, else the
    // active window, else the program's visible main window.
    static QWidget *ownerWindow();
};

// Answers from a script and records every request. Installs itself on
// construction and restores the previous service on destruction.
class ScriptedPromptService : public PromptService {
public:
    ScriptedPromptService();
    ~ScriptedPromptService() override;
    ScriptedPromptService(const ScriptedPromptService &) = delete;
    ScriptedPromptService &operator=(const ScriptedPromptService &) = delete;

    PromptAnswer ask(const PromptRequest &request) override;
    void beep() override { ++m_beeps; }

    // Next answers to questions, input boxes and password prompts, in order
    // (messages with only OK are answered OK and take nothing from the
    // queue). With the queue empty the default button is "pressed" and an
    // input box keeps its initial text.
    void responde(const PromptAnswer &answer) { m_script.append(answer); }
    void respondeSim() { responde({PromptButton::Sim, {}}); }
    void respondeNao() { responde({PromptButton::Nao, {}}); }
    void respondeTexto(const QString &texto) { responde({PromptButton::Ok, texto}); }
    void respondeCancelar() { responde({PromptButton::Cancelar, {}}); }

    // false: the attention window is missing (as before start-up ends) and
    // every attention request raises PromptIndisponivel, after recording it.
    void setAtencaoDisponivel(bool disponivel) { m_atencaoDisponivel = disponivel; }

    const QList<PromptRequest> &registros() const { return m_registros; }
    QStringList textos(PromptKind kind) const;
    int beeps() const { return m_beeps; }
    int respostasPendentes() const { return int(m_script.size()); }
    void limpa() { m_registros.clear(); m_script.clear(); m_beeps = 0; }

private:
    PromptService *m_anterior = nullptr;
    QList<PromptAnswer> m_script;
    QList<PromptRequest> m_registros;
    int m_beeps = 0;
    bool m_atencaoDisponivel = true;
};
