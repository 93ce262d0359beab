// harrowmark: the desktop ping monitor. Every monitoring setting lives in
// the window; the one option, --dir FOLDER, names the log table's folder.
#include "app/core/LogTableFolder.h"
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"

#include <QStringList>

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
    harrowmark::app::THarrowmarkApplication Application(argc, argv);
    std::string LogFolder;
    harrowmark::app::RunHandler(
        [&] { LogFolder = harrowmark::app::LogTableFolder(DirOption(QApplication::arguments())); });
    harrowmark::app::T_Main Main(nullptr, LogFolder);
    Main.show();
    return Application.exec();
}
