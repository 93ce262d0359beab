#pragma once
// One HTTP or HTTPS transfer. Start begins it and returns; Finished follows
// when it has ended, and Result then gives the body or says why there is
// none. Run does both on the user-interface thread in a local event loop, so
// the window and its timer go on meanwhile. The wait is bounded: a server
// that sends nothing for the stall limit ends the transfer with an error, as
// does a body beyond the size limit. Redirects are followed unless they lead
// from HTTPS to HTTP. Certificates are checked as the system trusts them.

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace harrowmark::app {

class THttpDownload final : public QObject {
    Q_OBJECT
public:
    THttpDownload(QNetworkAccessManager& Network, QUrl Url, std::chrono::milliseconds StallLimit, qint64 SizeLimit);
    ~THttpDownload() override;

    // The body of a 200 answer; EUpdateError for anything else, saying why.
    QByteArray Run();

    // Begins the transfer; Finished is emitted once it has ended.
    void Start();
    // After Finished: the body of a 200 answer; EUpdateError otherwise.
    QByteArray Result();

    // Ends a running transfer; Result then reports it as cancelled.
    void Cancel();

signals:
    void Progress(qint64 Received, qint64 Total);
    void Finished();

private:
    struct TReplyDeleter {
        void operator()(QNetworkReply* Reply) const;
    };

    QNetworkAccessManager& FNetwork;
    QUrl FUrl;
    std::chrono::milliseconds FStallLimit;
    qint64 FSizeLimit;
    std::unique_ptr<QNetworkReply, TReplyDeleter> FReply;
    bool FCancelled = false;
    bool FTooLarge = false;
};

}  // namespace harrowmark::app
