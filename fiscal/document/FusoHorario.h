#pragma once
// UTC offsets of the fiscal date-times ("-03:00"). A document read keeps the
// offsets its times were written with, so writing it again moves no instant.

#include "platform/base/DateUtils.h"

#include <QString>

#include <optional>

// "+hh:mm" / "-hh:mm" of an offset in seconds east of UTC.
QString FormatarFuso(int segundos);
// Seconds east of UTC of "±hh:mm" ("Z" is 0); 0 for any other text.
int FusoEmSegundos(const QString &fuso);
// Seconds east of UTC of an offset a shop may configure: "±hh:mm" (also
// "±h:mm" or "±hhmm") of whole hours from -11:00 to +12:00, the zones a
// clock keeps. Nothing for any other text ("+25:00", "-03:30", "x").
std::optional<int> FusoDaLoja(const QString &texto);

// A real instant (any time spec; invalid means now) as the clock of the
// offset `fuso` ("-03:00") reads it, with no zone of its own: what a fiscal
// date-time field holds. The machine's clock zone plays no part.
QDateTime RelogioNoFuso(const QDateTime &instante, const QString &fuso);

// The offset a date-time field carries, kept with the value it came with
// (read from a document, or set through DefinirDataHoraFiscal): while the
// field still holds that value the writer uses this offset; a value put
// there by other means gets the writer's own offset.
class TFusoLido {
public:
    void Guardar(TDateTime valor, const QString &fuso)
    {
        m_valor = valor;
        m_fuso = fuso;
    }
    // Empty when the field no longer holds the value read (or none was).
    QString Para(TDateTime atual) const { return atual != 0 && atual == m_valor ? m_fuso : QString(); }

private:
    TDateTime m_valor = 0;
    QString m_fuso;
};

// Sets a fiscal date-time field to the real instant (invalid means now) in
// the offset `fuso`, and keeps that offset with it: the clock written and the
// offset beside it always name the same instant.
void DefinirDataHoraFiscal(TDateTime &campo, TFusoLido &fusoDoCampo, const QString &fuso,
                           const QDateTime &instante = QDateTime());
