// harrowmark: the desktop ping monitor. Every monitoring setting lives in
// the window; the command line names the log table's folder (WindowOptions.h).
#include "app/core/LogTableFolder.h"
#include "app/crash/DataFolder.h"
#include "app/crash/FatalSignalReport.h"
#include "app/gui/CrashReportBox.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"
#include "app/gui/WindowOptions.h"
#include "app/update/WebUpdater.h"

#include <QStringList>

#include <iostream>
#include <memory>

namespace {

int Refused(const harrowmark::app::EWindowUsage& Error)
{
    std::cerr << "harrowmark: " << Error.what() << '\n'
              << harrowmark::app::WindowUsage;
    return 2;
}

std::vector<std::string> Arguments(const QStringList& List)
{
    std::vector<std::string> Out;
    for (qsizetype I = 1; I < List.size(); ++I) Out.push_back(List[I].toStdString());
    return Out;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace harrowmark::app;
    // Answered before the application object exists: without a display, and
    // before any folder or lock file is made.
    TWindowOptions Options;
    try {
        Options = ReadWindowOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const EWindowUsage& Error) {
        return Refused(Error);
    }
    if (Options.Help || Options.Version) {
        std::cout << (Options.Help ? std::string(WindowUsage)
                                   : "harrowmark " + TWebUpdater::RunningVersion().toStdString() + "\n");
        return 0;
    }
    THarrowmarkApplication Application(argc, argv);
    try {
        RefuseLeftOptions(Arguments(QApplication::arguments()));
    } catch (const EWindowUsage& Error) {
        return Refused(Error);
    }
    // Makes the data folder: only once the command line is known to be good.
    const std::string DataFolder = OperatorDataFolder();
    const bool Reporting = InstallFatalSignalReport(DataFolder);
    std::string LogFolder;
    RunHandler([&] { LogFolder = LogTableFolder(Options.Dir); });
    std::unique_ptr<T_Main> Main;
    try {
        Main = std::make_unique<T_Main>(nullptr, LogFolder);
    } catch (...) {
        ReportCurrentError();
        return 1;
    }
    // The report of a crash of the last run, as a question over the window.
    // The handler is installed first, so a report offered is an earlier one.
    if (Reporting) Main->AskAtStart([&] { OfferFatalReport(Main.get(), DataFolder); });
    // The settings of the last run, kept again when the program ends.
    const std::unique_ptr<QSettings> Store = TWindowSettings::UserStore();
    Main->WindowSettings().Load(*Store);
    QObject::connect(&Application, &QCoreApplication::aboutToQuit, [&] { Main->WindowSettings().Save(*Store); });
    Main->show();
    return Application.exec();
}
