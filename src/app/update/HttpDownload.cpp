/*
 * Fetches one URL into memory with limits on silence and size. Start sends the request, its
 * reply's signals are passed on as Progress and Finished, and Result turns the ended reply into
 * the body or an EUpdateError. Run wraps the two in a local event loop for callers that want to
 * wait. Early ends, by Cancel or by size, are recorded in flags that Result reads before the
 * reply's own error.
 */
#include "app/update/HttpDownload.h"

#include "app/update/UpdateDescription.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace harrowmark::app {

THttpDownload::THttpDownload(QNetworkAccessManager& Network, QUrl Url, std::chrono::milliseconds StallLimit,
                             qint64 SizeLimit)
    : FNetwork(Network), FUrl(std::move(Url)), FStallLimit(StallLimit), FSizeLimit(SizeLimit)
{
}

THttpDownload::~THttpDownload() = default;

// abort() emits finished, hence the disconnect before it. deleteLater is used because the reply
// may be released from within one of its own signals.
void THttpDownload::TReplyDeleter::operator()(QNetworkReply* Reply) const
{
    // A transfer still running when its owner goes must not report to it.
    Reply->disconnect();
    Reply->abort();
    Reply->deleteLater();
}

void THttpDownload::Start()
{
    QNetworkRequest Request(FUrl);
    Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Aborts the transfer when no byte arrives for this long.
    Request.setTransferTimeout(static_cast<int>(FStallLimit.count()));
    // The flags are cleared so that a second Start is not judged by the previous transfer.
    FCancelled = false;
    FTooLarge = false;
    FReply.reset(FNetwork.get(Request));
    QNetworkReply* Reply = FReply.get();
    connect(Reply, &QNetworkReply::finished, this, &THttpDownload::Finished);
    connect(Reply, &QNetworkReply::downloadProgress, this, [this, Reply](qint64 Received, qint64 Total) {
        // Total is the announced length, so an oversized body can be refused before it arrives; it
        // is -1 when unknown, and then only Received counts. The flag is set before abort(), which
        // emits finished at once.
        if (Received > FSizeLimit || Total > FSizeLimit) {
            FTooLarge = true;
            Reply->abort();
        }
        emit Progress(Received, Total);
    });
}

QByteArray THttpDownload::Run()
{
    QEventLoop Loop;
    // Connected before Start so that an early end is not missed; if the reply has already
    // finished, the loop is not entered, as nothing would quit it.
    connect(this, &THttpDownload::Finished, &Loop, &QEventLoop::quit);
    Start();
    if (!FReply->isFinished()) Loop.exec();
    return Result();
}

QByteArray THttpDownload::Result()
{
    // Takes the reply out of the object, so Result can be called once per Start; the reply is
    // released on every way out.
    const std::unique_ptr<QNetworkReply, TReplyDeleter> Reply = std::move(FReply);
    const QString Where = FUrl.toDisplayString();
    // Cancel and the size limit also end in OperationCanceledError, so they are ruled out before
    // that error is read as a stall.
    if (FCancelled) throw EUpdateError("The download of " + Where.toStdString() + " was cancelled.");
    if (FTooLarge) throw EUpdateError(Where.toStdString() + " is larger than an update can be.");
    if (Reply->error() == QNetworkReply::OperationCanceledError || Reply->error() == QNetworkReply::TimeoutError) {
        // A limit of 30000 reads "30 seconds", 1500 reads "1500 milliseconds".
        const auto Limit = FStallLimit.count();
        const std::string Span = Limit % 1000 == 0 ? std::to_string(Limit / 1000) + " seconds"
                                                   : std::to_string(Limit) + " milliseconds";
        throw EUpdateError("The server sent nothing for " + Span + "; the download of " + Where.toStdString() +
                           " was given up.");
    }
    // An answer other than 200 is said as the server gave it.
    const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status is 0 when no HTTP answer arrived, and the network error below then explains the
    // failure.
    if (Status != 0 && Status != 200) {
        throw EUpdateError("The server answered " + std::to_string(Status) + " for " + Where.toStdString() + ".");
    }
    if (Reply->error() != QNetworkReply::NoError) {
        throw EUpdateError("The download of " + Where.toStdString() + " failed: " + Reply->errorString().toStdString());
    }
    return Reply->readAll();
}

void THttpDownload::Cancel()
{
    FCancelled = true;
    if (FReply) FReply->abort();
}

}  // namespace harrowmark::app
