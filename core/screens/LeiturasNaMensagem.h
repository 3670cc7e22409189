#pragma once
// A message over a screen where bar codes are read (the sale screen, the
// closing) is read by a person: what a scanner types on it is a code,
// never an answer.
//
// While such a screen is on screen (Acompanha) or an Enquanto lives (the
// message of the connection back, over any screen), each attention window
// shown takes what is read into it, and what reaches a window it blocks
// (keys typed before it showed, handed over late):
// - characters ended by Enter are a code: said on the message as not
//   recorded (a note in red under the text, written to the error log too,
//   and a beep); the Enter closes nothing, and a message that closes by
//   itself then waits for the cashier;
// - an Enter, Space or Esc typed before the message showed, and the Enter
//   that ends a code read elsewhere just before it (EnterDeCodigoAnterior),
//   answer nothing;
// - Enter alone (Space, Esc) typed at the message once it shows answers it.
//
// A code read during a wait (ChamadaServico.h) at a window that then went
// (the closing that ended after the authority answered) is named as not
// recorded too: on the message in front when its keys are handed over, or
// the next one to show; with none, on a message of its own once the screen
// where codes are read is in front again. It never reaches another window.

class QWidget;

class LeiturasNaMensagem {
public:
    // The messages shown while `tela` is visible take what is read.
    static void Acompanha(QWidget *tela);

    // The messages shown while it lives take what is read, over any screen.
    class Enquanto {
    public:
        Enquanto();
        ~Enquanto();
        Enquanto(const Enquanto &) = delete;
        Enquanto &operator=(const Enquanto &) = delete;
    };

    // A code was read to its end without its Enter (a wait that went as it
    // was read): the first key of the next message, if Enter, ends it.
    static void EnterDeCodigoAnterior();
};
