#pragma once
// The one offscreen application every widget benchmark of app_bench draws in.

#include <QApplication>

namespace harrowmark::app {

inline QApplication& BenchApplication()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "app_bench";
    static char* Argv[] = {Name, nullptr};
    static QApplication App(Argc, Argv);
    return App;
}

}  // namespace harrowmark::app
