// The update check from the window's button against an update server on
// loopback, installing into a temporary folder: what is offered, what is
// installed, and that every failure leaves the installed program as it was;
// the same over HTTPS with a certificate the test trusts and one it does not;
// and the check at start-up, which must not hold the window up.

#include "app/ControllerFakes.h"
#include "app/gui/LoopbackHttpServer.h"
#include "app/gui/EventRounds.h"
#include "app/gui/ModalAnswers.h"
#include "app/gui/TestCertificate.h"

#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"
#include "app/update/UpdateDescription.h"
#include "app/update/UpdateKey.h"
#include "app/update/WebUpdater.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace harrowmark::app::test {
namespace {

// The tests' own key pair, made when they run: the private half signs here,
// the public half is given to the window under test.
const TPrivateKey TestKey = NewPrivateKey();
// RFC 8032 section 7.1, TEST 1: a secret key the RFC prints, so anyone can
// sign with it.
constexpr TPrivateKey PublishedKey = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60, 0xba, 0x84, 0x4a,
                                      0xf4, 0x92, 0xec, 0x2c, 0xc4, 0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32,
                                      0x69, 0x19, 0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
// Used twice: as the path the test server answers on, and joined to the server's address as the
// window's update URL. The builds are served from the same folder, under the file name their
// description gives.
const QString DescriptionPath = "/swupdate/harrowmark/harrowmark.inf";
const QByteArray OldBuild = "#!/bin/sh\necho installed build\n";
// 27 bytes repeated 4096 times make 110592 bytes, so a download can be broken off halfway and
// still have plenty sent.
const QByteArray NewBuild = QByteArray("#!/bin/sh\necho newer build\n").repeated(4096);

// The hash is taken from the Build given here, not from what the server later hands out, so a test
// can describe one build and serve another. With the default key the signature matches the public
// key the fixture gives its window; another Key makes a well-formed description that the window
// must refuse.
std::string Describe(const std::string& Version, const QByteArray& Build, const TPrivateKey& Key = TestKey)
{
    const TUpdateDescription Description{Version, "harrowmark-" + Version,
                                         Sha256Of({Build.constData(), static_cast<std::size_t>(Build.size())})};
    return WriteUpdateDescription(Description, Key);
}

// Each test gets a fresh folder with an installed program, its own server and a shown window whose
// update settings point at both. Tests change Window->UpdateSettings() or what Server serves, then
// click the button or run a TWebUpdater with the same settings.
class UpdateCheck : public ::testing::Test {
protected:
    // The server comes in as a parameter so that a derived fixture can pass one that speaks HTTPS.
    // Serving has been moved from by the time Server is bound, so Server must refer to *OwnServer,
    // and OwnServer must stay declared before it.
    explicit UpdateCheck(std::unique_ptr<TLoopbackHttpServer> Serving = std::make_unique<TLoopbackHttpServer>())
        : OwnServer(std::move(Serving)), Server(*OwnServer)
    {
        Program = Folder.filePath("harrowmark");
        QFile File(Program);
        File.open(QIODevice::WriteOnly);
        File.write(OldBuild);
        File.close();
        // The execute bit matters: ExpectInstalled looks for it after every check, so an update
        // that swapped the file but lost the permission would fail.
        File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup);
        // An empty package database: no list in it names the program, so it counts as installed by
        // hand. AProgramInstalledByThePackageManagerIsLeftToIt adds such a list.
        QDir(Folder.path()).mkdir("dpkg");

        Window = std::make_unique<T_Main>(std::make_unique<TFakeEchoClient>());
        // Errors that would go to the operator are collected in Reported instead. The sink is
        // process-wide and captures this fixture, so the previous one is kept and must be put back
        // before the fixture is gone.
        PreviousSink = SetErrorSink([this](const std::string& Message) { Reported.push_back(Message); });
        TUpdateSettings& Settings = Window->UpdateSettings();
        Settings.URL = Server.Url(DescriptionPath);
        Settings.InstallPath = Program;
        Settings.PublicKey = PublicKeyOf(TestKey);
        // A server that answers is never taken for a silent one, however
        // busy the machine; the test of a silent one sets a short limit.
        Settings.StallLimit = std::chrono::minutes(1);
        Settings.PackageDatabase = Folder.filePath("dpkg");
        Window->show();
    }
    // The body runs before any member is destroyed, so the sink stops pointing at Reported while
    // Reported still exists. The members then go in reverse order of declaration: the window
    // before the server and the folder it uses.
    ~UpdateCheck() override { SetErrorSink(PreviousSink); }

