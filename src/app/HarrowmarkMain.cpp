// harrowmark: the desktop ping monitor. It takes no command line; every
// setting lives in the window.
#include "app/crash/DataFolder.h"
#include "app/crash/FatalSignalReport.h"
#include "app/gui/CrashReportBox.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"

#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    using namespace harrowmark::app;
    const std::string DataFolder = OperatorDataFolder();
    const bool Reporting = InstallFatalSignalReport(DataFolder);
    THarrowmarkApplication Application(argc, argv);
    std::unique_ptr<T_Main> Main;
    try {
        Main = std::make_unique<T_Main>();
    } catch (...) {
        ReportCurrentError();
        return 1;
    }
    Main->show();
    // The report of a crash of the last run, once the window is up. The
    // handler is installed first, so a report offered is an earlier one.
    if (Reporting) QTimer::singleShot(0, Main.get(), [&] { OfferFatalReport(Main.get(), DataFolder); });
    return Application.exec();
}
