/*
 * Sends nothing: each call appends one line to a shared list, a label followed by its argument if
 * it has one, so a test can compare both the calls and their order.
 */
#pragma once
// A mail component that records the calls it gets, in order.

#include "fiscal/services/DFeMail.h"

#include <QStringList>

class TMailTeste : public TVUZoMailBase {
public:
    // Clear and ClearAttachments append here like the others and do not empty the list.
    QStringList chamadas;
    void Clear() override { chamadas << QStringLiteral("Clear"); }
    void AddAddress(const QString &e) override { chamadas << QStringLiteral("Para:") + e; }
    void SetSubject(const QString &a) override { chamadas << QStringLiteral("Assunto:") + a; }
    void SetBody(const QString &c) override { chamadas << QStringLiteral("Corpo:") + c; }
    void SetAltBody(const QString &c) override { chamadas << QStringLiteral("Texto:") + c; }
    void ClearAttachments() override { chamadas << QStringLiteral("LimparAnexos"); }
    void AddAttachment(const QByteArray &d, const QString &n) override
    {
        // The content follows the name as text: "abc" attached as "a.xml" gives "Anexo:a.xml=abc".
        // Bytes that are not valid UTF-8 would not be kept as they are.
        chamadas << QStringLiteral("Anexo:") + n + u'=' + QString::fromUtf8(d);
    }
    void AddAttachmentFile(const QString &a) override { chamadas << QStringLiteral("Arquivo:") + a; }
    void AddCC(const QString &e) override { chamadas << QStringLiteral("CC:") + e; }
    void AddBCC(const QString &e) override { chamadas << QStringLiteral("BCC:") + e; }
    void AddReplyTo(const QString &e) override { chamadas << QStringLiteral("Responder:") + e; }
    void Send() override { chamadas << QStringLiteral("Enviar"); }
};

