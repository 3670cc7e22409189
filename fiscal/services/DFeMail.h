#pragma once
// The mail component a fiscal component sends its documents through
// (linked, not owned). The working one (SMTP over libcurl) derives from it.

#include <QByteArray>
#include <QString>

#include "fiscal/services/VUZoComponente.h"

class TVUZoMailBase : public TVUZoComponente {
public:
    // Forgets recipients, subject, bodies and attachments.
    virtual void Clear() = 0;
    virtual void AddAddress(const QString &Endereco) = 0;
    virtual void SetSubject(const QString &Assunto) = 0;
    virtual void SetBody(const QString &Corpo) = 0;    // HTML
    virtual void SetAltBody(const QString &Corpo) = 0; // plain text
    virtual void ClearAttachments() = 0;
    virtual void AddAttachment(const QByteArray &Dados, const QString &NomeArq) = 0;
    virtual void AddAttachmentFile(const QString &Arquivo) = 0;
    virtual void AddCC(const QString &Endereco) = 0;
    virtual void AddBCC(const QString &Endereco) = 0;
    virtual void AddReplyTo(const QString &Endereco) = 0;
    // Errors of the sending pass to the caller as exceptions.
    virtual void Send() = 0;
};
