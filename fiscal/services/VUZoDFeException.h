#pragma once
// Exceptions of the fiscal engine. The message is the Portuguese text shown
// to the user, kept as given.

#include "fiscal/document/VUZoException.h"

class EVUZoDFeException : public EVUZoException {
public:
    explicit EVUZoDFeException(const QString &Msg) : EVUZoException(Msg) {}
    // The second argument only tells the constructors apart.
    EVUZoDFeException(const QString &Msg, int /*Dummy*/) : EVUZoException(Msg) {}
    static EVUZoDFeException Create(const QString &Msg) { return EVUZoDFeException(Msg); }
    static EVUZoDFeException CreateDef(const QString &Msg) { return EVUZoDFeException(Msg, 0); }
};

// The transport gave up waiting ("Connection Time Out").
class EVUZoDFeExceptionTimeOut : public EVUZoDFeException {
public:
    using EVUZoDFeException::EVUZoDFeException;
};

// "Certificado não permite Exportar Chave Privada."
class EVUZoDFeExceptionNoPrivateKey : public EVUZoDFeException {
public:
    using EVUZoDFeException::EVUZoDFeException;
};

// An answer of the authority about something other than what was asked
// (another key, environment, event or range): nothing of it was used.
class EVUZoDFeRespostaRecusada : public EVUZoDFeException {
public:
    using EVUZoDFeException::EVUZoDFeException;
};
