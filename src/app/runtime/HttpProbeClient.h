#pragma once
// The probe of an "http://" or "https://" target: each Ping sends a GET to
// the address the host resolves to (in the family asked for), the name kept
// for the Host header and the certificate check, over a fresh connection and
// no proxy, and times it to the head of the answer; the rest is not read.
// Redirects are not followed: a redirect is the server's answer.
// Outcomes, by status word: "Http" and the status ("Http200"; below 400
// counted as received, else as lost), "HttpRefused" (nothing listens;
// counted apart as refused), "HttpTimeOut" (no answer's head within the
// timeout), "HttpBadCert" (the certificate does not verify: the reason is
// the outcome's message), "HttpBadReply" (the peer answered with no HTTP
// answer, or closed), "HttpFailed" (anything else, its message saying what);
// the log table cuts words to ten characters. Waits in a local event loop,
// so a window goes on meanwhile. Not thread-safe; needs the Qt application
// object.

#include "app/core/PortProbeClient.h"

#include <QList>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;

namespace harrowmark::app {

class THttpProbeClient final : public TPortProbeClient {
public:
    THttpProbeClient();
    ~THttpProbeClient() override;

    // Certificates trusted beside the system's (a test's own authority).
    void AddTrustedCertificates(const QList<QSslCertificate>& Certificates) { FTrusted += Certificates; }

private:
    TProbeResult Exchange(const TProbeTarget& Target, const TPingTarget& Peer, std::uint16_t Sequence,
                          const TSliceWait& Wait) override;

    std::unique_ptr<QNetworkAccessManager> FNetwork;  // made at the first probe
    QList<QSslCertificate> FTrusted;
};

}  // namespace harrowmark::app
