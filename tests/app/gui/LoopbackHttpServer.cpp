/*
 * Listens on a loopback port that the system picks and answers requests from a table of bodies
 * keyed by path. Both constructors end in Listen, which hooks new sockets up to Answer; that
 * gathers the request header, counts the path and looks up its route. FServer must be in place
 * before Listen runs.
 */
#include "app/gui/LoopbackHttpServer.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>

namespace harrowmark::app::test {

TLoopbackHttpServer::TLoopbackHttpServer() : FServer(std::make_unique<QTcpServer>())
{
    Listen();
}

TLoopbackHttpServer::TLoopbackHttpServer(const QSslCertificate& Certificate, const QSslKey& Key)
{
    auto Server = std::make_unique<QSslServer>();
    QSslConfiguration Configuration = QSslConfiguration::defaultConfiguration();
    Configuration.setLocalCertificate(Certificate);
    Configuration.setPrivateKey(Key);
    Configuration.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    Server->setSslConfiguration(Configuration);
    FServer = std::move(Server);
    FScheme = "https";
    Listen();
}

void TLoopbackHttpServer::Listen()
{
    FServer->listen(QHostAddress::LocalHost);
    // For TLS this signal comes once the handshake is done and the socket is queued, so the loop
    // finds it ready.
    connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* Socket = FServer->nextPendingConnection()) {
            ++FOpen;
            connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket] { Answer(Socket); });
            connect(Socket, &QTcpSocket::disconnected, Socket, [this, Socket] {
                --FOpen;
                Socket->deleteLater();
            });
        }
    });
}

void TLoopbackHttpServer::Serve(const QString& Path, QByteArray Body, qsizetype StallAfter)
{
    FRoutes[Path] = {std::move(Body), StallAfter};
}

QString TLoopbackHttpServer::Url(const QString& Path) const
{
    return QString("%1://127.0.0.1:%2%3").arg(FScheme).arg(FServer->serverPort()).arg(Path);
}

void TLoopbackHttpServer::Answer(QTcpSocket* Socket)
{
    // The request may come in pieces; it is kept on the socket until whole.
    const QByteArray Request = Socket->property("request").toByteArray() + Socket->readAll();
    Socket->setProperty("request", Request);
    if (!Request.contains("\r\n\r\n")) return;
    // "GET /a HTTP/1.1" splits at its spaces, so item 1 is "/a".
    const QString Path = QString::fromLatin1(Request.split(' ').value(1));
    // Counted before the lookup, so a path answered with 404 counts too.
    ++FRequests[Path];
    const auto Route = FRoutes.find(Path);
    if (Route == FRoutes.end()) {
        Socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        Socket->disconnectFromHost();
        return;
    }
    // The length is that of the full body even when the answer stalls, so the client keeps waiting
    // for the rest.
    Socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(Route->Body.size()) +
                  "\r\nConnection: close\r\n\r\n");
    if (Route->StallAfter >= 0) {
        Socket->write(Route->Body.left(Route->StallAfter));
        return;
    }
    Socket->write(Route->Body);
    Socket->disconnectFromHost();
}

}  // namespace harrowmark::app::test
