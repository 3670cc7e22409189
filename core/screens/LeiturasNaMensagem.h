#pragma once
// A message over a screen where bar codes are read (the sale screen, the
// closing) is read by a person: what is typed on it is a code, never an
// answer.
//
// While such a screen is on screen (Acompanha) or an Enquanto lives (the
// message of the connection back, over any screen), each attention window
// shown takes what is typed at it once it can be read (the keyboard's owner
// decides that, Teclado.h): characters ended by Enter are a code, said on
// the message as not recorded (a note in red under the text, written to
// the error log too, and a beep); the Enter closes nothing, and a message
// that closes by itself then waits for the cashier. Enter alone (Space,
// Esc) answers it.
//
// A code the keyboard's owner read whole where no screen took it (typed
// during a wait, at a window that went, at a message before it could be
// read) is said here too: on the message in front or the next one to show;
// with none, on a message of its own once the screen where codes are read
// is in front again; over a question, in the question's own text. Always in
// the error log.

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

    // Names the codes the keyboard's owner reads (the program's start-up).
    static void Instala();
};
