// The window tests need one application object for the whole process.
#include "app/gui/ErrorReporter.h"
#include "app/update/WebUpdater.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Offscreen also when the test list is read, which runs without the
    // tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    harrowmark::app::THarrowmarkApplication Application(argc, argv);
    // Every window checks for updates as it opens: here against a port on
    // loopback where nothing listens, which must end the check silently.
    harrowmark::app::TUpdateSettings::Defaults().URL = "http://127.0.0.1:1/swupdate/harrowmark/harrowmark.inf";
    // Reports and data of the tests stay out of the operator's own folder.
    QTemporaryDir DataHome;
    qputenv("XDG_DATA_HOME", DataHome.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
