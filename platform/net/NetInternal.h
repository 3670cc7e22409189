#pragma once
// Pieces shared by the HTTP, download and mail code; not for other folders.

#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <memory>

namespace pdv::net::detail {

void globalInit();

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// Byte buffers that must outlive curl_easy_perform (CA bundle, key password...).
struct TlsKeepAlive {
    QByteArray caBundle;
    QByteArray certPath, keyPath, certType, keyType, password, caPath;
    QByteArray certData, keyData;
};

// Server verification, extra CA (added to the system bundle) and client
// certificate. Raises NetError when a configured file cannot be read.
void applyTls(CURL *curl, bool verifyPeer, bool useSystemCAs, const QString &caFile,
              const QByteArray &caPem, const ClientCertificate *certificate, TlsKeepAlive &keep);

// Turns a libcurl failure into our error.
NetError errorFromCurl(CURLcode code, const QString &url, const QString &curlText,
                       int httpStatus = 0, bool idleTimeout = false);

QString hostOf(const QString &url);

}
