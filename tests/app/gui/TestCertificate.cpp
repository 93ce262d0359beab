/*
 * Runs the openssl command in a temporary folder, loads the two PEM files it writes and keeps the
 * results in memory for the rest of the process. The first call to TestCertificate pays for this,
 * and later calls return the same pair, so a server and a client that both use it agree.
 */
#include "app/gui/TestCertificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace harrowmark::app::test {

namespace {

QByteArray ReadAll(const QString& Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + Path.toStdString());
    return File.readAll();
}

TTestCertificate MakeCertificate()
{
    QTemporaryDir Folder;
    const QString Certificate = Folder.filePath("cert.pem");
    const QString Key = Folder.filePath("key.pem");
    QProcess OpenSsl;
    // openssl explains failures on its error stream. Merging the channels puts that text into the
    // exception below.
    OpenSsl.setProcessChannelMode(QProcess::MergedChannels);
    OpenSsl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", Key, "-out", Certificate});
    // waitForFinished is also false when the program could not be started, or is still running
    // after a minute.
    if (!OpenSsl.waitForFinished(60000) || OpenSsl.exitStatus() != QProcess::NormalExit || OpenSsl.exitCode() != 0) {
        throw std::runtime_error("openssl could not make a test certificate: " +
                                 OpenSsl.readAll().toStdString() + OpenSsl.errorString().toStdString());
    }
    // Both files are read here because the folder is deleted on return.
    TTestCertificate Made{QSslCertificate(ReadAll(Certificate)), QSslKey(ReadAll(Key), QSsl::Ec)};
    if (Made.Certificate.isNull() || Made.Key.isNull()) throw std::runtime_error("the test certificate does not read");
    return Made;
}

}  // namespace

const TTestCertificate& TestCertificate()
{
    // If making it throws, the static stays unset and the next call tries again.
    static const TTestCertificate Made = MakeCertificate();
    return Made;
}

}  // namespace harrowmark::app::test
