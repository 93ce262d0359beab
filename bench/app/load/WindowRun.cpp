// The desktop window as the load benchmark runs it: shown offscreen with the
// real echo client and the log table in FOLDER, pinging HOST once a second
// after a press of Start ("running"), or left as it opens ("stopped"). It
// runs until it is ended by a signal.
//
// usage: window_run FOLDER HOST running|stopped

#include "app/gui/Main.h"
#include "app/gui/NumberBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace harrowmark::app;
    if (argc != 4) {
        std::cerr << "usage: window_run FOLDER HOST running|stopped\n";
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int QtArgc = 1;
    QApplication Application(QtArgc, argv);
    T_Main Main(nullptr, argv[1]);
    Main.show();
    if (std::strcmp(argv[3], "running") == 0) {
        Main.findChild<QLineEdit*>("Edit1")->setText(argv[2]);
        Main.findChild<TNumberBox*>("Edit_Interval")->SetText("1000");
        QTimer::singleShot(0, [&Main] { Main.findChild<QAbstractButton*>("Button_Start")->click(); });
    }
    return QApplication::exec();
}
