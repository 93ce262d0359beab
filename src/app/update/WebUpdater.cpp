/*
 * Fetches a signed update description, compares its version with the running build and, on
 * request, downloads and installs the build it names. Both kinds of check end in Judge, which
 * alone sets FAnnounced and FLastProblem; the waiting check returns its result, the background one
 * emits it. DoUpdate works from the FAnnounced that the last check left, so a check must have
 * succeeded first. Addresses are resolved from the public URL member, while key, time limit and
 * install path come from FSettings.
 */
#include "app/update/WebUpdater.h"

#include "app/update/HttpDownload.h"
#include "app/update/UpdateInstaller.h"
#include "app/update/UpdateKey.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressDialog>

namespace harrowmark::app {

namespace {

// A description is a few lines; a build a few megabytes. The limits keep a
// wrong or hostile server from filling memory.
constexpr qint64 MaxDescriptionSize = 64 * 1024;
// The product is computed in int before it widens to qint64. 1,073,741,824 still fits, but
// doubling it this way would overflow, so a larger limit needs a 64-bit first factor.
constexpr qint64 MaxBuildSize = 1024 * 1024 * 1024;

// The view owns nothing: the byte array must outlive every use of it.
std::string_view BytesOf(const QByteArray& Data)
{
    return {Data.constData(), static_cast<std::size_t>(Data.size())};
}

}  // namespace

// Built once, on the first call, and returned by mutable reference. A change here reaches only
// updaters constructed afterwards, because each copies the settings.
TUpdateSettings& TUpdateSettings::Defaults()
{
    static TUpdateSettings Settings = [] {
        TUpdateSettings Built;
        Built.URL = HARROWMARK_UPDATE_URL;
        Built.PublicKey = BuiltInUpdateKey();
        return Built;
    }();
    return Settings;
}

TWebUpdater::TWebUpdater(QObject* Owner)
    : QObject(Owner), FSettings(TUpdateSettings::Defaults()), FNetwork(std::make_unique<QNetworkAccessManager>())
{
    URL = FSettings.URL;
}

// Defined here because the header only forward-declares the classes behind the unique_ptr members,
// and deleting them needs the full types. FCheck is declared after FNetwork, so a running check is
// destroyed before the network manager it uses.
TWebUpdater::~TWebUpdater() = default;

void TWebUpdater::ApplySettings(const TUpdateSettings& Settings)
{
    FSettings = Settings;
    URL = Settings.URL;
}

QString TWebUpdater::RunningVersion()
{
    return HARROWMARK_VERSION;
}

QString TWebUpdater::AnnouncedVersion() const
{
    return FAnnounced ? QString::fromStdString(FAnnounced->Version) : QString();
}

// Both the package check and the installation take their path from here, so they speak of the same
// file.
QString TWebUpdater::ProgramPath() const
{
    return FSettings.InstallPath.isEmpty() ? QCoreApplication::applicationFilePath() : FSettings.InstallPath;
}

std::unique_ptr<THttpDownload> TWebUpdater::DescriptionDownload() const
{
    const QUrl Where(URL);
    // QUrl gives the scheme in lower case, so HTTPS in capitals passes too. An empty URL has no
    // scheme and is refused here.
    if (Where.scheme() != "https" && Where.scheme() != "http") {
        throw EUpdateError("The update address " + URL.toStdString() + " is no HTTP or HTTPS address.");
    }
    return std::make_unique<THttpDownload>(*FNetwork, Where, FSettings.StallLimit, MaxDescriptionSize);
}

bool TWebUpdater::Judge(const std::function<QByteArray()>& Fetch)
{
    // The former result goes first, so after a failed check, or one that finds nothing newer,
    // DoUpdate has no build to install.
    FAnnounced.reset();
    FLastProblem.clear();
    try {
        // Tested before Fetch is called, so that without a key no transfer starts and the
        // dereference of PublicKey below is valid.
        if (!CanCheck()) throw EUpdateError(NoUpdateKeyText);
        // The temporary array from Fetch lives until the end of this full expression, long enough
        // for the view BytesOf makes of it.
        TUpdateDescription Description = ReadUpdateDescription(BytesOf(Fetch()), *FSettings.PublicKey);
        // An equal or older version is no failure: the result is false and FLastProblem stays
        // empty. A version that fails to parse throws and ends up in FLastProblem.
        if (!IsNewer(ParseBuildVersion(Description.Version), ParseBuildVersion(RunningVersion().toStdString()))) {
            return false;
        }
        FAnnounced = std::move(Description);
        return true;
    } catch (const std::exception& Error) {
        FLastProblem = QString::fromStdString(Error.what());
        return false;
    }
}

bool TWebUpdater::NewVersionAvailable()
{
    return Judge([this] { return DescriptionDownload()->Run(); });
}

void TWebUpdater::CheckInBackground()
{
    // Starting a new check drops the one before it, and with it the connection that would have
    // emitted its result.
    FCheck.reset();
    try {
        if (!CanCheck()) throw EUpdateError(NoUpdateKeyText);
        FCheck = DescriptionDownload();
    } catch (const std::exception&) {
        // Said the same way as by a check that waits, but never before the
        // caller has returned.
        QMetaObject::invokeMethod(
            this, [this] { emit Checked(Judge([this] { return DescriptionDownload()->Run(); })); },
            Qt::QueuedConnection);
        return;
    }
    // Connected before Start, so that even a transfer that finishes at once is reported.
    connect(FCheck.get(), &THttpDownload::Finished, this,
            [this] { emit Checked(Judge([this] { return FCheck->Result(); })); });
    FCheck->Start();
}

bool TWebUpdater::InstalledByPackageManager() const
{
    // The qualified name is needed: unqualified, it would find this member function instead of the
    // free one.
    return harrowmark::app::InstalledByPackageManager(ProgramPath().toStdString(),
                                                      FSettings.PackageDatabase.toStdString());
}

void TWebUpdater::DoUpdate()
{
    if (!FAnnounced) throw EUpdateError("No newer build has been announced.");
    if (InstalledByPackageManager()) {
        throw EUpdateError("Harrowmark was installed by the system's package manager; update it there "
                           "(apt-get install --only-upgrade harrowmark).");
    }
    const QUrl Description(URL);
    // A relative File is taken from the description's folder: with the description at
    // /dist/info.txt, build-2 becomes /dist/build-2. An absolute address in File replaces the
    // whole URL, hence the scheme test that follows.
    const QUrl Build = Description.resolved(QUrl(QString::fromStdString(FAnnounced->File)));
    // A signed description read over HTTPS must not send the build over HTTP.
    if (Build.scheme() != Description.scheme()) {
        throw EUpdateError("The update description points to " + Build.toDisplayString().toStdString() +
                           ", not to an " + Description.scheme().toUpper().toStdString() +
                           " address; Harrowmark was left unchanged.");
    }
    THttpDownload Download(*FNetwork, Build, FSettings.StallLimit, MaxBuildSize);
    auto* Window = qobject_cast<QWidget*>(parent());
    std::unique_ptr<QProgressDialog> Progress;
    if (ShowDownloadProgress) {
        Progress = std::make_unique<QProgressDialog>("Downloading Harrowmark " + AnnouncedVersion() + "...", "Cancel",
                                                     0, 0, Window);
        Progress->setObjectName("UpdateProgress");
        Progress->setWindowModality(Qt::WindowModal);
        Progress->setMinimumDuration(0);
        // The dialog is the context object, so the connection ends with it and the lambda never
        // runs once Progress is reset.
        connect(&Download, &THttpDownload::Progress, Progress.get(), [&Progress](qint64 Received, qint64 Total) {
            // The toolkit's progress counts in int; show kilobytes.
            Progress->setMaximum(Total > 0 ? static_cast<int>(Total / 1024) + 1 : 0);
            // A total of 2,500,000 bytes gives a maximum of 2442 and a last value of 2441. The bar
            // stays one short of its maximum, so the dialog does not reset itself before the
            // transfer ends. With no known total the maximum is 0, which shows a busy bar.
            Progress->setValue(static_cast<int>(Received / 1024));
        });
        connect(Progress.get(), &QProgressDialog::canceled, &Download, &THttpDownload::Cancel);
        Progress->show();
    }
    const QByteArray Bytes = Download.Run();
    // The progress window goes before the installation and the closing message, so neither happens
    // behind a Cancel button that no longer has a transfer to stop.
    Progress.reset();
    const std::string Program = ProgramPath().toStdString();
    const std::string Dropped = DroppedPrivilegesText(InstallBuild(BytesOf(Bytes), FAnnounced->Sha256, Program), Program);
    QString Text = "Harrowmark " + AnnouncedVersion() + " was installed. It takes effect the next time Harrowmark starts.";
    if (!Dropped.empty()) Text += "\n\n" + QString::fromStdString(Dropped);
    QMessageBox Done(QMessageBox::Information, QApplication::applicationName(), Text, QMessageBox::Ok, Window);
    Done.setObjectName("UpdateInstalledBox");
    Done.exec();
}

}  // namespace harrowmark::app