    // Serves a signed description and the matching build together. StallAfter is the number of
    // bytes after which the server falls silent within the build; -1 sends it whole.
    void Announce(const std::string& Version, const QByteArray& Build, qsizetype StallAfter = -1)
    {
        Server.Serve(DescriptionPath, QByteArray::fromStdString(Describe(Version, Build)));
        Server.Serve("/swupdate/harrowmark/harrowmark-" + QString::fromStdString(Version), Build, StallAfter);
    }
    // The button's check runs to its end within the click, dialogs and all.
    void ClickUpdate()
    {
        // The click returns only when the check is over, so the TModalAnswers that will press the
        // buttons must exist before this call.
        QTest::mouseClick(Window->findChild<QAbstractButton*>("Button_UpdateApp"), Qt::LeftButton);
    }
    // 1.10.0 announced, accepted and installed, as the operator is told.
    void AcceptNewerBuild()
    {
        Announce("1.10.0", NewBuild);
        TModalAnswers Answers;
        // The order is that of the dialogs: Yes to the offer, then Ok to the message that the
        // build was installed.
        Answers.Then(TModalAnswers::Press(QMessageBox::Yes)).Then(TModalAnswers::Press(QMessageBox::Ok));
        ClickUpdate();
        // Keeps Seen[1] below within range. A failed ASSERT returns from this helper only; the
        // calling test carries on.
        ASSERT_EQ(Answers.Seen.size(), 2);
        EXPECT_EQ(Answers.Seen[1], "Harrowmark 1.10.0 was installed. It takes effect the next time Harrowmark starts.");
        // front() is evaluated only when the expectation fails, which is when Reported has an
        // entry.
        EXPECT_TRUE(Reported.empty()) << Reported.front();
    }
    // The installed program as it is now, and nothing else in its folder.
    void ExpectInstalled(const QByteArray& Build)
    {
        QFile File(Program);
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        EXPECT_EQ(File.readAll(), Build);
        EXPECT_TRUE(File.permissions() & QFile::ExeOwner);
        // The filter lists files only, so the dpkg folder the fixture made does not count.
        EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"harrowmark"}) << "no leftovers";
    }
    int BuildRequests(const std::string& Version)
    {
        return Server.Requests("/swupdate/harrowmark/harrowmark-" + QString::fromStdString(Version));
    }

    QTemporaryDir Folder;
    QString Program;
    std::unique_ptr<TLoopbackHttpServer> OwnServer;
    TLoopbackHttpServer& Server;
    std::unique_ptr<T_Main> Window;
    std::vector<std::string> Reported;
    TErrorSink PreviousSink;
};

