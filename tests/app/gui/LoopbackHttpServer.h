#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update check's tests: it
// serves fixed bodies by path, answers 404 for the rest, and can fall
// silent part way through a body, as a server gone away would. Given a
// certificate and its key it speaks HTTPS instead.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <memory>

namespace harrowmark::app::test {

class TLoopbackHttpServer final : public QObject {
public:
    TLoopbackHttpServer();
    TLoopbackHttpServer(const QSslCertificate& Certificate, const QSslKey& Key);

    // Serves Body at Path; with StallAfter >= 0 only that many bytes of it
    // are sent and the connection then stays open without a word.
    void Serve(const QString& Path, QByteArray Body, qsizetype StallAfter = -1);
    void Forget(const QString& Path) { FRoutes.remove(Path); }
    QString Url(const QString& Path) const;
    // How many requests asked for Path.
    int Requests(const QString& Path) const { return FRequests.value(Path); }
    // Connections taken that the client has not closed yet.
    int OpenConnections() const { return FOpen; }

private:
    void Listen();
    void Answer(QTcpSocket* Socket);

    struct TRoute {
        QByteArray Body;
        qsizetype StallAfter;
    };
    std::unique_ptr<QTcpServer> FServer;
    QString FScheme = "http";
    QMap<QString, TRoute> FRoutes;
    QMap<QString, int> FRequests;
    int FOpen = 0;
};

}  // namespace harrowmark::app::test
