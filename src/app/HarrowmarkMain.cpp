// harrowmark: the desktop ping monitor. Every monitoring setting lives in
// the window; the one option, --dir FOLDER, names the log table's folder.
#include "app/core/LogTableFolder.h"
#include "app/crash/DataFolder.h"
#include "app/crash/FatalSignalReport.h"
#include "app/gui/CrashReportBox.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"

#include <QStringList>
#include <QTimer>

#include <memory>

namespace {

std::string DirOption(const QStringList& Arguments)
{
    for (qsizetype I = 1; I < Arguments.size(); ++I) {
        if (Arguments[I] == "--dir" && I + 1 < Arguments.size()) return Arguments[I + 1].toStdString();
        if (Arguments[I].startsWith("--dir=")) return Arguments[I].mid(6).toStdString();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace harrowmark::app;
    const std::string DataFolder = OperatorDataFolder();
    const bool Reporting = InstallFatalSignalReport(DataFolder);
    THarrowmarkApplication Application(argc, argv);
    std::string LogFolder;
    RunHandler([&] { LogFolder = LogTableFolder(DirOption(QApplication::arguments())); });
    std::unique_ptr<T_Main> Main;
    try {
        Main = std::make_unique<T_Main>(nullptr, LogFolder);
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
