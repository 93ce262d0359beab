/*
 * Performs one GET per probe and turns what came of it into a TProbeResult. Exchange builds a
 * request that connects to the resolved address while still carrying the host's name, then runs a
 * local event loop until the head arrives, the transfer finishes or the deadline fires. A head
 * decides the result first, then an expired deadline; what remains goes to FromError, which sorts
 * by network error. The network manager and the added certificates last from probe to probe, but
 * the connections do not.
 */
#include "app/runtime/HttpProbeClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace harrowmark::app {
namespace {

using icmp::TReplyStatusTypes;

// Leaves Answered, Refused and ElapsedNs at their defaults; callers set those that apply.
TProbeResult Failure(const char* Word, TReplyStatusTypes Type, const QString& Message)
{
    TProbeResult Result;
    Result.Word = Word;
    Result.Type = Type;
    Result.Message = Message.toStdString();
    return Result;
}

// The outcome of a transfer that ended without an answer's head.
TProbeResult FromError(const QNetworkReply& Reply, const QString& CertificateError)
{
    switch (Reply.error()) {
    case QNetworkReply::ConnectionRefusedError: {
        TProbeResult Result = Failure("HttpRefused", TReplyStatusTypes::rsErrorUnreachable, {});
        // A refusal still proves that the peer is there, so it counts as answered too.
        Result.Answered = Result.Refused = true;
        return Result;
    }
    case QNetworkReply::SslHandshakeFailedError:
        // Without a recorded certificate error the handshake failed for another reason, and the
        // result becomes HttpFailed.
        if (!CertificateError.isEmpty()) {
            TProbeResult Result = Failure("HttpBadCert", TReplyStatusTypes::rsErrorSecurityFailure, CertificateError);
            Result.Answered = true;
            return Result;
        }
        break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: {
        TProbeResult Result = Failure("HttpBadReply", TReplyStatusTypes::rsError, Reply.errorString());
        Result.Answered = true;
        return Result;
    }
    default: break;
    }
    return Failure("HttpFailed", TReplyStatusTypes::rsError, Reply.errorString());
}

}  // namespace

THttpProbeClient::THttpProbeClient() = default;
THttpProbeClient::~THttpProbeClient() = default;

TProbeResult THttpProbeClient::Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t,
                                        const TSliceWait&)
{
    if (!FNetwork) {
        FNetwork = std::make_unique<QNetworkAccessManager>();
        FNetwork->setProxy(QNetworkProxy::NoProxy);
    }
    QUrl Url(QString::fromStdString(Host()));
    const QString Authority = Url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    Url.setHost(QString::fromStdString(Peer.Address));
    QNetworkRequest Request(Url);
    Request.setRawHeader("Host", Authority.toLatin1());
    Request.setRawHeader("Connection", "close");
    // The URL now holds an address, so without this the certificate would be checked against that
    // address instead of the name.
    Request.setPeerVerifyName(QString::fromStdString(Target.Host));
    Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    Request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!FTrusted.isEmpty()) {
        // Starts from the default configuration so that the added certificates extend the system's
        // and do not replace them.
        QSslConfiguration Tls = QSslConfiguration::defaultConfiguration();
        Tls.addCaCertificates(FTrusted);
        Request.setSslConfiguration(Tls);
    }

    QEventLoop Loop;
    QTimer Deadline;
    Deadline.setSingleShot(true);
    // A coarse timer may end the wait up to a twentieth early.
    Deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Deadline, &QTimer::timeout, &Loop, &QEventLoop::quit);
    QElapsedTimer Clock;
    Clock.start();
    const std::unique_ptr<QNetworkReply> Reply(FNetwork->get(Request));
    std::int64_t HeadNs = -1;
    QString CertificateError;
    QObject::connect(Reply.get(), &QNetworkReply::metaDataChanged, &Loop, [&] {
        // The signal can come more than once, and before any status is known; only the first valid
        // status stops the clock.
        if (HeadNs < 0 && Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            HeadNs = Clock.nsecsElapsed();
            Loop.quit();
        }
    });
    QObject::connect(Reply.get(), &QNetworkReply::sslErrors, &Loop, [&](const QList<QSslError>& Errors) {
        if (!Errors.isEmpty()) CertificateError = Errors.front().errorString();
    });
    QObject::connect(Reply.get(), &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    // A negative timeout becomes 0, which ends the wait as soon as the loop handles timers.
    Deadline.start(std::max(Timeout(), 0));
    // A reply already finished may have no signal left to end the loop.
    if (!Reply->isFinished()) Loop.exec();
    const std::int64_t EndNs = Clock.nsecsElapsed();
    // Must come before abort, which emits finished and would otherwise still reach the handlers.
    Reply->disconnect();
    const bool Headed = HeadNs >= 0 || Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!Reply->isFinished()) Reply->abort();
    // The next probe connects afresh, with the settings of its own request.
    FNetwork->clearConnectionCache();

    TProbeResult Result;
    if (Headed) {
        const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Result.Word = "Http" + std::to_string(Status);
        // 302 counts as an echo, 404 as an error; both are answers.
        Result.Type = Status < 400 ? TReplyStatusTypes::rsEcho : TReplyStatusTypes::rsError;
        Result.Answered = true;
        Result.ElapsedNs = HeadNs >= 0 ? HeadNs : EndNs;
        return Result;
    }
    // A single-shot timer is inactive once it has fired. This is tested before the reply's error,
    // since abort has by then made that a cancellation.
    if (!Deadline.isActive()) {
        Result = Failure("HttpTimeOut", TReplyStatusTypes::rsTimeOut, {});
    } else {
        Result = FromError(*Reply, CertificateError);
    }
    Result.ElapsedNs = EndNs;
    return Result;
}

}  // namespace harrowmark::app
