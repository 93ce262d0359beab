// harrowmark: the desktop ping monitor. It takes no command line; every
// setting lives in the window.
#include "app/gui/ErrorReporter.h"
#include "app/gui/Main.h"

int main(int argc, char** argv)
{
    harrowmark::app::THarrowmarkApplication Application(argc, argv);
    harrowmark::app::T_Main Main;
    Main.show();
    return Application.exec();
}
