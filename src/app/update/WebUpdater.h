#pragma once
// TWebUpdater, the web-update component: fetches the update description,
// tells whether it announces a build newer than the running one, and
// downloads and installs that build with a progress window.
//
// Nothing downloaded is believed unchecked: the description must carry the
// maker's Ed25519 signature, checked against the public key the program was
// built with (UpdateKey.h; without one nothing is believed and nothing is
// fetched), and the downloaded build must have the SHA-256 the signed
// description names, before anything is installed. Every failure leaves the
// installed program as it was.
//
// Transfers run on the user-interface thread, in a local event loop (see
// HttpDownload.h) or, for CheckInBackground, without any wait, so the
// window stays responsive. User-interface thread only.

#include "app/update/UpdateDescription.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace harrowmark::app {
class THttpDownload;
}

namespace harrowmark::app {

enum TUpdateType { httpUpdate };
// How the component treats its own updater: silently, and without error
// boxes of its own; the only value the program uses.
enum TUpdateUpdate { wuuSilent };

// Where and how the check runs. The process-wide defaults come from the
// build (update address, public key); the tests point them elsewhere and
// bring a key pair of their own. Nothing outside the program's code sets
// them: no option, variable or file of the operator's can name a key.
struct TUpdateSettings {
    QString URL;
    // The program file an update replaces; empty: the running program.
    QString InstallPath;
    // None: the check cannot tell a genuine description from a forged one,
    // so it fetches nothing and says so (NoUpdateKeyText).
    std::optional<TPublicKey> PublicKey;
    std::chrono::milliseconds StallLimit{15000};
    // dpkg's file lists, to tell a packaged install.
    QString PackageDatabase = "/var/lib/dpkg/info";

    // The defaults each new window starts from.
    static TUpdateSettings& Defaults();
};

class TWebUpdater final : public QObject {
    Q_OBJECT
public:
    explicit TWebUpdater(QObject* Owner);
    ~TWebUpdater() override;

    TUpdateType UpdateType = httpUpdate;
    QString URL;
    TUpdateUpdate UpdateUpdate = wuuSilent;
    bool ShowDownloadProgress = true;
    // Settings beyond the component's usual ones; see TUpdateSettings.
    void ApplySettings(const TUpdateSettings& Settings);

    // False when there is no key to check descriptions with.
    bool CanCheck() const { return FSettings.PublicKey.has_value(); }
    // True when a correctly signed description at URL announces a build
    // newer than this one. Any failure (no network, no file, a malformed or
    // wrongly signed description) gives false; LastProblem then says why.
    bool NewVersionAvailable();
    // The same check without waiting: returns at once, and Checked follows
    // with what NewVersionAvailable would have returned.
    void CheckInBackground();
    const QString& LastProblem() const { return FLastProblem; }
    QString AnnouncedVersion() const;

    // True when the system's package manager installed the program; it must
    // then be updated through the package manager.
    bool InstalledByPackageManager() const;

    // Downloads the announced build (with a progress window when
    // ShowDownloadProgress), checks it and installs it, then says so.
    // EUpdateError, with the installed program unchanged, on any failure.
    // Call only after NewVersionAvailable gave true.
    void DoUpdate();

    // The running build's version.
    static QString RunningVersion();

signals:
    void Checked(bool NewVersion);

private:
    QString ProgramPath() const;
    std::unique_ptr<THttpDownload> DescriptionDownload() const;
    // Reads the description Fetch gives and keeps it when it announces a
    // newer build; any failure gives false and is kept in LastProblem.
    bool Judge(const std::function<QByteArray()>& Fetch);

    TUpdateSettings FSettings;
    std::unique_ptr<QNetworkAccessManager> FNetwork;
    std::unique_ptr<THttpDownload> FCheck;  // the check running in the background
    std::optional<TUpdateDescription> FAnnounced;
    QString FLastProblem;
};

}  // namespace harrowmark::app
