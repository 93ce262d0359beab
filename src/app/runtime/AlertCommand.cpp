/*
 * The command inherits this process's environment with the alert's variables laid over it, where
 * an alert variable replaces an inherited one of the same name.
 */
#include "app/runtime/AlertCommand.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace harrowmark::app {

bool RunAlertCommand(const std::string& Program, const TAlertEvent& Event, const std::string& Host)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [Name, Value] : AlertEnvironment(Event, Host)) {
        Environment.insert(QString::fromStdString(Name), QString::fromStdString(Value));
    }
    QProcess Process;
    Process.setProgram(QString::fromStdString(Program));
    Process.setArguments({});
    Process.setProcessEnvironment(Environment);
    // A command that reads its input meets the end at once instead of waiting.
    Process.setStandardInputFile(QProcess::nullDevice());
    return Process.startDetached();
}

}  // namespace harrowmark::app
