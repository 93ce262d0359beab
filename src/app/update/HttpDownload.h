#pragma once
// One HTTP or HTTPS transfer run to its end on the user-interface thread:
// Run waits in a local event loop, so the window and its timer go on
// meanwhile. The wait is bounded: a server that sends nothing for the
// stall limit ends the transfer with an error, as does a body beyond the
// size limit. Redirects are followed unless they lead from HTTPS to HTTP.

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace harrowmark::app {

class THttpDownload final : public QObject {
    Q_OBJECT
public:
    THttpDownload(QNetworkAccessManager& Network, QUrl Url, std::chrono::milliseconds StallLimit, qint64 SizeLimit);

    // The body of a 200 answer; EUpdateError for anything else, saying why.
    QByteArray Run();

    // Ends a running transfer; Run then reports it as cancelled.
    void Cancel();

signals:
    void Progress(qint64 Received, qint64 Total);

private:
    QNetworkAccessManager& FNetwork;
    QUrl FUrl;
    std::chrono::milliseconds FStallLimit;
    qint64 FSizeLimit;
    QNetworkReply* FReply = nullptr;
    bool FCancelled = false;
    bool FTooLarge = false;
};

}  // namespace harrowmark::app
