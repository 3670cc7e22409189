#pragma once
// The message of the EVUZoPixException a call raises; empty when none.

#include "pix/VUZoPIXException.h"

template <typename F>
QString MensagemDe(F &&f)
{
    try {
        f();
    } catch (const EVUZoPixException &e) {
        return e.message();
    }
    return QString();
}
