#pragma once
// The connection to the database lost during the run: the station waits for
// the server, trying again each second, and says so, with how long it still
// waits; "Encerrar o PDV" (Esc) gives up at once. The cashier's keys reach
// nothing else meanwhile: a code read (or typed and ended with Enter) is
// said not recorded at once, here, and kept for the screen that comes back
// to name it again.

#include <QDialog>

#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

class TfrmEsperaConexao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEsperaConexao(QWidget *parent = nullptr);

    QLabel *lblMensagem = nullptr;
    QPushButton *btnEncerrar = nullptr;

    // TDM::EsperaConexao: asks `voltou` until it says the connection is back
    // (true), `limiteMs` passes or the cashier gives up (false); before
    // closing on false it waits, on screen, until `livre` holds.
    static bool Espera(int limiteMs, const std::function<bool()> &voltou, const std::function<bool()> &livre);

    // The codes read during the last wait, none recorded; taken once.
    static QStringList TomaLidosNaEspera();

    // TDM::MostraVolta: the text in the attention window, which takes what
    // is read while it is up as the wait does (LeiturasNaMensagem): a code
    // (characters ended by Enter) is said there not recorded, and the Enter
    // closes nothing; so is the Enter ending a code the wait took as it
    // went. Enter alone or Esc closes it.
    static void MostraVolta(const QString &texto);

    QLabel *lblLidos = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Esc, the button or the close box: the wait ends, the window stays
    // until the attempt under way has ended.
    void reject() override;

private:
    void Atualiza(int restanteMs);
    // What is being typed, a code until its Enter.
    void FechaDigitado();
    bool m_desistiu = false;
    QString m_digitado;
};