TEST_F(UpdateCheck, DescriptionsThatAnnounceNothingNewEndTheCheckSilently)
{
    // The running version is 1.0.0, so the first two rows are properly signed but offer nothing
    // newer. The row changed after signing swaps 1.0.1 for 9.0.1 in the finished text: file name,
    // hash and signature stay as they were, and only the signature can give the change away.
    const struct {
        const char* Case;
        QByteArray Description;  // empty: no file on the server
        const char* Problem;
    } Cases[] = {
        {"the same build", QByteArray::fromStdString(Describe("1.0.0", NewBuild)), ""},
        {"an older build", QByteArray::fromStdString(Describe("0.9.12", NewBuild)), ""},
        {"no file", QByteArray(), "404"},
        {"no signature", "version=2.0.0\nfile=x\nsha256=00\n", "no signature"},
        {"signed by another key",
         QByteArray::fromStdString(Describe("2.0.0", NewBuild, TPrivateKey{1, 2, 3})), "signature does not match"},
        {"changed after signing",
         QByteArray::fromStdString(Describe("1.0.1", NewBuild)).replace("version=1.0.1", "version=9.0.1"),
         "signature does not match"},
        {"garbage", QByteArray(5000, '\x7f'), "no signature"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        if (Case.Description.isNull()) {
            // The server lives through all the rows, so the description of the row before must be
            // taken away to get a 404.
            Server.Forget(DescriptionPath);
        } else {
            Server.Serve(DescriptionPath, Case.Description);
        }
        // The click shows the operator nothing in these cases, so a separate updater with the same
        // settings is asked first: its LastProblem tells why the check ended, and that it was for
        // the expected reason.
        TWebUpdater Updater(nullptr);
        Updater.ApplySettings(Window->UpdateSettings());
        EXPECT_FALSE(Updater.NewVersionAvailable());
        EXPECT_TRUE(Updater.LastProblem().contains(Case.Problem)) << Updater.LastProblem().toStdString();

        TModalAnswers Answers;
        ClickUpdate();
        EXPECT_TRUE(Answers.Seen.isEmpty() && Answers.Unexpected.isEmpty());
        EXPECT_TRUE(Reported.empty());
        ExpectInstalled(OldBuild);
    }
}

TEST_F(UpdateCheck, NoServerAtAllEndsTheCheckSilently)
{
    // Only the address changes, to a loopback port where no server is expected to listen, so the
    // connection itself fails rather than a request.
    Window->UpdateSettings().URL = "http://127.0.0.1:1" + DescriptionPath;
    TModalAnswers Answers;
    ClickUpdate();
    EXPECT_TRUE(Answers.Unexpected.isEmpty());
    EXPECT_TRUE(Reported.empty());
}

TEST_F(UpdateCheck, ANewerBuildDeclinedChangesNothing)
{
    Announce("1.0.1", NewBuild);
    TModalAnswers Answers;
    Answers.Then(TModalAnswers::Press(QMessageBox::No));
    ClickUpdate();
    EXPECT_EQ(Answers.Seen, QStringList{"New version is available\r\nDo you wish to update now?"});
    // The build is fetched only after a Yes; asking for the description alone must not start the
    // download.
    EXPECT_EQ(BuildRequests("1.0.1"), 0);
    EXPECT_TRUE(Reported.empty());
    ExpectInstalled(OldBuild);
}

TEST_F(UpdateCheck, ANewerBuildAcceptedIsDownloadedCheckedAndInstalled)
{
    AcceptNewerBuild();
    ExpectInstalled(NewBuild);
}

TEST_F(UpdateCheck, FailedDownloadsAreRefusedAndLeaveTheProgramAsItWas)
{
    QByteArray Tampered = NewBuild;
    // Byte 100 is the 'r' of "newer" in the fourth repetition (100 = 3 * 27 + 19). The length
    // stays the same, so only the hash can show the difference.
    Tampered[100] = 'X';
    const struct {
        const char* Case;
        QByteArray Served;
        qsizetype StallAfter;
        std::chrono::milliseconds StallLimit;
        const char* Error;
    } Cases[] = {
        {"a tampered build", Tampered, -1, std::chrono::minutes(1),
         "does not match its update description (its SHA-256 differs)"},
        {"a server gone silent mid-download", NewBuild, NewBuild.size() / 2, std::chrono::milliseconds(700),
         "The server sent nothing for 700 milliseconds"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        // All rows share one window and one sink, so the error of the row before must go, or the
        // count of one below would fail.
        Reported.clear();
        // The description is always that of the intact NewBuild, validly signed; what goes wrong
        // lies in the download alone.
        Server.Serve(DescriptionPath, QByteArray::fromStdString(Describe("2.0.0", NewBuild)));
        Server.Serve("/swupdate/harrowmark/harrowmark-2.0.0", Case.Served, Case.StallAfter);
        Window->UpdateSettings().StallLimit = Case.StallLimit;
        TModalAnswers Answers;
        // Only the offer is answered. A message that the build was installed would be a second
        // dialog and end up in Unexpected.
        Answers.Then(TModalAnswers::Press(QMessageBox::Yes));
        ClickUpdate();
        ASSERT_EQ(Reported.size(), 1u);
        EXPECT_NE(Reported[0].find(Case.Error), std::string::npos) << Reported[0];
        EXPECT_TRUE(Answers.Unexpected.isEmpty());
        ExpectInstalled(OldBuild);
    }
}

TEST_F(UpdateCheck, AProgramInstalledByThePackageManagerIsLeftToIt)
{
    QFile List(Folder.filePath("dpkg/harrowmark.list"));
    ASSERT_TRUE(List.open(QIODevice::WriteOnly));
    // The form of a dpkg file list, one path to a line. The line with the program's own path is
    // what makes it a packaged program.
    List.write("/.\n/usr\n" + Program.toUtf8() + "\n");
    List.close();
    Announce("1.0.1", NewBuild);
    TModalAnswers Answers;
    Answers.Then(TModalAnswers::Press(QMessageBox::Ok));
    ClickUpdate();
    ASSERT_EQ(Answers.Seen.size(), 1);
    EXPECT_TRUE(Answers.Seen[0].startsWith("New version is available\r\nHarrowmark was installed by the system's "
                                           "package manager"));
    EXPECT_EQ(BuildRequests("1.0.1"), 0);
    ExpectInstalled(OldBuild);
}

// The build's own settings, as a window of this build starts with them,
// pointed at the test's server.
TUpdateSettings BuiltSettings(const TUpdateSettings& Test)
{
    // A copy, so the process-wide settings stay untouched. The public key is deliberately not
    // taken from Test: it remains the one built in, which is what the caller wants to try.
    TUpdateSettings Built = TUpdateSettings::Defaults();
    Built.URL = Test.URL;
    Built.InstallPath = Test.InstallPath;
    Built.StallLimit = Test.StallLimit;
    Built.PackageDatabase = Test.PackageDatabase;
    return Built;
}

TEST_F(UpdateCheck, ThisBuildRefusesADescriptionSignedWithThePublishedTestKey)
{
    // The precondition of the test: were the built-in key the public half of the published one,
    // the description below would rightly be accepted.
    ASSERT_FALSE(BuiltInUpdateKey() == PublicKeyOf(PublishedKey));
    Server.Serve(DescriptionPath, QByteArray::fromStdString(Describe("9.9.9", NewBuild, PublishedKey)));
    Server.Serve("/swupdate/harrowmark/harrowmark-9.9.9", NewBuild);
    TWebUpdater Updater(nullptr);
    Updater.ApplySettings(BuiltSettings(Window->UpdateSettings()));
    EXPECT_FALSE(Updater.NewVersionAvailable());
    EXPECT_FALSE(Updater.LastProblem().isEmpty());
    // An update asked for after a refused check must throw, although the build is there to be
    // fetched: DoUpdate does not rely on its caller having looked at the answer.
    EXPECT_THROW(Updater.DoUpdate(), EUpdateError);
    ExpectInstalled(OldBuild);
}

TEST_F(UpdateCheck, WithoutTheMakersKeyNothingIsFetchedAndTheOperatorIsTold)
{
    Server.Serve(DescriptionPath, QByteArray::fromStdString(Describe("9.9.9", NewBuild, PublishedKey)));
    // The key is optional, and without one no signature can be checked. The description is served
    // all the same, so that a request for it would be answered and counted.
    Window->UpdateSettings().PublicKey.reset();
    TWebUpdater Updater(nullptr);
    Updater.ApplySettings(Window->UpdateSettings());
    EXPECT_FALSE(Updater.CanCheck());
    EXPECT_FALSE(Updater.NewVersionAvailable());
    EXPECT_EQ(Updater.LastProblem(), NoUpdateKeyText);

    TModalAnswers Answers;
    Answers.Then(TModalAnswers::Press(QMessageBox::Ok));
    ClickUpdate();
    EXPECT_EQ(Answers.Seen, QStringList{NoUpdateKeyText});
    // Covers both attempts above, the updater's own and the one from the button.
    EXPECT_EQ(Server.Requests(DescriptionPath), 0);
    EXPECT_TRUE(Reported.empty());
    ExpectInstalled(OldBuild);
}

// A window made now starts its own check with the process-wide settings,
// which the fixture's window has.
class StartupCheck : public UpdateCheck {
protected:
    std::unique_ptr<T_Main> StartWindow()
    {
        // A new window takes its settings from the process-wide ones while it is being made, so
        // they are swapped just for the constructor and put back at once, before the window is
        // shown. Later tests in the same process then find them unchanged.
        const TUpdateSettings Saved = TUpdateSettings::Defaults();
        TUpdateSettings::Defaults() = Window->UpdateSettings();
        auto Started = std::make_unique<T_Main>(std::make_unique<TFakeEchoClient>());
        TUpdateSettings::Defaults() = Saved;
        return Started;
    }
};

TEST_F(StartupCheck, ASilentServerDoesNotHoldTheWindowUp)
{
    // Silent for longer than the test runs: a check that waited would keep
    // the window from ever being made.
    Window->UpdateSettings().StallLimit = std::chrono::minutes(10);
    // Stalls after 0 bytes: the request is accepted, but nothing of the answer is sent.
    Server.Serve(DescriptionPath, "version=", 0);
    TModalAnswers Answers;
    std::unique_ptr<T_Main> Started = StartWindow();
    EXPECT_EQ(Server.Requests(DescriptionPath), 0) << "the window is made before the server is asked";
    Started->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Requests(DescriptionPath) == 1; }, PatienceMs));

    // Meanwhile the window works; it then closes with the check still running.
    Started->findChild<QLineEdit*>("Edit1")->setText("192.0.2.7");
    QTest::mouseClick(Started->findChild<QAbstractButton*>("Button_Start"), Qt::LeftButton);
    EXPECT_TRUE(Started->Timer1().Enabled());
    QTest::mouseClick(Started->findChild<QAbstractButton*>("Button_Stop"), Qt::LeftButton);
    // Destroys the window in the middle of its check, which has to be broken off here rather than
    // waited for.
    Started.reset();
    // The check ended with the window: its connection is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.OpenConnections() == 0; }, PatienceMs));
    // Anything the broken-off check had still queued runs now, so a late question or error would
    // show in the expectations below.
    DeliverQueuedEvents();
    EXPECT_TRUE(Answers.Seen.isEmpty() && Answers.Unexpected.isEmpty());
    EXPECT_TRUE(Reported.empty());
}

