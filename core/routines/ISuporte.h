#pragma once
// What the message windows need from the messaging and remote-support
// layers. Until those layers install their own, a stand-in records the
// calls and reports that nothing was sent.

#include <QString>
#include <QStringList>

struct EmailSuporte {
    QString sPara;      // recipients, ";"-separated
    QString sAssunto;
    QStringList linhas; // body, one entry per line
};

class ISuporte {
public:
    virtual ~ISuporte() = default;
    // True only when the message really went out; otherwise `motivo` says
    // why, or that it may have gone (the wait was ended), in words for the
    // user.
    virtual bool EnviarEmailSuporte(const EmailSuporte &email, QString &motivo) = 0;
    virtual void AbreTeamViewer() = 0;
    virtual void AbreSuporteRemoto() = 0;
    virtual void AbreAnyDesk() = 0;
};

// Records every call; sends nothing.
class SuporteRegistrado : public ISuporte {
public:
    bool EnviarEmailSuporte(const EmailSuporte &email, QString &motivo) override
    {
        emails.append(email);
        motivo = resultadoEmail ? QString() : motivoEmail;
        return resultadoEmail;
    }
    void AbreTeamViewer() override { chamadas << QStringLiteral("AbreTeamViewer"); }
    void AbreSuporteRemoto() override { chamadas << QStringLiteral("AbreSuporteRemoto"); }
    void AbreAnyDesk() override { chamadas << QStringLiteral("AbreAnyDesk"); }

    QList<EmailSuporte> emails;
    QStringList chamadas;
    bool resultadoEmail = false;
    QString motivoEmail = QStringLiteral("Nenhum serviço de e-mail instalado.");
};

// The layer in use (the stand-in until another is installed).
ISuporte &Suporte();
// nullptr restores the stand-in; returns the one replaced. Caller owns it.
ISuporte *InstalaSuporte(ISuporte *suporte);
