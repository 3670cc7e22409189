#pragma once
// The provider's HTTP client as the request cycle uses it: raw header
// lines, a body and its content type, HTTP credentials and the TLS client
// material set before each send; the result code, its text, the answer's
// headers and body after it. Built on the program's HTTP layer; redirects
// are not followed here (the cycle follows them itself).

#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Client certificate material of one request: a PFX (content or file), or a
// certificate and a private key (content in DER, or files in PEM or DER).
struct TVUZoPixHttpTLS {
    QByteArray PFX;
    QString PFXFile;
    QByteArray Certificate;
    QString CertificateFile;
    QByteArray PrivateKey;
    QString PrivateKeyFile;
    QString KeyPassword;

    void Clear() { *this = TVUZoPixHttpTLS(); }
    bool IsEmpty() const
    {
        return PFX.isEmpty() && PFXFile.isEmpty() && Certificate.isEmpty() && CertificateFile.isEmpty()
            && PrivateKey.isEmpty() && PrivateKeyFile.isEmpty();
    }
};

class TVUZoPixHttp {
public:
    TVUZoPixHttp();

    // Request.
    QList<QByteArray> Headers;      // "Name: value" or "Name:value", sent as written
    QByteArray Document;            // body
    QByteArray MimeType;            // its content type
    QString UserName, Password;     // HTTP Basic credentials when UserName is set
    TVUZoPixHttpTLS TLS;

    // Answer of the last send.
    int ResultCode = 0;             // 0 when no answer came
    QString ResultString;           // reason phrase, or what went wrong
    pdv::net::HeaderList RespHeaders;
    QByteArray RespBody;            // decoded when it came compressed
    QString LastError;              // transport failure, empty when an answer came

    // Proxy, time-outs and trusted authorities: kept across Clear.
    pdv::net::HttpSettings &Settings() { return fClient.settings(); }

    // Empties the request, the TLS material and the last answer.
    void Clear();
    // Sends and reads the answer. False when no answer came (connection,
    // time-out, TLS, unreadable certificate): ResultString and LastError say why.
    bool HTTPMethod(const QString &Method, const QString &URL);
    // The answer's header of that name (case-insensitive), empty when none.
    QByteArray RespHeader(const QByteArray &name) const;

private:
    pdv::net::HttpClient fClient;
};

// PEM text ("BEGIN" ... "END") of a certificate or a private key to DER; a
// text that is not PEM comes back unchanged, and so does PEM that cannot be
// read (the handshake then fails and says so). An encrypted key is opened
// with the password.
QByteArray PixCertificadoPemParaDer(const QByteArray &pem);
QByteArray PixChavePemParaDer(const QByteArray &pem, const QString &password);
// A text with "BEGIN" and, after it, "END".
bool PixPareceTextoPem(const QByteArray &data);