TEST_F(StartupCheck, ANewerBuildIsOfferedOnceTheCheckEnds)
{
    Announce("1.0.1", NewBuild);
    TModalAnswers Answers;
    Answers.Then(TModalAnswers::Press(QMessageBox::No));
    std::unique_ptr<T_Main> Started = StartWindow();
    Started->show();
    EXPECT_TRUE(Answers.Seen.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Answers.Seen.isEmpty(); }, PatienceMs));
    EXPECT_EQ(Answers.Seen, QStringList{"New version is available\r\nDo you wish to update now?"});
    EXPECT_EQ(BuildRequests("1.0.1"), 0);
    ExpectInstalled(OldBuild);
}

TEST_F(StartupCheck, WithoutTheMakersKeyStartUpChecksNothing)
{
    Announce("1.0.1", NewBuild);
    Window->UpdateSettings().PublicKey.reset();
    TModalAnswers Answers;
    std::unique_ptr<T_Main> Started = StartWindow();
    Started->show();
    // Time for a request to arrive, had one been made; a count taken right after show() would
    // prove nothing.
    QTest::qWait(200);
    EXPECT_EQ(Server.Requests(DescriptionPath), 0);
    EXPECT_TRUE(Answers.Seen.isEmpty() && Answers.Unexpected.isEmpty());
}

