#pragma once
// The sale screen's band about the disk: hidden while the disks a sale writes
// to have room; under the reserve it tells the cashier how much is left and
// where, in red once under the minimum, where no item and no closing is
// recorded until room is freed. It reads the room every second, and gives
// the engine's lock files their blocks as they appear or grow.

#include <QLabel>

class QTimer;

class AvisoEspacoDisco : public QLabel {
    Q_OBJECT
public:
    explicit AvisoEspacoDisco(QWidget *parent);
    // Reads the room now and shows or hides the band; with `avisaNaTela`,
    // short of room is also said in a message (the sale screen's opening).
    void Verifica(bool avisaNaTela = false);

private:
    QTimer *m_timer = nullptr;
    int m_nivel = -1;
};
