#pragma once
// Texts that may be longer than the place a screen has for them (a person's
// name holds 60 characters): they show their start, cut with "…" where the
// place ends, the whole text stays the control's text, and no window grows
// with them.

#include <QLineEdit>
#include <QPushButton>

namespace pdv::ui {

// A field that shows a text (read-only): its tool tip is the whole text,
// and the start of the text shows while the field is not being typed in.
class CampoElidido : public QLineEdit {
public:
    explicit CampoElidido(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A button whose caption is cut to its width; the window's layout gives it
// its share of the room whatever the caption (the caller puts the whole
// caption in the tool tip where it wants one).
class BotaoElidido : public QPushButton {
public:
    explicit BotaoElidido(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pdv::ui
