#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update check's tests: it
// serves fixed bodies by path, answers 404 for the rest, and can fall
// silent part way through a body, as a server gone away would.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTcpServer>

namespace harrowmark::app::test {

class TLoopbackHttpServer final : public QObject {
public:
    TLoopbackHttpServer();

    // Serves Body at Path; with StallAfter >= 0 only that many bytes of it
    // are sent and the connection then stays open without a word.
    void Serve(const QString& Path, QByteArray Body, qsizetype StallAfter = -1);
    void Forget(const QString& Path) { FRoutes.remove(Path); }
    QString Url(const QString& Path) const;
    // How many requests asked for Path.
    int Requests(const QString& Path) const { return FRequests.value(Path); }

private:
    void Answer(QTcpSocket* Socket);

    struct TRoute {
        QByteArray Body;
        qsizetype StallAfter;
    };
    QTcpServer FServer;
    QMap<QString, TRoute> FRoutes;
    QMap<QString, int> FRequests;
};

}  // namespace harrowmark::app::test