class UpdateCheckOverHttps : public UpdateCheck {
protected:
    // Saved is read before any test calls Trust(), so it holds the configuration without the test
    // certificate.
    UpdateCheckOverHttps()
        : UpdateCheck(std::make_unique<TLoopbackHttpServer>(TestCertificate().Certificate, TestCertificate().Key)),
          Saved(QSslConfiguration::defaultConfiguration())
    {
    }
    // The default configuration belongs to the whole process; left changed, it would let the test
    // certificate through in the tests that follow, the untrusted one included.
    ~UpdateCheckOverHttps() override { QSslConfiguration::setDefaultConfiguration(Saved); }

    // The test certificate joins the authorities this process trusts, as an
    // operator's own authority would join the system's.
    void Trust()
    {
        QSslConfiguration Trusting = Saved;
        Trusting.addCaCertificate(TestCertificate().Certificate);
        QSslConfiguration::setDefaultConfiguration(Trusting);
    }

    QSslConfiguration Saved;
};

TEST_F(UpdateCheckOverHttps, ATrustedServerIsUsedForTheDescriptionAndTheBuild)
{
    // Makes sure the server really speaks TLS; over plain HTTP the rest would pass without a
    // certificate ever being looked at.
    ASSERT_TRUE(Window->UpdateSettings().URL.startsWith("https://"));
    // Must come before the first connection, since the certificate is judged during the handshake.
    Trust();
    AcceptNewerBuild();
    EXPECT_EQ(BuildRequests("1.10.0"), 1);
    ExpectInstalled(NewBuild);
}

TEST_F(UpdateCheckOverHttps, AServerWithAnUntrustedCertificateIsRefused)
{
    // A newer build, validly signed, so the certificate is the only thing that stands in its way.
    // Trust() is left out on purpose.
    Announce("1.10.0", NewBuild);
    TWebUpdater Updater(nullptr);
    Updater.ApplySettings(Window->UpdateSettings());
    EXPECT_FALSE(Updater.NewVersionAvailable());
    EXPECT_TRUE(Updater.LastProblem().contains("certificate", Qt::CaseInsensitive))
        << Updater.LastProblem().toStdString();

    TModalAnswers Answers;
    ClickUpdate();
    EXPECT_TRUE(Answers.Seen.isEmpty() && Answers.Unexpected.isEmpty());
    // The handshake fails before any HTTP request is sent, so the server counts none, neither from
    // the updater nor from the click.
    EXPECT_EQ(Server.Requests(DescriptionPath), 0) << "nothing is asked of a server that is not trusted";
    ExpectInstalled(OldBuild);
}

}  // namespace
}  // namespace harrowmark::app::test
