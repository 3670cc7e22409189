#pragma once
// File downloads with progress, speed, remaining time and cancel.
//
// The file is written next to its destination under a temporary name and
// renamed over the destination only when it arrived whole: a cancelled,
// failed or truncated download leaves the previous file as it was.

#include "platform/net/HttpClient.h"

#include <QString>

#include <atomic>
#include <functional>

namespace pdv::net {

struct DownloadProgress {
    qint64 received = 0;
    qint64 total = -1;          // -1 when the server gave no size
    double bytesPerSecond = 0;  // average since the start
    qint64 secondsLeft = -1;    // -1 when unknown
};

class Downloader {
public:
    enum class Result { Finished, Cancelled };
    // Called on the calling thread for every received block (and once at the
    // end). A screen may process its events here; return false to cancel.
    using Progress = std::function<bool(const DownloadProgress &)>;

    explicit Downloader(HttpClient &client) : m_client(client) {}

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Thread-safe: may be called from the progress callback or another thread.
    void cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel; }

    // Downloads `url` into the file `destination`, creating its folder with its
    // parents. Raises NetError on failure (HttpStatus for a status outside
    // 2xx, with the page kept; Truncated for a short answer; File for a write
    // error). `request` can carry extra headers or time-outs; its URL and
    // method are replaced.
    Result toFile(const QString &url, const QString &destination, HttpRequest request = {});

    // Status and content type of the last answer (to tell an error page apart).
    const HttpResponse &lastResponse() const { return m_last; }

    // "1.234 / 5.678 KB  -  12,34 KB/s  -  00:01:05": the download window's text.
    static QString describe(const DownloadProgress &progress);

private:
    HttpClient &m_client;
    Progress m_progress;
    std::atomic<bool> m_cancel{false};
    HttpResponse m_last;
};

}
