#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace pdv::ui {

// A window that closes by itself when its countdown runs out (a message,
// the receipt's customer data, a paid charge's screen).
//
// The first key typed in it while it counts down stops the countdown for
// good: someone is at it, and it then closes only by his hand. When the
// countdown runs out, the keys already on their way to it are let in first
// (one that reaches it stops the close); then the keys typed as it went are
// kept from the windows beneath by the keyboard's owner (Teclado.h,
// FechouSozinha): a message's answer keys (Enter, Space, Esc) typed before
// a person could see it go; for a typed window, what was being typed for
// it, said beside the field. What is typed later is the cashier's, for the
// window she sees.
class FechaSozinho : public QObject {
public:
    enum class Tipo {
        Mensagem,  // read, answered with Enter or Esc
        Digitacao, // typed into (a CPF)
    };
    // `contagem` is the window's countdown timer: the first key typed in
    // the window while it runs stops it.
    FechaSozinho(QWidget *janela, QTimer *contagem, Tipo tipo);
    ~FechaSozinho() override;

    // The countdown ran out: true when the window is to close now (the
    // keys that follow are held from the windows beneath); false when a key
    // that was on its way stopped it, or the window was closed meanwhile.
    bool Fecha();
    // A key typed in the window stopped its countdown.
    bool Parada() const { return m_parada; }
    // Stops it as the first key does (a click in the window, say).
    void Para();
    // A window shown again counts down afresh.
    void Rearma() { m_parada = false; }
    // Told once, when the countdown stops for good.
    std::function<void()> aoParar;

    // What is said beside the field when keys are dropped after the close.
    QString Aviso() const;

    // The time the keys on their way are waited for at the close.
    static constexpr int kCaminhoMs = 150;

private:
    bool DaJanela(QObject *objeto) const;

    QPointer<QWidget> m_janela;
    QPointer<QTimer> m_contagem;
    Tipo m_tipo;
    bool m_parada = false;
    bool m_fechando = false; // the keys on their way are being let in
};

} // namespace pdv::ui
