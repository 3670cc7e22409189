#pragma once
// The keyboard's one owner.
//
// Every key the window system hands over carries the time it was typed
// (TempoDoEvento), and every window the time it came in front of the
// cashier (drawn, or uncovered). Each key is decided once, by what was in
// front when it was typed, not by where a busy machine happens to deliver
// it:
// - it belongs to the window that was in front then; a window that has gone
//   since, or that a window shown since covers, takes nothing (what it was
//   typed for is no longer there), except a screen the cashier opened with
//   her own key, which takes what she typed after that key;
// - a window that is answered (a question, a message, a preview, an input
//   box: SoTeclasDepoisDeMostrada) takes a key only once a person could
//   have read it: typed a reaction time (kReacaoMs) after it was drawn, and
//   never a key held down since before (its repeats and its release follow
//   where its press went);
// - a window that went by itself (FechouSozinha) keeps the keys typed
//   before a person could see it go from the window beneath;
// - Enter or Space on a button that the program, not the cashier, put the
//   keyboard on a moment before it was typed presses nothing;
// - a scanner's burst (characters at scanner speed ending in Enter) is a
//   code wherever it lands: typed into the field of a screen that has the
//   keyboard (the sale screen sells it), otherwise named whole, on screen
//   and in the error log (DefineQuemNomeia), never an answer and never
//   split between windows;
// - keys typed during a wait on an outside call (ChamadaServico.h) are
//   kept in order and decided the same way once the screen waits for the
//   cashier again.
// A key that is not used is said in a note (Teclas não usadas) that names
// it, lies over no control and lets the mouse through.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QEvent;
class QInputEvent;
class QKeyEvent;
class QObject;
class QWidget;

namespace pdv::ui {

// A person sees what came in front of her and reacts: no sooner.
constexpr qint64 kReacaoMs = 300;
// A window that closed by itself while she typed into it (a CPF): she
// types on from the paper, and sees it went only this long after.
constexpr qint64 kReacaoDigitandoMs = 1000;
// The longest pause inside a scanner's burst, and the most its keys take
// on average; a person's fingers are slower.
constexpr qint64 kLacunaDoLeitorMs = 100;
constexpr qint64 kMediaDoLeitorMs = 40;

// Milliseconds on a steady clock of the program.
qint64 AgoraMs();
// When an input event was made, on AgoraMs's clock: the window system
// stamps each key with its own clock, and the least delay seen between a
// stamp and the event's arrival tells how the two clocks stand; an event
// with no stamp (made by the program), or whose stamp cannot be read so
// (out of the order of the stamps before it and older than a key waits),
// counts from its arrival. Never later than its arrival.
qint64 TempoDoEvento(const QInputEvent *evento);
// The owner, once for the application: the program's start-up installs it
// after every other filter of the application, so that it sees each key
// first, and it starts learning how the window system's clock stands (the
// sooner, the better the first reading). The calls below install it too
// when it is not there yet.
void installTeclado();

// A window that is answered: it takes only keys typed once a person could
// have read it. Set once per window; shown again, it counts afresh.
void SoTeclasDepoisDeMostrada(QWidget *janela);

// The window is about to close by itself (its countdown ran out): what was
// typed before a person could see it go (kReacaoMs; typing into it,
// kReacaoDigitandoMs and the typing that goes on) reaches no window
// beneath. `soRespostas`: only Enter, Space and Esc are kept (a message;
// typing goes on where it was typed). `aviso` is the note's text.
void FechouSozinha(QWidget *janela, bool soRespostas, const QString &aviso);

// A window that reads codes itself (the wait for the connection):
// characters reach it as they are typed, a scanner's too.
void LeCodigosComoDigitados(QWidget *janela);

// What the note says when keys typed at `janela` find it gone (the preview
// that closed once it printed); the default names the window.
void AvisoQuandoSumir(QWidget *janela, const QString &aviso);

// A code read whole where no screen took it.
struct Leitura {
    QString codigo;
    // The window it was typed at (gone, covered or answered).
    QPointer<QWidget> janela;
    // Typed during a wait on an outside call.
    bool naEspera = false;
};
// Who names a code on the window in front (`frente`: the program's
// attention window says it in its text): true when it did. Without one, or
// when it declines, the owner says it itself (a question's text, or the
// note) and writes it in the error log.
void DefineQuemNomeia(std::function<bool(QWidget *frente, const Leitura &leitura)> quem);

// A window that says such a code itself while it is in front (the wait for
// the connection lists what was read during it): true when it did.
void NomeiaNestaJanela(QWidget *janela, std::function<bool(const Leitura &leitura)> nomeia);

// Sees each key the owner gives to a window (spontaneous or kept and given
// later) before the window does; true takes it there. One per `dono`; it
// goes with it.
void AntesDeEntregar(QObject *dono, std::function<bool(QWidget *alvo, QKeyEvent *tecla)> filtro);

// Characters are being typed at `janela` (a code read at a message that
// counts down): it is not to close by itself now.
bool TeclasEmCurso(const QWidget *janela);

// A press (or its shortcut override) that repeats a key held down (see
// X11Windows.h, ehRepeticao).
bool TeclaRepetida(const QKeyEvent *tecla);

// A key typed now at the window in front would be taken as meant for
// what was in front before it (a window that just went, or this one not yet
// readable).
bool TeclasRetidas();

// Keys not used since the last call, as the note named them (tests).
QStringList TeclasNaoUsadas();

namespace teclado {
// For ChamadaServico: a wait on an outside call at the screen's loop of
// level `nivel` keeps the keys typed at it; Esc (not kept) calls
// `pedeParada`. Nested waits stack.
void EntraNaEspera(int nivel, std::function<void()> pedeParada);
void SaiDaEspera();
// A step of a call runs on the screen's thread: its windows take keys.
void EntraNoPasso();
void SaiDoPasso();
} // namespace teclado

} // namespace pdv::ui
